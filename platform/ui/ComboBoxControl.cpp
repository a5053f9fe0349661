// The combo box of the layer (class "ComboBox"): a selection field, an edit child for the
// editable kinds (CBS_SIMPLE, CBS_DROPDOWN) and a real list child of class "ComboLBox", which
// is always shown for CBS_SIMPLE and dropped down below the field for the other kinds. The CB_
// messages go to the list as their LB_ twins; the list's and the edit's notifications come back
// as the CBN_ notifications to the combo's parent. The field paints itself, with the button.
#include <algorithm>
#include <string>

#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBoxControl.h"
#include "platform/ui/ListBoxInternal.h"
#include "platform/ui/WindowState.h"

namespace {

// Attachment slot under which a combo window keeps its ComboState. ComboProc creates or fetches
// the state through this number and StateOf reads it back with an unchecked cast, so both must go
// on using the same slot.
constexpr int kControlSlot = 3;
// The edit control's messages and notifications the combo uses.
constexpr UINT kEmGetSel = 0x00B0, kEmSetSel = 0x00B1, kEmLimitText = 0x00C5;
constexpr WORD kEnChange = 0x0300, kEnUpdate = 0x0400;
constexpr DWORD kEsAutoHScroll = 0x0080;
constexpr int kEdge = 2;  // the sunken edge around the field
constexpr WPARAM kVkF4 = 0x73;

// State of one combo, shared by ComboProc and EditProc. Each holds its own shared_ptr for the
// length of a message, so references to the state stay valid even when a parent destroys the combo
// while answering a notification. The window handle has no such protection, which is why the code
// asks IsWindow after notifying.
struct ComboState {
  HWND list = nullptr;
  HWND edit = nullptr;  // null for a drop-down list, or while the layer has no "Edit" class
  // The procedure the edit had before EditProc was put in front of it. EditProc hands on to it
  // whatever the combo does not answer.
  WNDPROC editProc = nullptr;
  bool dropped = false;
  bool focused = false;
  bool pushed = false;
  bool extendedUI = false;
  bool changedWhileDropped = false;  // the selection differs from the one the list opened with
  bool untoldWhileDropped = false;   // a change in the open list the parent has not heard of
  // Index the list had when it opened, -1 for none. CloseUp puts it back on a cancel, and -1 then
  // clears the selection again.
  int selectionBeforeDrop = -1;
  int fieldHeight = 13;  // the item height of the selection field
  // Height of the list below the field. Zero, or too little for one row, makes DroppedRect work
  // out a height from the items.
  int droppedHeight = 0;
  // A minimum: DroppedRect takes the combo's own width when that is larger, so 0 means as wide as
  // the combo.
  int droppedWidth = 0;
  HFONT font = nullptr;
  // The field's own text and selection, while there is no edit child.
  DWORD selStart = 0, selEnd = 0;
  // Longest text TypeIntoField accepts, 0 for no limit. An edit child is given the limit instead
  // and this stays untouched.
  UINT limit = 0;
  DWORD listScroll = 0;  // the scroll-bar styles the combo was made with
  bool settingText = false;
};

// Gives null when the window has no state attached, so callers must test the result.
std::shared_ptr<ComboState> StateOf(HWND w) {
  return std::static_pointer_cast<ComboState>(QvGetWindowAttachment(w, kControlSlot));
}
DWORD StyleOf(HWND w) { return static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)); }
// The kind sits in the two lowest style bits. A combo made with neither bit set is treated as
// CBS_SIMPLE, so callers never see 0.
DWORD KindOf(HWND w) {
  const DWORD kind = StyleOf(w) & 3;
  return kind == 0 ? CBS_SIMPLE : kind;
}
bool IsList(HWND w) { return KindOf(w) == CBS_DROPDOWNLIST; }
bool OwnerDraw(DWORD style) { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn combo has texts just when CBS_HASSTRINGS is set; any other combo always has them.
bool HasStrings(DWORD style) { return !OwnerDraw(style) || (style & CBS_HASSTRINGS); }
// Height of the field with its edges: a field height of 13 gives 13 + 2 * 2 + 2 = 19. The last 2
// are the one-pixel margins above and below the text or the edit child.
int FieldWindowHeight(const ComboState& s) { return s.fieldHeight + 2 * kEdge + 2; }

// The message is sent, not posted, so the parent's handler runs before this returns. It may change
// the combo, call back into it or destroy it; code that goes on using the window afterwards has to
// check IsWindow first. Without a parent nothing is sent.
void Notify(HWND w, WORD code) {
  if (HWND parent = GetParent(w))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

// Without a list the answer is CB_ERR, which is negative, so callers handle a missing list like a
// failed request or an absent selection.
LRESULT ToList(const ComboState& s, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return s.list ? SendMessageW(s.list, message, wParam, lParam) : CB_ERR;
}

RECT ClientOf(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return r;
}

// The button at the right of the field, inside the edge; empty for CBS_SIMPLE.
RECT ButtonRect(HWND w, const ComboState& s) {
  if (KindOf(w) == CBS_SIMPLE) return RECT{};
  const RECT c = ClientOf(w);
  const int bottom = std::min<int>(c.bottom, FieldWindowHeight(s));
  // With a client width of 120, a scroll bar width of 17 and a field height of 13 the button spans
  // 101 to 118 across and 2 to 17 down. The maximum keeps the left side from passing the edge in a
  // very narrow combo.
  return RECT{std::max<int>(kEdge, c.right - kEdge - GetSystemMetrics(SM_CXVSCROLL)), kEdge, c.right - kEdge,
              bottom - kEdge};
}

// The selection field inside the edge, left of the button.
RECT FieldRect(HWND w, const ComboState& s) {
  const RECT c = ClientOf(w);
  const RECT b = ButtonRect(w, s);
  const int right = KindOf(w) == CBS_SIMPLE ? c.right - kEdge : b.left;
  // The right side is never less than the left one, so a combo narrower than its button gets an
  // empty field and not a reversed rectangle.
  return RECT{kEdge, kEdge, std::max<int>(kEdge, right), std::min<int>(c.bottom, FieldWindowHeight(s)) - kEdge};
}

// Asks for the length first, leaves one more character for the terminator, then cuts the string to
// what was copied: a text of 3 gets a buffer of 4 and ends at 3. A bad index gives an empty
// string. Callers make sure that the items have texts, either through HasStrings or because the
// combo is not owner-drawn.
std::u16string ItemText(const ComboState& s, int index) {
  const LRESULT n = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (n < 0) return {};
  std::u16string t(static_cast<size_t>(n) + 1, u'\0');
  const LRESULT got = ToList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
  return t;
}

// Puts a text into the field and selects all of it, in the edit child or, without one, in the
// combo's own window text with selStart and selEnd kept beside it. Nothing is told to the parent;
// callers send the notifications that fit.
void SetFieldText(HWND w, ComboState& s, const std::u16string& text) {
  if (s.edit) {
    // The text comes from the list: the edit's change notices are not the user's edits.
    s.settingText = true;
    SetWindowTextW(s.edit, text.c_str());
    s.settingText = false;
    SendMessageW(s.edit, kEmSetSel, 0, -1);
  } else {
    DefWindowProcW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s.selStart = 0;
    s.selEnd = static_cast<DWORD>(text.size());
  }
}

// Shows the list's selection in the field: the item's text in the edit of an editable combo.
void SelectionToField(HWND w, ComboState& s) {
  const int sel = static_cast<int>(ToList(s, LB_GETCURSEL));
  // A drop-down list needs no text here, since PaintCombo reads the selected item each time it
  // draws, so repainting is enough. An editable combo keeps a separate text, which is emptied when
  // nothing is selected.
  if (!IsList(w) && HasStrings(StyleOf(w))) SetFieldText(w, s, sel >= 0 ? ItemText(s, sel) : std::u16string());
  InvalidateRect(w, nullptr, FALSE);
}

// Rectangle of field and open list together, in screen coordinates.
RECT DroppedRect(HWND w, const ComboState& s) {
  RECT r{};
  GetWindowRect(w, &r);
  const int width = std::max<int>(s.droppedWidth, r.right - r.left);
  int height = s.droppedHeight;
  const int item = static_cast<int>(std::max<LRESULT>(1, ToList(s, LB_GETITEMHEIGHT, 0)));
  // A stored height that cannot show one row is replaced by room for 1 to 8 rows. With items 13
  // high, 20 items give 13 * 8 + 2 = 106 and an empty list gives 13 * 1 + 2 = 15.
  if (height < item + 2) height = item * static_cast<int>(std::clamp<LRESULT>(ToList(s, LB_GETCOUNT), 1, 8)) + 2;
  return RECT{r.left, r.top, r.left + width, r.top + FieldWindowHeight(s) + height};
}

// Lays out the edit and the list from the current sizes. It has to run again whenever the field
// height, the window size or the dropped size changes.
void PlaceChildren(HWND w, ComboState& s) {
  const RECT c = ClientOf(w);
  if (s.edit) {
    const RECT f = FieldRect(w, s);
    // One pixel inside the field on each side. A field from (2, 2) to (101, 17) gives an edit of
    // 97 by 13, exactly the field height of 13 again.
    MoveWindow(s.edit, f.left + 1, f.top + 1, f.right - f.left - 2, f.bottom - f.top - 2, FALSE);
  }
  if (!s.list) return;
  if (KindOf(w) == CBS_SIMPLE) {
    const int top = FieldWindowHeight(s);
    MoveWindow(s.list, 0, top, c.right, std::max<int>(0, c.bottom - top), FALSE);
  } else {
    // DroppedRect answers in screen coordinates, so just its differences are used here; the
    // position is relative to the combo, directly under the field.
    const RECT d = DroppedRect(w, s);
    MoveWindow(s.list, 0, FieldWindowHeight(s), d.right - d.left, d.bottom - d.top - FieldWindowHeight(s), FALSE);
  }
}

// Opens or closes the list without judging the selection; CloseUp does that before it calls here.
// A simple combo, a missing list or a state already reached makes this do nothing, so repeated
// calls send no second notification.
void Drop(HWND w, ComboState& s, bool down) {
  if (KindOf(w) == CBS_SIMPLE || s.dropped == down || !s.list) return;
  if (down) {
    // Sent before anything is measured, so that a parent which fills the list in its handler gets
    // a list sized for the new items.
    Notify(w, CBN_DROPDOWN);
    if (!IsWindow(w)) return;
    s.dropped = true;
    s.changedWhileDropped = s.untoldWhileDropped = false;
    // Read after CBN_DROPDOWN, so a selection the parent sets in that handler is the one a cancel
    // returns to.
    s.selectionBeforeDrop = static_cast<int>(ToList(s, LB_GETCURSEL));
    PlaceChildren(w, s);
    const LRESULT sel = ToList(s, LB_GETCURSEL);
    if (sel >= 0) ToList(s, LB_SETTOPINDEX, static_cast<WPARAM>(sel));
    ShowWindow(s.list, SW_SHOWNA);
    // With the capture the list gets the mouse messages even when the pointer is outside it. It
    // reports back through kComboListPicked and kComboListCancel, which ComboProc turns into
    // CloseUp.
    SetCapture(s.list);
  } else {
    // Cleared before the capture is released and the list hidden: if either step leads back into
    // CloseUp, it finds the list already closed and returns.
    s.dropped = false;
    // A capture that has meanwhile passed to another window is left alone.
    if (GetCapture() == s.list) ReleaseCapture();
    ShowWindow(s.list, SW_HIDE);
    Notify(w, CBN_CLOSEUP);
  }
  InvalidateRect(w, nullptr, FALSE);
}

// The user's choice: CBN_SELENDOK comes immediately before every CBN_SELCHANGE.
void NotifySelChange(HWND w) {
  Notify(w, CBN_SELENDOK);
  if (IsWindow(w)) Notify(w, CBN_SELCHANGE);
}

// The user's choice in the dropped list is taken (Enter or a click) or dropped (Esc, a click on
// the button, the focus lost): a dropped choice gives the selection back to what it was when
// the list opened.
void CloseUp(HWND w, ComboState& s, bool ok) {
  if (!s.dropped) return;
  // Copied and cleared before the first notification, because its handler may close the list
  // itself. The inner call then finds no change to tell or undo a second time.
  const bool changed = s.changedWhileDropped, untold = s.untoldWhileDropped;
  s.changedWhileDropped = s.untoldWhileDropped = false;
  Notify(w, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(w)) return;
  // Untold changes come from the list's own LBN_SELCHANGE. Keyboard moves were announced by
  // UserSelect as they happened, so Enter after arrow keys sends CBN_SELENDOK without another
  // CBN_SELCHANGE.
  if (ok && untold) {
    Notify(w, CBN_SELCHANGE);
  } else if (!ok && changed) {
    ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s.selectionBeforeDrop));
    SelectionToField(w, s);
  }
  if (IsWindow(w)) Drop(w, s, false);
}

