// The tree view ("SysTreeView32"): items under items with text, images and item data (each may
// be asked of the parent with TVN_GETDISPINFO), expansion, one selected item, the image lists,
// keyboard and mouse, the vertical scroll bar, and its painting with lines, buttons, images and
// the selection. The parent hears of every change through WM_NOTIFY: TVN_SELCHANGING (a
// non-zero answer keeps the old selection) and TVN_SELCHANGED, TVN_ITEMEXPANDING (refusable) and
// TVN_ITEMEXPANDED, TVN_DELETEITEM, TVN_KEYDOWN (before the key acts), NM_CLICK (before the
// click acts; a non-zero answer stops it), NM_DBLCLK, NM_RCLICK, NM_RETURN, NM_SETFOCUS and
// NM_KILLFOCUS.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControlsInternal.h"

namespace qvui {

namespace {

// Size in characters, terminator included, of the buffer offered to the parent when an item's text
// is a callback. A parent may instead point the answer at a string of its own.
constexpr int kTextBuffer = 260;
// The side of the expansion button in pixels. It is odd so that the plus and minus signs have a
// true centre pixel: 4 + 1 + 4.
constexpr int kButton = 9;
constexpr int VK_ADD_KEY = 0x6B;
constexpr int VK_SUBTRACT_KEY = 0x6D;
constexpr int VK_MULTIPLY_KEY = 0x6A;

// One item. `parent` and the parent's `kids` describe the same link from both ends, so inserting
// and deleting must change both. An item with `textCallback` keeps `text` empty, and an image
// equal to I_IMAGECALLBACK is asked for each time it is needed.
struct Node {
  uintptr_t parent = 0;  // 0: a top-level item
  std::vector<uintptr_t> kids;
  std::u16string text;
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  int children = -2;  // -2: from the items under it; -1: asked of the parent; else as set
  // TVIS_* bits. TVIS_SELECTED is set and cleared only along with `Tree::selected`; insertion and
  // TVM_SETITEM mask it out of what the program passes.
  UINT state = 0;
  LPARAM param = 0;
};

// The state of one control. Items refer to each other by id, and 0 stands for no item. A std::map
// keeps references to its nodes valid while others are inserted or erased, which the code relies
// on when it holds a sibling list during an insertion.
struct Tree {
  std::map<uintptr_t, Node> nodes;
  std::vector<uintptr_t> roots;
  // The id for the next item. It only grows, so the handle of a deleted item does not come to mean
  // a newer one.
  uintptr_t next = 1;
  uintptr_t selected = 0;
  uintptr_t dropHilite = 0;
  // An index into the list built by Visible(), so it counts expanded rows and not pixels. Any
  // change in the number of rows can leave it too large until UpdateScroll clamps it.
  int top = 0;  // the first visible row
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateImages = nullptr;
  int indent = 19;
  int itemHeight = 0;  // 0: from the font and the images
  HFONT font = nullptr;
  COLORREF back = CLR_NONE;
  COLORREF textColour = CLR_NONE;
  bool focused = false;
  // While false, Changed and Repaint do nothing; WM_SETREDRAW catches up on the scroll range and
  // the painting when it is turned on again.
  bool redraw = true;
  bool destroying = false;  // the window goes: its items go without selection notices
  uintptr_t clicked = 0;
};

// A handle is the id itself and not an address, so a handle of a deleted item simply fails the
// lookup in Find.
HTREEITEM H(uintptr_t id) { return reinterpret_cast<HTREEITEM>(id); }
uintptr_t Id(HTREEITEM h) { return reinterpret_cast<uintptr_t>(h); }
bool IsRoot(HTREEITEM h) { return h == nullptr || h == TVI_ROOT; }

// The pointer holds only while the item exists. Any notice to the parent may delete the item, so
// callers look it up again after one.
Node* Find(Tree& t, uintptr_t id) {
  auto it = t.nodes.find(id);
  return it == t.nodes.end() ? nullptr : &it->second;
}

// For a parent other than 0 the item must exist: operator[] would otherwise create an empty node
// under that id.
std::vector<uintptr_t>& KidsOf(Tree& t, uintptr_t parent) {
  if (parent == 0) return t.roots;
  return t.nodes[parent].kids;
}

void Repaint(HWND w, const Tree& t) {
  if (t.redraw) InvalidateRect(w, nullptr, TRUE);
}

// ---- Asking the parent ----

// The item record for a notification or the display-info question.
TVITEMW ItemRecord(const Tree& t, uintptr_t id) {
  TVITEMW item{};
  // Id 0 gives an all-zero record, which is how "no item" is reported in selection notices. Any
  // other id must exist, as nodes.at throws for an unknown one.
  if (!id) return item;
  const Node& n = t.nodes.at(id);
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  item.hItem = H(id);
  // The selected bit is added from `Tree::selected` as well, so the record reflects the selection
  // as it stands at this moment.
  item.state = n.state | (id == t.selected ? TVIS_SELECTED : 0);
  item.stateMask = 0xFFFF;
  item.lParam = n.param;
  return item;
}

// TVN_GETDISPINFO for the callback parts of an item in `what` (TVIF_TEXT, TVIF_IMAGE,
// TVIF_SELECTEDIMAGE, TVIF_CHILDREN); the answer is left in `out`.
void AskDisplayInfo(HWND w, Tree& t, uintptr_t id, UINT what, NMTVDISPINFOW& out, LPWSTR buffer, int capacity) {
  out = NMTVDISPINFOW{};
  out.item = ItemRecord(t, id);
  // The mask names only what is asked for; the item's handle, state and data come with it.
  out.item.mask = what;
  out.item.pszText = buffer;
  out.item.cchTextMax = capacity;
  // An empty string is put in first, so a parent that does not answer leaves empty text and not
  // whatever the buffer held.
  if (buffer && capacity > 0) buffer[0] = 0;
  NotifyParent(w, TVN_GETDISPINFOW, &out.hdr);
}

// Returns a copy, since callback text may lie in the local buffer. For callback items each call
// sends a notice, so measuring and painting one row asks more than once.
std::u16string TextOf(HWND w, Tree& t, uintptr_t id) {
  Node* n = Find(t, id);
  if (!n) return {};
  if (!n->textCallback) return n->text;
  WCHAR buffer[kTextBuffer] = {};
  NMTVDISPINFOW di;
  AskDisplayInfo(w, t, id, TVIF_TEXT, di, buffer, kTextBuffer);
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACKW) return {};
  std::u16string s;
  // The bound depends on who owns the string: at most 260 characters from the local buffer, at
  // most 32767 from a string the parent pointed to. Both stop at the terminator.
  for (int i = 0; i < (di.item.pszText == buffer ? kTextBuffer : 0x7FFF) && di.item.pszText[i]; ++i) s.push_back(di.item.pszText[i]);
  return s;
}

// The image (selected image when `selected`) an item shows; -1 for none.
int ImageOf(HWND w, Tree& t, uintptr_t id, bool selected) {
  Node* n = Find(t, id);
  if (!n) return -1;
  const int v = selected ? n->selectedImage : n->image;
  if (v != I_IMAGECALLBACK) return v;
  NMTVDISPINFOW di;
  AskDisplayInfo(w, t, id, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, di, nullptr, 0);
  return selected ? di.item.iSelectedImage : di.item.iImage;
}

// An explicit count wins over the real children. A program can thus set it to 1 on an item with
// nothing under it yet, get a button for it, and add the children when TVN_ITEMEXPANDING arrives.
bool HasChildren(HWND w, Tree& t, uintptr_t id) {
  Node* n = Find(t, id);
  if (!n) return false;
  if (n->children == -2) return !n->kids.empty();
  if (n->children == I_CHILDRENCALLBACK) {
    NMTVDISPINFOW di;
    AskDisplayInfo(w, t, id, TVIF_CHILDREN, di, nullptr, 0);
    return di.item.cChildren != 0;
  }
  return n->children != 0;
}

// ---- The visible rows ----

void AddVisible(const Tree& t, const std::vector<uintptr_t>& ids, std::vector<uintptr_t>& out) {
  // Depth first, each item before its children, and children only when the item is expanded. The
  // position in `out` is therefore the row number on the screen, counted from the top of the tree.
  for (uintptr_t id : ids) {
    out.push_back(id);
    const Node& n = t.nodes.at(id);
    if (n.state & TVIS_EXPANDED) AddVisible(t, n.kids, out);
  }
}

// Built anew on each call, at a cost that grows with the number of expanded rows. A copy held
// across a notice can be out of date, because the parent may have changed the tree.
std::vector<uintptr_t> Visible(const Tree& t) {
  std::vector<uintptr_t> out;
  AddVisible(t, t.roots, out);
  return out;
}

// Counts the ancestors: 0 for a top-level item, 2 for a grandchild of one.
int Level(const Tree& t, uintptr_t id) {
  int level = 0;
  for (uintptr_t p = t.nodes.at(id).parent; p; p = t.nodes.at(p).parent) ++level;
  return level;
}

HFONT FontOf(const Tree& t) { return t.font ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int ItemHeight(HWND w, const Tree& t) {
  // A height set by the program is used as it is, without regard to font, images or evenness.
  if (t.itemHeight > 0) return t.itemHeight;
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, FontOf(t));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  // Takes the taller of text and image, then rounds up to even. A text height of 13 gives 16; a
  // 16-pixel image raises that to 17; without TVS_NONEVENHEIGHT the row becomes 18.
  int h = static_cast<int>(tm.tmHeight) + 3;
  int cx = 0, cy = 0;
  if (t.normal && ImageList_GetIconSize(t.normal, &cx, &cy)) h = std::max(h, cy + 1);
  if ((h & 1) && !(StyleOf(w) & 0x4000 /* TVS_NONEVENHEIGHT */)) ++h;
  return h;
}

// Counts whole rows only, so 100 pixels at a height of 18 give 5. The result is at least 1, even
// for an empty window, which keeps paging and scrolling moving.
int RowsInView(HWND w, const Tree& t) {
  RECT c{};
  GetClientRect(w, &c);
  return std::max(1, (c.bottom - c.top) / std::max(1, ItemHeight(w, t)));
}

// Clamps the first row and then describes the range to the scroll bar. The clamp comes before the
// style check, so `top` is kept in range in a tree without a scroll bar too.
void UpdateScroll(HWND w, Tree& t) {
  const int total = static_cast<int>(Visible(t).size());
  const int rows = RowsInView(w, t);
  t.top = std::clamp(t.top, 0, std::max(0, total - rows));
  if (StyleOf(w) & TVS_NOSCROLL) return;
  // The range's upper end is inclusive and the page size is taken off it by the bar. With 20 rows
  // and 8 in view the range is 0 to 19 and the page 8, so the thumb stops at 12, the same limit as
  // the clamp.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1), static_cast<UINT>(rows), t.top, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
}

// Called after anything that can alter rows or layout. The scroll range is settled before the
// repaint so that painting starts from a valid first row.
void Changed(HWND w, Tree& t) {
  if (!t.redraw) return;
  UpdateScroll(w, t);
  Repaint(w, t);
}

// The x where an item's own parts (state image, image, text) begin.
int ItemLeft(HWND w, const Tree& t, uintptr_t id) {
  const DWORD style = StyleOf(w);
  // Top-level items get a column of their own for lines and buttons only when the style asks for
  // it. With an indent of 19, a level 2 item then begins at (2 + 1) * 19 + 2 = 59, and otherwise
  // at 40.
  const bool rootCell = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  return (Level(t, id) + (rootCell ? 1 : 0)) * t.indent + 2;
}

// The width the image takes, with a gap of 3 pixels after it: 19 for a 16-pixel image, 0 without
// an image list, so the text then starts at the item's left edge.
int ImageWidth(const Tree& t) {
  int cx = 0, cy = 0;
  return t.normal && ImageList_GetIconSize(t.normal, &cx, &cy) ? cx + 3 : 0;
}

int TextWidth(HWND w, const Tree& t, const std::u16string& text) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, FontOf(t));
  SIZE s{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return s.cx;
}

