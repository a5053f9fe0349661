// Messages of the window system: sending, the thread's queue of posted messages and input,
// WM_PAINT and WM_TIMER made when the queue is empty (timers run on the layer's clock), the
// message loop's idle steps, focus, activation, capture and the key state, and injected input.
#include <algorithm>
#include <atomic>
#include <map>

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/modules/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowState.h"

namespace qvui {

namespace {

// These tags travel in lPrivate of a queued MSG. Zero marks an ordinary posted message; a nonzero
// input tag means that the window has not been chosen yet.
constexpr DWORD kInputKey = 1;
constexpr DWORD kInputMouse = 2;
constexpr DWORD kInputChar = 3;
constexpr DWORD kDead = 0xFFFFFFFFu;  // posted to a window that has gone

// lock guards byId. next is atomic because a new thread takes its id before it locks; ids start at
// 1.
struct Threads {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<ThreadState>> byId;
  std::atomic<DWORD> next{1};
};

Threads& AllThreads() {
  // The registry is not deleted, so a thread that ends while the process shuts down can still
  // unregister itself.
  static Threads* t = new Threads;
  return *t;
}

// Made at a thread's first call of Current() and destroyed when the thread ends. Another thread
// that got the state from ThreadOf shares its ownership, so a post in progress does not lose the
// queue under it.
struct ThreadHolder {
  std::shared_ptr<ThreadState> state;
  ThreadHolder() {
    state = std::make_shared<ThreadState>();
    Threads& all = AllThreads();
    state->id = all.next++;
    std::lock_guard<std::mutex> g(all.lock);
    all.byId.emplace(state->id, state);
  }
  ~ThreadHolder() {
    Threads& all = AllThreads();
    std::lock_guard<std::mutex> g(all.lock);
    all.byId.erase(state->id);
  }
};

// Both bounds are inclusive, and 0, 0 means no filter at all.
bool InRange(UINT message, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (message >= lo && message <= hi); }

// The match is exact: a message for a child of the filter window does not pass.
bool ForFilter(HWND target, HWND filter) { return !filter || target == filter; }

void (*g_idleHook)() = nullptr;

}  // namespace

ThreadState& Current() {
  thread_local ThreadHolder holder;
  return *holder.state;
}

std::shared_ptr<ThreadState> ThreadOf(DWORD id) {
  Threads& all = AllThreads();
  std::lock_guard<std::mutex> g(all.lock);
  auto it = all.byId.find(id);
  return it == all.byId.end() ? nullptr : it->second;
}

// Clears the state silently, without WM_KILLFOCUS or WM_CAPTURECHANGED. Queued messages are only
// marked; PeekMessageW erases them when its scan reaches them. Entries that still carry an input
// tag are left alone, since their window is chosen at reading time.
void ForgetWindow(HWND window) {
  ThreadState& t = Current();
  if (t.focus == window) t.focus = nullptr;
  if (t.active == window) t.active = nullptr;
  if (t.capture == window) t.capture = nullptr;
  std::lock_guard<std::mutex> g(t.lock);
  for (auto& m : t.queue)
    if (m.hwnd == window && m.lPrivate == 0) m.lPrivate = kDead;
}

bool RunIdleAction() {
  ThreadState& t = Current();
  if (t.idle.empty()) return false;
  // The action leaves the script before it runs, so it may pump messages or add further actions
  // without being started twice.
  std::function<void()> action = std::move(t.idle.front());
  t.idle.pop_front();
  if (action) action();
  return true;
}

// Picks the timer with the earliest due time; on a tie the one first in the list wins. The message
// carries the timer's id in wParam and its procedure in lParam, where DispatchMessageW looks for
// it.
bool TakeDueTimer(HWND filter, MSG* msg, bool remove) {
  ThreadState& t = Current();
  const ULONGLONG now = QvGetClock().TickMs();
  Timer* best = nullptr;
  for (auto& timer : t.timers)
    if (timer.due <= now && ForFilter(timer.window, filter) && (!best || timer.due < best->due)) best = &timer;
  if (!best) return false;
  *msg = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), t.cursor, 0};
  // The next period counts from now, not from the missed due time, so late ticks merge into one: a
  // 100 ms timer due at 1000 and taken at 1350 is due again at 1450. Without remove it stays due
  // and is found again.
  if (remove) best->due = now + best->elapse;
  return true;
}

