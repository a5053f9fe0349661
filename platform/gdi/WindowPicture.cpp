// Pictures of windows: a top-level window, its frame and its visible children painted through
// their own WM_ERASEBKGND and WM_PAINT onto the window's surface, written as a PNG file with a
// JSON description of the window tree beside it.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/base/Math.h"
#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/text/Utf.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBoxControl.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"

namespace {

using Json = nlohmann::ordered_json;

// Renders a window tree to a PNG and describes the same tree in JSON. QvRenderWindow checks its
// input, fills the root's surface, lets PaintTree draw each visible window's frame and client
// area, and writes the image; Describe then walks the tree again and its result goes into the
// second file. Both walks use ChildrenBottomUp, painting in that order so that upper siblings
// cover lower ones, and describing in reverse. Everything is drawn through window contexts that
// share the root's surface, so painting must finish before the PNG is written.
std::string Utf8(const std::u16string& text) {
  std::string out;
  // The loop has no increment because QvNextUtf16 moves i past what it read, one or two units.
  for (size_t i = 0; i < text.size();) QvAppendUtf8(out, QvNextUtf16(text, i));
  return out;
}

std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

// The children in z-order, the bottom one first (the order they are painted in).
// The items of a list or combo box of the system's own that keeps its texts, as the controls of
// the control library describe theirs: one row of cells an item, then the selection. Empty for
// one that draws items it does not keep as texts.
std::string SystemListContent(HWND window, const std::u16string& cls) {
  const bool combo = cls == u"ComboBox";
  if (!combo && cls != u"ListBox") return {};
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  // Without the HASSTRINGS style an owner-drawn list holds only item data, so asking for texts
  // would not give strings.
  if ((style & ownerDraw) && !(style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS))) return {};
  const LRESULT count = SendMessageW(window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  Json items = Json::array();
  // An error answer is negative and gives no rounds, so the list comes out empty.
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT n = SendMessageW(window, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // One unit more than the length leaves room for the NUL that the message writes; a length of 5
    // needs 6 units and is cut back to 5 afterwards. An error length becomes an empty text, which
    // keeps later rows at their index.
    std::u16string text(static_cast<size_t>(n > 0 ? n : 0) + 1, u'\0');
    if (n > 0) SendMessageW(window, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    items.push_back(Json::array({Utf8(text)}));
  }
  Json j;
  j[combo ? "items" : "rows"] = std::move(items);
  // With nothing selected this is -1. A list box holding just a selected "Ab" gives
  // {"rows":[["Ab"]],"selection":0}.
  j["selection"] = SendMessageW(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  return j.dump();
}

std::vector<HWND> ChildrenBottomUp(HWND window) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return {out.rbegin(), out.rend()};
}

// The frame: border edges, the caption with its text and close button, scroll-bar areas.
void PaintFrame(HWND window) {
  RECT outer{}, inner{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &inner);
  POINT o{0, 0};
  ClientToScreen(window, &o);
  // The client area in window coordinates, which is what a context from GetWindowDC draws in.
  const RECT client{o.x - outer.left, o.y - outer.top, o.x - outer.left + inner.right, o.y - outer.top + inner.bottom};
  RECT r{0, 0, outer.right - outer.left, outer.bottom - outer.top};
  // The client fills the whole window, so there is no frame to draw.
  if (client.left == 0 && client.top == 0 && client.right == r.right && client.bottom == r.bottom) return;
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  // The whole frame in the face colour, then the parts on it.
  SaveDC(dc);
  // Keeps the fill off the client area. RestoreDC then drops this clip together with the saved
  // state.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RestoreDC(dc, -1);
  if ((style & (WS_THICKFRAME | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) {
    // BF_ADJUST shrinks r by the two-pixel edge, and the inflate below takes off the rest. A 200 x
    // 100 window with WS_THICKFRAME goes from {0,0,200,100} to {2,2,198,98} to {4,4,196,96}; the
    // caption is placed inside what remains.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    const int rest = (style & WS_THICKFRAME) ? 2 : 1;
    InflateRect(&r, -rest, -rest);
  } else if (style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    // The sunken edge lies two pixels outside the client area and is widened to enclose the scroll
    // bars, which are not part of the client.
    RECT edge{client.left - 2, client.top - 2, client.right + 2, client.bottom + 2};
    if (style & WS_VSCROLL) edge.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) edge.bottom += GetSystemMetrics(SM_CYHSCROLL);
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; testing for
  // any bit would give a caption to plain bordered windows.
  if ((style & WS_CAPTION) == WS_CAPTION && client.top - 1 > r.top) {
    RECT bar{r.left, r.top, r.right, client.top - 1};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT text{bar.left + 4, bar.top, bar.right - 4, bar.bottom};
    if (style & WS_SYSMENU) {
      const int h = bar.bottom - bar.top - 4;
      // The button is two pixels wider than high. A bar 18 rows high gives h = 14, so a button 16
      // wide and 14 high, and the title ends two pixels to its left.
      RECT close{bar.right - 2 - (h + 2), bar.top + 2, bar.right - 2, bar.bottom - 2};
      DrawFrameControl(dc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
      text.right = close.left - 2;
    }
    const std::u16string title = QvWindowText(window);
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The font must be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  QvPaintWindowScrollBars(window, dc);
  ReleaseDC(window, dc);
}

// Paints a window and then its children, bottom first: each erases and paints its whole client.
void PaintTree(HWND window) {
  // A hidden window ends the walk here, so its children are not painted either.
  if (!IsWindowVisible(window)) return;
  PaintFrame(window);
  // Marks the whole client area for erasing and painting, so that BeginPaint in the window's
  // handler clips to all of it and sends WM_ERASEBKGND.
  InvalidateRect(window, nullptr, TRUE);
  SendMessageW(window, WM_PAINT, 0, 0);
  // Clears the update area even when the handler did not call BeginPaint.
  ValidateRect(window, nullptr);
  for (HWND child : ChildrenBottomUp(window))
    if (GetWindowLongW(child, GWL_STYLE) & WS_CHILD) PaintTree(child);
}

Json Describe(HWND window, HWND root, const SIZE& units) {
  Json j;
  WCHAR cls[256] = {};
  GetClassNameW(window, cls, 256);
  j["class"] = Utf8(cls);
  j["id"] = GetDlgCtrlID(window);
  j["text"] = Utf8(QvWindowText(window));
  j["style"] = Hex(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)));
  j["exStyle"] = Hex(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  j["visible"] = IsWindowVisible(window) != FALSE;
  j["enabled"] = IsWindowEnabled(window) != FALSE;
  j["focused"] = GetFocus() == window;
  RECT rootRect{}, own{};
  GetWindowRect(root, &rootRect);
  GetWindowRect(window, &own);
  QvBoundValue bound;
  // Only the exact answer TRUE together with a kind other than kNone counts, so windows that do
  // not know the message get no "bound" entry.
  if (SendMessageW(window, QV_WM_GETBOUNDVALUE, 0, reinterpret_cast<LPARAM>(&bound)) == TRUE &&
      bound.kind != QvBoundValue::kNone) {
    Json b;
    b["type"] = bound.type;
    switch (bound.kind) {
      case QvBoundValue::kSigned: b["value"] = bound.signedValue; break;
      case QvBoundValue::kUnsigned: b["value"] = bound.unsignedValue; break;
      case QvBoundValue::kReal: b["value"] = bound.realValue; break;
      default: b["value"] = Utf8(bound.text); break;
    }
    b["text"] = Utf8(bound.text);
    if (bound.decimals) b["decimals"] = bound.decimals;
    if (bound.unitKind) b["unitKind"] = bound.unitKind;
    j["bound"] = std::move(b);
  }
  std::string content;
  // The control's own description comes first; the list and combo box fallback runs only when
  // there is none.
  if (SendMessageW(window, QV_WM_DESCRIBECONTENT, 0, reinterpret_cast<LPARAM>(&content)) != TRUE || content.empty())
    content = SystemListContent(window, std::u16string(cls));
  if (!content.empty()) {
    // With exceptions turned off, malformed text comes back as a discarded value and the "content"
    // entry is left out.
    Json parsed = Json::parse(content, nullptr, false);
    if (!parsed.is_discarded()) j["content"] = std::move(parsed);
  }
  // Left, top, right and bottom from the root window's corner, frame included, which makes them
  // pixel positions in the PNG.
  j["pixels"] = {own.left - rootRect.left, own.top - rootRect.top, own.right - rootRect.left, own.bottom - rootRect.top};
  // Dialog units of the parent's client area, by the top-level dialog's base units.
  HWND parent = window == root ? nullptr : GetParent(window);
  if (parent && units.cx > 0 && units.cy > 0) {
    POINT tl{own.left, own.top}, br{own.right, own.bottom};
    ScreenToClient(parent, &tl);
    ScreenToClient(parent, &br);
    // A dialog unit is a quarter of the base width and an eighth of the base height. With base
    // units 6 x 13, the pixel position (60,26) becomes (40,16).
    j["dialogUnits"] = {MulDiv(tl.x, 4, units.cx), MulDiv(tl.y, 8, units.cy), MulDiv(br.x, 4, units.cx),
                        MulDiv(br.y, 8, units.cy)};
  }
  Json children = Json::array();
  std::vector<HWND> kids = ChildrenBottomUp(window);
  // Going backwards through the bottom-up list puts the topmost child first.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (GetWindowLongW(*it, GWL_STYLE) & WS_CHILD) children.push_back(Describe(*it, root, units));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

BOOL QvRenderWindow(HWND window, const char* pngPath) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!pngPath || !*pngPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<QvSurface> surface = QvWindowSurface(window);
  if (!surface || surface->Width() == 0 || surface->Height() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Covers what earlier painting left on the surface, which is kept between calls.
  surface->Fill(GetSysColor(COLOR_BTNFACE));
  PaintTree(window);
  if (!QvWriteSurfacePng(*surface, pngPath, nullptr)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  SIZE units{};
  // Zero units make Describe leave out "dialogUnits", and "baseUnits" is left out below.
  if (!QvGetDialogBaseUnits(window, &units)) units = SIZE{0, 0};
  Json tree = Describe(window, window, units);
  if (units.cx > 0) tree["baseUnits"] = {units.cx, units.cy};
  std::string jsonPath = pngPath;
  const size_t dot = jsonPath.rfind('.'), slash = jsonPath.rfind('/');
  // A dot counts as the start of an extension only after the last slash: "a/b.png" becomes
  // "a/b.json", while "out.d/shot" becomes "out.d/shot.json".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) jsonPath.resize(dot);
  jsonPath += ".json";
  std::ofstream out(jsonPath, std::ios::binary | std::ios::trunc);
  out << tree.dump(2) << '\n';
  // On failure here the PNG is already written and stays on disk.
  if (!out.good()) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
