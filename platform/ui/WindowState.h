// The window system's own records, shared by the files of platform/ui and nothing else: window
// classes, windows, and each thread's queue, timers and input state.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace qvui {

struct WndClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;
  int windows = 0;
  std::vector<BYTE> extra;
};

struct Wnd {
  HWND handle = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, the top child first
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  RECT rect{};    // window rectangle, in the parent's client coordinates (screen for top-level)
  RECT client{};  // client rectangle, in the same coordinates as rect
  std::u16string text;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  std::vector<BYTE> extra;
  DWORD thread = 0;
  bool destroying = false;
  bool gotPosChanged = false;
  RECT update{};  // the update rectangle in client coordinates
  bool erase = false;
  std::array<std::shared_ptr<void>, QV_ATTACH_SLOTS> attachments;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  ULONGLONG due;
};

// One thread's queue and input state. Posts from other threads take the lock.
struct ThreadState {
  DWORD id = 0;
  std::mutex lock;
  std::condition_variable posted;
  std::deque<MSG> queue;     // posted messages and queued input
  bool quit = false;
  int quitCode = 0;
  // Everything below is used by the owning thread only.
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  HWND focus = nullptr;
  HWND focusPending = nullptr;  // the window SetFocus is giving the focus to while it activates
  HWND active = nullptr;
  HWND capture = nullptr;
  std::array<BYTE, 256> keys{};  // bit 7 down, bit 0 toggled
  POINT cursor{0, 0};
  DWORD lastTime = 0;
  POINT lastPos{0, 0};
  int sendDepth = 0;
  std::deque<std::function<void()>> idle;
};

// A control's state record in attachment slot `slot` of its window, as its window procedure
// keeps it: made at WM_NCCREATE (`fresh` then true), null for a message that comes before it.
template <class T>
std::shared_ptr<T> ControlStateFrom(HWND window, UINT message, int slot, bool& fresh) {
  fresh = false;
  auto state = std::static_pointer_cast<T>(QvGetWindowAttachment(window, slot));
  if (state || message != WM_NCCREATE) return state;
  state = std::make_shared<T>();
  QvSetWindowAttachment(window, slot, state);
  fresh = true;
  return state;
}

std::recursive_mutex& Lock();
std::shared_ptr<Wnd> Find(HWND window);
// As Find, and sets ERROR_INVALID_WINDOW_HANDLE when the handle names no window.
std::shared_ptr<Wnd> FindOrFail(HWND window);
ThreadState& Current();
std::shared_ptr<ThreadState> ThreadOf(DWORD id);
// Top-level windows in z-order, topmost first.
std::vector<HWND>& TopLevel();
// The children list a window sits in (its parent's, or the top-level list).
std::vector<HWND>& SiblingsOf(Wnd& w);

// Non-client insets of a style: left, top, right, bottom.
RECT FrameOf(DWORD style, DWORD exStyle);
// Sends WM_WINDOWPOSCHANGING / CHANGED and moves the window; the work of SetWindowPos.
BOOL MoveWindowTo(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Called when a window goes away: focus, capture and active window leave it.
void ForgetWindow(HWND window);
// Runs the next idle action, if any; false when the script is empty.
bool RunIdleAction();
// The next timer that is due now on the layer's clock, as a WM_TIMER message.
bool TakeDueTimer(HWND filter, MSG* msg);
// Milliseconds until the next timer of the thread (false when it has none).
bool NextTimerDelay(ULONGLONG* delay);
void KillTimersOf(HWND window);
// Called once the focus has moved to a window: the dialog it sits in moves its default push
// button (platform/ui/Dialog.cpp).
void DialogFocusChanged(HWND focus);
// The dialog a control's keys go to when it takes them all (a multi-line edit): the top-level
// dialog it sits in, or null outside a dialog.
HWND DialogOfControl(HWND control);
// Enter as the dialog manager takes it: the dialog's default button (IDOK when it has none) is
// clicked, after taking the focus when `focusIt`; a disabled one only beeps.
void PressDefaultButton(HWND dialog, bool focusIt);

// System classes register themselves here (the dialog class and the few controls of the layer);
// the classes of later controls plug in the same way.
void RegisterSystemClasses();
// Registers one global class of the layer. Its result is not checked: a class that could not be
// registered makes each CreateWindowExW of it fail with ERROR_CANNOT_FIND_WND_CLASS, which the
// creator of that window sees.
void RegisterSystemClass(LPCWSTR name, WNDPROC proc, UINT style = CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS,
                         int wndExtra = 0, HCURSOR cursor = nullptr);
void RegisterDialogClass();
void RegisterButtonAndStatic();
void RegisterEditControls();
void RegisterListAndCombo();  // "ListBox", "ComboBox" and "ComboLBox"
void RegisterCommonControls();  // scroll bars and the common controls
// The scroll bars of windows: a press being tracked takes the mouse (true when it took the event).
bool TrackWindowScrollInput(UINT message, POINT screen);
void WindowScrollBarButtonDown(HWND window, int hit, POINT screen);
int WindowScrollBarHitTest(HWND window, POINT screen);

LRESULT SendMessageToProc(const std::shared_ptr<Wnd>& w, UINT message, WPARAM wParam, LPARAM lParam);
std::u16string FoldCase(const std::u16string& s);
std::u16string NameOf(LPCWSTR nameOrAtom);
std::u16string Decimal(unsigned v);
unsigned ParseDecimal(const char16_t* s);

}  // namespace qvui