// The rectangles of one row in client coordinates. Painting, hit testing and TVM_GETITEMRECT share
// them, so what is drawn and what reacts to the mouse stay in the same place.
struct RowParts {
  RECT row{};
  RECT button{};
  RECT image{};
  RECT text{};
};

// `row` is the item's index in Visible(), and the caller must pass the matching one. Rows above
// `top` get negative coordinates. For callback text this asks the parent, so it can run the
// parent's code.
RowParts PartsOf(HWND w, Tree& t, uintptr_t id, int row) {
  RowParts p;
  RECT c{};
  GetClientRect(w, &c);
  const int h = ItemHeight(w, t);
  const int y = (row - t.top) * h;
  p.row = RECT{c.left, y, c.right, y + h};
  const int left = ItemLeft(w, t, id);
  const int mid = y + h / 2;
  // The button is centred in the column left of the item. With left 21 and an indent of 19, bx is
  // 21 - 2 - 9 = 10 and the button spans 6 to 15.
  const int bx = left - 2 - t.indent / 2;
  p.button = RECT{bx - kButton / 2, mid - kButton / 2, bx - kButton / 2 + kButton, mid - kButton / 2 + kButton};
  const int iw = ImageWidth(t);
  p.image = RECT{left, y, left + iw, y + h};
  // The 4 extra pixels are the margins of 2 on each side that Paint leaves inside the selection
  // bar.
  const int tw = TextWidth(w, t, TextOf(w, t, id)) + 4;
  p.text = RECT{left + iw, y, left + iw + tw, y + h};
  return p;
}

