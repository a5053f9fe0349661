// The list view ("SysListView32") in the measure the library needs: items with a text per
// column, an image and item data, selection and focus states with LVN_ITEMCHANGING /
// LVN_ITEMCHANGED (one focused item; one selected item with LVS_SINGLESEL), columns, image lists
// and extended styles, sorting and finding items, the keys and clicks with Shift and Ctrl
// (LVN_KEYDOWN first, LVN_ITEMACTIVATE for a double click or Enter), and a report-style painting
// of rows under a header.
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
  int anchor = -1;  // where a Shift selection runs from
  bool redraw = true;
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

bool Single(HWND w) { return (StyleOf(w) & LVS_SINGLESEL) != 0; }

// Tells the parent of a change of item i (LVN_ITEMCHANGING or LVN_ITEMCHANGED); the answer.
LRESULT TellChange(HWND w, const ListView& l, UINT code, int i, UINT next, UINT before, UINT changed = LVIF_STATE) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = next;
  nm.uOldState = before;
  nm.uChanged = changed;
  if (i >= 0 && i < static_cast<int>(l.rows.size())) nm.lParam = l.rows[static_cast<size_t>(i)].param;
  return NotifyParent(w, code, &nm.hdr);
}

// Whether a state that does not change is asked about all the same: a program's or the user's
// setting of one item is (the parent may watch for it); an item that merely gives up a state to
// another is not.
enum class SameState { kSilent, kAsk };

// Changes the state bits of one item, asking the parent first; false when it refused. Only one
// item is focused, and with LVS_SINGLESEL only one selected: the change of the item that gains
// the state holds the changes of the items that lose it, as the platform tells them (its
// LVN_ITEMCHANGING, theirs, then its LVN_ITEMCHANGED).
bool SetState(HWND w, ListView& l, int i, UINT state, UINT mask, SameState same = SameState::kSilent) {
  if (i < 0 || i >= static_cast<int>(l.rows.size())) return false;
  const UINT before = l.rows[static_cast<size_t>(i)].state;
  const UINT next = (before & ~mask) | (state & mask);
  if (next == before) {
    if (same == SameState::kAsk) TellChange(w, l, LVN_ITEMCHANGING, i, next, before);
    return true;
  }
  if (TellChange(w, l, LVN_ITEMCHANGING, i, next, before)) return false;
  const UINT gains = next & ~before;
  UINT taken = gains & LVIS_FOCUSED;
  if (Single(w)) taken |= gains & LVIS_SELECTED;
  for (int k = 0; taken && k < static_cast<int>(l.rows.size()); ++k)
    if (k != i && (l.rows[static_cast<size_t>(k)].state & taken)) SetState(w, l, k, 0, taken);
  auto live = ControlState<ListView>(w);
  if (!live || i >= static_cast<int>(live->rows.size())) return false;
  live->rows[static_cast<size_t>(i)].state = next;
  InvalidateRect(w, nullptr, FALSE);
  TellChange(w, *live, LVN_ITEMCHANGED, i, next, before);
  return true;
}

// Makes item i the only selected and the focused one: the others' selections go first, then
// item i takes the selection and the focus in one change.
void SelectOnly(HWND w, ListView& l, int i) {
  for (int k = 0; k < static_cast<int>(l.rows.size()); ++k)
    if (k != i && (l.rows[static_cast<size_t>(k)].state & LVIS_SELECTED)) SetState(w, l, k, 0, LVIS_SELECTED);
  if (i >= 0 && i < static_cast<int>(l.rows.size()))
    SetState(w, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, SameState::kAsk);
}

