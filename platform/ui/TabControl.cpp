// The tab control: items with texts and data, one selection, the tab row measured in the
// control's font, the display area below it.
#include "platform/ui/TabControl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControlsInternal.h"

namespace qvui {

namespace {

// Keeps a row of tabs in one Tabs record per window, which TabProc fetches with ControlState,
// changes and then has redrawn by invalidating the window. ItemRects measures the tabs afresh for
// painting, hit testing and TCM_GETITEMRECT, so these agree without a cached layout. A selection
// made by mouse, arrow key or TCM_SETCURSEL goes through Select, while insertions and deletions
// adjust the selected index themselves and send the parent nothing. NotifyParent gives control to
// the parent, so state read before it must be fetched and checked again afterwards.
struct TabItem {
  CStringW text;
  LPARAM data = 0;
  int image = -1;
};

struct Tabs {
  std::vector<TabItem> items;
  // An index into items, or -1 while no tab is selected; insertions and deletions shift it so that
  // it stays on the same tab.
  int selected = -1;
  HFONT font = nullptr;
};

constexpr int kPadX = 6;       // text margin inside a tab, each side
constexpr int kRaise = 2;      // the selected tab stands this much higher and wider

// Height of the tab row: the font's cell and a margin.
int RowHeight(HWND w, const Tabs& t) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, t.font ? static_cast<HGDIOBJ>(t.font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE s{0, 0};
  GetTextExtentPoint32W(dc, u"Ag", 2, &s);
  // The previous font goes back first, so that the DC is not released with the control's font
  // still selected in it.
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  // A font whose text extent is 13 pixels high gives a row of 20. The sample text is fixed, so the
  // height depends on the font and not on the tabs.
  return s.cy + 7;
}

// Lays the tabs side by side in client coordinates, unraised, in the order of items. With texts 30
// and 40 pixels wide the widths are 42 and 52, so the tabs span 2 to 44 and 44 to 96. Starting at
// kRaise leaves room for the first tab to grow to the left when it is selected.
std::vector<RECT> ItemRects(HWND w, const Tabs& t) {
  std::vector<RECT> out;
  const int row = RowHeight(w, t);
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, t.font ? static_cast<HGDIOBJ>(t.font) : GetStockObject(DEFAULT_GUI_FONT));
  int x = kRaise;
  for (const TabItem& item : t.items) {
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, item.text.GetString(), item.text.GetLength(), &s);
    const int width = s.cx + 2 * kPadX;
    out.push_back(RECT{x, kRaise, x + width, row});
    x += width;
  }
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return out;
}

// Returns the index selected before the call, or -1 for an index out of range. With notify false
// the parent is neither asked nor told, which is how TCM_SETCURSEL uses it.
LRESULT Select(HWND w, int index, bool notify) {
  auto t = ControlState<Tabs>(w);
  if (index < 0 || index >= static_cast<int>(t->items.size())) return -1;
  const int old = t->selected;
  if (index == old) return old;
  if (notify && NotifyParent(w, TCN_SELCHANGING, nullptr)) return old;  // the parent keeps the current one
  // The parent may have deleted tabs or destroyed the control while it handled TCN_SELCHANGING, so
  // both the state and the index are checked again before the change.
  t = ControlState<Tabs>(w);
  if (!t || index >= static_cast<int>(t->items.size())) return old;
  t->selected = index;
  InvalidateRect(w, nullptr, TRUE);
  // Sent after the new index is stored, so a parent that asks with TCM_GETCURSEL here gets the new
  // tab.
  if (notify) NotifyParent(w, TCN_SELCHANGE, nullptr);
  return old;
}

