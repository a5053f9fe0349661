// The window system driven through messages and injected input: creation and destruction
// order, geometry, show / enable / focus, the queue and timers, subclassing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// One message as a recording window received it. The lParam is not kept, so tests compare the
// window, the message and the wParam only.
struct Event {
  HWND window;
  UINT message;
  WPARAM wParam;
};
// Shared by all recording windows, so it also shows the order of messages between windows.
// Creating a window fills it too; tests clear it just before the step they measure.
std::vector<Event> g_log;

// Logs before it calls the default procedure, so messages that the default handling sends in turn
// stand after the one that caused them.
LRESULT CALLBACK RecordingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  g_log.push_back({w, message, wParam});
  return DefWindowProcW(w, message, wParam, lParam);
}

// The logged messages in order of arrival, for one window or, with null, for all of them.
std::vector<UINT> Messages(HWND w = nullptr) {
  std::vector<UINT> r;
  for (const Event& e : g_log)
    if (!w || e.window == w) r.push_back(e.message);
  return r;
}

// Registers the recording class once per suite, starts each test with an empty log, and destroys
// the top-level windows that a test leaves behind.
class Windows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"QvTestRecorder";
    // Each suite made from this fixture registers it; the later ones find it there.
    ASSERT_TRUE(RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  }
  void SetUp() override { g_log.clear(); }
  // A test may have destroyed its windows already, so each handle is checked first. Children need
  // no entry of their own, since they go with their parent.
  void TearDown() override {
    for (HWND w : made_)
      if (IsWindow(w)) DestroyWindow(w);
    QvClearIdleScript();
  }
  // The id travels in the menu parameter, which for a child window is its control id. Only windows
  // without a parent are remembered for TearDown; a failed creation leaves a null there, which
  // IsWindow turns down.
  HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, int id = 0, DWORD ex = 0) {
    HWND w = CreateWindowExW(ex, u"QvTestRecorder", u"title", style, x, y, cx, cy, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!parent) made_.push_back(w);
    return w;
  }
  std::vector<HWND> made_;
};

