// The controls the dialog manager needs of its own: push buttons, check boxes, radio buttons
// and group boxes (class "Button"), and statics (class "Static"). They keep their state and
// notify their parent; how they look is drawn elsewhere.
#include <algorithm>

#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/ButtonStatic.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowState.h"

namespace {

// Two window procedures, one for buttons and one for statics, turn window messages into per-window
// state, repaint requests and WM_COMMAND notices to the parent. Both keep their state in the same
// structure, fetched through one accessor that creates it on first use. A mouse or keyboard press
// sets a pushed flag, and the matching release goes through Click, which updates the check mark
// before the parent hears of it. Check changes travel as BM_SETCHECK messages, so clamping, tab
// stop and repaint are handled in one place. Painting is passed on to QvPaintButton and
// QvPaintStatic.
constexpr int kControlSlot = 3;

// One layout serves both classes: statics here use font, image and imageType, buttons use check,
// pushed, focused and font. The font and image handles are only stored, never deleted in this
// code, so ownership stays outside.
struct ButtonState {
  LRESULT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;  // a static's picture, of imageType
  UINT imageType = IMAGE_BITMAP;
};

// Never answers null: a window without state gets a default one attached. The cast is unchecked,
// so this slot must hold nothing but a ButtonState. Holding the shared pointer keeps the state
// alive across nested messages.
std::shared_ptr<ButtonState> StateOf(HWND w) {
  auto s = std::static_pointer_cast<ButtonState>(QvGetWindowAttachment(w, kControlSlot));
  if (!s) {
    s = std::make_shared<ButtonState>();
    QvSetWindowAttachment(w, kControlSlot, s);
  }
  return s;
}

// The type is a value in the low style bits, not a set of flags, so compare it with ==. It means
// something only for a button; another class uses the same bits for its own styles.
DWORD TypeOf(HWND w) { return static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) & BS_TYPEMASK; }