int FocusedItem(const ListView& l) {
  for (int i = 0; i < static_cast<int>(l.rows.size()); ++i)
    if (l.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

// Selects the items from the anchor to `to` (deselecting the others unless `keep`) and focuses
// `to`: a Shift selection. The selection changes first; `to` gains the focus last, in one change
// with its selection.
void SelectRange(HWND w, ListView& l, int to, bool keep) {
  const int from = l.anchor >= 0 && l.anchor < static_cast<int>(l.rows.size()) ? l.anchor : to;
  const int lo = std::min(from, to), hi = std::max(from, to);
  for (int k = 0; k < static_cast<int>(l.rows.size()); ++k)
    if ((k < lo || k > hi) && !keep) SetState(w, l, k, 0, LVIS_SELECTED);
  for (int k = lo; k <= hi && k < static_cast<int>(l.rows.size()); ++k)
    if (k != to) SetState(w, l, k, LVIS_SELECTED, LVIS_SELECTED);
  SetState(w, l, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, SameState::kAsk);
}

// What the user's click or key does to the selection: plain selects the item alone (and makes
// it the anchor), Ctrl toggles it (a key only moves the focus), Shift selects from the anchor.
void UserSelect(HWND w, ListView& l, int i, bool shift, bool control, bool key) {
  if (i < 0 || i >= static_cast<int>(l.rows.size())) return;
  if (Single(w) || (!shift && !control)) {
    SelectOnly(w, l, i);
    l.anchor = i;
  } else if (shift) {
    SelectRange(w, l, i, control);
  } else if (key) {
    SetState(w, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    const bool selected = (l.rows[static_cast<size_t>(i)].state & LVIS_SELECTED) != 0;
    SetState(w, l, i, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    l.anchor = i;
  }
}

UINT KeyFlags() {
  return (GetKeyState(VK_MENU) < 0 ? LVKF_ALT : 0) | (GetKeyState(VK_CONTROL) < 0 ? LVKF_CONTROL : 0) |
         (GetKeyState(VK_SHIFT) < 0 ? LVKF_SHIFT : 0);
}

// NM_CLICK, NM_DBLCLK or LVN_ITEMACTIVATE for item i (-1 for none) at a point.
LRESULT NotifyItem(HWND w, const ListView& l, UINT code, int i, POINT at) {
  NMITEMACTIVATE nm{};
  nm.iItem = i;
  nm.ptAction = at;
  if (i >= 0 && i < static_cast<int>(l.rows.size())) nm.lParam = l.rows[static_cast<size_t>(i)].param;
  nm.uKeyFlags = KeyFlags();
  return NotifyParent(w, code, &nm.hdr);
}

int CopyText(const std::u16string& s, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return 0;
  const size_t n = std::min(s.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(s.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

// Whether the item has a subitem `sub`: the first column always, the others as many as there are
// columns.
bool HasColumn(const ListView& l, size_t sub) { return sub == 0 || sub < l.columns.size(); }

// Changes the text, image or data of an item (`parts`: LVIF_TEXT, LVIF_IMAGE, LVIF_PARAM), told
// to the parent as a change with those parts, which it may refuse; false then.
bool ChangeItem(HWND w, ListView& l, int i, size_t sub, UINT parts, LPCWSTR text, int image, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.iSubItem = static_cast<int>(sub);
  nm.uChanged = parts;
  nm.lParam = l.rows[static_cast<size_t>(i)].param;
  if (NotifyParent(w, LVN_ITEMCHANGING, &nm.hdr)) return false;
  auto live = ControlState<ListView>(w);
  if (!live || i >= static_cast<int>(live->rows.size())) return false;
  Row& r = live->rows[static_cast<size_t>(i)];
  if (parts & LVIF_TEXT) {
    if (r.texts.size() <= sub) r.texts.resize(sub + 1);
    r.texts[sub] = text;
  }
  if (parts & LVIF_IMAGE) r.image = image;
  if (parts & LVIF_PARAM) r.param = param;
  InvalidateRect(w, nullptr, FALSE);
  nm.lParam = r.param;
  NotifyParent(w, LVN_ITEMCHANGED, &nm.hdr);
  return true;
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
      // An index below 0 is refused, one past the end appends.
      if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
      Row r;
      if ((item->mask & LVIF_TEXT) && item->pszText && item->pszText != reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
        r.texts[0] = item->pszText;
      if (item->mask & LVIF_IMAGE) r.image = item->iImage;
      if (item->mask & LVIF_PARAM) r.param = item->lParam;
      if (item->mask & LVIF_STATE) r.state = item->state & item->stateMask;
      const int at = std::min(item->iItem, count);
      l.rows.insert(l.rows.begin() + at, r);
      if (l.anchor >= at) ++l.anchor;
      InvalidateRect(w, nullptr, FALSE);
      NMLISTVIEW nm{};
      nm.iItem = at;
      nm.lParam = r.param;
      NotifyParent(w, LVN_INSERTITEM, &nm.hdr);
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
      // A missing text, or the parent's (LPSTR_TEXTCALLBACK, which this list does not ask for),
      // leaves the text as it is.
      UINT parts = item->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
      if (!item->pszText || item->pszText == reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1))) parts &= ~LVIF_TEXT;
      if ((parts & LVIF_TEXT) && !HasColumn(l, sub)) return FALSE;
      if (parts && !ChangeItem(w, l, item->iItem, sub, parts, item->pszText, item->iImage, item->lParam)) return FALSE;
      if (item->mask & LVIF_STATE) {
        auto live = ControlState<ListView>(w);
        if (!live || item->iItem >= static_cast<int>(live->rows.size())) return FALSE;
        return SetState(w, *live, item->iItem, item->state, item->stateMask, SameState::kAsk);
      }
      return TRUE;
    }
    case LVM_SETITEMTEXTW:
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || index < 0 || index >= count || item->iSubItem < 0) return message == LVM_SETITEMTEXTW ? FALSE : 0;
      Row& r = l.rows[static_cast<size_t>(index)];
      const size_t sub = static_cast<size_t>(item->iSubItem);
      if (message == LVM_GETITEMTEXTW) return CopyText(sub < r.texts.size() ? r.texts[sub] : std::u16string(), item->pszText, item->cchTextMax);
      if (!HasColumn(l, sub)) return FALSE;
      return ChangeItem(w, l, index, sub, LVIF_TEXT, item->pszText ? item->pszText : u"", 0, 0);
    }
    case LVM_DELETEITEM: {
      if (index < 0 || index >= count) return FALSE;
      // The item gives up its selection and focus first, as a change the parent cannot refuse;
      // the focus then passes to the item that takes its place (the new last item when it was
      // the last).
      const UINT had = l.rows[static_cast<size_t>(index)].state;
      if (had & (LVIS_SELECTED | LVIS_FOCUSED)) {
        const UINT next = had & ~(LVIS_SELECTED | LVIS_FOCUSED);
        TellChange(w, l, LVN_ITEMCHANGING, index, next, had);
        auto live = ControlState<ListView>(w);
        if (!live || index >= static_cast<int>(live->rows.size())) return FALSE;
        live->rows[static_cast<size_t>(index)].state = next;
        TellChange(w, *live, LVN_ITEMCHANGED, index, next, had);
      }
      auto live = ControlState<ListView>(w);
      if (!live || index >= static_cast<int>(live->rows.size())) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = index;
      nm.lParam = live->rows[static_cast<size_t>(index)].param;
      NotifyParent(w, LVN_DELETEITEM, &nm.hdr);
      if (!(live = ControlState<ListView>(w)) || index >= static_cast<int>(live->rows.size())) return FALSE;
      live->rows.erase(live->rows.begin() + index);
      if (live->anchor == index) live->anchor = -1;
      if (live->anchor > index) --live->anchor;
      if ((had & LVIS_FOCUSED) && !live->rows.empty() && FocusedItem(*live) < 0)
        live->rows[static_cast<size_t>(std::min(index, static_cast<int>(live->rows.size()) - 1))].state |= LVIS_FOCUSED;
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm{};
      nm.iItem = -1;
      // A non-zero answer to LVN_DELETEALLITEMS spares the per-item notices.
      if (!NotifyParent(w, LVN_DELETEALLITEMS, &nm.hdr)) {
        // From the last item to the first.
        for (int i = static_cast<int>(l.rows.size()) - 1; i >= 0; --i) {
          NMLISTVIEW one{};
          one.iItem = i;
          one.lParam = l.rows[static_cast<size_t>(i)].param;
          NotifyParent(w, LVN_DELETEITEM, &one.hdr);
        }
      }
      l.rows.clear();
      l.anchor = -1;
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case LVM_SORTITEMS: {
      // The parent's comparison orders the items by their data.
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      const LPARAM sortParam = static_cast<LPARAM>(wParam);
      std::vector<Row> rows = l.rows;
      std::stable_sort(rows.begin(), rows.end(),
                       [&](const Row& a, const Row& b) { return compare(a.param, b.param, sortParam) < 0; });
      auto live = ControlState<ListView>(w);
      if (!live) return FALSE;
      live->rows = std::move(rows);
      live->anchor = -1;
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case LVM_FINDITEMW: {
      // From the item after the start (-1: the first), to the end, then from the first with
      // LVFI_WRAP: by data, or by text ignoring case, whole or (LVFI_PARTIAL) its beginning.
      const auto* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
      if (!find || !count) return -1;
      const bool partial = (find->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) != 0;
      const std::u16string key = (find->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) && find->psz
                                     ? FoldCase(find->psz)
                                     : std::u16string();
      const int first = index < 0 || index >= count ? 0 : index + 1;
      const int tries = (find->flags & LVFI_WRAP) ? count : count - first;
      for (int k = 0; k < tries; ++k) {
        const int i = (first + k) % count;
        const Row& r = l.rows[static_cast<size_t>(i)];
        if (find->flags & LVFI_PARAM) {
          if (r.param == find->lParam) return i;
          continue;
        }
        const std::u16string text = FoldCase(r.texts[0]);
        if (partial ? text.compare(0, key.size(), key) == 0 : text == key) return i;
      }
      return -1;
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
        // Every item: a single-selection list cannot select them all.
        if (Single(w) && (item->state & item->stateMask & LVIS_SELECTED)) return FALSE;
        for (int i = 0; i < count; ++i) SetState(w, l, i, item->state, item->stateMask);
        return TRUE;
      }
      if (index < 0 || index >= count) return FALSE;
      return SetState(w, l, index, item->state, item->stateMask, SameState::kAsk);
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
      // The parent hears of the key before it acts.
      NMLVKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wParam);
      NotifyParent(w, LVN_KEYDOWN, &key.hdr);
      auto live = ControlState<ListView>(w);
      if (!live || live->rows.empty()) return 0;
      ListView& v = *live;
      const int n = static_cast<int>(v.rows.size());
      const int focus = FocusedItem(v);
      const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
      int next = focus;
      switch (static_cast<int>(wParam)) {
        case VK_UP: next = std::max(0, focus - 1); break;
        case VK_DOWN: next = std::min(n - 1, focus + 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = n - 1; break;
        case VK_SPACE:
          if (focus < 0) return 0;
          if (control && !Single(w)) {
            const bool selected = (v.rows[static_cast<size_t>(focus)].state & LVIS_SELECTED) != 0;
            SetState(w, v, focus, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
            v.anchor = focus;
          } else {
            UserSelect(w, v, focus, shift, false, true);
          }
          return 0;
        case VK_RETURN:
          NotifyParent(w, NM_RETURN, nullptr);
          if (auto after = ControlState<ListView>(w); after && focus >= 0)
            NotifyItem(w, *after, LVN_ITEMACTIVATE, focus, POINT{});
          return 0;
        default: return 0;
      }
      UserSelect(w, v, std::max(0, next), shift, control, true);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // As the platform tells a click: the mouse's capture ends (the control holds it while it
      // waits to see whether a drag begins), the selection changes, the control takes the focus,
      // and then the click is told. A press on no item clears the selection, the focus staying
      // where it was; a double click selects nothing more.
      NotifyParent(w, NM_RELEASEDCAPTURE, nullptr);
      auto live = ControlState<ListView>(w);
      if (!live) return 0;
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int y = at.y - HeaderHeight(w, *live);
      const int rows = static_cast<int>(live->rows.size());
      int row = y < 0 ? -1 : y / std::max(1, RowHeight(w, *live));
      if (row >= rows) row = -1;
      const bool shift = (wParam & MK_SHIFT) != 0, control = (wParam & MK_CONTROL) != 0;
      if (message == WM_LBUTTONDOWN) {
        if (row >= 0) {
          UserSelect(w, *live, row, shift, control, false);
        } else if (!shift && !control) {
          for (int k = 0; (live = ControlState<ListView>(w)) && k < static_cast<int>(live->rows.size()); ++k)
            if (live->rows[static_cast<size_t>(k)].state & LVIS_SELECTED) SetState(w, *live, k, 0, LVIS_SELECTED);
        }
      }
      if (GetFocus() != w) SetFocus(w);
      if (!(live = ControlState<ListView>(w))) return 0;
      NotifyItem(w, *live, message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, row, at);
      // A double click on an item activates it.
      if (message == WM_LBUTTONDBLCLK && row >= 0 && (live = ControlState<ListView>(w)))
        NotifyItem(w, *live, LVN_ITEMACTIVATE, row, at);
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
    case WM_SETREDRAW:
      // The list view keeps its own drawing switch: it stays visible.
      l.redraw = wParam != 0;
      if (l.redraw) InvalidateRect(w, nullptr, FALSE);
      return 0;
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