bool TakeDueTimer(HWND filter, MSG* msg) { return TakeDueTimer(filter, msg, true); }

// A timer already overdue gives a delay of 0; the times are unsigned, so a plain subtraction would
// wrap to a huge wait.
bool NextTimerDelay(ULONGLONG* delay) {
  ThreadState& t = Current();
  if (t.timers.empty()) return false;
  const ULONGLONG now = QvGetClock().TickMs();
  ULONGLONG due = t.timers.front().due;
  for (auto& timer : t.timers) due = std::min(due, timer.due);
  *delay = due > now ? due - now : 0;
  return true;
}

void KillTimersOf(HWND window) {
  ThreadState& t = Current();
  t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [&](const Timer& x) { return x.window == window; }),
                 t.timers.end());
}

namespace {

void ApplyKeyState(ThreadState& t, int vk, bool down) {
  BYTE& k = t.keys[static_cast<size_t>(vk & 0xFF)];
  if (down) {
    // The toggle bit flips only when the key goes from up to down, so repeated downs leave it
    // alone. From 0x00: down gives 0x81, a second down 0x81, up 0x01, and the next down 0x80.
    if (!(k & 0x80)) k ^= 1;
    k |= 0x80;
  } else {
    k &= static_cast<BYTE>(~0x80);
  }
}

// Reads the key table, so ResolveInput must apply the button event first: a press then includes
// its own button and a release does not.
WPARAM MouseKeys(const ThreadState& t) {
  WPARAM k = 0;
  if (t.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (t.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (t.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (t.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (t.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Turns one queued input event into the message the window that takes it now receives; false
// when no window takes it.
bool ResolveInput(ThreadState& t, MSG& m) {
  const DWORD kind = m.lPrivate;
  // With the tag cleared, PeekMessageW can put the message back in the queue as an ordinary one
  // and it is not resolved a second time.
  m.lPrivate = 0;
  if (kind == kInputKey) {
    const bool down = m.message == WM_KEYDOWN;
    // The state changes before Alt is tested and even if no window takes the key. When Alt itself
    // is released, alt is therefore already false, and the VK_MENU comparison below is what still
    // makes it WM_SYSKEYUP.
    ApplyKeyState(t, static_cast<int>(m.wParam), down);
    // Keys pressed while Alt is held (without Ctrl), Alt itself and F10 are system keys.
    const bool alt = (t.keys[VK_MENU] & 0x80) && !(t.keys[VK_CONTROL] & 0x80);
    if (alt || m.wParam == static_cast<WPARAM>(VK_MENU) || m.wParam == static_cast<WPARAM>(VK_F10)) {
      m.message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
      if (alt) m.lParam |= 0x20000000;  // the context code: Alt is down
    }
    // A key falls back to the active window when nothing has the focus; an injected character does
    // not and is dropped.
    m.hwnd = t.focus ? t.focus : t.active;
    return m.hwnd != nullptr;
  }
  if (kind == kInputChar) {
    m.hwnd = t.focus;
    return m.hwnd != nullptr;
  }
  // Mouse.
  const POINT screen = m.pt;
  t.cursor = screen;
  const bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
  const bool up = m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP;
  const int vk = (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP)   ? VK_LBUTTON
                 : (m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONUP) ? VK_RBUTTON
                                                                               : VK_MBUTTON;
  // Done before any routing, so handlers called below see the new button state, and a press that
  // is dropped later still counts in it.
  if (down || up) ApplyKeyState(t, vk, down);
  // A scroll bar being tracked comes before the capture window.
  if (TrackWindowScrollInput(m.message, screen)) return false;
  // With a capture, the hit test, activation and WM_SETCURSOR are skipped and the event goes
  // straight to that window, with client coordinates that may lie outside its client area.
  HWND target = t.capture;
  if (!target) {
    target = WindowFromPoint(screen);
    if (!target) return false;
    auto w = Find(target);
    if (!w || (w->style & WS_DISABLED)) return false;
    const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (down) {
      HWND root = GetAncestor(target, GA_ROOT);
      // Only a press in an enabled top-level window that is not yet active asks for activation.
      if (root && root != t.active && IsWindowEnabled(root)) {
        const LRESULT ma = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, m.message));
        if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) SetActiveWindow(root);
        // The two EAT answers swallow the press, whether or not the window was activated; the
        // other answers let it go on to the target.
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
      }
    }
    // The handlers called above may have destroyed the target.
    if (!IsWindow(target)) return false;
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, m.message));
    if ((hit == HTVSCROLL || hit == HTHSCROLL) && (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK)) {
      // A press on a window's scroll bar: WM_NCLBUTTONDOWN with the hit code and the screen point.
      SendMessageW(target, m.message == WM_LBUTTONDOWN ? 0x00A1u : 0x00A3u, static_cast<WPARAM>(hit),
                   MAKELPARAM(screen.x, screen.y));
      return false;
    }
    if (hit != HTCLIENT) return false;  // the rest of the non-client area takes no input here
  }
  POINT c = screen;
  ScreenToClient(target, &c);
  m.hwnd = target;
  m.wParam = MouseKeys(t);
  m.lParam = MAKELPARAM(c.x, c.y);
  return true;
}

// Searches depth first, a window before its children and the top child first. A hidden window ends
// the search of its whole subtree. The update rectangle is left as it is, so WM_PAINT keeps coming
// back until the window is validated.
bool FindPaint(HWND window, HWND filter, MSG* msg) {
  auto w = Find(window);
  if (!w || !(w->style & WS_VISIBLE) || w->thread != GetCurrentThreadId()) return false;
  if (!IsRectEmpty(&w->update) && ForFilter(window, filter)) {
    *msg = MSG{window, WM_PAINT, 0, 0, GetTickCount(), Current().cursor, 0};
    return true;
  }
  for (HWND c : std::vector<HWND>(w->children))
    if (FindPaint(c, filter, msg)) return true;
  return false;
}

// Waiters are notified after the lock is released, so a woken thread does not run straight into
// it. TranslateMessage uses front to have its character read next.
void Post(ThreadState& t, const MSG& m, bool front = false) {
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (front) {
      t.queue.push_front(m);
    } else {
      t.queue.push_back(m);
    }
  }
  t.posted.notify_all();
}

}  // namespace

}  // namespace qvui

