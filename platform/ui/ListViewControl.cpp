// The list view ("SysListView32") in the measure the library needs: items with a text per
// column, an image and item data, selection and focus states with LVN_ITEMCHANGING /
// LVN_ITEMCHANGED, columns, image lists and extended styles, the arrow keys and clicks, and a
// report-style painting of rows under a header.
#include <algorithm>
#include <string>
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

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::u16string text;
};

struct Row {
  std::vector<std::u16string> texts{std::u16string()};
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;
};

struct ListView {
  std::vector<Column> columns;
  std::vector<Row> rows;
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  DWORD exStyle = 0;
  HFONT font = nullptr;
  bool focused = false;
};

HFONT FontOf(const ListView& l) { return l.font ? l.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int RowHeight(HWND w, const ListView& l) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, FontOf(l));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  int h = static_cast<int>(tm.tmHeight) + 2;
  int cx = 0, cy = 0;
  if (l.images[LVSIL_SMALL] && ImageList_GetIconSize(l.images[LVSIL_SMALL], &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}

int HeaderHeight(HWND w, const ListView& l) {
  const DWORD style = StyleOf(w);
  if ((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER)) return 0;
  return RowHeight(w, l) + 4;
}

// Changes the state bits of one item, asking the parent first; false when it refused.
bool SetState(HWND w, ListView& l, int i, UINT state, UINT mask) {
  Row& r = l.rows[static_cast<size_t>(i)];
  const UINT next = (r.state & ~mask) | (state & mask);
  if (next == r.state) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = next;
  nm.uOldState = r.state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = r.param;
  if (NotifyParent(w, LVN_ITEMCHANGING, &nm.hdr)) return false;
  auto live = ControlState<ListView>(w);
  if (!live || i >= static_cast<int>(live->rows.size())) return false;
  live->rows[static_cast<size_t>(i)].state = next;
  InvalidateRect(w, nullptr, FALSE);
  NotifyParent(w, LVN_ITEMCHANGED, &nm.hdr);
  return true;
}

// Makes item i the only selected and the focused one.
void SelectOnly(HWND w, ListView& l, int i) {
  for (int k = 0; k < static_cast<int>(l.rows.size()); ++k)
    if (k != i && (l.rows[static_cast<size_t>(k)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
      SetState(w, l, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (i >= 0 && i < static_cast<int>(l.rows.size())) SetState(w, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int CopyText(const std::u16string& s, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return 0;
  const size_t n = std::min(s.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(s.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

void Paint(HWND w, HDC dc) {
  auto l = ControlState<ListView>(w);
  RECT c{};
  GetClientRect(w, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
  SaveDC(dc);
  SelectObject(dc, FontOf(*l));
  SetBkMode(dc, TRANSPARENT);
  const bool enabled = IsWindowEnabled(w) != FALSE;
  const int head = HeaderHeight(w, *l);
  const int rh = RowHeight(w, *l);
  std::vector<Column> columns = l->columns;
  if (columns.empty()) columns.push_back(Column{LVCFMT_LEFT, c.right - c.left, {}});
  if (head) {
    int x = 0;
    for (const Column& col : columns) {
      RECT cell{x, 0, x + col.cx, head};
      DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
      RECT text{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextW(dc, col.text.c_str(), static_cast<int>(col.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      x += col.cx;
    }
  }
  HIMAGELIST small = l->images[LVSIL_SMALL];
  int icx = 0, icy = 0;
  if (small) ImageList_GetIconSize(small, &icx, &icy);
  for (size_t i = 0; i < l->rows.size(); ++i) {
    const Row& r = l->rows[i];
    const int y = head + static_cast<int>(i) * rh;
    if (y >= c.bottom) break;
    const bool selected = (r.state & LVIS_SELECTED) && (l->focused || (StyleOf(w) & LVS_SHOWSELALWAYS));
    int x = 0;
    for (size_t k = 0; k < columns.size(); ++k) {
      RECT cell{x, y, x + columns[k].cx, y + rh};
      int textLeft = cell.left + 2;
      if (k == 0 && small) {
        if (r.image >= 0) ImageList_Draw(small, r.image, dc, cell.left + 2, y + (rh - icy) / 2, ILD_TRANSPARENT);
        textLeft += icx + 2;
      }
      const std::u16string& s = k < r.texts.size() ? r.texts[k] : std::u16string();
      RECT text{textLeft, y, cell.right - 2, y + rh};
      if (selected && (k == 0 || (l->exStyle & LVS_EX_FULLROWSELECT))) {
        RECT band{textLeft - 1, y, cell.right, y + rh};
        FillRect(dc, &band, GetSysColorBrush(l->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(l->focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
      } else {
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      }
      const UINT align = columns[k].fmt == LVCFMT_RIGHT ? DT_RIGHT : columns[k].fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
      DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
      if (l->exStyle & LVS_EX_GRIDLINES) FrameRect(dc, &cell, GetSysColorBrush(COLOR_3DLIGHT));
      x += columns[k].cx;
    }
    if (l->focused && (r.state & LVIS_FOCUSED)) {
      RECT f{0, y, x, y + rh};
      DrawFocusRect(dc, &f);
    }
  }
  RestoreDC(dc, -1);
}

LRESULT CALLBACK ListViewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    ControlState<ListView>(w);
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  auto sp = ControlState<ListView>(w);
  if (!sp) return DefWindowProcW(w, message, wParam, lParam);
  ListView& l = *sp;
  const int count = static_cast<int>(l.rows.size());
  const int index = static_cast<int>(wParam);
  switch (message) {
    case LVM_INSERTCOLUMNW: {
      auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!col) return -1;
      Column c;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      if (col->mask & LVCF_WIDTH) c.cx = col->cx;
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      const size_t at = std::min(static_cast<size_t>(std::max(0, index)), l.columns.size());
      l.columns.insert(l.columns.begin() + static_cast<ptrdiff_t>(at), c);
      for (Row& r : l.rows)
        if (at < r.texts.size() && at > 0) r.texts.insert(r.texts.begin() + static_cast<ptrdiff_t>(at), std::u16string());
      InvalidateRect(w, nullptr, FALSE);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      if (index < 0 || index >= static_cast<int>(l.columns.size())) return FALSE;
      l.columns.erase(l.columns.begin() + index);
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH: return index >= 0 && index < static_cast<int>(l.columns.size()) ? l.columns[static_cast<size_t>(index)].cx : 0;
    case LVM_SETCOLUMNWIDTH:
      if (index < 0 || index >= static_cast<int>(l.columns.size())) return FALSE;
      l.columns[static_cast<size_t>(index)].cx = static_cast<short>(LOWORD(lParam));
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    case LVM_INSERTITEMW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item || item->iSubItem != 0) return -1;
      Row r;
      if ((item->mask & LVIF_TEXT) && item->pszText && item->pszText != reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
        r.texts[0] = item->pszText;
      if (item->mask & LVIF_IMAGE) r.image = item->iImage;
      if (item->mask & LVIF_PARAM) r.param = item->lParam;
      if (item->mask & LVIF_STATE) r.state = item->state & item->stateMask;
      const int at = std::clamp(item->iItem, 0, count);
      l.rows.insert(l.rows.begin() + at, r);
      InvalidateRect(w, nullptr, FALSE);
      return at;
    }
    case LVM_SETITEMW:
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= count || item->iSubItem < 0) return FALSE;
      Row& r = l.rows[static_cast<size_t>(item->iItem)];
      const size_t sub = static_cast<size_t>(item->iSubItem);
      if (message == LVM_GETITEMW) {
        if (item->mask & LVIF_TEXT) CopyText(sub < r.texts.size() ? r.texts[sub] : std::u16string(), item->pszText, item->cchTextMax);
        if (item->mask & LVIF_IMAGE) item->iImage = r.image;
        if (item->mask & LVIF_PARAM) item->lParam = r.param;
        if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
        return TRUE;
      }
      if ((item->mask & LVIF_TEXT) && item->pszText) {
        if (r.texts.size() <= sub) r.texts.resize(sub + 1);
        r.texts[sub] = item->pszText;
      }
      if (item->mask & LVIF_IMAGE) r.image = item->iImage;
      if (item->mask & LVIF_PARAM) r.param = item->lParam;
      InvalidateRect(w, nullptr, FALSE);
      if (item->mask & LVIF_STATE) return SetState(w, l, item->iItem, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_SETITEMTEXTW:
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || index < 0 || index >= count || item->iSubItem < 0) return message == LVM_SETITEMTEXTW ? FALSE : 0;
      Row& r = l.rows[static_cast<size_t>(index)];
      const size_t sub = static_cast<size_t>(item->iSubItem);
      if (message == LVM_GETITEMTEXTW) return CopyText(sub < r.texts.size() ? r.texts[sub] : std::u16string(), item->pszText, item->cchTextMax);
      if (r.texts.size() <= sub) r.texts.resize(sub + 1);
      r.texts[sub] = item->pszText ? std::u16string(item->pszText) : std::u16string();
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case LVM_DELETEITEM: {
      if (index < 0 || index >= count) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = index;
      nm.lParam = l.rows[static_cast<size_t>(index)].param;
      NotifyParent(w, LVN_DELETEITEM, &nm.hdr);
      if (index < static_cast<int>(l.rows.size())) l.rows.erase(l.rows.begin() + index);
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm{};
      nm.iItem = -1;
      // A non-zero answer to LVN_DELETEALLITEMS spares the per-item notices.
      if (!NotifyParent(w, LVN_DELETEALLITEMS, &nm.hdr)) {
        for (int i = 0; i < static_cast<int>(l.rows.size()); ++i) {
          NMLISTVIEW one{};
          one.iItem = i;
          one.lParam = l.rows[static_cast<size_t>(i)].param;
          NotifyParent(w, LVN_DELETEITEM, &one.hdr);
        }
      }
      l.rows.clear();
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMCOUNT: return count;
    case LVM_GETNEXTITEM: {
      const UINT flags = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
      for (int i = std::max(0, index + 1); i < count; ++i)
        if ((l.rows[static_cast<size_t>(i)].state & flags) == flags) return i;
      return -1;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item) return FALSE;
      if (index == -1) {
        for (int i = 0; i < count; ++i) SetState(w, l, i, item->state, item->stateMask);
        return TRUE;
      }
      if (index < 0 || index >= count) return FALSE;
      return SetState(w, l, index, item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE: return index >= 0 && index < count ? l.rows[static_cast<size_t>(index)].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(l.rows.begin(), l.rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || index < 0 || index >= count) return FALSE;
      RECT c{};
      GetClientRect(w, &c);
      const int y = HeaderHeight(w, l) + index * RowHeight(w, l);
      *r = RECT{c.left, y, c.right, y + RowHeight(w, l)};
      return TRUE;
    }
    case LVM_SETIMAGELIST:
    case LVM_GETIMAGELIST: {
      if (index < 0 || index > 2) return 0;
      HIMAGELIST old = l.images[index];
      if (message == LVM_SETIMAGELIST) {
        l.images[index] = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(w, nullptr, FALSE);
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = l.exStyle;
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      l.exStyle = (l.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(w, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(l.exStyle);
    case WM_KEYDOWN: {
      if (!count) return 0;
      int focus = -1;
      for (int i = 0; i < count; ++i)
        if (l.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED) focus = i;
      int next = focus;
      switch (static_cast<int>(wParam)) {
        case VK_UP: next = std::max(0, focus - 1); break;
        case VK_DOWN: next = std::min(count - 1, focus + 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_RETURN: NotifyParent(w, NM_RETURN, nullptr); return 0;
        default: return 0;
      }
      SelectOnly(w, l, next);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != w) SetFocus(w);
      const int y = GET_Y_LPARAM(lParam) - HeaderHeight(w, l);
      const int row = y < 0 ? -1 : y / std::max(1, RowHeight(w, l));
      if (row >= 0 && row < count) SelectOnly(w, l, row);
      NotifyParent(w, message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, nullptr);
      return 0;
    }
    case WM_RBUTTONUP:
      if (NotifyParent(w, NM_RCLICK, nullptr)) return 0;
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l.focused = message == WM_SETFOCUS;
      InvalidateRect(w, nullptr, FALSE);
      NotifyParent(w, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, nullptr);
      return 0;
    case WM_SETFONT: l.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, Paint);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

void RegisterListViewClass() { RegisterSystemClass(WC_LISTVIEWW, ListViewProc); }

}  // namespace qvui