// ---- Changes with their notifications ----

bool Expand(HWND w, Tree& t, uintptr_t id, UINT code, bool user);

// The order in which the collapsed parents of an item are opened: a selection opens them from
// the outermost in, TVM_ENSUREVISIBLE from the item's own parent out, as the platform tells them.
enum class Outward { kNo, kYes };

// Opens the collapsed parents of an item, each with TVN_ITEMEXPANDING and TVN_ITEMEXPANDED; true
// when one was opened.
bool OpenParents(HWND w, Tree& t, uintptr_t id, Outward outward = Outward::kNo) {
  // The chain is collected before anything is opened, since each opening sends notices. For C
  // under B under A it is B, A; reversed it becomes A, B.
  std::vector<uintptr_t> chain;
  for (Node* n = Find(t, id); n && n->parent; n = Find(t, n->parent)) chain.push_back(n->parent);
  if (outward == Outward::kNo) std::reverse(chain.begin(), chain.end());
  bool opened = false;
  for (uintptr_t parent : chain) {
    Node* p = Find(t, parent);
    if (!p || (p->state & TVIS_EXPANDED)) continue;
    // Passed as a user's action so that the notices are sent even for parents that have been
    // expanded before.
    Expand(w, t, parent, TVE_EXPAND, true);
    // The item is looked up again because the parent may have refused the expansion or deleted the
    // item. Only an item now really open counts.
    opened = opened || ((p = Find(t, parent)) && (p->state & TVIS_EXPANDED));
  }
  return opened;
}

// Whether the parent is asked before the selection changes: a program's or the user's change
// may be refused; a deleted selection's move is told, and goes ahead whatever the answer.
enum class Asking { kAsk, kTell };

// Makes `id` (0 for none) the selected item; false when the parent refused.
bool Select(HWND w, Tree& t, uintptr_t id, UINT action, Asking asking = Asking::kAsk) {
  // Choosing the selected item again succeeds without any notice.
  if (id == t.selected) return true;
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemOld = ItemRecord(t, t.selected);
  nm.itemNew = ItemRecord(t, id);
  // ItemRecord still sees the old selection here, so the bit for the incoming item is added by
  // hand.
  if (id) nm.itemNew.state |= TVIS_SELECTED;
  if (NotifyParent(w, TVN_SELCHANGINGW, &nm.hdr) && asking == Asking::kAsk) return false;
  // The handler of TVN_SELCHANGING may have destroyed the window or deleted the new item, so both
  // are checked before anything is changed.
  auto live = ControlState<Tree>(w);
  if (!live || (id && !Find(*live, id))) return false;
  // The new selection is shown: its closed parents open, as the parent hears.
  if (id && asking == Asking::kAsk) {
    OpenParents(w, t, id);
    // Opening parents runs the parent's handlers again, hence a second check.
    if (!(live = ControlState<Tree>(w)) || !Find(*live, id)) return false;
  }
  // Read only now, because a handler called above may itself have moved the selection. Reading it
  // earlier would leave TVIS_SELECTED on the wrong item.
  const uintptr_t previous = t.selected;
  if (Node* old = Find(t, previous)) old->state &= ~TVIS_SELECTED;
  t.selected = id;
  if (Node* n = Find(t, id)) {
    n->state |= TVIS_SELECTED;
    // ... and it is scrolled into view.
    const std::vector<uintptr_t> rows = Visible(t);
    const int at = static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin());
    const int view = RowsInView(w, t);
    // Scrolls by the least amount needed. With 10 rows in view and `top` at 0, row 14 moves `top`
    // to 5 and becomes the last row in view; a row above the view becomes the first.
    if (at < t.top) t.top = at;
    if (at >= t.top + view) t.top = at - view + 1;
  }
  Changed(w, t);
  // The records are taken anew so that their states show the finished change. After a deletion
  // there is no previous item, and the old record is all zero.
  nm.itemOld = Find(t, previous) ? ItemRecord(t, previous) : TVITEMW{};
  nm.itemNew = ItemRecord(t, id);
  NotifyParent(w, TVN_SELCHANGEDW, &nm.hdr);
  return true;
}

// Expands or collapses an item; `notify` asks the parent first (a user's action always does,
// TVM_EXPAND only until the item has once been expanded).
bool Expand(HWND w, Tree& t, uintptr_t id, UINT code, bool user) {
  Node* n = Find(t, id);
  if (!n) return false;
  const bool reset = (code & TVE_COLLAPSERESET) != 0;
  // Keeps the two bits that hold collapse (1), expand (2) or toggle (3). The reset flag lies
  // outside them and was saved above.
  code &= TVE_TOGGLE;
  const bool open = (n->state & TVIS_EXPANDED) != 0;
  bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !open);
  if (code == 0) return false;
  if (expand && !HasChildren(w, t, id)) return false;
  // Already in the wanted state: success, with no notices and no repaint. A collapse with reset
  // goes on even for a closed item, since it still has a flag to clear.
  if (expand == open && !reset) return true;
  // For example, a TVM_EXPAND that collapses an item which has been open before is silent, while
  // the same collapse by a key or a click is told.
  const bool notify = user || !(n->state & TVIS_EXPANDEDONCE);
  NMTREEVIEWW nm{};
  nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  nm.itemNew = ItemRecord(t, id);
  if (notify && NotifyParent(w, TVN_ITEMEXPANDINGW, &nm.hdr)) return false;
  // Handlers often add the children during this notice and may delete the item, so the state and
  // the item are looked up again before the flag changes.
  auto live = ControlState<Tree>(w);
  if (!live || !(n = Find(*live, id))) return false;
  if (expand) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // A selection under the collapsed item moves to it.
    for (uintptr_t p = t.selected ? t.nodes.at(t.selected).parent : 0; p; p = t.nodes.at(p).parent)
      if (p == id) {
        // TVIS_EXPANDED is cleared before this call, so Select computes its scrolling with the
        // rows already gone. Select opens only the parents of `id`, not `id` itself, so the
        // collapse is not undone. The loop must end here, as it was walking up from the old
        // selection.
        Select(w, t, id, TVC_UNKNOWN);
        break;
      }
  }
  if (reset && (n = Find(t, id))) {
    n->state &= ~TVIS_EXPANDEDONCE;
  }
  Changed(w, t);
  if (notify) {
    // Taken again so that the parent sees the new expansion state and not the one from before the
    // change.
    nm.itemNew = ItemRecord(t, id);
    NotifyParent(w, TVN_ITEMEXPANDEDW, &nm.hdr);
  }
  return true;
}