using namespace qvui;

DWORD GetCurrentThreadId() { return Current().id; }

// ---- Sending ----

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the window's record alive while its procedure runs, even if that
  // destroys the window.
  std::shared_ptr<Wnd> w = FindOrFail(window);
  if (!w) return 0;
  // Windows of another thread are answered on the calling thread: the layer's windows are
  // driven by one thread at a time.
  return SendMessageToProc(w, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL InSendMessage() { return FALSE; }

// ---- Posting and the queue ----

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadState> t;
  // A null window means the calling thread's own queue; otherwise the message goes to the thread
  // that owns the window.
  if (window) {
    auto w = FindOrFail(window);
    if (!w) return FALSE;
    t = ThreadOf(w->thread);
  } else {
    t = ThreadOf(GetCurrentThreadId());
  }
  if (!t) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  Post(*t, MSG{window, message, wParam, lParam, GetTickCount(), Current().cursor, 0});
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadState> t = ThreadOf(threadId);
  if (!t) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  Post(*t, MSG{nullptr, message, wParam, lParam, GetTickCount(), POINT{0, 0}, 0});
  return TRUE;
}

// Sets a flag instead of queueing a message, so WM_QUIT is delivered only once no queued message
// matches the reader's filter.
void PostQuitMessage(int exitCode) {
  ThreadState& t = Current();
  {
    std::lock_guard<std::mutex> g(t.lock);
    t.quit = true;
    t.quitCode = exitCode;
  }
  t.posted.notify_all();
}