void Paint(HWND w, HDC dc) {
  auto t = ControlState<Tabs>(w);
  RECT client{};
  GetClientRect(w, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int row = RowHeight(w, *t);
  RECT frame{client.left, row, client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  // The same choice of font as in RowHeight and ItemRects; another one here would not fit the
  // measured rectangles.
  HGDIOBJ old = SelectObject(dc, t->font ? static_cast<HGDIOBJ>(t->font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const std::vector<RECT> rects = ItemRects(w, *t);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    const bool selected = static_cast<int>(i) == t->selected;
    if (selected) {
      // With a row of 20, a tab measured as 2 to 44 across and 2 to 20 down becomes 0 to 46 and 0
      // to 22. The two extra pixels below cover the frame's top edge, which is why the frame is
      // drawn before the tabs.
      InflateRect(&r, kRaise, 0);
      r.top -= kRaise;
      r.bottom += 2;  // joins the display area: its top edge is not drawn under the tab
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT text = r;
    if (!selected) text.top += 1;
    DrawTextW(dc, t->items[i].text.GetString(), t->items[i].text.GetLength(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (selected && GetFocus() == w) {
      RECT focus = text;
      InflateRect(&focus, -3, -3);
      DrawFocusRect(dc, &focus);
    }
  }
  SelectObject(dc, old);
}

LRESULT CALLBACK TabProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ControlState<Tabs>(w); return 0;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(ControlState<Tabs>(w)->items.size());
    case TCM_INSERTITEMW: {
      auto t = ControlState<Tabs>(w);
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item) return -1;
      TabItem added;
      if ((item->mask & TCIF_TEXT) && item->pszText) added.text = item->pszText;
      if (item->mask & TCIF_PARAM) added.data = item->lParam;
      if (item->mask & TCIF_IMAGE) added.image = item->iImage;
      // A negative position inserts at the front and one past the end appends, so the returned
      // index can differ from the one asked for.
      const int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(t->items.size()));
      t->items.insert(t->items.begin() + at, added);
      // With nothing selected, index 0 becomes current. Otherwise a tab inserted at or before the
      // current one pushes it along: with 2 selected, an insertion at 1 makes it 3.
      if (t->selected < 0) t->selected = 0;
      else if (at <= t->selected) ++t->selected;
      InvalidateRect(w, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto t = ControlState<Tabs>(w);
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      const int i = static_cast<int>(wParam);
      if (!item || i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      TabItem& it = t->items[static_cast<size_t>(i)];
      if (message == TCM_SETITEMW) {
        if ((item->mask & TCIF_TEXT) && item->pszText) it.text = item->pszText;
        if (item->mask & TCIF_PARAM) it.data = item->lParam;
        if (item->mask & TCIF_IMAGE) it.image = item->iImage;
        InvalidateRect(w, nullptr, TRUE);
      } else {
        // The text goes into the caller's buffer, cut to cchTextMax characters including the
        // terminating null.
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
          lstrcpynW(item->pszText, it.text.GetString(), item->cchTextMax);
        if (item->mask & TCIF_PARAM) item->lParam = it.data;
        if (item->mask & TCIF_IMAGE) item->iImage = it.image;
      }
      return TRUE;
    }
    case TCM_DELETEITEM: {
      auto t = ControlState<Tabs>(w);
      const int i = static_cast<int>(wParam);
      if (i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      t->items.erase(t->items.begin() + i);
      // Deleting the current tab selects no neighbour. Deleting an earlier one moves the index
      // down with its tab: with 3 selected, deleting 1 leaves 2.
      if (i == t->selected) {
        t->selected = -1;
      } else if (i < t->selected) {
        --t->selected;
      }
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS: {
      auto t = ControlState<Tabs>(w);
      t->items.clear();
      t->selected = -1;
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETCURSEL:
    // One index serves as both selection and focus, and it is -1 when no tab is current.
    case TCM_GETCURFOCUS: return ControlState<Tabs>(w)->selected;
    case TCM_SETCURSEL: return Select(w, static_cast<int>(wParam), false);
    case TCM_GETITEMRECT: {
      auto t = ControlState<Tabs>(w);
      const std::vector<RECT> rects = ItemRects(w, *t);
      const int i = static_cast<int>(wParam);
      if (!lParam || i < 0 || i >= static_cast<int>(rects.size())) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = rects[static_cast<size_t>(i)];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      // TRUE: the window rectangle for a display area; FALSE: the display area of a window
      // rectangle (the tab row above it and the frame's two pixels each side).
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // With a row of 20, the window rectangle 0, 0, 200, 100 gives the display area 2, 22, 198,
      // 98, and the TRUE branch turns that back into the first.
      const int row = RowHeight(w, *ControlState<Tabs>(w));
      if (wParam) {
        r->left -= 2;
        r->right += 2;
        r->top -= row + 2;
        r->bottom += 2;
      } else {
        r->left += 2;
        r->right -= 2;
        r->top += row + 2;
        r->bottom -= 2;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const std::vector<RECT> rects = ItemRects(w, *ControlState<Tabs>(w));
      for (size_t i = 0; i < rects.size(); ++i) {
        if (PtInRect(&rects[i], p)) {
          Select(w, static_cast<int>(i), true);
          // Select ran the parent's handlers, which may have destroyed the window, so it is tested
          // before its style is read or it takes the focus.
          if (IsWindow(w) && (GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP)) SetFocus(w);
          break;
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: NotifyParent(w, NM_CLICK, nullptr); return 0;
    // Without this a dialog would use the arrow keys to move between controls and they would not
    // reach WM_KEYDOWN.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      // The packed record in storage aligned for its header.
      alignas(NMHDR) BYTE key[sizeof(NMTCKEYDOWN)] = {};
      const WORD vk = static_cast<WORD>(wParam);
      const UINT flags = static_cast<UINT>(lParam);
      // In the packed record flags lies at offset 26, which is not aligned for a UINT, so the
      // fields are copied in bytewise.
      std::memcpy(key + offsetof(NMTCKEYDOWN, wVKey), &vk, sizeof vk);
      std::memcpy(key + offsetof(NMTCKEYDOWN, flags), &flags, sizeof flags);
      NotifyParent(w, TCN_KEYDOWN, reinterpret_cast<NMHDR*>(key));
      // The parent may have destroyed the control while handling the key; the state is fetched
      // after this test for the same reason.
      if (!IsWindow(w)) return 0;
      auto t = ControlState<Tabs>(w);
      if (wParam == static_cast<WPARAM>(VK_LEFT) && t->selected > 0) Select(w, t->selected - 1, true);
      // With no tab current, -1 + 1 makes Right select the first tab, if there is one.
      if (wParam == static_cast<WPARAM>(VK_RIGHT) && t->selected + 1 < static_cast<int>(t->items.size()))
        Select(w, t->selected + 1, true);
      return 0;
    }
    case WM_SETFOCUS:
    // The focus rectangle on the selected tab appears or goes.
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_SETFONT: ControlState<Tabs>(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlState<Tabs>(w)->font);
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); return 0;
    // Reports the background as erased, since Paint fills the whole client area itself and a
    // separate erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, Paint);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

void RegisterTabClass() { RegisterSystemClass(WC_TABCONTROLW, TabProc); }

}  // namespace qvui