// Moves the selection as the user does with the keyboard, and tells the parent.
void UserSelect(HWND w, ComboState& s, int index) {
  const int n = static_cast<int>(ToList(s, LB_GETCOUNT));
  if (n <= 0) return;
  // Callers may pass an index outside the list: of 5 items, page up from 1 asks for -7 and gets 0,
  // page down asks for 9 and gets 4.
  index = std::clamp(index, 0, n - 1);
  if (index == ToList(s, LB_GETCURSEL)) {
    // A key that stays on the selected item of the closed list chooses it again, told as a
    // choice (its text goes back into the field).
    if (!s.dropped) {
      SelectionToField(w, s);
      NotifySelChange(w);
    }
    return;
  }
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(index));
  SelectionToField(w, s);
  if (s.dropped) {
    // Browsing the open list tells each move; the choice is made when it closes.
    s.changedWhileDropped = true;
    Notify(w, CBN_SELCHANGE);
  } else {
    NotifySelChange(w);
  }
}

// Keys the combo answers itself (from the combo or its edit); false for the edit's own keys.
bool KeyDown(HWND w, ComboState& s, WPARAM key, bool alt) {
  const int sel = static_cast<int>(ToList(s, LB_GETCURSEL));
  const int count = static_cast<int>(ToList(s, LB_GETCOUNT));
  const bool simple = KindOf(w) == CBS_SIMPLE;
  if (!simple && (key == kVkF4 || (alt && (key == VK_DOWN || key == VK_UP)))) {
    if (s.dropped) {
      CloseUp(w, s, true);
    } else {
      Drop(w, s, true);
    }
    return true;
  }
  // With the list closed both keys fall through to the switch and come back as false, so they keep
  // their usual meaning elsewhere.
  if (s.dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
    CloseUp(w, s, key == VK_RETURN);
    return true;
  }
  // In the extended interface a plain down key opens the closed list instead of moving the
  // selection. Alt with down was already answered above.
  if (!s.dropped && s.extendedUI && key == VK_DOWN && !simple) {
    Drop(w, s, true);
    return true;
  }
  // A fixed step, equal to the largest number of rows DroppedRect shows when it chooses the height
  // itself.
  const int page = 8;
  switch (key) {
    // Without a selection up and down both start at the first item. From item 0 up asks for -1,
    // which UserSelect clamps to 0 and, in a closed list, tells as a new choice.
    case VK_UP: UserSelect(w, s, sel < 0 ? 0 : sel - 1); break;
    case VK_DOWN: UserSelect(w, s, sel < 0 ? 0 : sel + 1); break;
    case VK_PRIOR: UserSelect(w, s, sel - page); break;
    case VK_NEXT: UserSelect(w, s, sel + page); break;
    case VK_HOME:
      // In an editable combo Home and End belong to the text, so they are left to the edit.
      if (!IsList(w)) return false;
      UserSelect(w, s, 0);
      break;
    case VK_END:
      if (!IsList(w)) return false;
      UserSelect(w, s, count - 1);
      break;
    default: return false;
  }
  return true;
}