// Sources are tried in a fixed order: the queue, the quit flag, paint, then timers. The loop goes
// round again only after an input event, which is resolved first and then looked at as an ordinary
// message.
BOOL PeekMessageW(LPMSG msg, HWND window, UINT lo, UINT hi, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadState& t = Current();
  const bool take = (remove & PM_REMOVE) != 0;
  for (;;) {
    MSG found{};
    bool have = false, input = false;
    {
      std::lock_guard<std::mutex> g(t.lock);
      for (auto it = t.queue.begin(); it != t.queue.end();) {
        if (it->lPrivate == kDead) {
          it = t.queue.erase(it);
          continue;
        }
        // An input event is taken out whatever the filter says and even without PM_REMOVE. It is
        // resolved after the lock is released, because ResolveInput sends messages whose handlers
        // may post to this queue, and the mutex is not recursive.
        if (it->lPrivate != 0) {  // input goes to the window that takes it when it is read
          found = *it;
          t.queue.erase(it);
          have = input = true;
          break;
        }
        if (ForFilter(it->hwnd, window) && InRange(it->message, lo, hi)) {
          found = *it;
          if (take) t.queue.erase(it);
          have = true;
          break;
        }
        ++it;
      }
    }
    if (have && input) {
      if (!ResolveInput(t, found)) continue;
      std::lock_guard<std::mutex> g(t.lock);
      // Back at the front with its window and final message set, it now meets the filter and the
      // remove flag like a posted message. If it does not match, it stays queued for a later call.
      t.queue.push_front(found);
      continue;
    }
    if (have) {
      *msg = found;
      // These feed GetMessageTime and GetMessagePos. Quit, paint and timer messages return further
      // down and leave them unchanged.
      t.lastTime = found.time;
      t.lastPos = found.pt;
      return TRUE;
    }
    break;
  }
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (t.quit && InRange(WM_QUIT, lo, hi)) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(t.quitCode), 0, GetTickCount(), t.cursor, 0};
      // Reading WM_QUIT with PM_REMOVE uses the quit up; later calls carry on as before.
      if (take) t.quit = false;
      return TRUE;
    }
  }
  if (InRange(WM_PAINT, lo, hi)) {
    std::vector<HWND> tops;
    {
      // The list is copied under the window lock, and the search runs on the copy with the lock
      // released.
      std::lock_guard<std::recursive_mutex> g(Lock());
      tops = TopLevel();
    }
    for (HWND top : tops)
      if (FindPaint(top, window, msg)) return TRUE;
  }
  if (InRange(WM_TIMER, lo, hi) && TakeDueTimer(window, msg, take)) return TRUE;
  return FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT lo, UINT hi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadState& t = Current();
  for (;;) {
    if (PeekMessageW(msg, window, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (g_idleHook) g_idleHook();
    // One scripted action runs per empty queue; the messages it causes are read before the next
    // action starts.
    if (RunIdleAction()) continue;
    ULONGLONG delay = 0;
    if (NextTimerDelay(&delay)) {
      if (delay) QvGetClock().SleepMs(static_cast<DWORD>(std::min<ULONGLONG>(delay, 0x7FFFFFFF)));
      continue;
    }
    // Reached only with no scripted action and no timer left. The condition is tested under the
    // lock, so a post made just before the wait is not missed.
    std::unique_lock<std::mutex> g(t.lock);
    t.posted.wait(g, [&] { return !t.queue.empty() || t.quit; });
  }
}

BOOL WaitMessage() {
  ThreadState& t = Current();
  // Running one action is enough to return, as it may have queued something to read.
  if (RunIdleAction()) return TRUE;
  ULONGLONG delay = 0;
  if (NextTimerDelay(&delay)) {
    if (delay) QvGetClock().SleepMs(static_cast<DWORD>(std::min<ULONGLONG>(delay, 0x7FFFFFFF)));
    return TRUE;
  }
  std::unique_lock<std::mutex> g(t.lock);
  t.posted.wait(g, [&] { return !t.queue.empty() || t.quit; });
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A timer with a procedure calls it directly and bypasses the window procedure, so it also works
  // for a timer without a window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = FindOrFail(msg->hwnd);
  if (!w) return 0;
  const LRESULT r = SendMessageToProc(w, msg->message, msg->wParam, msg->lParam);
  // A window that does not validate what it was asked to paint would be asked again at once.
  if (msg->message == WM_PAINT && Find(msg->hwnd)) ValidateRect(msg->hwnd, nullptr);
  return r;
}

// TRUE only when a character was made. The original key message is not changed and still has to be
// dispatched.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const int vk = static_cast<int>(msg->wParam);
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  WCHAR ch = 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Control is tested before Shift, so Ctrl+Shift+A also gives 1. Without Control, A (65) gives
  // 97, or 65 with Shift.
  if (vk >= 'A' && vk <= 'Z' && control) {
    ch = static_cast<WCHAR>(vk - 'A' + 1);  // Ctrl+A is 1 ... Ctrl+Z is 26
  } else if (vk >= 'A' && vk <= 'Z') {
    ch = static_cast<WCHAR>(shift ? vk : vk + ('a' - 'A'));
  } else if (vk >= '0' && vk <= '9') {
    ch = static_cast<WCHAR>(vk);
  } else if (vk == VK_SPACE) {
    ch = u' ';
  } else if (vk == VK_RETURN) {
    ch = u'\r';
  } else if (vk == VK_TAB) {
    ch = u'\t';
  } else if (vk == VK_ESCAPE) {
    ch = 0x1B;
  } else if (vk == VK_BACK) {
    ch = 8;
  }
  if (!ch) return FALSE;
  // Put at the front, the character is read before anything already queued: for an injected key
  // press, WM_CHAR comes between the key's down and up messages.
  Post(Current(), MSG{msg->hwnd, msg->message == WM_KEYDOWN ? static_cast<UINT>(WM_CHAR) : static_cast<UINT>(WM_SYSCHAR), ch,
                      msg->lParam, msg->time, msg->pt, 0},
       true);
  return TRUE;
}