TEST_F(Windows, CreationAndDestructionFollowThePlatformOrder) {
  HWND top = Make(WS_POPUP, 10, 10, 100, 100);
  ASSERT_TRUE(top);
  EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  HWND a = Make(WS_CHILD, 0, 0, 10, 10, top, 1);
  HWND b = Make(WS_CHILD, 0, 0, 10, 10, top, 2);
  // The parent hears of each child; children keep their creation order.
  EXPECT_EQ(g_log.back().message, static_cast<UINT>(WM_PARENTNOTIFY));
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetDlgItem(top, 2), b);
  EXPECT_EQ(GetParent(b), top);
  // Drops the creation messages, so that the log holds the destruction alone.
  g_log.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Event& e : g_log)
    if (e.message == WM_DESTROY || e.message == WM_NCDESTROY) order.push_back({e.window, e.message});
  // WM_DESTROY goes down from the parent to its children, WM_NCDESTROY comes back up: the parent
  // gets its last message only after both children have had theirs.
  const std::vector<std::pair<HWND, UINT>> expected = {{top, WM_DESTROY}, {a, WM_DESTROY},   {b, WM_DESTROY},
                                                        {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND w : {top, a, b}) EXPECT_FALSE(IsWindow(w));
  // 0 is also an ordinary answer to WM_NULL, so only the last error shows that the handle was
  // refused.
  EXPECT_EQ(SendMessageW(a, WM_NULL, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Refuses its own creation: -1 from WM_CREATE makes CreateWindowExW destroy the window and return
// null.
LRESULT CALLBACK RefusingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(w, message, wParam, lParam);
}

TEST_F(Windows, CreationFailuresAreReported) {
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // The class exists here; the call fails because a WS_CHILD window needs a parent.
  EXPECT_EQ(CreateWindowExW(0, u"QvTestRecorder", nullptr, WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
  // Sets cbSize, the first member, and zeroes the rest.
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = RefusingProc;
  wc.lpszClassName = u"QvTestRefuser";
  ASSERT_TRUE(RegisterClassExW(&wc));
  EXPECT_FALSE(RegisterClassExW(&wc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExW(0, u"qvtestrefuser", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);  // class names ignore case; WM_CREATE's -1 destroys the window
  // A class can be unregistered only when no window of it is left, so this also shows that the
  // refused window is gone.
  EXPECT_TRUE(UnregisterClassW(u"QvTestRefuser", nullptr));
}

TEST_F(Windows, FrameAndClientAreFixedByStyle) {
  // A style pair and the thickness of the frame it must give on each side.
  struct Case {
    DWORD style, ex;
    RECT frame;  // left, top, right, bottom insets
  };
  const Case cases[] = {
      {WS_POPUP, 0, {0, 0, 0, 0}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {WS_POPUP | WS_CAPTION, 0, {3, 22, 3, 3}},
      {WS_OVERLAPPEDWINDOW, 0, {4, 23, 4, 4}},
      {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, {3, 22, 3, 3}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
  };
  // Each window is 300 by 200. With insets {3, 22, 3, 3} the client area is 300 - 3 - 3 = 294 wide
  // and 200 - 22 - 3 = 175 high.
  for (const Case& c : cases) {
    HWND w = Make(c.style, 100, 50, 300, 200, nullptr, 0, c.ex);
    RECT wr, cr;
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    // The client origin in screen coordinates, less the window's corner, is the left and top
    // inset.
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x - wr.left, c.frame.left) << c.style;
    EXPECT_EQ(origin.y - wr.top, c.frame.top) << c.style;
    EXPECT_EQ(cr.right, 300 - c.frame.left - c.frame.right);
    EXPECT_EQ(cr.bottom, 200 - c.frame.top - c.frame.bottom);
    // The way back: growing the client size by the same styles must give 300 by 200 again, or
    // windows sized through AdjustWindowRectEx would not get the client area asked for.
    RECT adjusted{0, 0, cr.right, cr.bottom};
    AdjustWindowRectEx(&adjusted, c.style, FALSE, c.ex);
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 200);
  }
}

TEST_F(Windows, MovingSendsPositionMessagesAndMapsPoints) {
  HWND top = Make(WS_POPUP | WS_CAPTION, 100, 100, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top, 7);
  g_log.clear();
  ASSERT_TRUE(MoveWindow(child, 30, 40, 60, 50, TRUE));
  EXPECT_EQ(Messages(child),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  g_log.clear();
  // The size given is the one the child already has, so WM_NCCALCSIZE, WM_MOVE and WM_SIZE stay
  // away, while the two position messages are still sent.
  SetWindowPos(child, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER);  // nothing changes
  EXPECT_EQ(Messages(child), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  RECT r;
  GetWindowRect(child, &r);
  // Screen position of the child: the parent's corner, the parent's frame, then the child's place
  // in the client area, which makes 133 and 162.
  EXPECT_EQ(r.left, 100 + 3 + 30);
  EXPECT_EQ(r.top, 100 + 22 + 40);
  // The child has no frame, so its point (5, 5) is (30 + 5, 40 + 5) in the parent.
  POINT p{5, 5};
  MapWindowPoints(child, top, &p, 1);
  EXPECT_EQ(p.x, 35);
  EXPECT_EQ(p.y, 45);
  // The hit test passes over hidden windows, and the child does not count as visible until its
  // parent is shown.
  ShowWindow(top, SW_SHOW);
  EXPECT_EQ(WindowFromPoint(POINT{r.left + 1, r.top + 1}), child);
  EXPECT_EQ(WindowFromPoint(POINT{r.left - 1, r.top - 1}), top);
}

TEST_F(Windows, ShowEnableAndFocusSendTheirNotices) {
  HWND top = Make(WS_POPUP, 0, 0, 200, 200);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top, 2);
  EXPECT_FALSE(IsWindowVisible(a));  // its parent is hidden
  g_log.clear();
  // The answer tells whether the window was visible before, not whether the call worked.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);  // activation gives the window the focus
  SetFocus(a);
  g_log.clear();
  SetFocus(b);
  // The old focus window hears first, and WM_SETFOCUS names it in wParam. This must be an ASSERT,
  // because the next lines index the log.
  ASSERT_EQ(Messages(), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  EXPECT_EQ(g_log[0].window, a);
  EXPECT_EQ(g_log[1].wParam, reinterpret_cast<WPARAM>(a));
  // Disabling the focus window takes the focus away; WM_ENABLE only on a change.
  g_log.clear();
  // The answer tells whether the window was disabled before: FALSE the first time, TRUE the
  // second. The log checked below covers both calls and holds one WM_ENABLE.
  EXPECT_FALSE(EnableWindow(b, FALSE));
  EXPECT_TRUE(EnableWindow(b, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Messages(b), (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE}));
  // Hiding a child that has the focus moves it to the parent.
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  // Capture.
  g_log.clear();
  SetCapture(a);
  SetCapture(b);
  EXPECT_EQ(GetCapture(), b);
  // The window that loses the capture is told when another takes it. The log is read before
  // ReleaseCapture.
  EXPECT_EQ(Messages(a), (std::vector<UINT>{WM_CAPTURECHANGED}));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Windows, SetRedrawSwitchesTheVisibleStyleOfAWindowThatLeavesItToTheDefault) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  // Reads the style bit itself; IsWindowVisible would also depend on the parents.
  auto visible = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
  HWND shown = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
  HWND hidden = Make(WS_CHILD, 20, 0, 10, 10, top, 2);
  g_log.clear();
  SendMessageW(shown, WM_SETREDRAW, FALSE, 0);
  EXPECT_FALSE(visible(shown));
  SendMessageW(shown, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(visible(shown));
  SendMessageW(hidden, WM_SETREDRAW, TRUE, 0);  // shown, though it was hidden before
  EXPECT_TRUE(visible(hidden));
  // Taken from all windows: the default handling flips the style bit without the WM_SHOWWINDOW
  // that ShowWindow would send.
  const std::vector<UINT> heard = Messages();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), static_cast<UINT>(WM_SHOWWINDOW)), 0);
  // The controls that switch their drawing themselves stay visible.
  for (LPCWSTR cls : {u"ListBox", u"ComboBox", WC_TREEVIEWW, WC_LISTVIEWW}) {
    HWND c = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, 0, 40, 100, 80, top, nullptr, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    SendMessageW(c, WM_SETREDRAW, FALSE, 0);
    EXPECT_TRUE(visible(c)) << static_cast<const void*>(cls);
    SendMessageW(c, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(visible(c));
    DestroyWindow(c);
  }
  DestroyWindow(top);
}

TEST_F(Windows, LongsTextPropertiesAndSubclassing) {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = RecordingProc;
  // Room for two eight-byte values, at offsets 0 and 8. Offset 9 is refused below, since 9 + 8 =
  // 17 passes the end.
  wc.cbWndExtra = 16;
  wc.lpszClassName = u"QvTestExtra";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = CreateWindowExW(0, u"QvTestExtra", u"hello", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Make knows one class only, so this window is handed to TearDown by hand.
  made_.push_back(w);
  // Returns the value replaced, and extra bytes start as zero.
  EXPECT_EQ(SetWindowLongPtrW(w, 8, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, 8), 1234);
  // A stored 0 would read the same, so the error code is what tells the bad offset apart.
  EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  WCHAR text[4];
  EXPECT_EQ(GetWindowTextW(w, text, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"hel");
  EXPECT_EQ(GetWindowTextLengthW(w), 5);
  WCHAR cls[32];
  EXPECT_EQ(GetClassNameW(w, cls, 32), 11);
  SetPropW(w, u"Key", reinterpret_cast<HANDLE>(5));
  // Property names ignore case, for reading and for removal alike.
  EXPECT_EQ(GetPropW(w, u"KEY"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemovePropW(w, u"key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropW(w, u"Key"), nullptr);

  // A subclass sees each message first and passes it on with CallWindowProcW.
  static WNDPROC previous;
  // Static, as is previous, because a window procedure is a plain function and its lambda can
  // capture nothing. Statics outlive the test, hence the clear.
  static std::vector<std::string> seen;
  seen.clear();
  // The plus sign turns the lambda into a function pointer, which the cast to LONG_PTR needs. The
  // call returns the procedure it replaces, and the lambda forwards to that one.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) seen.push_back("subclass");
        const LRESULT r = CallWindowProcW(previous, h, m, wp, lp);
        if (m == WM_USER) seen.push_back("after");
        return r;
      })));
  EXPECT_EQ(previous, &RecordingProc);
  g_log.clear();
  SendMessageW(w, WM_USER, 0, 0);
  // "after" is added once the old procedure has returned, so the subclass wraps the call on both
  // sides.
  EXPECT_EQ(seen, (std::vector<std::string>{"subclass", "after"}));
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_USER}));
  // Style changes are announced.
  g_log.clear();
  SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
}

// A quit ends the pump of the messages in the queue and stays in the queue for the loop
// outside, with its exit code.
TEST_F(Windows, AQuitEndsThePumpAndIsLeftForTheLoopOutside) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  PostMessageW(w, WM_USER + 1, 0, 0);
  PostQuitMessage(5);
  // Dispatches the posted message and returns at the quit without using it up; the next
  // PeekMessageW must still find it.
  EXPECT_GE(QvPumpMessages(), 1);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
  // The log also holds the creation messages, so only those from WM_USER up are compared.
  std::vector<UINT> handled;
  for (UINT m : Messages(w))
    if (m >= WM_USER) handled.push_back(m);
  EXPECT_EQ(handled, (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(Windows, PostedMessagesArriveAfterTheSentOnesAndQuitEndsTheLoop) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  PostMessageW(w, WM_USER + 1, 0, 0);
  SendMessageW(w, WM_USER + 2, 0, 0);
  PostMessageW(w, WM_USER + 3, 0, 0);
  PostQuitMessage(7);
  MSG msg;
  std::vector<UINT> got;
  // GetMessageW returns 0 for WM_QUIT, which ends the loop with the exit code still in msg.wParam.
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    got.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
  std::vector<UINT> handled;
  for (UINT m : Messages(w))
    if (m >= WM_USER) handled.push_back(m);
  // The sent message calls the procedure at once, before the loop runs. So 2 is handled ahead of 1
  // and 3, and it never shows in got, which lists what came from the queue.
  EXPECT_EQ(handled, (std::vector<UINT>{WM_USER + 2, WM_USER + 1, WM_USER + 3}));
  // A message posted to a window that has gone is never delivered.
  HWND gone = Make(WS_POPUP, 0, 0, 10, 10);
  PostMessageW(gone, WM_USER + 9, 0, 0);
  DestroyWindow(gone);
  QvPumpMessages();
  for (const Event& e : g_log) EXPECT_NE(e.message, static_cast<UINT>(WM_USER + 9));
  EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
}

TEST_F(Windows, TimersFireOnTheVirtualClock) {
  // Time here moves only when the test advances it or when GetMessageW waits, so the counts below
  // do not depend on the machine's speed.
  QvScopedClock clock;
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
  EXPECT_EQ(QvPumpMessages(), 0);  // not due yet
  // The timer's period is 100: after 99 nothing is due, and the one millisecond more makes it
  // fire.
  clock.Virtual().Advance(99);
  EXPECT_EQ(QvPumpMessages(), 0);
  clock.Virtual().Advance(1);
  g_log.clear();
  EXPECT_EQ(QvPumpMessages(), 1);
  ASSERT_EQ(Messages(w), (std::vector<UINT>{WM_TIMER}));
  // WM_TIMER carries the timer's id in wParam.
  EXPECT_EQ(g_log[0].wParam, 5u);
  // GetMessageW waits on the clock: three more ticks take exactly 300 virtual ms.
  const ULONGLONG start = GetTickCount64();
  MSG msg;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  }
  EXPECT_EQ(GetTickCount64() - start, 300u);
  EXPECT_TRUE(KillTimer(w, 5));
  // The first call removed the timer, so there is none left to kill.
  EXPECT_FALSE(KillTimer(w, 5));
  // A timer with a procedure calls it instead of the window.
  static int calls = 0;
  // The callback can capture nothing, so it counts in a static.
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  clock.Virtual().Advance(10);
  QvPumpMessages();
  EXPECT_EQ(calls, 1);
}

TEST_F(Windows, InjectedInputReachesTheFocusAndTheWindowUnderTheMouse) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
  SetFocus(a);
  g_log.clear();
  QvInjectKey(VK_SHIFT, true);
  QvInjectKeyPress('A');
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // applied when the message is read
  QvPumpMessages();
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  // Keeps the key messages of the focus window only. Shift is still down when A is read, so
  // WM_CHAR carries the capital letter, between the press and the release of the key.
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const Event& e : g_log)
    if (e.window == a && e.message >= WM_KEYFIRST && e.message <= WM_KEYLAST) keys.push_back({e.message, e.wParam});
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, u'A'}, {WM_KEYUP, 'A'}};
  EXPECT_EQ(keys, expected);
  // Still queued when the log is cleared; it is read by the pump after the click, and the mouse
  // filter below leaves its key message out.
  QvInjectKey(VK_SHIFT, false);
  g_log.clear();
  QvInjectClick(a);
  QvPumpMessages();
  std::vector<UINT> mouse;
  for (const Event& e : g_log)
    if (e.window == a && e.message >= WM_MOUSEFIRST && e.message <= WM_MOUSELAST) mouse.push_back(e.message);
  EXPECT_EQ(mouse, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // A right click asks for the context menu, which goes up to the parent.
  g_log.clear();
  RECT r;
  GetWindowRect(a, &r);
  // Two pixels inside the window, in screen coordinates: (12, 12), as the parent is at 0, 0
  // without a frame.
  QvInjectMouse(WM_RBUTTONDOWN, POINT{r.left + 2, r.top + 2});
  QvInjectMouse(WM_RBUTTONUP, POINT{r.left + 2, r.top + 2});
  QvPumpMessages();
  EXPECT_EQ(Messages(top).back(), static_cast<UINT>(WM_CONTEXTMENU));
  // A disabled window takes no clicks.
  EnableWindow(a, FALSE);
  // Cleared only after EnableWindow, whose own messages to the window would otherwise be counted.
  g_log.clear();
  QvInjectClick(a);
  QvPumpMessages();
  EXPECT_TRUE(Messages(a).empty());
}

TEST_F(Windows, ObjectWindowsOfEarlierVersionsStillAnswer) {
  auto list = std::make_shared<QvListBoxWindow>(false);
  HWND h = QvCreateWindowObject(list);
  EXPECT_TRUE(IsWindowVisible(h));
  SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
  SendMessageW(h, LB_SETITEMDATA, 1, 42);
  // A start of -1 searches from the first item, and the match ignores case, so "TWO" finds item 1.
  EXPECT_EQ(SendMessageW(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"TWO")), 1);
  EXPECT_EQ(SendMessageW(h, LB_SETCURSEL, 1, 0), 1);
  // With item 0 gone, "two" moves from index 1 to 0. The selection and the item data must move
  // along with it, which the next two lines check.
  SendMessageW(h, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageW(h, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(h, LB_GETITEMDATA, 0, 0), 42);
  QvDestroyWindowObject(h);
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