// SendMessageW returns only after the parent has handled the notice, so the parent's handler may
// change or destroy the control before the caller goes on.
void Notify(HWND w, WORD code) {
  HWND parent = GetParent(w);
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

// Checks this automatic radio button and clears the others of its group.
void CheckInGroup(HWND button) {
  HWND parent = GetParent(button);
  if (!parent) return;
  // The siblings are gathered before any message is sent, so a handler that reorders windows can't
  // disturb the walk.
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  auto at = std::find(siblings.begin(), siblings.end(), button);
  if (at == siblings.end()) return;
  // A group runs from the nearest WS_GROUP sibling at or before the button up to, but not
  // including, the next one after it. With A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, first
  // goes from 2 to 0 and last stays at 3, so A, B and C are covered.
  size_t first = static_cast<size_t>(at - siblings.begin());
  while (first > 0 && !(GetWindowLongPtrW(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = static_cast<size_t>(at - siblings.begin()) + 1;
  while (last < siblings.size() && !(GetWindowLongPtrW(siblings[last], GWL_STYLE) & WS_GROUP)) ++last;
  for (size_t i = first; i < last; ++i) {
    HWND c = siblings[i];
    // Siblings can be of any class, whose low style bits may happen to equal BS_AUTORADIOBUTTON.
    // The dialog code confirms that the window really is a radio button.
    if (c != button && TypeOf(c) == BS_AUTORADIOBUTTON &&
        SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
      SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
}

// Only the automatic types change their own check mark; for the others the parent must do it. The
// notice goes last, so a parent that asks for BM_GETCHECK while handling BN_CLICKED gets the new
// state.
void Click(HWND w) {
  switch (TypeOf(w)) {
    case BS_AUTOCHECKBOX: {
      auto s = StateOf(w);
      SendMessageW(w, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    }
    case BS_AUTO3STATE: {
      auto s = StateOf(w);
      // Cycles unchecked, checked, indeterminate: 0 to 1, 1 to 2, then (2 + 1) % 3 = 0.
      SendMessageW(w, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    }
    case BS_AUTORADIOBUTTON: CheckInGroup(w); break;
    default: break;
  }
  Notify(w, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      switch (TypeOf(w)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        // CheckInGroup relies on this DLGC_RADIOBUTTON bit to recognise group members.
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // A group box lies around other controls, so the mouse has to pass through it to the windows
      // beneath.
      if (TypeOf(w) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_LBUTTONDBLCLK: {
      // Radio, user and owner-drawn buttons, and any button with BS_NOTIFY, tell a double
      // click; the others take it as a second press.
      const DWORD type = TypeOf(w);
      if (type == BS_RADIOBUTTON || type == BS_USERBUTTON || type == BS_OWNERDRAW ||
          (GetWindowLongPtrW(w, GWL_STYLE) & BS_NOTIFY)) {
        Notify(w, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN: {
      // Messages sent directly, as BM_CLICK does, skip the hit test. Since pushed stays false
      // here, the following button-up does nothing either.
      if (TypeOf(w) == BS_GROUPBOX) return 0;
      auto s = StateOf(w);
      if (GetFocus() != w) SetFocus(w);
      SetCapture(w);
      s->pushed = true;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONUP: {
      auto s = StateOf(w);
      // The flag is read and cleared before ReleaseCapture, whose WM_CAPTURECHANGED clears it too.
      // A release without a press on this control is ignored.
      if (!s->pushed) return 0;
      s->pushed = false;
      if (GetCapture() == w) ReleaseCapture();
      RECT r;
      GetClientRect(w, &r);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      InvalidateRect(w, nullptr, FALSE);
      // Releasing outside the control cancels the click. The empty-rectangle case lets BM_CLICK,
      // which sends point (0,0), work on a button of zero size, where PtInRect always fails.
      if (PtInRect(&r, p) || IsRectEmpty(&r)) Click(w);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_SPACE)) StateOf(w)->pushed = true;
      return 0;
    case WM_KEYUP:
      if (wParam == static_cast<WPARAM>(VK_SPACE) && StateOf(w)->pushed) {
        StateOf(w)->pushed = false;
        Click(w);
      }
      return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // Losing the capture to another window abandons the press; lParam names the window gaining
      // it, so taking it again oneself keeps the press.
      if (message == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != w) StateOf(w)->pushed = false;
      return 0;
    case WM_SETFOCUS:
      StateOf(w)->focused = true;
      InvalidateRect(w, nullptr, FALSE);
      if (GetWindowLongPtrW(w, GWL_STYLE) & BS_NOTIFY) Notify(w, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      auto s = StateOf(w);
      s->focused = false;
      // A press by the space bar holds no capture and is dropped when the focus leaves; a mouse
      // press still holding the capture survives.
      if (s->pushed && GetCapture() != w) s->pushed = false;
      InvalidateRect(w, nullptr, FALSE);
      if (GetWindowLongPtrW(w, GWL_STYLE) & BS_NOTIFY) Notify(w, BN_KILLFOCUS);
      return 0;
    }
    case BM_CLICK:
      SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(w, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETCHECK: return StateOf(w)->check;
    case BM_SETCHECK: {
      const DWORD type = TypeOf(w);
      // Only a three-state box holds the indeterminate state: a two-state one takes it, and any
      // larger value, as checked.
      const bool three = type == BS_3STATE || type == BS_AUTO3STATE;
      // For example, 2 becomes 1 on a two-state box, and 7 becomes 2 on a three-state one.
      const LRESULT v = static_cast<LRESULT>(std::min<WPARAM>(wParam, three ? BST_INDETERMINATE : BST_CHECKED));
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX) return 0;
      // Setting the mark neither notifies the parent nor clears the other radio buttons; Click and
      // CheckInGroup do that.
      StateOf(w)->check = v;
      // The checked automatic radio button of a group is its tab stop: Tab enters the group there.
      if (type == BS_AUTORADIOBUTTON) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
        const DWORD want = (v & 3) == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (want != style) SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(want));
      }
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case BM_GETSTATE: {
      auto s = StateOf(w);
      // The check value fills the low two bits and the flags lie above: checked with focus gives 1
      // | 8 = 9.
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: {
      auto s = StateOf(w);
      if (s->pushed != (wParam != 0)) InvalidateRect(w, nullptr, FALSE);
      s->pushed = wParam != 0;
      return 0;
    }
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    case BM_SETSTYLE: {
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
      // Only the button's type changes; its other styles stay.
      SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case WM_SETFONT: StateOf(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(w)->font);
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: {
      if (wParam) {  // a context of the caller's
        QvPaintButton(w, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(w, &ps)) QvPaintButton(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

// STM_SETIMAGE: answers the picture of that kind the static showed before. A bitmap or icon
// static takes the picture's size, unless it keeps its own (SS_REALSIZECONTROL, SS_CENTERIMAGE).
LRESULT SetImage(HWND w, UINT type, HANDLE image) {
  auto s = StateOf(w);
  // A picture of another kind is not reported: setting an icon over a bitmap answers null.
  const HANDLE before = s->imageType == type ? s->image : nullptr;
  s->image = image;
  s->imageType = type;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
  const DWORD kind = style & SS_TYPEMASK;
  if ((kind == SS_BITMAP || kind == SS_ICON) && image && !(style & (SS_REALSIZECONTROL | SS_CENTERIMAGE))) {
    const SIZE size = QvImageSize(type, image);
    if (size.cx > 0 && size.cy > 0) {
      RECT r{0, 0, size.cx, size.cy};
      // Grows the picture's size by the window's frame, so the client area fits it exactly. With a
      // frame of one pixel on each side, 32 by 32 becomes 34 by 34.
      AdjustWindowRectEx(&r, style, FALSE, static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE)));
      SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  InvalidateRect(w, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(before);
}

LRESULT GetImage(HWND w, UINT type) {
  auto s = StateOf(w);
  return s->imageType == type ? reinterpret_cast<LRESULT>(s->image) : 0;
}

LRESULT CALLBACK StaticProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      if (wParam) {  // a context of the caller's
        QvPaintStatic(w, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(w, &ps)) QvPaintStatic(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      // Without SS_NOTIFY the static is transparent to the mouse, which goes to the window
      // beneath.
      if (!(GetWindowLongPtrW(w, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_LBUTTONUP:
      if (GetWindowLongPtrW(w, GWL_STYLE) & SS_NOTIFY) Notify(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongPtrW(w, GWL_STYLE) & SS_NOTIFY) Notify(w, STN_DBLCLK);
      return 0;
    case STM_SETICON: return SetImage(w, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON: return GetImage(w, IMAGE_ICON);
    case STM_SETIMAGE:
      // Refuses unknown kinds before they can overwrite the stored picture and its type.
      if (wParam > IMAGE_ENHMETAFILE) return 0;
      return SetImage(w, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: return GetImage(w, static_cast<UINT>(wParam));
    case WM_SETFONT: StateOf(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(w)->font);
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      if (GetWindowLongPtrW(w, GWL_STYLE) & SS_NOTIFY) Notify(w, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

namespace qvui {

// Must run before the first window of either class is created.
void RegisterButtonAndStatic() {
  RegisterSystemClass(u"Button", ButtonProc);
  RegisterSystemClass(u"Static", StaticProc);
}

}  // namespace qvui