// Typing in the field of an editable combo that has no edit child.
void TypeIntoField(HWND w, ComboState& s, WCHAR ch) {
  std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(w))) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(w, text.data(), static_cast<int>(text.size())))));
  // The selection may be stored back to front or reach past a text that has since become shorter.
  // Ordered and clamped, a <= b <= text.size() holds for all the edits below.
  const size_t a = std::min<size_t>(std::min(s.selStart, s.selEnd), text.size());
  const size_t b = std::min<size_t>(std::max(s.selStart, s.selEnd), text.size());
  if (ch == VK_BACK) {
    if (a == b && a > 0) {
      text.erase(a - 1, 1);
      s.selStart = s.selEnd = static_cast<DWORD>(a - 1);
    } else {
      text.erase(a, b - a);
      s.selStart = s.selEnd = static_cast<DWORD>(a);
    }
  } else if (ch >= 0x20) {
    // The selected characters are about to go, so they do not count against the limit: with a
    // limit of 4, typing over two characters of a four-character text passes, since 4 - 2 is below
    // 4.
    if (s.limit && text.size() - (b - a) >= s.limit) return;
    // Typing x over the range 1 to 3 of "abcd" gives "axd" and leaves the caret at 2.
    text.replace(a, b - a, 1, ch);
    s.selStart = s.selEnd = static_cast<DWORD>(a + 1);
  } else {
    return;
  }
  Notify(w, CBN_EDITUPDATE);
  DefWindowProcW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  InvalidateRect(w, nullptr, FALSE);
  Notify(w, CBN_EDITCHANGE);
}

