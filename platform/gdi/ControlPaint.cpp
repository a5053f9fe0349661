// Painting of the buttons and statics of the layer.
#include "platform/gdi/ControlPaint.h"

#include <string>

#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/ButtonStatic.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

namespace {

// The brush and colours `asked` answers the control's colour message with; without an answer,
// the system's text and background colours of the given kind.
HBRUSH ColoursAskedOf(HWND asked, HWND window, HDC dc, UINT message, int textColour, int backColour) {
  // The colour message carries the context in wParam and the control's window in lParam, and its
  // result is the brush itself. The answering window is expected to set the text and background
  // colours on that context while it handles the message.
  HBRUSH brush = asked ? reinterpret_cast<HBRUSH>(SendMessageW(asked, message, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(window)))
                       : nullptr;
  // A null answer replaces both colours as well as the brush, so that text and background match.
  if (!brush) {
    SetTextColor(dc, GetSysColor(textColour));
    SetBkColor(dc, GetSysColor(backColour));
    brush = GetSysColorBrush(backColour);
  }
  return brush;
}

}  // namespace

HBRUSH QvColoursFromParent(HWND window, HDC dc, UINT message) {
  return ColoursAskedOf(GetParent(window), window, dc, message, COLOR_BTNTEXT, COLOR_BTNFACE);
}

HBRUSH QvWindowColoursFromOwner(HWND owner, HWND window, HDC dc, UINT message) {
  return ColoursAskedOf(owner, window, dc, message, COLOR_WINDOWTEXT, COLOR_WINDOW);
}

// A message other than WM_PRINTCLIENT is handled as a paint, so callers pass on just these two.
// The same paint function serves both, which keeps printed and on-screen output alike.
LRESULT QvPaintClientMessage(HWND window, UINT message, WPARAM wParam, const std::function<void(HDC)>& paint) {
  if (message == WM_PRINTCLIENT) {
    if (wParam) paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(window, &ps)) paint(dc);
  EndPaint(window, &ps);
  return 0;
}

namespace {

// The font selected before is not handed back, so callers put this between SaveDC and RestoreDC. A
// window that answers WM_GETFONT with null keeps the context's current font.
void SelectWindowFont(HWND window, HDC dc) {
  if (auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))) SelectObject(dc, font);
}

// An owner-drawn control leaves all its drawing to its parent (WM_DRAWITEM).
void AskParentToDraw(HWND window, HDC dc, UINT kind, UINT state) {
  HWND parent = GetParent(window);
  if (!parent) return;
  DRAWITEMSTRUCT item{};
  item.CtlType = kind;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  item.itemID = 0;
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = state | (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
  item.hwndItem = window;
  item.hDC = dc;
  GetClientRect(window, &item.rcItem);
  // The item lives on this stack frame; that is enough because SendMessageW returns only after the
  // parent has handled the message. The control's id goes along in wParam as well.
  SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// How a button places its text: BS_LEFT / RIGHT / CENTER across (the default given), BS_TOP /
// BOTTOM / VCENTER down (centred by default), on one line or wrapped with BS_MULTILINE.
UINT ButtonTextFormat(DWORD style, UINT across) {
  // BS_CENTER is the left and right bits together, so it serves as the mask too; BS_VCENTER does
  // the same for top and bottom. With neither bit set the default passed in stays, which is
  // centred for push buttons and left for check boxes.
  switch (style & BS_CENTER) {
    case BS_LEFT: across = DT_LEFT; break;
    case BS_RIGHT: across = DT_RIGHT; break;
    case BS_CENTER: across = DT_CENTER; break;
    default: break;
  }
  // DT_VCENTER works on single-line text only, so wrapped text gets no vertical flag here and
  // DrawButtonText centres it by measuring.
  if (style & BS_MULTILINE) return across | DT_WORDBREAK;
  UINT down = DT_VCENTER;
  if ((style & BS_VCENTER) == BS_TOP) down = DT_TOP;
  if ((style & BS_VCENTER) == BS_BOTTOM) down = DT_BOTTOM;
  return across | down | DT_SINGLELINE;
}

// Word-wrapped text centred down the rectangle, as a multi-line button shows it.
void DrawButtonText(HDC dc, const std::u16string& text, RECT r, UINT format) {
  // DT_CALCRECT changes the rectangle it is given, so a copy is measured. Text 26 pixels high on a
  // face 40 pixels high starts (40 - 26) / 2 = 7 pixels lower; text taller than the face keeps the
  // top edge.
  if (format & DT_WORDBREAK) {
    RECT measure = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_CALCRECT);
    const int h = measure.bottom - measure.top;
    if (h < r.bottom - r.top) r.top += (r.bottom - r.top - h) / 2;
  }
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

}  // namespace

SIZE QvImageSize(UINT type, HANDLE image) {
  SIZE size{};
  BITMAP bm{};
  if (!image) return size;
  if (type == IMAGE_BITMAP) {
    if (GetObjectW(image, sizeof bm, &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
  } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    ICONINFO info{};
    if (GetIconInfo(static_cast<HICON>(image), &info)) {
      // A monochrome icon's mask holds the image below the mask: half its height.
      if (GetObjectW(info.hbmMask, sizeof bm, &bm)) size = SIZE{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
      // GetIconInfo hands out bitmaps that belong to the caller, so both are deleted here, or each
      // repaint of an icon would leak them.
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    }
  }
  return size;
}

std::u16string QvWindowText(HWND window) {
  // The buffer has one character more than the reported length for the terminating null. The count
  // really copied then sets the final size, which drops the terminator and also covers a text that
  // became shorter between the two calls.
  std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(window))) + 1, u'\0');
  const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(0, n)));
  return text;
}

