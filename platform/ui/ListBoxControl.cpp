// The list box of the layer (class "ListBox") and the list of a combo box (class "ComboLBox"):
// items with text or item data, sorting by text or by the owner's WM_COMPAREITEM, one or many
// selected items, the caret and anchor of the keyboard, the top index and its scroll state,
// owner draw with WM_MEASUREITEM / WM_DRAWITEM / WM_DELETEITEM, and the painting of the rows.
#include "platform/ui/ListBoxControl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/locale/Locale.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBoxInternal.h"
#include "platform/ui/WindowState.h"
// The window scroll bars of the layer: the list hands its range, page and top index to its bar.
#include "platform/ui/CommonControls.h"
// Guards the SetScrollInfo block in UpdateScrollBar. Without it the list would still add and
// remove WS_VSCROLL, but would hand its bar no range, page or position.
#define QV_LIST_WINDOW_SCROLL_BARS 1

namespace {

// The attachment slot under which ListProc and StateOf find the ListState of a window; both must
// use the same number.
constexpr int kControlSlot = 3;
// Upper limit for LB_SETITEMHEIGHT. Heights that the owner answers to WM_MEASUREITEM pass through
// Measure instead, which allows up to 32767.
constexpr int kMaxItemHeight = 255;
// Scroll codes of WM_VSCROLL.
constexpr WORD kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
               kTop = 6, kBottom = 7;

// One row. Lists that keep strings fill text on insertion and leave data at 0 until
// LB_SETITEMDATA; lists without strings store the inserted value in data. The selected flag counts
// in multiple-selection lists, while a single-selection list uses ListState::selection, so code
// that asks about a row goes through IsSelected.
struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;  // variable-height lists
};

// The whole state of one list, passed by reference to the helpers. The indexes selection, caret
// and anchor use -1 for none and otherwise name an existing item: Insert, Delete and Reset shift
// or clear them together with the items, then refresh the scroll bar and the window.
struct ListState {
  std::vector<Item> items;
  int selection = -1;  // single-selection lists
  int caret = -1;
  // The fixed end of a Shift or drag range in an extended list; UserSelect leaves it in place
  // while the other end moves.
  int anchor = -1;
  // First row shown. SetTop keeps it between 0 and MaxTop, and code that shrinks the list or
  // changes its size or row heights by message clamps it again.
  int top = 0;
  // Height of each row in a list of fixed height. In a variable list it is the default offered to
  // the owner and the height of the empty first row.
  int itemHeight = 1;
  HFONT font = nullptr;
  bool focused = false;
  // Cleared by LBS_NOREDRAW or WM_SETREDRAW; state changes still happen, but Redraw then
  // invalidates nothing.
  bool redraw = true;
  // True from a button press until the release or the loss of the capture; mouse moves select only
  // while it is set.
  bool tracking = false;
  HWND combo = nullptr;  // the combo box a "ComboLBox" belongs to
  LCID locale = 0x0409;
  int horizontalExtent = 0;
  int columnWidth = 0;
  std::vector<int> tabStops;
  bool scrollBar = false;  // made with WS_VSCROLL: the bar shows while items do not fit
};

// The cast is unchecked, so the caller must already know that the window is a list;
// QvGetListScrollState compares the class name first.
std::shared_ptr<ListState> StateOf(HWND w) {
  return std::static_pointer_cast<ListState>(QvGetWindowAttachment(w, kControlSlot));
}