// Whether the window is the combo or one of its children.
bool Inside(HWND w, HWND other) { return other && (other == w || IsChild(w, other)); }

void GainFocus(HWND w, ComboState& s) {
  // Focus passes from the combo to its edit, so this is called twice for one change. The flag
  // keeps the parent from getting a second CBN_SETFOCUS.
  if (s.focused) return;
  s.focused = true;
  InvalidateRect(w, nullptr, FALSE);
  Notify(w, CBN_SETFOCUS);
}

void LoseFocus(HWND w, ComboState& s) {
  if (!s.focused) return;
  // The selection is left unchosen, with the list open or closed.
  if (s.dropped) {
    CloseUp(w, s, false);
  } else {
    Notify(w, CBN_SELENDCANCEL);
  }
  // Either notification above may have led the parent to destroy the combo.
  if (!IsWindow(w)) return;
  s.focused = false;
  InvalidateRect(w, nullptr, FALSE);
  Notify(w, CBN_KILLFOCUS);
}

// Stands in front of the edit's own procedure. It offers key presses to KeyDown first, passes the
// rest on and then follows the focus for the combo as a whole.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND w = GetParent(edit);
  std::shared_ptr<ComboState> s = StateOf(w);
  if (!s || !s->editProc) return DefWindowProcW(edit, message, wParam, lParam);
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) &&
      KeyDown(w, *s, wParam, message == WM_SYSKEYDOWN || (GetKeyState(VK_MENU) & 0x8000)))
    return 0;
  if (message == WM_GETDLGCODE) {
    LRESULT code = CallWindowProcW(s->editProc, edit, message, wParam, lParam);
    // While the list is open the edit claims all keys, so that in a dialog Enter and Esc close the
    // list and not the dialog.
    return s->dropped ? code | DLGC_WANTALLKEYS : code;
  }
  const LRESULT r = CallWindowProcW(s->editProc, edit, message, wParam, lParam);
  // The combo has the focus while its edit has it; it loses it when the focus leaves both.
  if (message == WM_SETFOCUS && IsWindow(w)) GainFocus(w, *s);
  // For WM_KILLFOCUS wParam is the window that gets the focus. A move to the combo or its list
  // counts as staying, otherwise the open list would be cancelled.
  if (message == WM_KILLFOCUS && IsWindow(w) && !Inside(w, reinterpret_cast<HWND>(wParam))) LoseFocus(w, *s);
  return r;
}

