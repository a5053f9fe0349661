// Painting of the buttons and statics of the layer.
#include "platform/gdi/ControlPaint.h"

#include <string>

#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Text.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

namespace {

}  // namespace

HBRUSH QvColoursFromParent(HWND window, HDC dc, UINT message) {
  HWND parent = GetParent(window);
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(window)))
                        : nullptr;
  if (!brush) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    brush = GetSysColorBrush(COLOR_BTNFACE);
  }
  return brush;
}

namespace {

void SelectWindowFont(HWND window, HDC dc) {
  if (auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))) SelectObject(dc, font);
}

}  // namespace

std::u16string QvWindowText(HWND window) {
  std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(window))) + 1, u'\0');
  const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(0, n)));
  return text;
}

void QvPaintButton(HWND button, HDC dc) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
  const DWORD type = style & BS_TYPEMASK;
  const LRESULT state = SendMessageW(button, BM_GETSTATE, 0, 0);
  const bool enabled = IsWindowEnabled(button) != FALSE;
  const bool focused = (state & BST_FOCUS) != 0, pushed = (state & BST_PUSHED) != 0;
  RECT client{};
  GetClientRect(button, &client);
  SaveDC(dc);
  SelectWindowFont(button, dc);
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
  HBRUSH brush = QvColoursFromParent(button, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const std::u16string text = QvWindowText(button);
  if (push) {
    RECT r = client;
    if (type == BS_DEFPUSHBUTTON) {
      // The default button: a dark frame around the face.
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    RECT t = r;
    if (pushed) OffsetRect(&t, 1, 1);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (focused) {
      InflateRect(&r, -3, -3);
      DrawFocusRect(dc, &r);
    }
  } else if (type == BS_GROUPBOX) {
    // A group box leaves its inside alone: the controls it groups show through.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT label{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_CALCRECT);
      RECT gap{label.left - 2, label.top, label.right + 2, label.bottom};
      FillRect(dc, &gap, brush);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE);
    }
  } else {
    // Check boxes and radio buttons: the 13-pixel mark, then the text beside it.
    FillRect(dc, &client, brush);
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const bool right = style & BS_LEFTTEXT;
    const int top = client.top + (client.bottom - client.top - 13) / 2;
    RECT box = right ? RECT{client.right - 13, top, client.right, top + 13} : RECT{client.left, top, client.left + 13, top + 13};
    UINT s = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    const LRESULT check = state & 3;
    if (check == BST_CHECKED) s |= DFCS_CHECKED;
    if (check == BST_INDETERMINATE) s |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (pushed) s |= DFCS_PUSHED;
    if (!enabled) s |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, s);
    RECT t = right ? RECT{client.left, client.top, client.right - 17, client.bottom} : RECT{client.left + 17, client.top, client.right, client.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER);
    if (focused && !text.empty()) {
      RECT f = t;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &f, DT_SINGLELINE | DT_CALCRECT);
      const int h = f.bottom - f.top;
      f.top = t.top + (t.bottom - t.top - h) / 2, f.bottom = f.top + h;
      InflateRect(&f, 1, 1);
      IntersectRect(&f, &f, &client);
      DrawFocusRect(dc, &f);
    }
  }
  RestoreDC(dc, -1);
}

void QvPaintStatic(HWND label, HDC dc) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(label, GWL_STYLE));
  const DWORD type = style & SS_TYPEMASK;
  RECT client{};
  GetClientRect(label, &client);
  SaveDC(dc);
  SelectWindowFont(label, dc);
  HBRUSH brush = QvColoursFromParent(label, dc, WM_CTLCOLORSTATIC);
  if (type == SS_ETCHEDHORZ) {
    RECT line{client.left, client.top, client.right, client.top + 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
  } else if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
    FillRect(dc, &client, brush);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(label)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    const std::u16string text = QvWindowText(label);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format | DT_EXPANDTABS);
  }
  RestoreDC(dc, -1);
}