DWORD StyleOf(HWND w) { return static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)); }
bool OwnerDraw(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(DWORD style) { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
// An owner-draw list without LBS_HASSTRINGS keeps just the item data, which changes insertion,
// sorting, searching and LB_GETTEXT.
bool HasStrings(DWORD style) { return !OwnerDraw(style) || (style & LBS_HASSTRINGS); }
bool Multi(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const ListState& s) { return static_cast<int>(s.items.size()); }
// The index is unsigned, so an index of -1 from a message becomes a huge value and fails here like
// one past the end.
bool Valid(const ListState& s, WPARAM index) { return index < s.items.size(); }

// Who draws, measures, compares and hears about the list: the parent of a list box, the parent
// of the combo box for a combo's list (which then speaks as the combo).
struct Identity {
  HWND owner;
  HWND item;
  UINT type;
  UINT id;
};
// For a combo's list, self is the combo box, so the owner is the combo's parent and the structures
// carry the combo's handle, id and ODT_COMBOBOX. For a plain list box the same fields describe the
// list itself.
Identity IdentityOf(HWND w, const ListState& s) {
  HWND self = s.combo ? s.combo : w;
  return {GetParent(self), self, s.combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(self))};
}

// A combo's list reports to the combo under QV_COMBO_LIST_ID whatever its styles. A plain list
// reports to its parent, and needs LBS_NOTIFY except for the focus and out-of-space codes. The
// send is synchronous, so the receiver may change or destroy the list before this returns.
void Notify(HWND w, const ListState& s, WORD code) {
  if (s.combo) {
    SendMessageW(s.combo, WM_COMMAND, MAKEWPARAM(QV_COMBO_LIST_ID, code), reinterpret_cast<LPARAM>(w));
    return;
  }
  const bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE;
  if (!always && !(StyleOf(w) & LBS_NOTIFY)) return;
  if (HWND parent = GetParent(w))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

void Redraw(HWND w, const ListState& s) {
  if (s.redraw) InvalidateRect(w, nullptr, TRUE);
}


int ClientHeight(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return r.bottom - r.top;
}
int ClientWidth(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return r.right - r.left;
}

int HeightOf(const ListState& s, int index, DWORD style) {
  // An index outside the items falls back to the default height, which gives LB_GETITEMRECT a
  // usable row 0 in an empty list.
  if (Variable(style) && index >= 0 && index < Count(s)) return s.items[static_cast<size_t>(index)].height;
  return s.itemHeight;
}

// Whole items the client area shows from the top index (at least one).
int PageRows(HWND w, const ListState& s) {
  const DWORD style = StyleOf(w);
  const int height = ClientHeight(w);
  // Partly visible rows do not count: a client height of 100 with rows of 16 gives 6. The inner
  // max guards the division, the outer one keeps paging moving in a window lower than one row.
  if (!Variable(style)) return std::max(1, height / std::max(1, s.itemHeight));
  int rows = 0, used = 0;
  for (int i = s.top; i < Count(s); ++i) {
    used += s.items[static_cast<size_t>(i)].height;
    if (used > height) break;
    ++rows;
  }
  return std::max(1, rows);
}

// The greatest top index that still fills the client area.
int MaxTop(HWND w, const ListState& s) {
  const DWORD style = StyleOf(w);
  const int n = Count(s);
  // With 10 items of height 16 in 100 pixels, 6 rows fit and the greatest top index is 4. When
  // everything fits the result is 0, which UpdateScrollBar and QvGetListScrollState read as no
  // need to scroll.
  if (!Variable(style)) return std::max(0, n - std::max(1, ClientHeight(w) / std::max(1, s.itemHeight)));
  int used = 0, top = n;
  // Variable heights are added up from the last item backwards while they still fit.
  while (top > 0 && used + s.items[static_cast<size_t>(top - 1)].height <= ClientHeight(w)) {
    used += s.items[static_cast<size_t>(top - 1)].height;
    --top;
  }
  // If even the last item is taller than the client area, the loop leaves top at n; the limit
  // brings it back to the last item. An empty list gives 0.
  return std::min(top, std::max(0, n - 1));
}

// Shows the vertical scroll bar while there are more items than fit, hides it otherwise (a list
// made with LBS_DISABLENOSCROLL keeps it).
void UpdateScrollBar(HWND w, ListState& s) {
  // A list created without WS_VSCROLL never gains a bar. The flag is needed because the style bit
  // itself is switched off below while the items fit.
  if (!s.scrollBar) return;
  const DWORD style = StyleOf(w);
  const bool want = (style & LBS_DISABLENOSCROLL) || MaxTop(w, s) > 0;
  // The frame is touched only when the wanted state differs from the style, so ordinary updates
  // cause no frame change. SWP_FRAMECHANGED makes the window recompute its client area, since
  // adding or removing the bar changes its width.
  if (want != ((style & WS_VSCROLL) != 0)) {
    SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(want ? style | WS_VSCROLL : style & ~WS_VSCROLL));
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Redraw(w, s);
  }
#ifdef QV_LIST_WINDOW_SCROLL_BARS
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
  info.nMin = 0;
  // The range counts items, not pixels. With 10 items and a page of 6, nMax is 9 and the last
  // position the bar can reach is 9 - 6 + 1 = 4, the same as MaxTop for rows of fixed height.
  info.nMax = std::max(0, Count(s) - 1);
  info.nPage = static_cast<UINT>(PageRows(w, s));
  info.nPos = s.top;
  SetScrollInfo(w, SB_VERT, &info, s.redraw ? TRUE : FALSE);
#endif
}

bool SetTop(HWND w, ListState& s, int top) {
  // Callers may pass a position beyond either end, such as top - 1 at the start or Count for the
  // bottom; the clamp makes it valid. Without a real change nothing is redrawn.
  top = std::clamp(top, 0, MaxTop(w, s));
  if (top == s.top) return false;
  s.top = top;
  UpdateScrollBar(w, s);
  Redraw(w, s);
  return true;
}

RECT ItemRect(HWND w, const ListState& s, int index) {
  const DWORD style = StyleOf(w);
  int y = 0;
  // Rows above the top index get negative coordinates: with top 3 and height 16, row 1 starts at
  // -32. The variable branch reaches the same kind of result by adding or subtracting the heights
  // between the two rows.
  if (!Variable(style)) {
    y = (index - s.top) * s.itemHeight;
  } else if (index >= s.top) {
    for (int i = s.top; i < index; ++i) y += s.items[static_cast<size_t>(i)].height;
  } else {
    for (int i = index; i < s.top; ++i) y -= s.items[static_cast<size_t>(i)].height;
  }
  return RECT{0, y, ClientWidth(w), y + HeightOf(s, index, style)};
}

void EnsureVisible(HWND w, ListState& s, int index) {
  if (index < 0 || index >= Count(s)) return;
  // A row above the view becomes the top row. One below the view is brought in at the bottom edge
  // instead, so the list scrolls no further than needed.
  if (index < s.top) {
    SetTop(w, s, index);
    return;
  }
  const RECT r = ItemRect(w, s, index);
  if (r.bottom <= ClientHeight(w)) return;
  int top = s.top;
  if (!Variable(StyleOf(w))) {
    // Puts the row last on the page: with 6 rows per page, row 8 gives a top index of 8 - 6 + 1 =
    // 3.
    top = index - std::max(1, ClientHeight(w) / std::max(1, s.itemHeight)) + 1;
  } else {
    // Starts from the height of the wanted row and takes in rows before it while they all fit, so
    // that the row ends up last in view.
    int used = s.items[static_cast<size_t>(index)].height;
    top = index;
    while (top > 0 && used + s.items[static_cast<size_t>(top - 1)].height <= ClientHeight(w))
      used += s.items[static_cast<size_t>(--top)].height;
  }
  // The row lies at or below the current top here, so the list must not move back up, whatever the
  // heights gave.
  SetTop(w, s, std::max(top, s.top));
}

// The item under a client point, or -1 past the last item.
int ItemAt(HWND w, const ListState& s, int y) {
  // A point above the client area names the row just before the top, so a drag past the upper edge
  // scrolls up row by row. Below the client area the loop runs on into rows that are not shown,
  // which scrolls a drag downwards in the same way.
  if (y < 0) return s.top > 0 ? s.top - 1 : -1;
  int at = 0;
  for (int i = s.top; i < Count(s); ++i) {
    at += HeightOf(s, i, StyleOf(w));
    if (y < at) return i;
  }
  return -1;
}

// Asks the owner for an item's height (owner-draw lists); the default height when it answers
// nothing usable.
int Measure(HWND w, const ListState& s, int index, ULONG_PTR data, int fallback) {
  const Identity id = IdentityOf(w, s);
  // The height field goes out already filled with the fallback, so an owner that leaves it alone,
  // or a missing owner, yields the default. An answer of 0 becomes 1, since no row may be without
  // height.
  MEASUREITEMSTRUCT m{id.type, id.id, static_cast<UINT>(index), static_cast<UINT>(ClientWidth(w)),
                      static_cast<UINT>(fallback), data};
  if (id.owner) SendMessageW(id.owner, WM_MEASUREITEM, id.id, reinterpret_cast<LPARAM>(&m));
  return std::clamp(static_cast<int>(m.itemHeight), 1, 32767);
}

void SendDeleteItem(HWND w, const ListState& s, int index) {
  const Item& item = s.items[static_cast<size_t>(index)];
  // The owner hears of a deleted item when it draws the list or when the item carries data,
  // because that data may be something it has to free. A plain text item with data 0 goes without
  // a message.
  if (!OwnerDraw(StyleOf(w)) && item.data == 0) return;
  const Identity id = IdentityOf(w, s);
  // The item's values are copied into the structure before the send; the item reference must not
  // be used afterwards, because the owner may change the list while it handles the message.
  DELETEITEMSTRUCT d{id.type, id.id, static_cast<UINT>(index), id.item, item.data};
  if (id.owner) SendMessageW(id.owner, WM_DELETEITEM, id.id, reinterpret_cast<LPARAM>(&d));
}

// Sorted lists order their texts as the locale's comparison does.
int CompareText(const std::u16string& a, const std::u16string& b, DWORD flags = 0) {
  // CompareStringW answers 1, 2 or 3 for less, equal and greater; taking off CSTR_EQUAL turns this
  // into -1, 0 and 1.
  return CompareStringW(LOCALE_USER_DEFAULT, flags, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

// Where a new item goes in a sorted list: after every item that sorts before it or equal.
size_t SortedPosition(HWND w, const ListState& s, const Item& item) {
  const DWORD style = StyleOf(w);
  // Binary search for the upper bound, so equal items keep the order of their insertion. For "b"
  // in a, b, b, c: mid 2 is equal and lo becomes 3, mid 3 is greater and hi becomes 3, so the new
  // item goes to 3, after both others.
  size_t lo = 0, hi = s.items.size();
  const Identity id = IdentityOf(w, s);
  while (lo < hi && hi <= s.items.size()) {  // the owner may change the list while it compares
    const size_t mid = (lo + hi) / 2;
    int c = 0;
    if (HasStrings(style)) {
      c = CompareText(item.text, s.items[mid].text);
    } else {
      // The new item has no index yet, so it goes to the owner as -1 with its data; the existing
      // item is given by index and data.
      COMPAREITEMSTRUCT cmp{id.type, id.id, id.item, static_cast<UINT>(-1), item.data, static_cast<UINT>(mid),
                            s.items[mid].data, s.locale};
      c = id.owner ? static_cast<int>(SendMessageW(id.owner, WM_COMPAREITEM, id.id, reinterpret_cast<LPARAM>(&cmp)))
                   : 0;
    }
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // The owner may have removed items during the last comparison, so the result is limited to the
  // present end.
  return std::min(lo, s.items.size());
}

// Shared by LB_ADDSTRING (sorted true) and LB_INSERTSTRING (sorted false). Adding sorts only with
// LBS_SORT and appends otherwise. Inserting ignores LBS_SORT, takes a negative position as the end
// and refuses one beyond the end; a position equal to the count also appends.
LRESULT Insert(HWND w, ListState& s, WPARAM at, LPARAM lParam, bool sorted) {
  const DWORD style = StyleOf(w);
  try {
    Item item;
    if (HasStrings(style)) {
      if (lParam) item.text = reinterpret_cast<LPCWSTR>(lParam);
    } else {
      item.data = static_cast<ULONG_PTR>(lParam);
    }
    size_t pos = s.items.size();
    if (sorted && (style & LBS_SORT)) {
      pos = SortedPosition(w, s, item);
    } else if (!sorted && static_cast<INT_PTR>(at) >= 0) {
      if (at > s.items.size()) return LB_ERR;
      pos = at;
    }
    // The owner measures the item with the value it was given (its data, or its text's
    // address in a list that keeps texts), as the platform hands it over.
    if (Variable(style)) item.height = Measure(w, s, static_cast<int>(pos), static_cast<ULONG_PTR>(lParam), s.itemHeight);
    // The position is checked again because WM_MEASUREITEM or WM_COMPAREITEM may have let the
    // owner shrink the list; an iterator past the end would be invalid.
    pos = std::min(pos, s.items.size());
    s.items.insert(s.items.begin() + static_cast<ptrdiff_t>(pos), std::move(item));
    const int p = static_cast<int>(pos);
    // Indexes at or behind the new row move with their items: after an insertion at 2, a selection
    // of 2 becomes 3 while 1 stays. An index of -1 stays too, since p is at least 0.
    for (int* index : {&s.selection, &s.caret, &s.anchor})
      if (*index >= p) ++*index;
    UpdateScrollBar(w, s);
    Redraw(w, s);
    return p;
  } catch (const std::bad_alloc&) {
    // Memory ran out. The code is one that Notify sends even without LBS_NOTIFY, and the caller
    // gets LB_ERRSPACE instead of an exception crossing the window procedure.
    Notify(w, s, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
}

LRESULT Delete(HWND w, ListState& s, WPARAM index) {
  if (!Valid(s, index)) return LB_ERR;
  const int i = static_cast<int>(index);
  // The owner is told while the item still exists, so it can still query it; the index is then
  // checked again before the erase.
  SendDeleteItem(w, s, i);
  if (!Valid(s, index)) return LB_ERR;  // the owner changed the list meanwhile
  s.items.erase(s.items.begin() + i);
  // Deleting the selected item leaves nothing selected, whereas caret and anchor below pass to a
  // neighbour.
  if (s.selection == i) {
    s.selection = -1;
  } else if (s.selection > i) {
    --s.selection;
  }
  for (int* at : {&s.caret, &s.anchor}) {
    // An index behind the deleted row follows its item. One on the deleted row stays and so names
    // the next item, unless that row was the last: with 5 items and the caret on 4, deleting 4
    // leaves a count of 4 and the caret moves to 3. Deleting the sole item gives -1.
    if (*at > i || *at >= Count(s)) --*at;
  }
  // Fewer items lower MaxTop, so an old top index could leave blank space below the last row.
  s.top = std::clamp(s.top, 0, MaxTop(w, s));
  UpdateScrollBar(w, s);
  Redraw(w, s);
  return Count(s);
}

void Reset(HWND w, ListState& s) {
  // Items stay in the list until the owner has heard of them all. Count is read anew on each pass,
  // so an owner that removes items meanwhile does not drive the index past the end.
  for (int i = 0; i < Count(s); ++i) SendDeleteItem(w, s, i);
  s.items.clear();
  s.selection = s.caret = s.anchor = -1;
  s.top = 0;
  UpdateScrollBar(w, s);
  Redraw(w, s);
}

bool IsSelected(HWND w, const ListState& s, int i) {
  if (i < 0 || i >= Count(s)) return false;
  return Multi(StyleOf(w)) ? s.items[static_cast<size_t>(i)].selected : s.selection == i;
}

// Selects the items first..last (either order) and, unless keep, clears every other; answers
// whether anything changed.
bool SelectRange(ListState& s, int first, int last, bool select, bool keepOthers) {
  if (first > last) std::swap(first, last);
  bool changed = false;
  for (int i = 0; i < Count(s); ++i) {
    Item& item = s.items[static_cast<size_t>(i)];
    // Rows outside the range keep their state with keepOthers and are cleared otherwise, so one
    // pass both extends and replaces a selection. The result decides whether UserSelect sends
    // LBN_SELCHANGE.
    const bool inside = i >= first && i <= last;
    const bool want = inside ? select : (keepOthers ? item.selected : false);
    if (item.selected != want) {
      item.selected = want;
      changed = true;
    }
  }
  return changed;
}

// Moves the selection the way the user does (keyboard or mouse) and tells the parent.
void UserSelect(HWND w, ListState& s, int index, bool shift, bool control, bool toggle) {
  if (index < 0 || index >= Count(s)) return;
  const DWORD style = StyleOf(w);
  bool changed = false;
  if (style & LBS_NOSEL) {
    // Nothing is ever selected; only the caret moves.
  } else if (style & LBS_MULTIPLESEL) {
    // In a multiple-selection list a row changes only through a toggle, which comes from a mouse
    // press or the space key; other calls just move the caret and anchor.
    if (toggle) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      changed = true;
    }
    s.anchor = index;
  } else if (style & LBS_EXTENDEDSEL) {
    // The range runs from the anchor, which stays put. With the anchor at 2, a Shift press on 5
    // selects 2 to 5, and another on 3 then leaves 2 to 3. With Ctrl held as well, rows outside
    // the range keep their state.
    if (shift && s.anchor >= 0) {
      changed = SelectRange(s, s.anchor, index, true, control);
    } else if (control) {
      if (toggle) {
        s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
        changed = true;
      }
      s.anchor = index;
    } else {
      changed = SelectRange(s, index, index, true, false);
      s.anchor = index;
    }
  } else {
    // A press of the mouse on the selected item of a list of its own is told as a choice all
    // the same, as the platform tells it; a key that stays on it tells nothing.
    changed = s.selection != index || (toggle && !s.combo);
    s.selection = index;
  }
  s.caret = index;
  EnsureVisible(w, s, index);
  Redraw(w, s);
  // Sent last, when selection, caret and top are final: the parent usually queries the list from
  // this message and may also change it.
  if (changed) Notify(w, s, LBN_SELCHANGE);
}

// The next item whose text starts with the typed character, after the caret, wrapping.
int TypeAhead(const ListState& s, WCHAR ch) {
  const std::u16string key = qvui::FoldCase(std::u16string(1, ch));
  const int n = Count(s);
  for (int k = 1; k <= n; ++k) {
    // Runs through all rows once and ends with the caret's own: with 4 rows and the caret on 2 the
    // order is 3, 0, 1, 2. Typing the same letter again therefore steps through the rows that
    // start with it. Without a caret the search begins at row 0.
    const int i = ((s.caret < 0 ? -1 : s.caret) + k) % n;
    const std::u16string& t = s.items[static_cast<size_t>(i)].text;
    if (!t.empty() && qvui::FoldCase(t.substr(0, 1)) == key) return i;
  }
  return -1;
}

// LB_FINDSTRING and LB_FINDSTRINGEXACT: from the item after start, wrapping; by text prefix or
// whole text equal to the key by the comparison the list sorts with, ignoring case, or by item
// data in a list without strings.
LRESULT Find(HWND w, const ListState& s, WPARAM start, LPARAM lParam, bool exact) {
  const int n = Count(s);
  if (n == 0) return LB_ERR;
  const bool strings = HasStrings(StyleOf(w));
  std::u16string key;
  if (strings) {
    if (!lParam) return LB_ERR;
    key = reinterpret_cast<LPCWSTR>(lParam);
  }
  // A start of -1, or one past the end, begins the search at row 0. Otherwise the start row itself
  // is tested last, after the wrap.
  const int from = static_cast<INT_PTR>(start) < 0 || start >= s.items.size() ? -1 : static_cast<int>(start);
  for (int k = 1; k <= n; ++k) {
    const int i = (from + k) % n;
    const Item& item = s.items[static_cast<size_t>(i)];
    if (!strings) {
      if (item.data == static_cast<ULONG_PTR>(lParam)) return i;
      continue;
    }
    const std::u16string& t = item.text;
    // A text shorter than the key cannot have it as its prefix, so the comparison is skipped.
    if (!exact && t.size() < key.size()) continue;
    if (CompareText(exact ? t : t.substr(0, key.size()), key, NORM_IGNORECASE) == 0) return i;
  }
  return LB_ERR;
}

void ScrollBy(HWND w, ListState& s, WORD code, int position) {
  const int page = PageRows(w, s);
  switch (code) {
    case kLineUp: SetTop(w, s, s.top - 1); break;
    case kLineDown: SetTop(w, s, s.top + 1); break;
    // A page step is one row less than the page, so a row of the old view stays visible; the max
    // lets a page of one row still move.
    case kPageUp: SetTop(w, s, s.top - std::max(1, page - 1)); break;
    case kPageDown: SetTop(w, s, s.top + std::max(1, page - 1)); break;
    case kThumbPosition:
    case kThumbTrack: SetTop(w, s, position); break;
    case kTop: SetTop(w, s, 0); break;
    // Count lies beyond the greatest top index on purpose; SetTop clamps it to MaxTop.
    case kBottom: SetTop(w, s, Count(s)); break;
    default: break;
  }
}

void KeyDown(HWND w, ListState& s, WPARAM key) {
  const DWORD style = StyleOf(w);
  int target = s.caret;
  if ((style & LBS_WANTKEYBOARDINPUT) && !s.combo) {
    const Identity id = IdentityOf(w, s);
    const LRESULT r = id.owner ? SendMessageW(id.owner, WM_VKEYTOITEM, MAKEWPARAM(key, s.caret < 0 ? 0 : s.caret),
                                              reinterpret_cast<LPARAM>(w))
                               : -1;
    // The owner's answer to WM_VKEYTOITEM: -2 means it dealt with the key itself, 0 or more is the
    // row to select, and -1 continues with the default handling below.
    if (r == -2) return;
    if (r >= 0) {
      UserSelect(w, s, static_cast<int>(r), false, false, false);
      return;
    }
  }
  // Counted after the message above, since the owner may have changed the items while it handled
  // the key.
  const int n = Count(s);
  if (n == 0) return;
  const int page = PageRows(w, s);
  // Without a caret, keys start from row 0 in a multiple-selection list and from the selected row
  // in a single one.
  int from = s.caret < 0 ? (Multi(style) ? 0 : s.selection) : s.caret;
  // With nothing selected, the first arrow selects the caret's own item.
  const bool fresh = !Multi(style) && s.selection < 0;
  if (fresh) from = std::max(0, s.caret);
  switch (key) {
    case VK_UP:
    case VK_LEFT: target = fresh ? from : from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: target = fresh ? from : from + 1; break;
    case VK_PRIOR: target = from - std::max(1, page - 1); break;
    case VK_NEXT: target = from + std::max(1, page - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_SPACE:
      // The space key toggles the caret's row in a multiple-selection list. In an extended list
      // this needs Ctrl; without it UserSelect selects that row alone. Single-selection lists
      // ignore the key.
      if (Multi(style)) UserSelect(w, s, std::max(0, from), false, (GetKeyState(VK_CONTROL) & 0x8000) != 0, true);
      return;
    default: return;
  }
  // Movement stops at the ends instead of wrapping: page down from row 8 of 10 with a page of 6
  // aims at 13 and lands on 9.
  target = std::clamp(target, 0, n - 1);
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (style & LBS_MULTIPLESEL) {
    // The caret moves without selecting; the parent hears of it all the same.
    const bool moved = s.caret != target;
    s.caret = target;
    EnsureVisible(w, s, target);
    Redraw(w, s);
    if (moved) Notify(w, s, LBN_SELCHANGE);
    return;
  }
  // Ctrl with a movement key moves just the caret in an extended list, so that Ctrl+Space can then
  // toggle a distant row. The selection is unchanged and the parent is not told.
  if ((style & LBS_EXTENDEDSEL) && control && !shift) {
    s.caret = target;
    EnsureVisible(w, s, target);
    Redraw(w, s);
    return;
  }
  UserSelect(w, s, target, shift, control, false);
}

// `down` is a press (`again` the second press of a double click), else a drag.
void MouseSelect(HWND w, ListState& s, LPARAM lParam, WPARAM keys, bool down, bool again = false) {
  const int index = ItemAt(w, s, GET_Y_LPARAM(lParam));
  if (index < 0) return;
  const DWORD style = StyleOf(w);
  const bool shift = (keys & MK_SHIFT) != 0, control = (keys & MK_CONTROL) != 0;
  if (!down) {
    // Dragging with the button held: single lists follow the pointer, extended lists stretch
    // the range from the anchor.
    if (index == s.caret || (style & LBS_MULTIPLESEL)) return;
    UserSelect(w, s, index, (style & LBS_EXTENDEDSEL) != 0, (style & LBS_EXTENDEDSEL) && control, false);
    return;
  }
  // The second press of a double click toggles a multiple selection again; in a single-selection
  // list it selects no more than the first did, and is told only as the double click.
  UserSelect(w, s, index, shift, control, !again || Multi(style));
}

// Sets one item's selection by message (LB_SETSEL) or every item's with index -1.
LRESULT SetSel(HWND w, ListState& s, bool select, LPARAM index) {
  if (!Multi(StyleOf(w))) {
    // A single-selection list takes it as LB_SETCURSEL for one item, or clears its selection;
    // it cannot select every item.
    if (index == -1) {
      if (select) return LB_ERR;
      s.selection = -1;
    } else {
      if (!Valid(s, static_cast<WPARAM>(index))) return LB_ERR;
      if (select) {
        s.selection = s.caret = static_cast<int>(index);
      } else if (s.selection == static_cast<int>(index)) {
        s.selection = -1;
      }
    }
    Redraw(w, s);
    return LB_OKAY;
  }
  // Here -1 stands for all rows, whose flags are set or cleared without moving the caret or
  // anchor; a single index moves both to its row.
  if (index == -1) {
    SelectRange(s, 0, Count(s) - 1, select, false);
  } else {
    if (!Valid(s, static_cast<WPARAM>(index))) return LB_ERR;
    s.items[static_cast<size_t>(index)].selected = select;
    s.caret = s.anchor = static_cast<int>(index);
  }
  Redraw(w, s);
  return LB_OKAY;
}

// ---- Painting ----

void PaintPlainItem(HWND w, const ListState& s, HDC dc, int i, const RECT& r, bool enabled, COLORREF text,
                    COLORREF back) {
  const bool selected = IsSelected(w, s, i);
  // Grey text of a disabled list takes precedence over the highlight text colour, though a
  // selected row keeps its highlight background.
  const COLORREF fore = !enabled ? GetSysColor(COLOR_GRAYTEXT) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text;
  const COLORREF fill = selected ? GetSysColor(COLOR_HIGHLIGHT) : back;
  SetTextColor(dc, fore);
  SetBkColor(dc, fill);
  const std::u16string& t = s.items[static_cast<size_t>(i)].text;
  RECT box = r;
  // With ETO_OPAQUE and a count of 0 this draws no characters and just fills the row with the
  // background colour set above.
  ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE, &box, u"", 0, nullptr);
  RECT at{r.left + 2, r.top, r.right, r.bottom};
  // DT_NOPREFIX shows an ampersand in an item as it is instead of turning it into an underline.
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (StyleOf(w) & LBS_USETABSTOPS) format |= DT_EXPANDTABS;
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &at, format);
  SetBkMode(dc, OPAQUE);
}

void PaintList(HWND w, ListState& s, HDC dc) {
  const DWORD style = StyleOf(w);
  const Identity id = IdentityOf(w, s);
  RECT client{};
  GetClientRect(w, &client);
  // Paired with RestoreDC at the end, so that the font and colours set here or by the owner's
  // drawing do not stay in the caller's DC.
  SaveDC(dc);
  if (s.font) SelectObject(dc, s.font);
  HBRUSH brush = QvWindowColoursFromOwner(id.owner, w, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &client, brush);
  // Read after the owner has had its chance at the DC, so colours it set there become those of the
  // unselected rows.
  const COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  const bool enabled = IsWindowEnabled(w) && (!s.combo || IsWindowEnabled(s.combo));
  for (int i = s.top; i < Count(s); ++i) {
    const RECT r = ItemRect(w, s, i);
    // A row that starts inside the client area is still drawn, even if its lower part is cut off.
    if (r.top >= client.bottom) break;
    const bool focus = s.focused && i == s.caret;
    if (OwnerDraw(style)) {
      UINT state = 0;
      if (IsSelected(w, s, i)) state |= ODS_SELECTED;
      if (focus) state |= ODS_FOCUS;
      if (!enabled) state |= ODS_DISABLED;
      DRAWITEMSTRUCT d{id.type, id.id, static_cast<UINT>(i), ODA_DRAWENTIRE, state, id.item, dc, r,
                       s.items[static_cast<size_t>(i)].data};
      // The colours are set again for each row, because the owner may have changed them while
      // drawing the one before.
      SetTextColor(dc, text);
      SetBkColor(dc, back);
      if (id.owner) SendMessageW(id.owner, WM_DRAWITEM, id.id, reinterpret_cast<LPARAM>(&d));
    } else {
      PaintPlainItem(w, s, dc, i, r, enabled, text, back);
      if (focus) DrawFocusRect(dc, &r);
    }
  }
  if (s.items.empty() && s.focused) {
    // An empty list that has the focus shows the focus on its first row.
    const RECT r{0, 0, client.right, s.itemHeight};
    if (OwnerDraw(style)) {
      DRAWITEMSTRUCT d{id.type, id.id, static_cast<UINT>(-1), ODA_FOCUS, ODS_FOCUS, id.item, dc, r, 0};
      if (id.owner) SendMessageW(id.owner, WM_DRAWITEM, id.id, reinterpret_cast<LPARAM>(&d));
    } else {
      DrawFocusRect(dc, &r);
    }
  }
  RestoreDC(dc, -1);
}

// A list without LBS_NOINTEGRALHEIGHT shows whole items only: its height shrinks to fit them.
void FitIntegralHeight(HWND w, const ListState& s, WINDOWPOS* pos) {
  const DWORD style = StyleOf(w);
  // A combo's list, rows of variable height and a move without a new size are left alone.
  if (s.combo || (style & LBS_NOINTEGRALHEIGHT) || Variable(style) || (pos->flags & SWP_NOSIZE)) return;
  RECT window{}, client{};
  GetWindowRect(w, &window);
  GetClientRect(w, &client);
  // The borders and any scroll bar take up the difference between window and client height; rows
  // must fit what remains. For cy 100, a frame of 4 and rows of 15, 96 pixels are inside, 6 are
  // left over and cy becomes 94.
  const int frame = (window.bottom - window.top) - (client.bottom - client.top);
  const int inside = pos->cy - frame;
  // A height of one row or less is kept, so rounding never shrinks the list to nothing.
  if (inside <= s.itemHeight) return;
  pos->cy -= inside % std::max(1, s.itemHeight);
}

// Serves both list classes. Keyboard and mouse input goes through KeyDown, MouseSelect and
// UserSelect, which send LBN_SELCHANGE; the LB_ messages that set the selection or caret change
// the state silently, so a parent that selects by message gets no notification back.
LRESULT CALLBACK ListProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  bool fresh = false;
  // The local shared pointer keeps the state alive until this call ends, even if the parent
  // destroys the window from within a notification; the reference s depends on it.
  std::shared_ptr<ListState> state = qvui::ControlStateFrom<ListState>(w, message, kControlSlot, fresh);
  if (!state) return DefWindowProcW(w, message, wParam, lParam);
  // Marks the list as a combo's, which redirects Notify and IdentityOf. It is decided by the
  // LBS_COMBOBOX style, not by the class name.
  if (fresh && (StyleOf(w) & LBS_COMBOBOX)) state->combo = GetParent(w);
  ListState& s = *state;
  const DWORD style = StyleOf(w);
  switch (message) {
    case WM_CREATE: {
      s.itemHeight = qvui::ListFontHeight(w, s.font);
      // Rows of fixed height are measured once, here, before there are items; rows of variable
      // height are measured in Insert.
      if (style & LBS_OWNERDRAWFIXED) s.itemHeight = Measure(w, s, 0, 0, s.itemHeight);
      if (style & LBS_NOREDRAW) s.redraw = false;
      // Remembers the style as created, before UpdateScrollBar may take the bit away.
      s.scrollBar = (style & WS_VSCROLL) != 0;
      RECT r{};
      GetWindowRect(w, &r);
      // Sets the window to the size it already has, so that WM_WINDOWPOSCHANGING passes through
      // FitIntegralHeight now that the row height is known.
      SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      UpdateScrollBar(w, s);
      return 0;
    }
    case WM_DESTROY:
      // The owner gets its WM_DELETEITEM messages while the window handle still exists, so it can
      // free the data of the items.
      for (int i = 0; i < Count(s); ++i) SendDeleteItem(w, s, i);
      s.items.clear();
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (lParam) FitIntegralHeight(w, s, reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    case WM_SIZE:
      // A taller window lowers MaxTop: if 10 rows showed 4 and now show 8, it falls from 6 to 2
      // and the top index must follow.
      s.top = std::clamp(s.top, 0, MaxTop(w, s));
      UpdateScrollBar(w, s);
      return 0;
    // Keeps a dialog from using the arrow keys to move the focus and lets typed characters reach
    // the list for the search.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      // Owner-draw lists keep the height their owner gave them.
      if (!OwnerDraw(style)) s.itemHeight = qvui::ListFontHeight(w, s.font);
      if (lParam) Redraw(w, s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETREDRAW:
      // Switching redraw on again invalidates nothing by itself; the caller has to do that after
      // its batch of changes.
      s.redraw = wParam != 0;
      return 0;
    case WM_ENABLE: Redraw(w, s); return 0;
    case WM_SETFOCUS:
      s.focused = true;
      // Gives the keyboard a starting row on the first focus: the selected row in a
      // single-selection list, otherwise row 0.
      if (s.caret < 0 && !s.items.empty()) s.caret = Multi(style) ? 0 : std::max(0, s.selection);
      Redraw(w, s);
      Notify(w, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      Redraw(w, s);
      Notify(w, s, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (s.combo && GetCapture() == w) {
        // A dropped list has the mouse: a press outside it closes it without a choice.
        RECT client{};
        GetClientRect(w, &client);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!PtInRect(&client, p)) {
          Notify(w, s, qvui::kComboListCancel);
          return 0;
        }
      }
      if (!s.combo && GetFocus() != w) SetFocus(w);
      // SetFocus sends focus messages to both sides, and a handler may destroy this window.
      if (!IsWindow(w)) return 0;
      MouseSelect(w, s, lParam, wParam, true, message == WM_LBUTTONDBLCLK);
      SetCapture(w);
      // Set after SetCapture, since a WM_CAPTURECHANGED arriving during that call would clear it.
      s.tracking = true;
      if (message == WM_LBUTTONDBLCLK && ItemAt(w, s, GET_Y_LPARAM(lParam)) >= 0) Notify(w, s, LBN_DBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      if (s.tracking && (wParam & MK_LBUTTON)) MouseSelect(w, s, lParam, wParam, false);
      return 0;
    case WM_LBUTTONUP:
      if (!s.tracking) return 0;
      s.tracking = false;
      if (GetCapture() == w) ReleaseCapture();
      // For a dropped list the release of the button completes the choice; the combo learns of it
      // here, after the capture is gone.
      if (s.combo) Notify(w, s, qvui::kComboListPicked);
      return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: s.tracking = false; return 0;
    case WM_KEYDOWN: KeyDown(w, s, wParam); return 0;
    case WM_CHAR: {
      if ((style & LBS_WANTKEYBOARDINPUT) && !HasStrings(style) && !s.combo) {
        const Identity id = IdentityOf(w, s);
        const LRESULT r = id.owner ? SendMessageW(id.owner, WM_CHARTOITEM, MAKEWPARAM(wParam, std::max(0, s.caret)),
                                                  reinterpret_cast<LPARAM>(w))
                                   : -1;
        // A negative answer to WM_CHARTOITEM selects nothing, and there is no search to fall back
        // on in a list without strings.
        if (r >= 0) UserSelect(w, s, static_cast<int>(r), false, false, false);
        return 0;
      }
      // Control characters such as Enter, Tab and Backspace also arrive as WM_CHAR and must not
      // start a search.
      if (!HasStrings(style) || wParam < 0x20) return 0;
      const int found = TypeAhead(s, static_cast<WCHAR>(wParam));
      if (found >= 0) UserSelect(w, s, found, false, false, false);
      return 0;
    }
    case WM_VSCROLL: ScrollBy(w, s, LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: {
      // One notch is 120 and moves three rows: a turn towards the user gives -120, so the top
      // index grows by 3.
      const int lines = -static_cast<short>(HIWORD(wParam)) / 120 * 3;
      SetTop(w, s, s.top + lines);
      return 0;
    }
    // PaintList fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: return QvPaintClientMessage(w, message, wParam, [&](HDC dc) { PaintList(w, s, dc); });

    case LB_ADDSTRING: return Insert(w, s, static_cast<WPARAM>(-1), lParam, true);
    case LB_INSERTSTRING: return Insert(w, s, wParam, lParam, false);
    case LB_DELETESTRING: return Delete(w, s, wParam);
    case LB_RESETCONTENT: Reset(w, s); return 0;
    case LB_GETCOUNT: return Count(s);
    case LB_GETTEXTLEN:
      if (!Valid(s, wParam)) return LB_ERR;
      return HasStrings(style) ? static_cast<LRESULT>(s.items[wParam].text.size()) : LRESULT{sizeof(ULONG_PTR)};
    case LB_GETTEXT: {
      if (!Valid(s, wParam) || !lParam) return LB_ERR;
      const Item& item = s.items[wParam];
      if (!HasStrings(style)) {
        // A list without strings hands out the item data in place of a text.
        std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
        return sizeof item.data;
      }
      // The message carries no buffer size: the caller must provide room for the length from
      // LB_GETTEXTLEN plus the terminating zero.
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(item.text.begin(), item.text.end(), out);
      out[item.text.size()] = u'\0';
      return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETITEMDATA: return Valid(s, wParam) ? static_cast<LRESULT>(s.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(s, wParam)) return LB_ERR;
      s.items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_GETCURSEL:
      // A multiple-selection list has no single selected row and answers with the caret's row, or
      // 0 if the caret has not been placed yet.
      if (Multi(style)) return s.caret < 0 ? (s.items.empty() ? LB_ERR : 0) : s.caret;
      return s.selection;
    case LB_SETCURSEL:
      if (Multi(style)) return LB_ERR;
      // Clearing the selection succeeds but still answers LB_ERR, as the Windows list box does.
      if (static_cast<INT_PTR>(wParam) == -1) {
        s.selection = -1;
        Redraw(w, s);
        return LB_ERR;
      }
      if (!Valid(s, wParam)) return LB_ERR;
      s.selection = s.caret = static_cast<int>(wParam);
      EnsureVisible(w, s, s.selection);
      Redraw(w, s);
      return s.selection;
    case LB_GETSEL: return Valid(s, wParam) ? (IsSelected(w, s, static_cast<int>(wParam)) ? 1 : 0) : LB_ERR;
    case LB_SETSEL: return SetSel(w, s, wParam != 0, lParam);
    case LB_GETSELCOUNT: {
      if (!Multi(style)) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multi(style)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Writes at most wParam indexes, in ascending order, and returns how many it wrote; a null
      // buffer yields 0.
      for (int i = 0; i < Count(s) && static_cast<WPARAM>(n) < wParam && out; ++i)
        if (s.items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!Multi(style) || s.items.empty()) return LB_ERR;
      int first = message == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
      int last = message == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
      // In the extended message the order of the two indexes carries the choice: 2, 5 selects rows
      // 2 to 5, while 5, 2 deselects them. It must be read before the swap below.
      bool select = message == LB_SELITEMRANGE ? wParam != 0 : first <= last;
      if (first > last) std::swap(first, last);
      if (first < 0 || first >= Count(s)) return LB_ERR;
      // A range that runs past the end is cut to the last row, whereas one that starts past it was
      // refused above.
      last = std::min(last, Count(s) - 1);
      SelectRange(s, first, last, select, true);
      Redraw(w, s);
      return LB_OKAY;
    }
    case LB_SELECTSTRING: {
      const LRESULT found = Find(w, s, wParam, lParam, false);
      if (found < 0) return LB_ERR;
      if (Multi(style)) {
        s.items[static_cast<size_t>(found)].selected = true;
      } else {
        s.selection = static_cast<int>(found);
      }
      s.caret = static_cast<int>(found);
      EnsureVisible(w, s, s.caret);
      Redraw(w, s);
      return found;
    }
    case LB_FINDSTRING: return Find(w, s, wParam, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(w, s, wParam, lParam, true);
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted in an empty list too, so a caller can reset the view without checking
      // the count.
      if (!Valid(s, wParam) && !(wParam == 0 && s.items.empty())) return LB_ERR;
      SetTop(w, s, static_cast<int>(wParam));
      return LB_OKAY;
    case LB_GETITEMRECT: {
      if (!lParam) return LB_ERR;
      if (!Valid(s, wParam) && !(wParam == 0 && s.items.empty())) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(w, s, static_cast<int>(wParam));
      return 1;
    }
    case LB_GETITEMHEIGHT:
      if (Variable(style)) return Valid(s, wParam) ? s.items[wParam].height : LB_ERR;
      return s.itemHeight;
    case LB_SETITEMHEIGHT: {
      const int h = LOWORD(lParam);
      if (h <= 0 || h > kMaxItemHeight) return LB_ERR;
      if (Variable(style)) {
        if (!Valid(s, wParam)) return LB_ERR;
        s.items[wParam].height = h;
      } else {
        s.itemHeight = h;
      }
      // New heights change how many rows fit, so the top index may now be too great.
      s.top = std::clamp(s.top, 0, MaxTop(w, s));
      UpdateScrollBar(w, s);
      Redraw(w, s);
      return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // The low word of the result is the nearest row, the high word is 1 when the point is not on
      // a row in the client area.
      if (s.items.empty()) return MAKELRESULT(0, 1);
      const bool outside = x < 0 || x >= ClientWidth(w) || y < 0 || y >= ClientHeight(w);
      int index = ItemAt(w, s, y);
      bool past = outside;
      if (index < 0) {
        // Beyond the rows the nearest one is reported: the last for a point below them, row 0 for
        // a point above a list that is not scrolled.
        index = y < 0 ? std::max(0, s.top - 1) : Count(s) - 1;
        past = true;
      }
      return MAKELRESULT(index, past ? 1 : 0);
    }
    case LB_GETCARETINDEX: return s.caret < 0 ? (s.items.empty() ? LB_ERR : 0) : s.caret;
    case LB_SETCARETINDEX:
      if (!Valid(s, wParam)) return LB_ERR;
      s.caret = static_cast<int>(wParam);
      // A nonzero low word lets the caret go to a row without scrolling it into view.
      if (!LOWORD(lParam)) EnsureVisible(w, s, s.caret);
      Redraw(w, s);
      return LB_OKAY;
    case LB_GETANCHORINDEX: return s.anchor;
    case LB_SETANCHORINDEX:
      if (!Valid(s, wParam)) return LB_ERR;
      s.anchor = static_cast<int>(wParam);
      return LB_OKAY;
    case LB_GETLOCALE: return static_cast<LRESULT>(s.locale);
    case LB_SETLOCALE: {
      const LCID old = s.locale;
      s.locale = static_cast<LCID>(wParam);
      return static_cast<LRESULT>(old);
    }
    case LB_INITSTORAGE:
      try {
        // Reserves room for wParam more items; a count too large for memory or for the vector
        // throws and becomes LB_ERRSPACE.
        s.items.reserve(s.items.size() + wParam);
      } catch (const std::exception&) {
        return LB_ERRSPACE;
      }
      return static_cast<LRESULT>(s.items.capacity());
    case LB_SETTABSTOPS: {
      const auto* stops = reinterpret_cast<const int*>(lParam);
      s.tabStops.assign(stops, stops ? stops + wParam : stops);
      return (style & LBS_USETABSTOPS) ? TRUE : FALSE;
    }
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s.horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_SETCOLUMNWIDTH: s.columnWidth = static_cast<int>(wParam); return 0;
    case LB_SETCOUNT:  // only lists without data (LBS_NODATA) take a count, and the layer has none
    case LB_DIR:
    case LB_ADDFILE: return LB_ERR;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

BOOL QvGetListScrollState(HWND list, QvListScrollState* out) {
  if (!out || !IsWindow(list)) return FALSE;
  // The class name is checked before StateOf, because the attachment is cast without a check. A
  // longer name is cut to 15 characters and still matches neither class.
  WCHAR name[16]{};
  GetClassNameW(list, name, 16);
  const std::u16string cls = qvui::FoldCase(name);
  if (cls != qvui::FoldCase(u"ListBox") && cls != qvui::FoldCase(u"ComboLBox")) return FALSE;
  std::shared_ptr<ListState> s = StateOf(list);
  if (!s) return FALSE;
  out->count = Count(*s);
  out->page = PageRows(list, *s);
  out->top = s->top;
  out->visible = MaxTop(list, *s) > 0;
  return TRUE;
}

namespace qvui {

int ListFontHeight(HWND w, HFONT font) {
  HDC dc = GetDC(w);
  // Without a DC no font can be measured; a plausible fixed height keeps the row arithmetic
  // working.
  if (!dc) return 13;
  // A null font measures whatever font the DC already holds. A selected font is taken out again
  // before the DC is released.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  return std::max<int>(1, tm.tmHeight);
}

void RegisterListAndCombo() {
  // Both classes share ListProc. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and with it
  // LBN_DBLCLK.
  RegisterSystemClass(u"ListBox", ListProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC);
  RegisterSystemClass(u"ComboLBox", ListProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS);
  RegisterComboBox();
}

}  // namespace qvui