void CreateChildren(HWND w, ComboState& s, const CREATESTRUCTW& cs) {
  const DWORD style = StyleOf(w);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
  // LBS_NOTIFY makes the list report selections and double clicks, which WM_COMMAND in ComboProc
  // depends on. LBS_NOINTEGRALHEIGHT keeps the list at the exact height PlaceChildren gives it
  // instead of shrinking it to whole rows.
  DWORD listStyle = WS_CHILD | WS_BORDER | s.listScroll | LBS_COMBOBOX | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  // A simple combo's list is visible from the start; for the other kinds it stays hidden until
  // Drop shows it.
  if (KindOf(w) == CBS_SIMPLE) listStyle |= WS_VISIBLE;
  s.list = CreateWindowExW(0, u"ComboLBox", nullptr, listStyle, 0, FieldWindowHeight(s), std::max(1, cs.cx),
                           std::max(1, cs.cy - FieldWindowHeight(s)), w,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(QV_COMBO_LIST_ID)), instance, nullptr);
  WNDCLASSEXW edit{};
  edit.cbSize = sizeof edit;
  // Looks whether the class is registered before using it. If not, edit stays null and the combo
  // keeps and draws the text itself, with typing handled by TypeIntoField.
  if (!IsList(w) && GetClassInfoExW(nullptr, u"Edit", &edit)) {
    const DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? kEsAutoHScroll : 0);
    // The size of 1 by 1 is a placeholder; WM_CREATE calls PlaceChildren once both children exist.
    s.edit = CreateWindowExW(0, u"Edit", nullptr, editStyle, 0, 0, 1, 1, w,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(QV_COMBO_EDIT_ID)), instance, nullptr);
    if (s.edit)
      s.editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
  }
}

// ---- Painting ----

void PaintCombo(HWND w, ComboState& s, HDC dc) {
  const DWORD style = StyleOf(w);
  const bool enabled = IsWindowEnabled(w) != FALSE;
  // Each of the three ways out of this function restores the context, so the font, colours and
  // background mode chosen here do not stay behind. A new early return needs its own RestoreDC.
  SaveDC(dc);
  if (s.font) SelectObject(dc, s.font);
  HWND parent = GetParent(w);
  HBRUSH brush = QvWindowColoursFromOwner(parent, w, dc, IsList(w) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
  const RECT c = ClientOf(w);
  RECT frame{0, 0, c.right, std::min<int>(c.bottom, FieldWindowHeight(s))};
  if (KindOf(w) == CBS_SIMPLE) {
    // Behind the field of a simple combo: the dialog's face, the list paints below.
    RECT below{0, frame.bottom, c.right, c.bottom};
    FillRect(dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  }
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  RECT field = FieldRect(w, s);
  FillRect(dc, &field, enabled ? brush : GetSysColorBrush(COLOR_BTNFACE));
  if (KindOf(w) != CBS_SIMPLE) {
    RECT button = ButtonRect(w, s);
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (s.pushed || s.dropped) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &button, DFC_SCROLL, state);
  }
  // Edge, background and button are drawn before this exit because the edit leaves a one-pixel
  // margin of the field uncovered.
  if (s.edit) {
    RestoreDC(dc, -1);
    return;  // the edit child shows the text
  }
  RECT item = field;
  InflateRect(&item, -1, -1);
  const int sel = static_cast<int>(ToList(s, LB_GETCURSEL));
  // The field shows the selection colours while it has the focus and the list is closed.
  const bool highlight = IsList(w) && s.focused && !s.dropped;
  // The parent draws the field of an owner-drawn drop-down list. Without a selection itemID is -1
  // converted to unsigned and the item data is 0, so the handler must check for that before using
  // either.
  if (IsList(w) && OwnerDraw(style)) {
    UINT state = ODS_COMBOBOXEDIT;
    if (highlight) state |= ODS_SELECTED | ODS_FOCUS;
    if (!enabled) state |= ODS_DISABLED;
    const ULONG_PTR data = sel >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(sel))) : 0;
    DRAWITEMSTRUCT d{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(sel), ODA_DRAWENTIRE, state,
                     w, dc, item, data};
    if (parent) SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(w)), reinterpret_cast<LPARAM>(&d));
    RestoreDC(dc, -1);
    return;
  }
  std::u16string text;
  if (IsList(w)) {
    if (sel >= 0) text = ItemText(s, sel);
  } else {
    text = QvWindowText(w);
  }
  if (highlight) {
    FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  // Comes after the highlight colour, so a disabled combo is grey in any case.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT at{item.left + 2, item.top, item.right, item.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &at, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (highlight) DrawFocusRect(dc, &item);
  RestoreDC(dc, -1);
}