// Deletes from the bottom up: the children first, then the item, each with its own notice. It
// neither repaints nor mends the selection; Delete does that once for the whole subtree.
void DeleteTree(HWND w, Tree& t, uintptr_t id) {
  Node* n = Find(t, id);
  if (!n) return;
  // A copy, because each recursive call erases its item from the original list.
  const std::vector<uintptr_t> kids = n->kids;
  for (uintptr_t k : kids) DeleteTree(w, t, k);
  NMTREEVIEWW nm{};
  nm.itemOld = ItemRecord(t, id);
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  // Sent while the item is still in the tree, so the handler can still query it and release what
  // its item data refers to.
  NotifyParent(w, TVN_DELETEITEMW, &nm.hdr);
  if (!(n = Find(t, id))) return;
  std::vector<uintptr_t>& siblings = KidsOf(t, n->parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  if (t.dropHilite == id) t.dropHilite = 0;
  t.nodes.erase(id);
}

// Deletes one item with all under it, or every item for null or TVI_ROOT. The selection is settled
// before items go, because code that walks up from `selected` uses nodes.at and needs it to be 0
// or an existing id.
bool Delete(HWND w, Tree& t, HTREEITEM item) {
  if (IsRoot(item)) {
    // The selection goes with the items, and the parent hears no change of it.
    if (t.selected) {
      t.nodes.at(t.selected).state &= ~TVIS_SELECTED;
      t.selected = 0;
    }
    // Copied for the same reason as in DeleteTree: the loop's calls shrink the original.
    const std::vector<uintptr_t> roots = t.roots;
    for (uintptr_t r : roots) DeleteTree(w, t, r);
    t.top = 0;
    Changed(w, t);
    return true;
  }
  const uintptr_t id = Id(item);
  Node* n = Find(t, id);
  if (!n) return false;
  // A selection inside the deleted items moves to the next item, the previous one or the parent:
  // the items go first, each told, then the move is told with no old item, as the platform does.
  bool inside = false;
  // Walks from the selection up to the top, so it also catches a selection several levels below
  // the deleted item.
  for (uintptr_t s = t.selected; s; s = t.nodes.at(s).parent)
    if (s == id) inside = true;
  uintptr_t next = 0;
  if (inside) {
    const std::vector<uintptr_t>& siblings = KidsOf(t, n->parent);
    const auto at = std::find(siblings.begin(), siblings.end(), id);
    // With siblings A, B, C, deleting B picks C, and deleting C picks B. An only child gives way
    // to its parent. None of these lies within the deleted items, so the id chosen is still good
    // after the deletion.
    if (at + 1 != siblings.end()) {
      next = *(at + 1);
    } else if (at != siblings.begin()) {
      next = *(at - 1);
    } else {
      next = n->parent;
    }
    t.selected = 0;
  }
  DeleteTree(w, t, id);
  Changed(w, t);
  if (inside) {
    auto live = ControlState<Tree>(w);
    // When the last top-level item goes, `next` is 0 and is not found, so nothing is selected and
    // no selection notice is sent.
    if (live && Find(*live, next)) Select(w, *live, next, TVC_UNKNOWN, Asking::kTell);
  }
  return true;
}

// ---- Messages ----

LRESULT Insert(HWND w, Tree& t, const TVINSERTSTRUCTW* is) {
  // The new node is filled in completely, then its place among the siblings is found, and only
  // then is it moved into the map, because the sorted search still compares with its text. A
  // handle of 0 reports failure, as for an unknown parent.
  if (!is) return 0;
  uintptr_t parent = 0;
  if (!IsRoot(is->hParent)) {
    parent = Id(is->hParent);
    if (!Find(t, parent)) return 0;
  }
  const TVITEMW& in = is->item;
  Node n;
  n.parent = parent;
  if (in.mask & TVIF_TEXT) {
    if (in.pszText == LPSTR_TEXTCALLBACKW) {
      n.textCallback = true;
    } else if (in.pszText) {
      n.text = in.pszText;
    }
  }
  if (in.mask & TVIF_IMAGE) n.image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) n.selectedImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) n.param = in.lParam;
  // A new item cannot arrive selected; selecting goes through Select with its notices. It may
  // arrive expanded, and no notice is sent for that.
  if (in.mask & TVIF_STATE) n.state = in.state & in.stateMask & ~TVIS_SELECTED;
  // Any count other than 0 and the callback value is stored as 1. Without TVIF_CHILDREN the
  // default of -2 stays, and the real children decide.
  if (in.mask & TVIF_CHILDREN) n.children = in.cChildren == I_CHILDRENCALLBACK ? -1 : (in.cChildren ? 1 : 0);
  const uintptr_t id = t.next++;
  std::vector<uintptr_t>& siblings = KidsOf(t, parent);
  // The end is the fallback: for TVI_LAST, for a null handle, and for an insert-after item that is
  // not among these siblings.
  auto at = siblings.end();
  if (is->hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (is->hInsertAfter == TVI_SORT) {
    // Finds the first sibling with greater text, ignoring case. Adding "b" to a, B, c puts it
    // before c, after its equal. Callback texts take no part, so an item with one goes to the end.
    // The result is sorted only if the siblings already were.
    at = std::find_if(siblings.begin(), siblings.end(), [&](uintptr_t s) {
      const Node& o = t.nodes.at(s);
      return !o.textCallback && !n.textCallback && lstrcmpiW(o.text.c_str(), n.text.c_str()) > 0;
    });
  } else if (is->hInsertAfter != TVI_LAST && is->hInsertAfter) {
    auto after = std::find(siblings.begin(), siblings.end(), Id(is->hInsertAfter));
    if (after != siblings.end()) at = after + 1;
  }
  siblings.insert(at, id);
  t.nodes.emplace(id, std::move(n));
  Changed(w, t);
  return reinterpret_cast<LRESULT>(H(id));
}