// ---- Timers ----

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (window && !FindOrFail(window)) return 0;
  ThreadState& t = Current();
  // An elapse of 0 becomes 10 ms.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  // Without a window the caller's id is ignored and a new one is made, the first being 0x7FF1; the
  // caller needs the returned value for KillTimer.
  if (!window) id = t.nextTimerId++ + 0x7FF0;
  const ULONGLONG due = QvGetClock().TickMs() + elapse;
  for (auto& timer : t.timers)
    if (timer.window == window && timer.id == id) {
      timer.elapse = elapse;
      timer.proc = proc;
      timer.due = due;
      // For a window's timer with id 0 the result is 1, because 0 means failure; the timer is
      // still stored, and killed, under id 0.
      return window ? (id ? id : 1) : id;
    }
  t.timers.push_back(Timer{window, id, elapse, proc, due});
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  ThreadState& t = Current();
  for (auto it = t.timers.begin(); it != t.timers.end(); ++it)
    if (it->window == window && it->id == id) {
      // WM_TIMER is made when the queue is read and is not queued here, so no tick of the timer is
      // left behind.
      t.timers.erase(it);
      return TRUE;
    }
  return FALSE;
}

// ---- Focus, activation, capture ----

HWND SetFocus(HWND window) {
  ThreadState& t = Current();
  HWND old = t.focus;
  if (!window) {
    // Cleared before WM_KILLFOCUS goes out, so the handler already sees no focus.
    t.focus = nullptr;
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  auto w = FindOrFail(window);
  if (!w || w->destroying) return nullptr;
  // A disabled window takes no focus: the call fails and the focus stays where it is.
  if (w->style & WS_DISABLED) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  if (root != t.active) {
    // The activation must not hand the focus to some other window of root first.
    HWND pending = t.focusPending;
    // The previous value is restored afterwards because SetActiveWindow sends messages whose
    // handlers may call SetFocus again.
    t.focusPending = window;
    SetActiveWindow(root);
    t.focusPending = pending;
    if (!IsWindow(window)) return old;
    // Handlers run by the activation may have moved the focus, so the window to notify is read
    // afresh.
    old = t.focus;
  }
  if (t.focus == window) return old;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (!IsWindow(window)) return old;
  t.focus = window;
  SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old && IsWindow(old) ? old : nullptr), 0);
  // If the WM_SETFOCUS handler moved the focus elsewhere, the dialog is not told about this
  // window.
  if (t.focus == window) DialogFocusChanged(window);
  return old;
}