LRESULT CALLBACK ComboProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  bool fresh = false;
  std::shared_ptr<ComboState> state = qvui::ControlStateFrom<ComboState>(w, message, kControlSlot, fresh);
  if (!state) return DefWindowProcW(w, message, wParam, lParam);
  if (fresh) {
    // The scroll bars and the border a combo is made with belong to its list.
    const DWORD own = StyleOf(w);
    // Without these bits the combo has no scroll bars or border of its own, and the layout above
    // can measure from the edge of its client area. The list gets the saved scroll bar bits and
    // always a border.
    state->listScroll = own & (WS_VSCROLL | WS_HSCROLL);
    SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(own & ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER)));
  }
  ComboState& s = *state;
  const DWORD style = StyleOf(w);
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      s.fieldHeight = qvui::ListFontHeight(w, s.font);
      if (OwnerDraw(style)) {
        // The owner sizes the selection field first (item -1), then the list's items.
        MEASUREITEMSTRUCT m{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(-1),
                            static_cast<UINT>(cs ? cs->cx : 0), static_cast<UINT>(s.fieldHeight), 0};
        // itemHeight already holds the height of the font, so a parent that leaves the structure
        // alone gets that height. The answer is then clamped to 1 to 255, the range
        // CB_SETITEMHEIGHT accepts as well.
        if (HWND parent = GetParent(w))
          SendMessageW(parent, WM_MEASUREITEM, static_cast<WPARAM>(m.CtlID), reinterpret_cast<LPARAM>(&m));
        s.fieldHeight = std::clamp(static_cast<int>(m.itemHeight), 1, 255);
      }
      CREATESTRUCTW fallback{};
      CreateChildren(w, s, cs ? *cs : fallback);
      // Returning -1 from WM_CREATE makes the creation of the window fail, so a combo that exists
      // has had a list made for it.
      if (!s.list) return -1;
      // A combo created 100 high with a field window of 19 keeps 81 for the list.
      if (cs && KindOf(w) != CBS_SIMPLE) s.droppedHeight = std::max(0, cs->cy - FieldWindowHeight(s));
      RECT r{};
      GetWindowRect(w, &r);
      // Asks for the present size again so that WM_WINDOWPOSCHANGING, which can now see the list,
      // cuts a drop-down combo to its field. SWP_FRAMECHANGED makes the removed border and scroll
      // bar styles take effect.
      SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_FRAMECHANGED);
      PlaceChildren(w, s);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      // A drop-down combo is as high as its field; the rest of the height it is given is the
      // height of the dropped list.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Sizes set before WM_CREATE has made the list pass unchanged, so the full height is still
      // there for WM_CREATE to split.
      if (pos && !(pos->flags & SWP_NOSIZE) && KindOf(w) != CBS_SIMPLE && s.list) {
        // A height of 120 with a field window of 19 stores 101 for the list. A request for exactly
        // 19 is how the combo resizes itself after a new font or item height, and it must not wipe
        // the stored list height.
        if (pos->cy != FieldWindowHeight(s)) s.droppedHeight = std::max(0, pos->cy - FieldWindowHeight(s));
        pos->cy = FieldWindowHeight(s);
      }
      return 0;
    }
    case WM_SIZE: PlaceChildren(w, s); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      if (s.list) SendMessageW(s.list, WM_SETFONT, wParam, FALSE);
      if (s.edit) SendMessageW(s.edit, WM_SETFONT, wParam, FALSE);
      // An owner-drawn combo keeps the field height its owner gave it, whatever the font.
      if (!OwnerDraw(style)) {
        s.fieldHeight = qvui::ListFontHeight(w, s.font);
        if (KindOf(w) != CBS_SIMPLE) {
          RECT r{};
          GetWindowRect(w, &r);
          SetWindowPos(w, nullptr, 0, 0, r.right - r.left, FieldWindowHeight(s),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        PlaceChildren(w, s);
      }
      if (lParam) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETREDRAW:
      // The combo switches its list's drawing and stays visible itself.
      ToList(s, WM_SETREDRAW, wParam, 0);
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      if (s.edit) EnableWindow(s.edit, wParam != 0);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
      GainFocus(w, s);
      if (s.edit) {
        // This sends the combo WM_KILLFOCUS with the edit as the new owner of the focus. Inside
        // recognises it, so the parent is not told of a loss.
        SetFocus(s.edit);
        SendMessageW(s.edit, kEmSetSel, 0, -1);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!Inside(w, reinterpret_cast<HWND>(wParam))) LoseFocus(w, s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The focus is taken first, so CBN_SETFOCUS reaches the parent ahead of CBN_DROPDOWN.
      if (!Inside(w, GetFocus())) SetFocus(w);
      if (!IsWindow(w)) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT button = ButtonRect(w, s);
      // In a drop-down list the whole field works as the button. In a simple combo the button
      // rectangle is empty, so no click gets past this test.
      if (IsList(w) || PtInRect(&button, p)) {
        if (s.dropped) {
          CloseUp(w, s, false);
        } else {
          s.pushed = true;
          Drop(w, s, true);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP:
      s.pushed = false;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!KeyDown(w, s, wParam, message == WM_SYSKEYDOWN || (GetKeyState(VK_MENU) & 0x8000))) {
        if (!s.edit && !IsList(w) && wParam == VK_DELETE) {
          s.selEnd = std::max(s.selStart, s.selEnd) + (s.selStart == s.selEnd ? 1 : 0);
          TypeIntoField(w, s, VK_BACK);
        }
        // System keys the combo has no use for must still reach the default handling, which serves
        // the menu and window shortcuts.
        if (message == WM_SYSKEYDOWN) return DefWindowProcW(w, message, wParam, lParam);
      }
      return 0;
    case WM_CHAR: {
      if (IsList(w)) {
        // Type-ahead: the next item that starts with the character.
        if (wParam < 0x20 || !HasStrings(style)) return 0;
        const int n = static_cast<int>(ToList(s, LB_GETCOUNT));
        const int sel = static_cast<int>(ToList(s, LB_GETCURSEL));
        const std::u16string key = qvui::FoldCase(std::u16string(1, static_cast<char16_t>(wParam)));
        // Starts behind the selection and wraps, reaching the selected item last: with 5 items and
        // 3 selected the order is 4, 0, 1, 2, 3. Adding n keeps the value from going negative, and
        // without a selection the search starts at 0.
        for (int k = 1; k <= n; ++k) {
          const int i = (sel + k + n) % n;
          const std::u16string t = ItemText(s, i);
          if (!t.empty() && qvui::FoldCase(t.substr(0, 1)) == key) {
            UserSelect(w, s, i);
            break;
          }
        }
        return 0;
      }
      if (!s.edit) TypeIntoField(w, s, static_cast<WCHAR>(wParam));
      return 0;
    }
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lParam);
      const WORD code = HIWORD(wParam);
      // Children are told apart by the window handle in lParam, so messages from any other window
      // are ignored.
      if (from && from == s.list) {
        if (code == LBN_SELCHANGE) {
          SelectionToField(w, s);
          if (s.dropped) {
            // A selection made in the open list is shown in the field at once but not told yet;
            // CloseUp either announces it or takes it back.
            s.changedWhileDropped = s.untoldWhileDropped = true;
          } else {
            NotifySelChange(w);
          }
        } else if (code == qvui::kComboListPicked) {
          CloseUp(w, s, true);
        } else if (code == qvui::kComboListCancel) {
          CloseUp(w, s, false);
        } else if (code == LBN_DBLCLK && KindOf(w) == CBS_SIMPLE) {
          Notify(w, CBN_DBLCLK);
        } else if (code == LBN_ERRSPACE) {
          Notify(w, CBN_ERRSPACE);
        }
      } else if (from && from == s.edit && !s.settingText) {
        if (code == kEnChange) Notify(w, CBN_EDITCHANGE);
        if (code == kEnUpdate) Notify(w, CBN_EDITUPDATE);
      }
      return 0;
    }
    case WM_SETTEXT: {
      if (!IsList(w)) {
        if (s.edit) {
          // A program's text is not the user's typing: no CBN_EDITUPDATE / CBN_EDITCHANGE.
          const bool before = s.settingText;
          s.settingText = true;
          const LRESULT r = SendMessageW(s.edit, WM_SETTEXT, wParam, lParam);
          // Puts back the earlier value and not false, because this message can arrive while an
          // outer text change still has the flag set.
          if (IsWindow(w)) s.settingText = before;
          return r;
        }
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        InvalidateRect(w, nullptr, FALSE);
        return r;
      }
      // A drop-down list shows only its items: the text selects the item that has it.
      const LRESULT found = ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      // An unknown text leaves the selection as it was. A match is selected without notifying the
      // parent, since the program itself asked for it.
      if (found < 0) return CB_ERR;
      ToList(s, LB_SETCURSEL, static_cast<WPARAM>(found));
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (!IsList(w)) {
        if (s.edit) return SendMessageW(s.edit, message, wParam, lParam);
        return DefWindowProcW(w, message, wParam, lParam);
      }
      const int sel = static_cast<int>(ToList(s, LB_GETCURSEL));
      const std::u16string text = sel >= 0 && HasStrings(style) ? ItemText(s, sel) : std::u16string();
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      if (!lParam || wParam == 0) return 0;
      // Leaves room for the terminator: "Hello" with a buffer of 4 copies "Hel" and returns 3.
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), out);
      out[n] = u'\0';
      return static_cast<LRESULT>(n);
    }
    // Reports the background as done; PaintCombo fills what it draws on, and erasing first would
    // make the field flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: return QvPaintClientMessage(w, message, wParam, [&](HDC dc) { PaintCombo(w, s, dc); });

    case CB_ADDSTRING: return ToList(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      const LRESULT r = ToList(s, LB_DELETESTRING, wParam, lParam);
      // The deleted item may be the one the field of a drop-down list shows, so it is drawn again.
      // The text of an editable combo is left alone.
      InvalidateRect(w, nullptr, FALSE);
      return r;
    }
    case CB_RESETCONTENT:
      ToList(s, LB_RESETCONTENT);
      // An editable combo's text is held apart from the list and would outlive its items. A
      // drop-down list draws from the list, so the repaint is enough.
      if (!IsList(w)) SetFieldText(w, s, std::u16string());
      InvalidateRect(w, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT: return ToList(s, LB_GETCOUNT);
    case CB_GETCURSEL: return ToList(s, LB_GETCURSEL);
    case CB_SETCURSEL: {
      const LRESULT count = ToList(s, LB_GETCOUNT);
      // Anything outside 0 to count - 1 clears the selection and returns CB_ERR: with 3 items,
      // both 3 and -1 do so. The field follows, but the parent is not notified of a change the
      // program made.
      const bool valid = static_cast<INT_PTR>(wParam) >= 0 && static_cast<LRESULT>(wParam) < count;
      ToList(s, LB_SETCURSEL, valid ? wParam : static_cast<WPARAM>(-1));
      SelectionToField(w, s);
      return valid ? static_cast<LRESULT>(wParam) : CB_ERR;
    }
    case CB_GETLBTEXT: return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(s, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return ToList(s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
      // An empty text is found nowhere.
      if (HasStrings(style) && lParam && !*reinterpret_cast<LPCWSTR>(lParam)) return CB_ERR;
      return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      const LRESULT found = ToList(s, LB_FINDSTRING, wParam, lParam);
      // Without a match both selection and field stay as they are.
      if (found < 0) return CB_ERR;
      ToList(s, LB_SETCURSEL, static_cast<WPARAM>(found));
      SelectionToField(w, s);
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        Drop(w, s, true);
      } else {
        // Calls Drop directly and not CloseUp, so a list closed by the program keeps its current
        // selection and sends CBN_CLOSEUP alone.
        Drop(w, s, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      if (!lParam) return CB_ERR;
      *reinterpret_cast<RECT*>(lParam) = DroppedRect(w, s);
      return TRUE;
    case CB_SETDROPPEDWIDTH: {
      if (static_cast<INT_PTR>(wParam) < 0) return CB_ERR;
      // A width below the combo's own has no visible effect, since DroppedRect takes the larger
      // one; the return value is the width really used.
      s.droppedWidth = static_cast<int>(wParam);
      const RECT d = DroppedRect(w, s);
      PlaceChildren(w, s);
      return d.right - d.left;
    }
    case CB_GETDROPPEDWIDTH: {
      const RECT d = DroppedRect(w, s);
      return d.right - d.left;
    }
    case CB_SETITEMHEIGHT: {
      const int h = LOWORD(lParam);
      if (h <= 0 || h > 255) return CB_ERR;
      // An index of -1 means the selection field, whose new height also changes the window of a
      // drop-down combo. Other indices go to the list's items.
      if (static_cast<INT_PTR>(wParam) == -1) {
        s.fieldHeight = h;
        RECT r{};
        GetWindowRect(w, &r);
        if (KindOf(w) != CBS_SIMPLE)
          SetWindowPos(w, nullptr, 0, 0, r.right - r.left, FieldWindowHeight(s),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceChildren(w, s);
        InvalidateRect(w, nullptr, TRUE);
        return CB_OKAY;
      }
      return ToList(s, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_GETITEMHEIGHT:
      if (static_cast<INT_PTR>(wParam) == -1) return s.fieldHeight;
      return ToList(s, LB_GETITEMHEIGHT, wParam);
    case CB_SETEXTENDEDUI: s.extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s.extendedUI ? TRUE : FALSE;
    case CB_GETTOPINDEX: return ToList(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return ToList(s, LB_SETTOPINDEX, wParam) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_GETLOCALE: return ToList(s, LB_GETLOCALE);
    case CB_SETLOCALE: return ToList(s, LB_SETLOCALE, wParam);
    case CB_INITSTORAGE: return ToList(s, LB_INITSTORAGE, wParam, lParam);
    case CB_GETHORIZONTALEXTENT: return ToList(s, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT: ToList(s, LB_SETHORIZONTALEXTENT, wParam); return 0;
    case CB_LIMITTEXT:
      if (IsList(w)) return CB_ERR;
      if (s.edit) return SendMessageW(s.edit, kEmLimitText, wParam, 0), TRUE;
      s.limit = static_cast<UINT>(wParam);
      return TRUE;
    case CB_GETEDITSEL: {
      if (IsList(w)) return CB_ERR;
      DWORD a = s.selStart, b = s.selEnd;
      // The two locals receive the full positions, while the return value packs them into 16 bits
      // each. A selection ending at 70000 comes back as 65535 in the high word and as 70000
      // through the pointer.
      if (s.edit) SendMessageW(s.edit, kEmGetSel, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case CB_SETEDITSEL: {
      if (IsList(w)) return CB_ERR;
      // The halves are read as signed 16-bit numbers, so 0xFFFF becomes -1. Start 0 with end -1
      // selects the whole text; other positions are clamped to its length.
      const int a = static_cast<short>(LOWORD(lParam)), b = static_cast<short>(HIWORD(lParam));
      if (s.edit) return SendMessageW(s.edit, kEmSetSel, static_cast<WPARAM>(a), b), TRUE;
      const DWORD length = static_cast<DWORD>(std::max(0, GetWindowTextLengthW(w)));
      s.selStart = a < 0 ? length : std::min<DWORD>(static_cast<DWORD>(a), length);
      s.selEnd = b < 0 ? length : std::min<DWORD>(static_cast<DWORD>(b), length);
      if (a < 0) s.selStart = s.selEnd = length;  // -1 start: no selection
      return TRUE;
    }
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      // The caller has to fill in cbSize first; any other size is refused before a field is
      // written.
      if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      info->rcItem = FieldRect(w, s);
      info->rcButton = ButtonRect(w, s);
      info->stateButton = KindOf(w) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE : (s.dropped ? STATE_SYSTEM_PRESSED : 0);
      info->hwndCombo = w;
      info->hwndItem = s.edit;  // none in a drop-down list, which has no edit box
      info->hwndList = s.list;
      return TRUE;
    }
    case CB_DIR: return CB_ERR;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

namespace qvui {

// Has to run before a combo is created, and the class "ComboLBox" must be registered by then too,
// or WM_CREATE fails. CS_DBLCLKS delivers the double clicks ComboProc treats as presses, and the
// redraw styles repaint the whole combo on resizing, as the button moves with the right side.
void RegisterComboBox() {
  RegisterSystemClass(u"ComboBox", ComboProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW);
}

}  // namespace qvui