// Callback parts are gathered into one question to the parent, and the rest comes from the node.
// Only the fields named in the caller's mask are written.
LRESULT GetItem(HWND w, Tree& t, TVITEMW* item) {
  if (!item) return FALSE;
  const uintptr_t id = Id(item->hItem);
  Node* n = Find(t, id);
  if (!n) return FALSE;
  UINT ask = 0;
  if ((item->mask & TVIF_TEXT) && n->textCallback) ask |= TVIF_TEXT;
  if ((item->mask & TVIF_IMAGE) && n->image == I_IMAGECALLBACK) ask |= TVIF_IMAGE;
  if ((item->mask & TVIF_SELECTEDIMAGE) && n->selectedImage == I_IMAGECALLBACK) ask |= TVIF_SELECTEDIMAGE;
  if ((item->mask & TVIF_CHILDREN) && n->children == -1) ask |= TVIF_CHILDREN;
  NMTVDISPINFOW di{};
  if (ask) {
    // The caller's own buffer is handed to the parent, so callback text normally lands there with
    // no further copy.
    AskDisplayInfo(w, t, id, ask, di, (ask & TVIF_TEXT) ? item->pszText : nullptr, (ask & TVIF_TEXT) ? item->cchTextMax : 0);
    // The parent's answer may have involved deleting the item, so `n` is fetched again before it
    // is read.
    if (!(n = Find(t, id))) return FALSE;
  }
  if (item->mask & TVIF_TEXT) {
    if (ask & TVIF_TEXT) {
      // The parent may have answered with a pointer to its own string; the caller must then read
      // from this pointer and not from the buffer it passed.
      item->pszText = di.item.pszText;
    } else if (item->pszText && item->cchTextMax > 0) {
      // One place is kept for the terminator: with room for 4 characters, "Folder" comes back as
      // "Fol".
      const size_t count = std::min(n->text.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::copy_n(n->text.data(), count, item->pszText);
      item->pszText[count] = 0;
    }
  }
  if (item->mask & TVIF_IMAGE) item->iImage = (ask & TVIF_IMAGE) ? di.item.iImage : n->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = (ask & TVIF_SELECTEDIMAGE) ? di.item.iSelectedImage : n->selectedImage;
  if (item->mask & TVIF_CHILDREN)
    item->cChildren = (ask & TVIF_CHILDREN) ? di.item.cChildren : (n->children == -2 ? (n->kids.empty() ? 0 : 1) : n->children);
  if (item->mask & TVIF_PARAM) item->lParam = n->param;
  if (item->mask & TVIF_STATE) item->state = (n->state | (id == t.selected ? TVIS_SELECTED : 0)) & item->stateMask;
  return TRUE;
}

// Changes only the parts named in the mask. Setting TVIS_EXPANDED here opens or closes the item
// without notices, unlike Expand.
LRESULT SetItem(HWND w, Tree& t, const TVITEMW* item) {
  if (!item) return FALSE;
  Node* n = Find(t, Id(item->hItem));
  if (!n) return FALSE;
  if (item->mask & TVIF_TEXT) {
    n->textCallback = item->pszText == LPSTR_TEXTCALLBACKW;
    // A callback item drops its stored text, and a null pointer gives empty text.
    n->text = n->textCallback || !item->pszText ? std::u16string() : std::u16string(item->pszText);
  }
  if (item->mask & TVIF_IMAGE) n->image = item->iImage;
  if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
  if (item->mask & TVIF_PARAM) n->param = item->lParam;
  if (item->mask & TVIF_CHILDREN) n->children = item->cChildren == I_CHILDRENCALLBACK ? -1 : (item->cChildren ? 1 : 0);
  if (item->mask & TVIF_STATE) {
    const UINT mask = item->stateMask & ~TVIS_SELECTED;
    // Bits outside the mask keep their value. TVIS_SELECTED was taken out of the mask, so the
    // selection cannot drift from `Tree::selected`.
    n->state = (n->state & ~mask) | (item->state & mask);
  }
  Changed(w, t);
  return TRUE;
}

// Finds an item by its relation to `from`, with 0 for none. A null handle or TVI_ROOT stands for
// the invisible root, whose first child is the first top-level item.
LRESULT NextItem(Tree& t, UINT code, HTREEITEM from, HWND w) {
  const uintptr_t id = IsRoot(from) ? 0 : Id(from);
  Node* n = id ? Find(t, id) : nullptr;
  auto result = [](uintptr_t r) { return reinterpret_cast<LRESULT>(H(r)); };
  switch (code) {
    case TVGN_ROOT: return result(t.roots.empty() ? 0 : t.roots.front());
    case TVGN_CARET: return result(t.selected);
    case TVGN_DROPHILITE: return result(t.dropHilite);
    case TVGN_CHILD: {
      if (!id) return result(t.roots.empty() ? 0 : t.roots.front());
      return result(n && !n->kids.empty() ? n->kids.front() : 0);
    }
    case TVGN_PARENT: return result(n ? n->parent : 0);
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      if (!n) return 0;
      const std::vector<uintptr_t>& siblings = KidsOf(t, n->parent);
      auto at = std::find(siblings.begin(), siblings.end(), id);
      if (code == TVGN_NEXT) return result(at + 1 < siblings.end() ? *(at + 1) : 0);
      return result(at != siblings.begin() ? *(at - 1) : 0);
    }
    case TVGN_FIRSTVISIBLE: {
      const std::vector<uintptr_t> rows = Visible(t);
      return result(t.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t.top)] : 0);
    }
    // "Visible" here means not hidden under a collapsed item. The last such row is returned even
    // when it lies below the window's edge.
    case TVGN_LASTVISIBLE: {
      const std::vector<uintptr_t> rows = Visible(t);
      return result(rows.empty() ? 0 : rows.back());
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const std::vector<uintptr_t> rows = Visible(t);
      auto at = std::find(rows.begin(), rows.end(), id);
      if (!n || at == rows.end()) return 0;
      if (code == TVGN_NEXTVISIBLE) return result(at + 1 < rows.end() ? *(at + 1) : 0);
      return result(at != rows.begin() ? *(at - 1) : 0);
    }
    default: (void)w; return 0;
  }
}

// Reports the item and the part under a point. Points outside the client area are sorted out
// first, vertically before horizontally, so one above and to the left reports only TVHT_ABOVE.
void HitTest(HWND w, Tree& t, TVHITTESTINFO& info) {
  info.hItem = nullptr;
  RECT c{};
  GetClientRect(w, &c);
  const POINT p = info.pt;
  if (p.y < c.top) {
    info.flags = TVHT_ABOVE;
    return;
  }
  if (p.y >= c.bottom) {
    info.flags = TVHT_BELOW;
    return;
  }
  if (p.x < c.left) {
    info.flags = TVHT_TOLEFT;
    return;
  }
  if (p.x >= c.right) {
    info.flags = TVHT_TORIGHT;
    return;
  }
  const std::vector<uintptr_t> rows = Visible(t);
  // With `top` at 5 and a row height of 18, y = 40 falls in row 5 + 2 = 7.
  const int row = t.top + p.y / std::max(1, ItemHeight(w, t));
  // The empty space below the last item belongs to no item, so the handle stays null.
  if (row < 0 || row >= static_cast<int>(rows.size())) {
    info.flags = TVHT_NOWHERE;
    return;
  }
  const uintptr_t id = rows[static_cast<size_t>(row)];
  info.hItem = H(id);
  const RowParts parts = PartsOf(w, t, id, row);
  // The button accepts clicks one pixel outside its frame. It is tested first because it lies
  // inside the indent, which would otherwise claim the point.
  RECT hot = parts.button;
  InflateRect(&hot, 1, 1);
  if ((StyleOf(w) & TVS_HASBUTTONS) && HasChildren(w, t, id) && PtInRect(&hot, p)) {
    info.flags = TVHT_ONITEMBUTTON;
  } else if (p.x < parts.image.left) {
    info.flags = TVHT_ONITEMINDENT;
  } else if (p.x < parts.image.right) {
    info.flags = TVHT_ONITEMICON;
  } else if (p.x < parts.text.right) {
    info.flags = TVHT_ONITEMLABEL;
  } else {
    info.flags = TVHT_ONITEMRIGHT;
  }
}