// Reads the style and the live state of the button, then takes one of four paths: owner-drawn,
// push button, group box, or check and radio mark. Apart from the owner-drawn path, the changes to
// the context lie between SaveDC and RestoreDC, so the caller gets its context back as it was.
void QvPaintButton(HWND button, HDC dc) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
  const DWORD type = style & BS_TYPEMASK;
  const LRESULT state = SendMessageW(button, BM_GETSTATE, 0, 0);
  const bool enabled = IsWindowEnabled(button) != FALSE;
  const bool focused = (state & BST_FOCUS) != 0, pushed = (state & BST_PUSHED) != 0;
  if (type == BS_OWNERDRAW) {
    AskParentToDraw(button, dc, ODT_BUTTON,
                    (pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | ((state & 3) == BST_CHECKED ? ODS_CHECKED : 0));
    return;
  }
  RECT client{};
  GetClientRect(button, &client);
  SaveDC(dc);
  // The font has to be selected before any text is measured, as the group box's frame and the
  // focus rectangles depend on its metrics.
  SelectWindowFont(button, dc);
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
  HBRUSH brush = QvColoursFromParent(button, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  SetBkMode(dc, TRANSPARENT);
  // This must follow QvColoursFromParent, which may set the text colour; in the other order a
  // disabled button would lose its grey text.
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
    // A pushed button shows its text one pixel to the right and down, following the sunken face.
    if (pushed) OffsetRect(&t, 1, 1);
    DrawButtonText(dc, text, t, ButtonTextFormat(style, DT_CENTER));
    if (focused) {
      InflateRect(&r, -3, -3);
      DrawFocusRect(dc, &r);
    }
  } else if (type == BS_GROUPBOX) {
    // A group box leaves its inside alone: the controls it groups show through.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The frame's top line runs through the middle of the label's height: with a 16-pixel font it
    // starts 8 pixels below the client's top.
    RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT label{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_CALCRECT);
      // DT_CALCRECT has shrunk the label to its text, so only that width plus 2 pixels on each
      // side is cleared from the frame line before the text is drawn.
      RECT gap{label.left - 2, label.top, label.right + 2, label.bottom};
      FillRect(dc, &gap, brush);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE);
    }
  } else {
    // Check boxes and radio buttons: the 13-pixel mark, then the text beside it.
    FillRect(dc, &client, brush);
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const bool right = style & BS_LEFTTEXT;
    // The mark is centred down the client area: in a height of 20 it starts at (20 - 13) / 2 = 3.
    const int top = client.top + (client.bottom - client.top - 13) / 2;
    RECT box = right ? RECT{client.right - 13, top, client.right, top + 13} : RECT{client.left, top, client.left + 13, top + 13};
    UINT s = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    // The low two bits of the button state hold the check value; the pushed and focus bits lie
    // above them.
    const LRESULT check = state & 3;
    if (check == BST_CHECKED) s |= DFCS_CHECKED;
    if (check == BST_INDETERMINATE) s |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (pushed) s |= DFCS_PUSHED;
    if (!enabled) s |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, s);
    // The text starts 17 pixels from the mark's outer edge: 13 for the mark and 4 for the gap.
    RECT t = right ? RECT{client.left, client.top, client.right - 17, client.bottom} : RECT{client.left + 17, client.top, client.right, client.bottom};
    const UINT format = ButtonTextFormat(style, DT_LEFT);
    DrawButtonText(dc, text, t, format);
    if (focused && !text.empty()) {
      RECT f = t;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &f, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
      const int h = f.bottom - f.top;
      // The measuring call gives only the text's size at the top of the area, so the focus
      // rectangle is moved to the vertical centre, widened by a pixel and cut to the client area.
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
  if (type == SS_OWNERDRAW) {
    // The context is restored before the parent is asked, so the parent does not receive the font
    // selected above.
    RestoreDC(dc, -1);
    AskParentToDraw(label, dc, ODT_STATIC, 0);
    return;
  }
  HBRUSH brush = QvColoursFromParent(label, dc, WM_CTLCOLORSTATIC);
  // BF_ADJUST shrinks the client rectangle by the sunken edge, so whatever is drawn below stays
  // inside it.
  if (style & SS_SUNKEN) DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (type == SS_ETCHEDHORZ) {
    RECT line{client.left, client.top, client.right, client.top + 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
  } else if (type == SS_ETCHEDVERT) {
    RECT line{client.left, client.top, client.left + 2, client.bottom};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
  } else if (type == SS_ETCHEDFRAME) {
    DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
  } else if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) {
    // Rectangles and frames in the window-frame, shadow and window colours.
    static const int kColours[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
    // The three rectangle styles and the three frame styles follow each other in the same colour
    // order, so the remainder by 3 picks the colour for both. SS_GRAYFRAME is 4 above
    // SS_BLACKRECT, and 4 % 3 = 1 gives the shadow colour.
    HBRUSH fill = GetSysColorBrush(kColours[(type - SS_BLACKRECT) % 3]);
    if (type <= SS_WHITERECT) FillRect(dc, &client, fill);
    else FrameRect(dc, &client, fill);
  } else if (type == SS_BITMAP || type == SS_ICON) {
    FillRect(dc, &client, brush);
    const UINT kind = type == SS_BITMAP ? IMAGE_BITMAP : IMAGE_ICON;
    auto image = reinterpret_cast<HANDLE>(SendMessageW(label, STM_GETIMAGE, kind, 0));
    // A static of the icon style may hold a cursor instead; QvImageSize and the drawing below
    // treat the two alike.
    if (!image && kind == IMAGE_ICON) image = reinterpret_cast<HANDLE>(SendMessageW(label, STM_GETIMAGE, IMAGE_CURSOR, 0));
    // Without an image the size is 0 by 0, and neither drawing branch below runs.
    const SIZE size = QvImageSize(kind, image);
    // At the top left, or centred with SS_CENTERIMAGE.
    int x = client.left, y = client.top;
    if (style & SS_CENTERIMAGE) {
      x += (client.right - client.left - size.cx) / 2;
      y += (client.bottom - client.top - size.cy) / 2;
    }
    if (kind == IMAGE_BITMAP && size.cx > 0) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, image);
      BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
      // The label's bitmap is only borrowed: it is selected out again before the memory context is
      // deleted, and it is not freed.
      SelectObject(memory, old);
      DeleteDC(memory);
    } else if (size.cx > 0) {
      DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    }
  } else if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
    FillRect(dc, &client, brush);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(label)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    // Only the plain left, centred and right styles wrap. SS_CENTERIMAGE and the end ellipsis both
    // take wrapping away again below, since vertical centring and the ellipsis are laid out on one
    // line.
    if (type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if ((style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
    const std::u16string text = QvWindowText(label);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format | DT_EXPANDTABS);
  }
  RestoreDC(dc, -1);
}