HWND GetFocus() { return Current().focus; }

// Any window is replaced by its root. The old window hears of its deactivation while it is still
// the active one, and the new window is told after the change.
HWND SetActiveWindow(HWND window) {
  ThreadState& t = Current();
  HWND old = t.active;
  if (window) {
    if (!FindOrFail(window)) return nullptr;
    window = GetAncestor(window, GA_ROOT);
  }
  if (window == old) return old;
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
  }
  t.active = window;
  if (!window) {
    // With no successor, a focus inside the old window is dropped as well.
    if (t.focus && old && (t.focus == old || IsChild(old, t.focus))) SetFocus(nullptr);
    return old;
  }
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& tops = TopLevel();
    // Activation also brings the window to the top of the z-order.
    tops.erase(std::remove(tops.begin(), tops.end(), window), tops.end());
    tops.insert(tops.begin(), window);
  }
  SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(window) ? 1 : 0),
               reinterpret_cast<LPARAM>(old && IsWindow(old) ? old : nullptr));
  return old;
}

HWND GetActiveWindow() { return Current().active; }
HWND GetForegroundWindow() { return Current().active; }
BOOL SetForegroundWindow(HWND window) {
  if (!FindOrFail(window)) return FALSE;
  SetActiveWindow(window);
  return TRUE;
}

// The old window is told after the change, with the new one in lParam; setting the same window
// again sends nothing.
HWND SetCapture(HWND window) {
  ThreadState& t = Current();
  HWND old = t.capture;
  if (window && !FindOrFail(window)) return nullptr;
  t.capture = window;
  if (old && old != window && IsWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  ThreadState& t = Current();
  HWND old = t.capture;
  t.capture = nullptr;
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Current().capture; }

// Down is the sign bit of the SHORT, so a key down and toggled gives 0x8001. The table changes as
// input is read from the queue, not when it is injected.
SHORT GetKeyState(int virtualKey) {
  const BYTE k = Current().keys[static_cast<size_t>(virtualKey & 0xFF)];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = Current().cursor;
  return TRUE;
}

// Only the stored position changes; no WM_MOUSEMOVE is queued, and the next mouse event read
// overwrites it.
BOOL SetCursorPos(int x, int y) {
  Current().cursor = POINT{x, y};
  return TRUE;
}

namespace {
thread_local HCURSOR t_cursor = nullptr;
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = t_cursor;
  t_cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return t_cursor; }

DWORD GetMessagePos() {
  const POINT p = Current().lastPos;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(Current().lastTime); }

BOOL MessageBeep(UINT) { return TRUE; }

// ---- Cursors ----

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // A cursor handle names the resource it came from; the layer draws no cursor.
  static std::mutex lock;
  // The same instance and name give the same handle again, and entries are not removed.
  static std::map<std::pair<uintptr_t, std::u16string>, uintptr_t>* handles = new std::map<std::pair<uintptr_t, std::u16string>, uintptr_t>;
  static uintptr_t next = 0x30000;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An integer name becomes text so that both kinds share one key type: 32512 gives "#32512".
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Decimal(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)))
                                            : FoldCase(name);
  // With an instance, the resource must exist as a group cursor or a single one. Without one, only
  // integer names from 32512 to 32651 are accepted.
  if (instance) {
    if (!FindResourceW(instance, name, RT_GROUP_CURSOR) && !FindResourceW(instance, name, RT_CURSOR)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
  } else if (!IS_INTRESOURCE(name) || reinterpret_cast<ULONG_PTR>(name) < 32512 ||
             reinterpret_cast<ULONG_PTR>(name) > 32651) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(lock);
  // emplace leaves an existing entry alone, so next advances only when a new handle was given out.
  auto [it, added] = handles->emplace(std::make_pair(reinterpret_cast<uintptr_t>(instance), key), next);
  if (added) next += 4;
  return reinterpret_cast<HCURSOR>(it->second);
}