// ---- Painting ----

void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  // Draws horizontal or vertical lines only, with the end point left out. The dots depend on the
  // absolute position and not on the start, so the pieces drawn row by row join without a break in
  // the pattern.
  if (x0 == x1) {
    for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y)
      if (((x0 + y) & 1) == 0) SetPixel(dc, x0, y, colour);
  } else {
    for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x)
      if (((x + y0) & 1) == 0) SetPixel(dc, x, y0, colour);
  }
}

// Draws the background and then each row in view: lines, button, image, text. Rows with callback
// parts ask the parent while painting, so its handler has to answer without changing the tree.
void Paint(HWND w, HDC dc) {
  auto sp = ControlState<Tree>(w);
  Tree& t = *sp;
  const DWORD style = StyleOf(w);
  const bool enabled = IsWindowEnabled(w) != FALSE;
  RECT c{};
  GetClientRect(w, &c);
  HBRUSH back = t.back == CLR_NONE ? GetSysColorBrush(COLOR_WINDOW) : CreateSolidBrush(t.back);
  FillRect(dc, &c, back);
  // Only a brush created here is deleted; the system colour brush is shared.
  if (t.back != CLR_NONE) DeleteObject(back);
  SaveDC(dc);
  SelectObject(dc, FontOf(t));
  SetBkMode(dc, TRANSPARENT);
  const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
  const std::vector<uintptr_t> rows = Visible(t);
  const int h = ItemHeight(w, t);
  // One row more than fits, so that a partly visible row at the bottom is drawn too.
  const int view = RowsInView(w, t) + 1;
  for (int row = t.top; row < static_cast<int>(rows.size()) && row < t.top + view; ++row) {
    const uintptr_t id = rows[static_cast<size_t>(row)];
    const Node& n = t.nodes.at(id);
    const RowParts parts = PartsOf(w, t, id, row);
    const int mid = parts.row.top + h / 2;
    const int bx = (parts.button.left + parts.button.right) / 2;
    const bool hasKids = HasChildren(w, t, id);
    const bool rootCell = (style & TVS_LINESATROOT) != 0;
    // Without TVS_LINESATROOT a top-level item has no column to its left, so it gets neither lines
    // nor a button.
    const bool cell = n.parent != 0 || rootCell;
    if ((style & TVS_HASLINES) && cell) {
      // The line from the parent's column: down through this row while a sibling follows, and
      // across to the item; the columns of the ancestors continue where they have later items.
      const std::vector<uintptr_t>& siblings = n.parent ? t.nodes.at(n.parent).kids : t.roots;
      const bool last = siblings.back() == id;
      const bool first = n.parent == 0 && siblings.front() == id;
      // The first top-level item has nothing above it, so its line starts at the middle of the
      // row. The last sibling's line ends there, which forms the corner.
      DottedLine(dc, bx, first ? mid : parts.row.top, bx, last ? mid + 1 : parts.row.bottom, lineColour);
      DottedLine(dc, bx, mid, parts.image.left - 1, mid, lineColour);
      int x = bx;
      for (uintptr_t a = n.parent; a; a = t.nodes.at(a).parent) {
        // Each step up the tree is one column to the left. An ancestor's column carries a line
        // through this row only when a later sibling of that ancestor follows further down.
        x -= t.indent;
        const Node& an = t.nodes.at(a);
        if (!an.parent && !rootCell) break;
        const std::vector<uintptr_t>& asib = an.parent ? t.nodes.at(an.parent).kids : t.roots;
        if (asib.back() != a) DottedLine(dc, x, parts.row.top, x, parts.row.bottom, lineColour);
      }
    }
    if ((style & TVS_HASBUTTONS) && hasKids && cell) {
      RECT b = parts.button;
      FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT dash{b.left + 2, mid, b.right - 2, mid + 1};
      FillRect(dc, &dash, GetSysColorBrush(COLOR_WINDOWTEXT));
      // The dash alone is the minus of an open item; the upright bar turns it into the plus of a
      // closed one.
      if (!(n.state & TVIS_EXPANDED)) {
        RECT bar{bx, b.top + 2, bx + 1, b.bottom - 2};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    // A drop target is drawn like the selection and also shows the selected image, though the real
    // selection does not move.
    const bool selected = id == t.selected || id == t.dropHilite;
    if (t.normal) {
      const int image = ImageOf(w, t, id, selected);
      int cx = 0, cy = 0;
      ImageList_GetIconSize(t.normal, &cx, &cy);
      if (image >= 0) ImageList_Draw(t.normal, image, dc, parts.image.left, parts.row.top + (h - cy) / 2, ILD_TRANSPARENT);
    }
    RECT text = parts.text;
    const std::u16string label = TextOf(w, t, id);
    // Without the focus the selection is shown only with TVS_SHOWSELALWAYS, and then in the button
    // colours. A drop target is highlighted whatever the focus, since a drag may come from another
    // window.
    const bool showSelection = selected && (t.focused || (style & TVS_SHOWSELALWAYS) || id == t.dropHilite);
    if (showSelection) {
      const bool active = t.focused || id == t.dropHilite;
      FillRect(dc, &text, GetSysColorBrush(active && enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(active && enabled ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    } else {
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : t.textColour == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.textColour);
    }
    RECT inner{text.left + 2, text.top, text.right - 2, text.bottom};
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (id == t.selected && t.focused) DrawFocusRect(dc, &text);
  }
  // Restores font, text colour and background mode in one step, so the font is not left selected
  // in the device context.
  RestoreDC(dc, -1);
}

// ---- Input ----

void UserSelect(HWND w, Tree& t, uintptr_t id, UINT action) {
  // Id 0 is ignored, so a key or a click can move the selection but not clear it.
  if (id) Select(w, t, id, action);
}

void KeyDown(HWND w, Tree& t, int key) {
  // The parent hears of the key before it acts.
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(key);
  NotifyParent(w, TVN_KEYDOWN, &nm.hdr);
  // The handler may have destroyed the window; the key then does nothing more. The rows are read
  // after this point so that they include changes the handler made.
  if (!ControlState<Tree>(w)) return;
  const std::vector<uintptr_t> rows = Visible(t);
  if (rows.empty()) return;
  auto at = std::find(rows.begin(), rows.end(), t.selected);
  // -1 when nothing is selected or the selection lies under a collapsed item. Down then goes to
  // row 0, and the clamp in `go` brings the other moves into range.
  const int index = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
  const int last = static_cast<int>(rows.size()) - 1;
  // One row less than the view, so one row of the old page stays in sight: with 10 rows in view a
  // page moves 9.
  const int page = std::max(1, RowsInView(w, t) - 1);
  auto go = [&](int i) { UserSelect(w, t, rows[static_cast<size_t>(std::clamp(i, 0, last))], TVC_BYKEYBOARD); };
  switch (key) {
    case VK_UP: go(index < 0 ? 0 : index - 1); break;
    case VK_DOWN: go(index + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(last); break;
    case VK_PRIOR: go(index - page); break;
    case VK_NEXT: go(index + page); break;
    case VK_LEFT: {
      Node* n = Find(t, t.selected);
      if (!n) return go(0);
      // The first press closes an open item and the next one goes to its parent. Right does the
      // reverse: it opens first, then steps to the first child.
      if (n->state & TVIS_EXPANDED) {
        Expand(w, t, t.selected, TVE_COLLAPSE, true);
      } else if (n->parent) {
        UserSelect(w, t, n->parent, TVC_BYKEYBOARD);
      }
      break;
    }
    case VK_RIGHT: {
      Node* n = Find(t, t.selected);
      if (!n) return go(0);
      if (!(n->state & TVIS_EXPANDED)) {
        if (HasChildren(w, t, t.selected)) Expand(w, t, t.selected, TVE_EXPAND, true);
      } else if ((n = Find(t, t.selected)) && !n->kids.empty()) {
        UserSelect(w, t, n->kids.front(), TVC_BYKEYBOARD);
      }
      break;
    }
    case VK_ADD_KEY:
      if (t.selected) Expand(w, t, t.selected, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT_KEY:
      if (t.selected) Expand(w, t, t.selected, TVE_COLLAPSE, true);
      break;
    case VK_MULTIPLY_KEY: {
      // Opens the selected item and everything under it, using a stack instead of recursion. With
      // no selection the stack holds 0, which is not found, and nothing happens.
      std::vector<uintptr_t> todo{t.selected};
      while (!todo.empty()) {
        const uintptr_t id = todo.back();
        todo.pop_back();
        if (!Find(t, id)) continue;
        Expand(w, t, id, TVE_EXPAND, true);
        // The children are read after the expansion, so those added by the parent during
        // TVN_ITEMEXPANDING are opened as well.
        if (Node* n = Find(t, id)) todo.insert(todo.end(), n->kids.begin(), n->kids.end());
      }
      break;
    }
    case VK_RETURN: NotifyParent(w, NM_RETURN, nullptr); break;
    default: break;
  }
}

// The window procedure. The first switch holds messages that are answered before the common lookup
// of the control's state; the second handles the rest with that state at hand.
LRESULT CALLBACK TreeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ControlState<Tree>(w); return 0;
    case WM_DESTROY: {
      auto t = ControlState<Tree>(w);
      if (t) {
        t->destroying = true;
        // Deleting all items sends a TVN_DELETEITEM for each, which lets the parent release its
        // item data before the window is gone.
        Delete(w, *t, TVI_ROOT);
      }
      return 0;
    }
    // Asks a dialog to leave the arrow keys and characters to the tree instead of using them to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: break;
  }
  auto sp = ControlState<Tree>(w);
  if (!sp) return DefWindowProcW(w, message, wParam, lParam);
  Tree& t = *sp;
  switch (message) {
    case TVM_INSERTITEMW: return Insert(w, t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM: return Delete(w, t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: return Expand(w, t, Id(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), false);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      // The caller passes the item handle in the first bytes of the rectangle that also receives
      // the answer, so it must be read before the rectangle is written.
      const uintptr_t id = *reinterpret_cast<const uintptr_t*>(r);
      const std::vector<uintptr_t> rows = Visible(t);
      auto at = std::find(rows.begin(), rows.end(), id);
      // An item under a collapsed parent has no rectangle. One merely scrolled out of view has,
      // with coordinates outside the client area.
      if (!Find(t, id) || at == rows.end()) return FALSE;
      const RowParts parts = PartsOf(w, t, id, static_cast<int>(at - rows.begin()));
      *r = wParam ? parts.text : parts.row;
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t.nodes.size());
    case TVM_GETINDENT: return t.indent;
    case TVM_SETINDENT:
      // Leaves room for the 9-pixel button with space around it: a request for 5 gives 13.
      t.indent = std::max(static_cast<int>(wParam), kButton + 4);
      Changed(w, t);
      return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t.stateImages : t.normal);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wParam == TVSIL_STATE ? t.stateImages : t.normal;
      if (wParam != TVSIL_STATE && wParam != TVSIL_NORMAL) return 0;
      HIMAGELIST old = slot;
      // The tree keeps the handle but does not destroy the list. The previous one goes back to the
      // caller, who decides what becomes of it.
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Changed(w, t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return NextItem(t, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam), w);
    case TVM_SELECTITEM: {
      const HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
      const uintptr_t id = IsRoot(item) ? 0 : Id(item);
      if (id && !Find(t, id)) return FALSE;
      // Only the low byte names the action; flags passed above it are ignored.
      switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(w, t, id, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          t.dropHilite = id;
          Repaint(w, t);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          const std::vector<uintptr_t> rows = Visible(t);
          auto at = std::find(rows.begin(), rows.end(), id);
          if (at == rows.end()) return FALSE;
          // Changed clamps this, so near the end the item does not reach the top: with 20 rows and
          // 8 in view, asking for row 17 leaves `top` at 12.
          t.top = static_cast<int>(at - rows.begin());
          Changed(w, t);
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_GETITEMW: return GetItem(w, t, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: return SetItem(w, t, reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETITEMSTATE: {
      Node* n = Find(t, Id(reinterpret_cast<HTREEITEM>(wParam)));
      if (!n) return 0;
      return static_cast<LRESULT>((n->state | (Id(reinterpret_cast<HTREEITEM>(wParam)) == t.selected ? TVIS_SELECTED : 0)) &
                                  static_cast<UINT>(lParam));
    }
    case TVM_GETVISIBLECOUNT: return RowsInView(w, t);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      HitTest(w, t, *info);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      // Nonzero only when the items scrolled and no parent had to be opened.
      const uintptr_t id = Id(reinterpret_cast<HTREEITEM>(lParam));
      if (!Find(t, id)) return FALSE;
      const bool opened = OpenParents(w, t, id, Outward::kYes);
      auto live = ControlState<Tree>(w);
      if (!live || !Find(*live, id)) return FALSE;
      const std::vector<uintptr_t> rows = Visible(t);
      auto at = std::find(rows.begin(), rows.end(), id);
      if (at == rows.end()) return FALSE;
      const int index = static_cast<int>(at - rows.begin());
      const int view = RowsInView(w, t);
      // Remembered after the parents have been opened, so the answer reflects only the scrolling
      // done here.
      const int top = t.top;
      if (index < t.top) t.top = index;
      if (index >= t.top + view) t.top = index - view + 1;
      Changed(w, t);
      return t.top != top && !opened ? TRUE : FALSE;
    }
    case TVM_SORTCHILDREN: {
      const HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
      const uintptr_t id = IsRoot(item) ? 0 : Id(item);
      if (id && !Find(t, id)) return FALSE;
      // Levels still to be sorted; 0 stands for the top level. With a nonzero wParam the children
      // of each sorted level are added, so the whole subtree is done.
      std::vector<uintptr_t> todo{id};
      while (!todo.empty()) {
        const uintptr_t p = todo.back();
        todo.pop_back();
        std::vector<uintptr_t>& kids = KidsOf(t, p);
        std::vector<std::pair<std::u16string, uintptr_t>> keyed;
        // The texts are fetched before the sort, so a callback item is asked once and not at each
        // comparison, and its key cannot change midway.
        for (uintptr_t k : kids) keyed.emplace_back(TextOf(w, t, k), k);
        // Items with texts that compare equal keep their present order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return lstrcmpiW(a.first.c_str(), b.first.c_str()) < 0; });
        std::vector<uintptr_t>& live = KidsOf(t, p);
        live.clear();
        for (auto& [text, k] : keyed) live.push_back(k);
        if (wParam)
          for (uintptr_t k : live) todo.push_back(k);
      }
      Changed(w, t);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      // Measured before the change, so the answer is the height really in use even when it came
      // from the font.
      const int old = ItemHeight(w, t);
      // A height of 0 or less, such as -1, returns to the height worked out from font and images.
      t.itemHeight = static_cast<int>(static_cast<short>(wParam)) > 0 ? static_cast<int>(wParam) : 0;
      Changed(w, t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(w, t);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      COLORREF& field = message == TVM_SETBKCOLOR ? t.back : t.textColour;
      const COLORREF old = field;
      // A value of -1 equals CLR_NONE and brings the system colour back.
      field = static_cast<COLORREF>(lParam);
      Repaint(w, t);
      return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<int>(t.back));
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<int>(t.textColour));
    case WM_SETREDRAW:
      t.redraw = wParam != 0;
      // Turning painting on makes up for everything skipped meanwhile, which makes filling a large
      // tree cheaper: one scroll update instead of one for each item.
      if (t.redraw) Changed(w, t);
      return 0;
    case WM_SETFONT:
      t.font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Changed(w, t);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
    // A taller window shows more rows, so `top` may have to move back: with 20 rows and `top` at
    // 12, growing from 8 to 10 rows in view gives 10.
    case WM_SIZE: UpdateScroll(w, t); return 0;
    case WM_VSCROLL: {
      const int total = static_cast<int>(Visible(t).size());
      const int view = RowsInView(w, t);
      int top = t.top;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= view; break;
        case SB_PAGEDOWN: top += view; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
          // The message carries only 16 bits of position, so the full value is asked of the scroll
          // bar and the message serves as the fallback.
          top = GetScrollInfo(w, SB_VERT, &si) ? si.nTrackPos : HIWORD(wParam);
          break;
        }
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = total; break;
        default: return 0;
      }
      // One clamp covers all the cases above. SB_BOTTOM, for instance, asks for `total` and ends
      // at total - view.
      t.top = std::clamp(top, 0, std::max(0, total - view));
      Changed(w, t);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t.focused = message == WM_SETFOCUS;
      Repaint(w, t);
      NotifyParent(w, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, nullptr);
      return 0;
    case WM_ENABLE: Repaint(w, t); return 0;
    case WM_KEYDOWN: KeyDown(w, t, static_cast<int>(wParam)); return 0;
    case WM_CHAR: return 0;
    case WM_LBUTTONDOWN: {
      TVHITTESTINFO info{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
      HitTest(w, t, info);
      // The hit test runs before the notice, so the click acts on what was under the mouse when
      // the button went down, even if the handler scrolls the tree.
      t.clicked = Id(info.hItem);
      // The click is told before it acts (a non-zero answer keeps it from acting), and the tree
      // takes the focus once the click has done what it does, as the platform's does.
      if (!NotifyParent(w, NM_CLICK, nullptr)) {
        auto live = ControlState<Tree>(w);
        if (!live) return 0;
        if (info.flags & TVHT_ONITEMBUTTON) {
          Expand(w, *live, Id(info.hItem), TVE_TOGGLE, true);
        } else if (info.hItem && ((info.flags & TVHT_ONITEM) || (StyleOf(w) & TVS_FULLROWSELECT))) {
          UserSelect(w, *live, Id(info.hItem), TVC_BYMOUSE);
        }
      }
      // The notices above may have destroyed the window or already given it the focus.
      if (IsWindow(w) && GetFocus() != w) SetFocus(w);
      return 0;
    }
    case WM_LBUTTONUP: return 0;
    case WM_LBUTTONDBLCLK: {
      TVHITTESTINFO info{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
      HitTest(w, t, info);
      if (NotifyParent(w, NM_DBLCLK, nullptr)) return 0;
      // Toggles only for image or text. The first click of the pair has already gone through
      // WM_LBUTTONDOWN and selected the item.
      if (auto live = ControlState<Tree>(w); live && info.hItem && (info.flags & TVHT_ONITEM))
        Expand(w, *live, Id(info.hItem), TVE_TOGGLE, true);
      return 0;
    }
    case WM_RBUTTONDOWN: return 0;
    case WM_RBUTTONUP: {
      if (NotifyParent(w, NM_RCLICK, nullptr)) return 0;
      // When the parent leaves the click alone, the default procedure turns it into
      // WM_CONTEXTMENU.
      return DefWindowProcW(w, message, wParam, lParam);
    }
    // Paint fills the whole client area itself, so erasing beforehand would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, Paint);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

// Must run before the first window of this class is created, since creation looks the class up by
// name.
void RegisterTreeViewClass() { RegisterSystemClass(WC_TREEVIEWW, TreeProc); }

}  // namespace qvui