BOOL DestroyCursor(HCURSOR) { return TRUE; }

// ---- Injected input and the idle script ----

void QvInjectKey(int virtualKey, bool down) {
  // The window stays null until the event is read. The lParam holds a repeat count of 1, and for a
  // release also bits 30 and 31, which mark a key that was down and is going up.
  Post(Current(), MSG{nullptr, down ? static_cast<UINT>(WM_KEYDOWN) : static_cast<UINT>(WM_KEYUP),
                      static_cast<WPARAM>(virtualKey), down ? 1 : static_cast<LPARAM>(0xC0000001u), GetTickCount(),
                      Current().cursor, kInputKey});
}

void QvInjectKeyPress(int virtualKey) {
  QvInjectKey(virtualKey, true);
  QvInjectKey(virtualKey, false);
}

// Goes in as a finished WM_CHAR, without TranslateMessage, and does not touch the key state.
void QvInjectChar(WCHAR ch) {
  Post(Current(), MSG{nullptr, WM_CHAR, ch, 1, GetTickCount(), Current().cursor, kInputChar});
}

void QvInjectMouse(UINT message, POINT screen) {
  Post(Current(), MSG{nullptr, message, 0, 0, GetTickCount(), screen, kInputMouse});
}

// Aims at the centre of the client area: (50, 20) for 100 by 40. The events are only queued, and
// the target is found when they are read, so a window lying over this one then takes the click.
void QvInjectClick(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
  ClientToScreen(window, &p);
  QvInjectMouse(WM_MOUSEMOVE, p);
  QvInjectMouse(WM_LBUTTONDOWN, p);
  QvInjectMouse(WM_LBUTTONUP, p);
}

void QvScriptIdle(std::function<void()> action) { Current().idle.push_back(std::move(action)); }
void QvClearIdleScript() { Current().idle.clear(); }
size_t QvPendingIdleActions() { return Current().idle.size(); }

// One hook serves the whole process; null removes it.
void QvSetMessageLoopIdleHook(void (*hook)()) { g_idleHook = hook; }
void QvRunMessageLoopIdleHook() {
  if (g_idleHook) g_idleHook();
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

QvPumpStep QvPumpOneMessage(const QvMessageFilter& filter) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return QvPumpStep::kEmpty;
  if (msg.message == WM_QUIT) {
    // Taking WM_QUIT cleared the flag, so it is set again for the outer message loop to see.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return QvPumpStep::kQuit;
  }
  // A filter that returns true has dealt with the message itself; the step still counts as
  // dispatched.
  if (!filter || !filter(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return QvPumpStep::kDispatched;
}

// Stops at an empty queue or at a quit, then runs the idle hook once. Scripted idle actions are
// not run here.
int QvPumpMessages(const QvMessageFilter& filter) {
  int n = 0;
  while (QvPumpOneMessage(filter) == QvPumpStep::kDispatched) ++n;
  QvRunMessageLoopIdleHook();
  return n;
}

int QvPumpMessages() {
  return QvPumpMessages([](MSG* msg) -> BOOL {
    HWND root = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
    if (!root) return FALSE;
    // "#32770" has 6 characters. With room for 7 and the terminator, a longer class name returns 7
    // and cannot be cut down to a false match.
    WCHAR name[8];
    return GetClassNameW(root, name, 8) == 6 && lstrcmpiW(name, u"#32770") == 0 && IsDialogMessageW(root, msg);
  });
}
