// Scroll bars and the common controls driven through their messages and injected input, with a
// parent that records what they tell it: scroll codes, notifications and commands, and answers
// the questions it may refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/ui/TabControl.h"

namespace {

// One record shape serves all the messages the parent logs, so a field that a message does not
// carry stays zero or null. The log statements fill message, code, pos and from by position in
// braces, so these four must stay first and in this order.
struct Event {
  UINT message = 0;  // WM_HSCROLL, WM_VSCROLL, WM_NOTIFY or WM_COMMAND
  UINT code = 0;     // scroll code, notification code or command notification
  // Other notices reuse it: it holds the virtual key of a key-down notice, the index of a list
  // view's item and, for TVN_GETDISPINFOW, the item's own data.
  int pos = 0;       // scroll position, or the command id
  HWND from = nullptr;
  // Its meaning follows the code: a tree's TVC_ or TVE_ action, the new state of a list view's
  // item, or the mask of what TVN_GETDISPINFOW asks for.
  UINT action = 0;
  HTREEITEM oldItem = nullptr;
  HTREEITEM newItem = nullptr;
  int iPos = 0;
  // The step as the up-down control proposed it, stored before deltaOverride replaces it in the
  // notification.
  int iDelta = 0;
  UINT oldState = 0;  // a list view item's state before the change
  UINT changed = 0;   // what of the item changes (LVIF_STATE, LVIF_TEXT, ...)
};

// A window procedure is a plain function without an object, so the log and the prepared answers
// are static and outlive each test. The fixture's SetUp therefore has to put them back; an answer
// added here needs a reset there too, or it leaks into the next test.
struct Parent {
  static inline std::vector<Event> log;
  // The refuse values are returned as they are from the window procedure: zero lets the control go
  // on, any other value stops the step or the change.
  static inline LRESULT refuseDelta = 0;
  static inline LRESULT refuseSelChanging = 0;
  static inline LRESULT refuseExpanding = 0;
  static inline LRESULT refuseItemChanging = 0;  // a list view's LVN_ITEMCHANGING
  // Zero means that the control's own step is left alone, so this switch cannot be used to test a
  // replacement by zero.
  static inline int deltaOverride = 0;
  static inline LRESULT clickAnswer = 0;  // a tree's NM_CLICK
  // The class atom of the tree view, set by the TreeViews fixture. It keeps its value in later
  // tests of other fixtures, where clickAnswer is zero and the tree's branch then answers the same
  // as the common path.
  static inline ULONG_PTR treeAtom = 0;

  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
      case WM_HSCROLL:
      case WM_VSCROLL:
        // The position travels in the high word as 16 bits and is widened through short, so 0xFFFD
        // is logged as -3 and not as 65533. The handle in lParam is null when the bar belongs to
        // the window itself.
        log.push_back({m, LOWORD(wp), static_cast<short>(HIWORD(wp)), reinterpret_cast<HWND>(lp)});
        return 0;
      case WM_COMMAND:
        // The words lie the other way round than in a scroll message: the notification code is in
        // the high word and the id in the low one. A click on button 202 is logged with code
        // BN_CLICKED and pos 202.
        log.push_back({m, HIWORD(wp), LOWORD(wp), reinterpret_cast<HWND>(lp)});
        return 0;
      case WM_NOTIFY: {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        // Only the common header may be read until the code is known. Each cast below to a larger
        // structure stands behind a test of the code, because the control passes a different
        // structure for each group of codes.
        Event e{m, h->code, 0, h->hwndFrom};
        if (h->code == UDN_DELTAPOS) {
          auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
          e.iPos = nm->iPos;
          e.iDelta = nm->iDelta;
          // The control reads the step back from the structure after the parent returns, so
          // writing here changes the step it takes. With 3 set, a click on the upper arrow goes
          // from 0 to 3 instead of to 1.
          if (deltaOverride) nm->iDelta = deltaOverride;
          log.push_back(e);
          return refuseDelta;
        }
        // These five codes all come with an NMTREEVIEWW, which makes the one cast below valid for
        // each of them. The selection and expanding questions are the two whose answers a test can
        // set; the others get zero.
        if (h->code == TVN_SELCHANGINGW || h->code == TVN_SELCHANGEDW || h->code == TVN_ITEMEXPANDINGW ||
            h->code == TVN_ITEMEXPANDEDW || h->code == TVN_DELETEITEMW) {
          auto* nm = reinterpret_cast<NMTREEVIEWW*>(lp);
          e.action = nm->action;
          e.oldItem = nm->itemOld.hItem;
          e.newItem = nm->itemNew.hItem;
          log.push_back(e);
          if (h->code == TVN_SELCHANGINGW) return refuseSelChanging;
          if (h->code == TVN_ITEMEXPANDINGW) return refuseExpanding;
          return 0;
        }
        if (h->code == TCN_KEYDOWN) e.pos = reinterpret_cast<const NMTCKEYDOWN*>(lp)->wVKey;
        if (h->code == LVN_KEYDOWN) e.pos = reinterpret_cast<const NMLVKEYDOWN*>(lp)->wVKey;
        if (h->code == TVN_KEYDOWN) e.pos = reinterpret_cast<const NMTVKEYDOWN*>(lp)->wVKey;
        // The list view sends an NMLISTVIEW with these four codes. Only a refused LVN_ITEMCHANGING
        // returns from inside the block, after logging itself; the rest fall through to the common
        // push at the end, so each notice is logged once.
        if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED || h->code == LVN_INSERTITEM ||
            h->code == LVN_DELETEITEM) {
          const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lp);
          e.pos = nm->iItem;
          e.action = nm->uNewState;
          e.oldState = nm->uOldState;
          e.changed = nm->uChanged;
          if (h->code == LVN_ITEMCHANGING && refuseItemChanging) {
            log.push_back(e);
            return refuseItemChanging;
          }
        }
        if (h->code == LVN_ITEMACTIVATE) e.pos = reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem;
        // Lists and tabs send NM_CLICK too. Comparing the sender's class atom with the tree's
        // keeps clickAnswer from reaching them; their clicks are logged below and answered with
        // zero.
        if (h->code == NM_CLICK && h->hwndFrom && GetClassLongPtrW(h->hwndFrom, GCW_ATOM) == treeAtom) {
          log.push_back(e);
          return clickAnswer;
        }
        // Plays the owner of items that were inserted with callback values. The item's data and
        // the asked mask go into the log, which lets a test tell which item was asked about and
        // for what.
        if (h->code == TVN_GETDISPINFOW) {
          auto* di = reinterpret_cast<NMTVDISPINFOW*>(lp);
          // The text is written only when it is asked for and a buffer is given; lstrcpynW cuts it
          // to cchTextMax and ends it with a null.
          if ((di->item.mask & TVIF_TEXT) && di->item.pszText)
            lstrcpynW(di->item.pszText, u"asked", di->item.cchTextMax);
          // Both images are filled in whether or not the mask asks for them. An item that keeps
          // its own image has to ignore this: the callback test expects 2, not 7, from such an
          // item.
          di->item.iImage = di->item.iSelectedImage = 7;
          e.pos = static_cast<int>(di->item.lParam);
          e.action = di->item.mask;
          log.push_back(e);
          return 0;
        }
        log.push_back(e);
        return 0;
      }
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

// Reads at most 63 characters, since the last of the 64 places is for the closing null; longer
// texts come back cut.
std::u16string TextOf(HWND w) {
  WCHAR buf[64] = {};
  GetWindowTextW(w, buf, 64);
  return buf;
}

// Gives the codes of one kind of message in the order they arrived, from whichever window sent
// them. Notices of other kinds in between are skipped, so an index into this result need not be
// the same index into Parent::log.
std::vector<UINT> Codes(UINT message) {
  std::vector<UINT> out;
  for (const Event& e : Parent::log)
    if (e.message == message) out.push_back(e.code);
  return out;
}

// Gives each test a fresh visible parent with the recording procedure, a stopped clock, and
// helpers that make children and inject input. Input passes through the queue, so it takes effect
// when the helpers pump messages.
class CommonControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Parent::Proc;
    wc.lpszClassName = u"QvCommonParent";
    // Each suite made from this fixture registers it; the later ones find it there.
    ASSERT_TRUE(RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  }
  void SetUp() override {
    // Cleared before the window is made, because the statics still hold what the previous test
    // left.
    Parent::log.clear();
    Parent::refuseDelta = Parent::refuseSelChanging = Parent::refuseExpanding = Parent::refuseItemChanging = 0;
    Parent::deltaOverride = 0;
    Parent::clickAnswer = 0;
    // A popup without a border has a client area as large as the window, 400 by 300, and the rebar
    // test counts on that width. It stands at 50,40 rather than at the origin, so client and
    // screen coordinates differ and points must be converted before they are injected.
    parent_ = CreateWindowExW(0, u"QvCommonParent", u"parent", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    SetActiveWindow(parent_);
  }
  void TearDown() override {
    // Destroying the parent takes its children along. The pump afterwards runs what is still
    // queued, which would otherwise be handled in the middle of the next test.
    DestroyWindow(parent_);
    QvPumpMessages();
  }
  // For a child window the menu parameter of CreateWindowExW carries the control's id, hence the
  // cast. The parent is parent_, so what the control tells lands in Parent::log.
  HWND Child(LPCWSTR cls, DWORD style, int x, int y, int cx, int cy, int id = 10, LPCWSTR text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Injects a press and release at a client point of a window and runs the queue.
  void Click(HWND w, POINT at, bool release = true) {
    // The point is taken by value and turned into screen coordinates here, as injected mouse input
    // is given on the screen; the caller's copy stays in client coordinates. With release set to
    // false the button stays down, and the test has to inject the release itself.
    ClientToScreen(w, &at);
    QvInjectMouse(WM_MOUSEMOVE, at);
    QvInjectMouse(WM_LBUTTONDOWN, at);
    if (release) QvInjectMouse(WM_LBUTTONUP, at);
    QvPumpMessages();
  }
  void Key(HWND w, int vk) {
    // Key input goes to the window with the focus. If the control does not have it yet, this call
    // can add focus notices to the log, so tests that compare a full list of notices set the focus
    // first and clear the log after.
    SetFocus(w);
    QvInjectKeyPress(vk);
    QvPumpMessages();
  }
  QvScopedClock clock_;  // repeats wait on the layer's clock, which stands still here
  HWND parent_ = nullptr;
};

// ---- Scroll bars ----

TEST_F(CommonControls, ScrollInfoKeepsThePositionInsideTheRangeLessThePage) {
  HWND bar = Child(WC_SCROLLBARW, SBS_HORZ, 10, 10, 200, 16);
  ASSERT_TRUE(bar);
  // Both start at -1 so that the zeros expected below prove that the call wrote them.
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);  // a scroll-bar control starts with an empty range
  EXPECT_EQ(hi, 0);
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int wantPos;
    UINT wantPage;
  } cases[] = {
      {SIF_ALL, 0, 100, 10, 95, 91, 10},  // the last page ends at the maximum
      {SIF_POS, 0, 0, 0, -5, 0, 10},
      {SIF_PAGE, 0, 0, 500, 0, 0, 101},  // the page is at most the size of the range
      {SIF_RANGE | SIF_POS, 10, 5, 0, 7, 10, 1},
      {SIF_RANGE | SIF_PAGE | SIF_POS, -50, 50, 0, 50, 50, 0},
  };
  // The cases run in order on one bar and each builds on the state before it. First, 95 is cut to
  // 100 - 10 + 1 = 91. Setting only the position keeps page 10; a page of 500 becomes 101, the
  // size of 0..100. The reversed range 10..5 ends as the single value 10, with page 1. With page 0
  // the position may reach the maximum, 50.
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof si, c.mask, c.min, c.max, c.page, c.pos, 0};
    // The answer is the position after clamping, not the one asked for; SetScrollPos further down
    // answers the position before the call instead.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), c.wantPos);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nPos, c.wantPos);
    EXPECT_EQ(got.nPage, c.wantPage);
  }
  // The last case left the bar at 50, and that is the old position answered here.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 20, TRUE), 50);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 20);
  // Bad records and bars are refused.
  SCROLLINFO bad{3, SIF_POS, 0, 0, 0, 1, 0};
  // Clears the error first, so the code read below can only come from the refused call. The record
  // is refused because its size field says 3.
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &bad, TRUE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetScrollInfo(parent_, SB_CTL, &bad));
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // Bars are named SB_HORZ, SB_VERT and SB_CTL, which are 0, 1 and 2; 7 names none of them.
  EXPECT_FALSE(GetScrollInfo(bar, 7, &si));
  // EnableScrollBar answers whether the arrows changed, so asking for the state they already have
  // gives false without being a failure.
  EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH));  // already so
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
}

TEST_F(CommonControls, AWindowsScrollBarComesAndGoesWithItsRange) {
  HWND w = Child(u"Static", 0, 0, 0, 100, 80);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &si));  // no scroll bar yet
  RECT c{};
  // Giving the window a range that is not empty adds WS_VSCROLL and takes the bar's width from the
  // client area; setting minimum and maximum alike further down reverses both.
  EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 50, TRUE));
  EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  // Answers the old position, 0; the 60 asked for is then cut to the range's maximum, 50.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 60, TRUE), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 50);
  EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 0, TRUE));
  EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 100);
  // With SIF_DISABLENOSCROLL an unneeded bar stays, disabled.
  SCROLLINFO page{sizeof page, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 20, 0, 0};
  // The bar is shown first so that there is one to keep. The range 0..9 has ten positions and the
  // page is 20, so everything fits and there is nothing to scroll.
  ShowScrollBar(w, SB_HORZ, TRUE);
  SetScrollInfo(w, SB_HORZ, &page, TRUE);
  EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_HSCROLL);
  // False means that nothing changed, which shows that SetScrollInfo had already disabled both
  // arrows.
  EXPECT_FALSE(EnableScrollBar(w, SB_HORZ, ESB_DISABLE_BOTH));  // it already is
}

TEST_F(CommonControls, PressingTheScrollBarSendsCodesButDoesNotMoveIt) {
  HWND bar = Child(WC_SCROLLBARW, SBS_VERT, 10, 10, 16, 200);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  // The parent only logs and does not set a new position, so the thumb stays at the top through
  // all three clicks and y = 150 is still below it for the last one.
  Click(bar, POINT{8, 4});      // top arrow
  Click(bar, POINT{8, 195});    // bottom arrow
  Click(bar, POINT{8, 150});    // shaft below the thumb
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(Parent::log[0].from, bar);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  // Dragging the thumb reports the track position; the bar's position stays until its owner sets it.
  Parent::log.clear();
  RECT r{};
  GetWindowRect(bar, &r);
  // y = 20 is past the top arrow and on the thumb, which stands at the start of the shaft while
  // the position is 0.
  QvInjectMouse(WM_LBUTTONDOWN, POINT{r.left + 8, r.top + 20});
  // With arrows of 16 pixels the shaft is 168 long and 84 is half of it. The thumb's own length
  // shortens its way, so the position is at least half of the last one, 91, and above the 40
  // tested for.
  QvInjectMouse(WM_MOUSEMOVE, POINT{r.left + 8, r.top + 20 + 84});
  QvPumpMessages();
  SCROLLINFO track{sizeof track, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  // Read while the button is still held, because the track position belongs to a drag in progress;
  // nPos beside it shows that the bar itself has not moved.
  GetScrollInfo(bar, SB_CTL, &track);
  EXPECT_EQ(track.nPos, 0);
  EXPECT_GT(track.nTrackPos, 40);
  QvInjectMouse(WM_LBUTTONUP, POINT{r.left + 8, r.top + 20 + 84});
  QvPumpMessages();
  ASSERT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  // The second entry is SB_THUMBPOSITION: letting go reports the same place as the last tracking
  // did.
  EXPECT_EQ(Parent::log[1].pos, track.nTrackPos);
  // Disabled arrows send nothing; the keyboard sends the codes of its keys.
  Parent::log.clear();
  // A disabled arrow leaves out SB_ENDSCROLL as well, so the click below adds nothing and the log
  // starts with what the End key sends.
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_UP);
  Click(bar, POINT{8, 4});
  Key(bar, VK_END);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_BOTTOM, SB_ENDSCROLL}));
}

TEST_F(CommonControls, AWindowsOwnScrollBarTakesTheMouse) {
  // The child uses the recording class itself, since a window's own bar sends its scroll messages
  // to that window and not to its parent. A Static here would leave the log empty.
  HWND w = Child(u"QvCommonParent", WS_VSCROLL, 20, 20, 120, 100);
  SetScrollRange(w, SB_VERT, 0, 10, FALSE);
  RECT wr{};
  GetWindowRect(w, &wr);
  // WM_NCHITTEST takes screen coordinates. A point 4 pixels inside the right edge is on the
  // vertical bar, and that answer makes a press there a scroll instead of a click in the client
  // area.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 4, wr.top + 50)), HTVSCROLL);
  QvInjectMouse(WM_LBUTTONDOWN, POINT{wr.right - 8, wr.bottom - 4});
  QvInjectMouse(WM_LBUTTONUP, POINT{wr.right - 8, wr.bottom - 4});
  QvPumpMessages();
  ASSERT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(Parent::log[0].from, nullptr);  // a window's own bar sends no handle
}

// ---- Trackbar ----

TEST_F(CommonControls, TheTrackbarMovesFirstAndThenTellsItsParent) {
  HWND t = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 200, 30);
  ASSERT_TRUE(t);
  EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(t, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageW(t, TBM_GETPAGESIZE, 0, 0), 20);
  // The low word is the minimum and the high word the maximum. Shrinking the range does not work
  // out a new page size: the next call still answers 20, the size that went with 0..100.
  SendMessageW(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 30));
  EXPECT_EQ(SendMessageW(t, TBM_SETPAGESIZE, 0, 5), 20);  // answers the old size
  SendMessageW(t, TBM_SETPOS, TRUE, 15);
  EXPECT_TRUE(Parent::log.empty());  // setting the position tells nobody
  // One page of 5 moves the thumb from 15 to 20.
  Key(t, VK_NEXT);
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 20);
  SendMessageW(t, TBM_SETPOS, TRUE, 30);
  Key(t, VK_NEXT);  // at the end it stays, and still tells
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 30);
  Key(t, VK_HOME);
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 0);
  // Each key gives its own code and then TB_ENDTRACK; the position set by message between the keys
  // leaves no entry.
  EXPECT_EQ(Codes(WM_HSCROLL),
            (std::vector<UINT>{TB_PAGEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK, TB_TOP, TB_ENDTRACK}));
  EXPECT_EQ(Parent::log[0].from, t);
  // Positions outside the range are clamped; the 32-bit range setters take negative values.
  SendMessageW(t, TBM_SETPOS, TRUE, 99);
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 30);
  // A minimum of -1 does not depend on how 16-bit words are unpacked, because this message passes
  // the whole value in lParam.
  SendMessageW(t, TBM_SETRANGEMIN, FALSE, -1);
  EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMIN, 0, 0), -1);
}

TEST_F(CommonControls, TrackbarTicksAndTheMouse) {
  HWND t = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS | TBS_VERT, 10, 10, 30, 216);
  SendMessageW(t, TBM_SETTICFREQ, 10, 0);
  EXPECT_EQ(SendMessageW(t, TBM_GETNUMTICS, 0, 0), 11);  // 10 .. 90 and both ends
  // TBM_GETTIC counts only the marks between the ends, so index 0 is the mark at 10. An index past
  // the last of them answers -1.
  EXPECT_EQ(SendMessageW(t, TBM_GETTIC, 0, 0), 10);
  EXPECT_EQ(SendMessageW(t, TBM_GETTIC, 20, 0), -1);
  EXPECT_FALSE(SendMessageW(t, TBM_SETTIC, 0, 100));  // the ends have their marks already
  EXPECT_TRUE(SendMessageW(t, TBM_SETTIC, 0, 15));
  EXPECT_EQ(SendMessageW(t, TBM_GETNUMTICS, 0, 0), 12);
  // Points at the control's own list of inner marks, which is kept in order: 10, 15, 20 and so on,
  // so the mark just added at 15 is the second.
  auto* tics = reinterpret_cast<const DWORD*>(SendMessageW(t, TBM_GETPTICS, 0, 0));
  ASSERT_NE(tics, nullptr);
  EXPECT_EQ(tics[1], 15u);
  // A click on the channel below the thumb pages down; dragging the thumb tracks it.
  RECT thumb{};
  SendMessageW(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The position is 0 and the thumb at the top, so y = 150 lies below it. One page of the default
  // size, 20, is taken.
  Click(t, POINT{(thumb.left + thumb.right) / 2, 150});
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 20);
  SendMessageW(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  // The 100 pixels move the position by 50, from 20 to 70, which is two pixels a step: the thumb's
  // centre travels 200 of the control's 216 pixels over the range 0..100. Changing the control's
  // height or range changes the expected 70.
  POINT drop{grab.x, grab.y + 100};
  ClientToScreen(t, &grab);
  ClientToScreen(t, &drop);
  QvInjectMouse(WM_LBUTTONDOWN, grab);
  QvInjectMouse(WM_MOUSEMOVE, drop);
  QvInjectMouse(WM_LBUTTONUP, drop);
  QvPumpMessages();
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 70);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{TB_PAGEDOWN, TB_ENDTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
  EXPECT_EQ(Parent::log[3].pos, 70);
}

TEST_F(CommonControls, ClearingTicksKeepsTheEndsAndADragLetsTheMouseGo) {
  HWND t = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 216, 30);
  SendMessageW(t, TBM_SETTICFREQ, 10, 0);
  SendMessageW(t, TBM_SETTIC, 0, 15);
  // Removes the marks made by the tick frequency as well as the one set at 15. The two end marks
  // are not in the list and still count, which is why the number is 2 and index 0 has no mark.
  SendMessageW(t, TBM_CLEARTICS, FALSE, 0);
  EXPECT_EQ(SendMessageW(t, TBM_GETNUMTICS, 0, 0), 2);  // the automatic marks went too
  EXPECT_EQ(SendMessageW(t, TBM_GETTIC, 0, 0), -1);
  RECT thumb{};
  SendMessageW(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  POINT drop{grab.x + 60, grab.y};
  ClientToScreen(t, &grab);
  ClientToScreen(t, &drop);
  Parent::log.clear();
  QvInjectMouse(WM_LBUTTONDOWN, grab);
  QvInjectMouse(WM_MOUSEMOVE, drop);
  QvInjectMouse(WM_LBUTTONUP, drop);
  QvPumpMessages();
  // Stops the test here if nothing came, since back() of an empty vector is undefined.
  ASSERT_FALSE(Parent::log.empty());
  EXPECT_EQ(Codes(WM_HSCROLL), (std::vector<UINT>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
  // The release of the capture is told after TB_ENDTRACK, as a notification and not as a scroll
  // message. Codes(WM_HSCROLL) does not show it, so the last entry of the whole log is looked at.
  EXPECT_EQ(Parent::log.back().message, static_cast<UINT>(WM_NOTIFY));
  EXPECT_EQ(Parent::log.back().code, NM_RELEASEDCAPTURE);
}

// ---- Up-down ----

TEST_F(CommonControls, UpDownRangesPositionsAndItsBuddysText) {
  // Has to be made before the up-down control: with UDS_AUTOBUDDY the control takes the sibling
  // that comes before it.
  HWND edit = Child(u"Static", 0, 10, 10, 80, 20, 20);
  HWND ud = Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 0, 0, 16, 20, 21);
  ASSERT_TRUE(ud);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit);  // the sibling made before it
  RECT b{}, u{};
  GetWindowRect(edit, &b);
  GetWindowRect(ud, &u);
  // The pair keeps the buddy's old outline of 10..90. The control takes the last 16 pixels,
  // 74..90, and the buddy shrinks to 80 - 16 + 2 = 66, ending at 76, so the two overlap by two
  // pixels. The control also takes over the buddy's height.
  EXPECT_EQ(u.right, b.right + 16 - 2);  // beside the buddy, over its last two pixels
  EXPECT_EQ(b.right - b.left, 80 - 16 + 2);
  EXPECT_EQ(u.bottom - u.top, 20);
  // The answer has the upper limit in the low word and the lower limit in the high word. Upper 0
  // and lower 100 make a reversed range, so a test that needs counting upwards sets its own range
  // first.
  EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // the platform's default, 100 down to 0
  SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(-5), 70000);
  int lo = 0, hi = 0;
  SendMessageW(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 70000);
  // The position messages answer the position before the call: 0 here, 65000 at the next one. The
  // text gets its thousands separator because UDS_NOTHOUSANDS is not set.
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, 65000), 0);
  EXPECT_EQ(TextOf(edit), u"65,000");
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, 99999), 65000);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 70000);  // clamped to the range
  SetWindowTextW(edit, u"1,234");
  BOOL failed = TRUE;
  // With UDS_SETBUDDYINT the position is read back from the buddy's text, separators included, and
  // the number read becomes the control's position.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 1234);
  EXPECT_FALSE(failed);
  SetWindowTextW(edit, u"twelve");
  // A text that is no number sets the error flag and answers the last good position, 1234, which
  // the control keeps.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 1234);
  EXPECT_TRUE(failed);
  // UDM_GETPOS has no separate flag; a high word that is not zero reports the same failure.
  EXPECT_EQ(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 1);
  // The 16-bit messages carry 16-bit values.
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(10, static_cast<WORD>(-10)));
  // The low word of the range set above is the upper limit, 10, and the high word the lower one,
  // -10, so -3 fits. The answer is the position kept since the unreadable text, 1234.
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(-3), 0)), 1234);
  EXPECT_EQ(LOWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), static_cast<WORD>(-3));
  EXPECT_EQ(TextOf(edit), u"-3");
}

TEST_F(CommonControls, UpDownStepsAskTheParentAndWrap) {
  HWND edit = Child(u"Static", 0, 10, 10, 80, 20, 20, u"5");
  HWND ud = Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_NOTHOUSANDS | UDS_ARROWKEYS, 100, 10, 16, 20, 21);
  // Without UDS_AUTOBUDDY the buddy is given by message. From then on the control starts from its
  // text, so the first step is taken from 5.
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 6);
  Click(ud, POINT{8, 3});  // the upper arrow: one up from the buddy's 5
  // The entries below are reached by index, so the test stops if fewer than three arrived. Their
  // order is the question to the parent first, then the new position, then the end of the press.
  ASSERT_GE(Parent::log.size(), 3u);
  EXPECT_EQ(Parent::log[0].code, UDN_DELTAPOS);
  EXPECT_EQ(Parent::log[0].iPos, 5);
  EXPECT_EQ(Parent::log[0].iDelta, 1);
  EXPECT_EQ(Parent::log[1].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(Parent::log[1].code, SB_THUMBPOSITION);
  EXPECT_EQ(Parent::log[1].pos, 6);
  EXPECT_EQ(Parent::log[2].code, SB_ENDSCROLL);
  EXPECT_EQ(TextOf(edit), u"6");
  // At the top without wrapping nothing moves; the position kept is sent all the same.
  Parent::log.clear();
  Click(ud, POINT{8, 3});
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  // Entry 0 is again UDN_DELTAPOS: the parent is asked even when the step cannot lead anywhere.
  // Entry 1 carries the unchanged 6.
  EXPECT_EQ(Parent::log[1].pos, 6);
  // With UDS_WRAP it goes round to the bottom.
  SetWindowLongW(ud, GWL_STYLE, GetWindowLongW(ud, GWL_STYLE) | UDS_WRAP);
  // The range is 0..6, so one step up from 6 passes the top and lands on 0.
  Click(ud, POINT{8, 3});
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 0);
  // A refused step changes nothing and tells the position kept; a changed delta is used.
  Parent::refuseDelta = 1;
  Parent::log.clear();
  // The control is 20 pixels high, so y = 17 is on the lower arrow and y = 3 on the upper one.
  Click(ud, POINT{8, 17});
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 0);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(Parent::log[1].pos, 0);
  Parent::refuseDelta = 0;
  Parent::deltaOverride = 3;
  Click(ud, POINT{8, 3});
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 3);
  Parent::deltaOverride = 0;
  // The buddy's arrow keys step the control.
  Key(edit, VK_DOWN);
  // The key was sent to the Static and not to the up-down control: UDS_ARROWKEYS makes the control
  // watch its buddy's keys. One step down from 3 gives 2.
  EXPECT_EQ(TextOf(edit), u"2");
  // A reversed range steps the other way.
  SendMessageW(ud, UDM_SETRANGE32, 10, 0);
  Click(ud, POINT{8, 3});
  // With lower limit 10 and upper limit 0, the upper arrow still moves towards the upper limit, so
  // 2 becomes 1.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 1);
}

TEST_F(CommonControls, UpDownAnswersHowManyAcceleratorsAndItsDefaultPositionWithoutAnError) {
  HWND ud = Child(UPDOWN_CLASSW, 0, 100, 10, 16, 20, 22);
  BOOL failed = TRUE;
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 0);
  EXPECT_FALSE(failed);
  const UDACCEL accel[] = {{0, 1}, {2, 5}, {5, 20}};
  EXPECT_TRUE(SendMessageW(ud, UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(accel)));
  // The answer is the number of steps in the control's table, not the number copied. With a count
  // of 0 and no buffer it serves as a question about the size, and with room for one it still says
  // 3.
  EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 0, 0), 3);
  UDACCEL one{};
  EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 1, reinterpret_cast<LPARAM>(&one)), 3);
  EXPECT_EQ(one.nInc, 1u);
}

TEST_F(CommonControls, UpDownStepsByItsAcceleratorsAndOnlyAMousePressEnds) {
  HWND ud = Child(UPDOWN_CLASSW, UDS_ARROWKEYS, 100, 10, 16, 20, 21);
  SendMessageW(ud, UDM_SETRANGE32, 0, 1000);
  // Given out of order on purpose of the check below: the control sorts the steps by the seconds
  // after which they start to apply.
  const UDACCEL accel[] = {{2, 20}, {0, 5}};
  EXPECT_TRUE(SendMessageW(ud, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel)));
  UDACCEL back[3] = {};
  EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 3, reinterpret_cast<LPARAM>(back)), 2);
  // Five comes back first, as it applies from second 0, although it was given second.
  EXPECT_EQ(back[0].nInc, 5u);  // in the order of their times
  EXPECT_EQ(back[1].nSec, 2u);
  EXPECT_EQ(back[1].nInc, 20u);
  // Held down: the first step by the first increment, a repeat after two seconds by the second.
  Click(ud, POINT{8, 3}, false);
  // The button is still down and the clock has not moved, so just the first step of 5 has been
  // made.
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 5);
  // Moves past the two seconds at which the increment of 20 starts. One pump after the jump gives
  // one repeat and not one for each interval passed, so the position is 5 + 20 = 25.
  clock_->Advance(2500);
  QvPumpMessages();
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 25);
  POINT at{8, 3};
  ClientToScreen(ud, &at);
  QvInjectMouse(WM_LBUTTONUP, at);
  QvPumpMessages();
  EXPECT_EQ(Codes(WM_VSCROLL).back(), static_cast<UINT>(SB_ENDSCROLL));
  // A key's press steps; its release ends nothing.
  Parent::log.clear();
  // A new press starts the table from its beginning, so the step is 5 again: 25 becomes 30.
  Key(ud, VK_UP);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 30);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_THUMBPOSITION}));
  // A valid position is read without an error, in either base.
  BOOL failed = TRUE;
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 30);
  EXPECT_FALSE(failed);
  HWND buddy = Child(u"Static", 0, 10, 10, 80, 20, 20);
  // The style is read on use, so adding UDS_SETBUDDYINT after creation makes the control write and
  // read the buddy's text from here on.
  SetWindowLongW(ud, GWL_STYLE, GetWindowLongW(ud, GWL_STYLE) | UDS_SETBUDDYINT);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageW(ud, UDM_SETBASE, 16, 0);
  SendMessageW(ud, UDM_SETPOS32, 0, 31);
  // In base 16 the text has a prefix and at least four digits; 31 is 1F. The question below has to
  // read that form back without an error.
  EXPECT_EQ(TextOf(buddy), u"0x001F");
  failed = TRUE;
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 31);
  EXPECT_FALSE(failed);
}

TEST_F(CommonControls, TabControlTellsClicksAndKeysAndLosesTheDeletedCurrentTab) {
  HWND tab = Child(WC_TABCONTROLW, WS_TABSTOP, 10, 10, 300, 200, 30);
  for (const char16_t* text : {u"One", u"Two", u"Three"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
    // Inserting at the current count appends, so the tabs stand in the order of the list.
    SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  RECT r{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  // The first tab is current after the inserts, so a click on tab 1 is a real change and both
  // selection notices are sent, followed by NM_CLICK.
  Click(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
  Parent::log.clear();
  Key(tab, VK_RIGHT);  // told first, then taken
  ASSERT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
  EXPECT_EQ(Parent::log[0].pos, VK_RIGHT);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  // Deleting a tab before the current one keeps the current tab; deleting the current one
  // leaves none current.
  EXPECT_TRUE(SendMessageW(tab, TCM_DELETEITEM, 0, 0));
  // The current tab is still the one called Three; with the first tab gone its index drops from 2
  // to 1.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(SendMessageW(tab, TCM_DELETEITEM, 1, 0));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  // One tab is left, with index 0, so index 1 no longer exists.
  EXPECT_FALSE(SendMessageW(tab, TCM_DELETEITEM, 1, 0));
}

// ---- Progress ----

TEST_F(CommonControls, ProgressRangePositionAndStep) {
  HWND p = Child(PROGRESS_CLASSW, 0, 10, 10, 200, 16);
  PBRANGE range{};
  // TRUE asks for the low end as the answer and FALSE for the high end; the record gets both in
  // either case.
  EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 100);
  EXPECT_EQ(SendMessageW(p, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
  // The setters answer the value before the call: old range, old position, old step. The 70 asked
  // for is cut to 50, the top of the new range, as the next line shows.
  EXPECT_EQ(SendMessageW(p, PBM_SETPOS, 70, 0), 0);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 50);
  // Answers 50 and moves to 30. The step of 15 then leads to 45.
  EXPECT_EQ(SendMessageW(p, PBM_DELTAPOS, static_cast<WPARAM>(-20), 0), 50);
  EXPECT_EQ(SendMessageW(p, PBM_SETSTEP, 15, 0), 10);
  SendMessageW(p, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 45);
  // 45 + 15 = 60 is 10 past the top at 50, and that rest is kept: the bar shows 10, not 0.
  SendMessageW(p, PBM_STEPIT, 0, 0);  // past the top it starts again from the bottom
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 10);
  SendMessageW(p, PBM_SETRANGE32, static_cast<WPARAM>(-100), 100000);
  EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, FALSE, 0), 100000);
  EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, TRUE, 0), -100);
}

// ---- Tree view ----

class TreeViews : public CommonControls {
 protected:
  void SetUp() override {
    // The base has to run first, since Child needs parent_ and the log must be cleared before the
    // tree can tell anything.
    CommonControls::SetUp();
    tree_ = Child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 10, 10, 200, 200);
    Parent::treeAtom = GetClassLongPtrW(tree_, GCW_ATOM);
  }
  // A press and release at the middle of an item's text; a double click adds the platform's
  // second press and release.
  void ClickItem(HTREEITEM item, bool twice = false) {
    // TVM_GETITEMRECT uses one buffer for both ways: the item's handle goes in at the start of the
    // rectangle and the rectangle overwrites it. It must be written again before each call.
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
    // Sent straight to the tree in client coordinates, past the injected input and the queue, so
    // the notices are in the log when the call returns. A double click arrives as down, up, double
    // click, up; there is no second WM_LBUTTONDOWN.
    SendMessageW(tree_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tree_, WM_LBUTTONUP, 0, at);
    if (!twice) return;
    SendMessageW(tree_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(tree_, WM_LBUTTONUP, 0, at);
  }
  // Answers null when the tree refuses the parent handle. Items without a given param carry 0,
  // which tests can use to tell them from items with data.
  HTREEITEM Insert(HTREEITEM parent, LPCWSTR text, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<LPWSTR>(text);
    is.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  }
  // For codes that start from no item, such as TVGN_ROOT and TVGN_CARET, the second argument stays
  // null.
  HTREEITEM Next(UINT code, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
  }
  std::u16string Text(HTREEITEM item) {
    WCHAR buf[64] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 64;
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    // Read through the structure's pointer and not from buf, since the control may set pszText to
    // text of its own instead of filling the buffer.
    return it.pszText ? std::u16string(it.pszText) : std::u16string();
  }
  HWND tree_ = nullptr;
};

TEST_F(TreeViews, ItemsAreInsertedWhereAskedAndWalked) {
  HTREEITEM b = Insert(TVI_ROOT, u"b");
  HTREEITEM a = Insert(TVI_ROOT, u"a", TVI_FIRST);
  // TVI_SORT compares without regard to case: C goes after a and b, where an order by character
  // codes would put the capital first.
  HTREEITEM c = Insert(TVI_ROOT, u"C", TVI_SORT);
  HTREEITEM b1 = Insert(b, u"b1");
  HTREEITEM b0 = Insert(b, u"b0", TVI_FIRST);
  // A handle that belongs to no item is refused, and the count of 5 below shows that nothing was
  // added.
  EXPECT_EQ(Insert(reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(999)), u"x"), nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(Next(TVGN_ROOT), a);
  EXPECT_EQ(Next(TVGN_NEXT, a), b);
  EXPECT_EQ(Next(TVGN_NEXT, b), c);
  EXPECT_EQ(Next(TVGN_NEXT, c), nullptr);
  EXPECT_EQ(Next(TVGN_PREVIOUS, b), a);
  EXPECT_EQ(Next(TVGN_CHILD, b), b0);
  EXPECT_EQ(Next(TVGN_NEXT, b0), b1);
  EXPECT_EQ(Next(TVGN_PARENT, b1), b);
  EXPECT_EQ(Next(TVGN_PARENT, b), nullptr);
  // Children of a collapsed item are not visible.
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, b), c);
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, b), b0);
  EXPECT_EQ(Next(TVGN_LASTVISIBLE), c);
  EXPECT_EQ(Text(b1), u"b1");
  TVITEMW it{TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE, b};
  // Limits the answer to this one bit, so the state can be compared for equality whatever other
  // states the item has.
  it.stateMask = TVIS_EXPANDED;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.cChildren, 1);
  EXPECT_EQ(it.state, TVIS_EXPANDED);
  TVITEMW gone{TVIF_TEXT, reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(12345))};
  EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&gone)));
}

TEST_F(TreeViews, SelectionChangesAreAskedAndTold) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  HTREEITEM b = Insert(TVI_ROOT, u"b");
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)));
  ASSERT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(Parent::log[1].oldItem, nullptr);
  EXPECT_EQ(Parent::log[1].newItem, a);
  // The action tells what caused the change; a selection made by message has no user behind it and
  // reports TVC_UNKNOWN.
  EXPECT_EQ(Parent::log[1].action, TVC_UNKNOWN);
  Parent::log.clear();
  Parent::refuseSelChanging = 1;
  // The refusal comes back as the answer of the message. The old selection stays and no
  // TVN_SELCHANGEDW follows.
  EXPECT_FALSE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(Next(TVGN_CARET), a);
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_SELCHANGINGW}));
  Parent::refuseSelChanging = 0;
  // The keyboard and the mouse select with their own action codes.
  Parent::log.clear();
  Key(tree_, VK_DOWN);
  EXPECT_EQ(Next(TVGN_CARET), b);
  ASSERT_FALSE(Parent::log.empty());
  RECT r{};
  *reinterpret_cast<HTREEITEM*>(&r) = a;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  Parent::log.clear();
  Click(tree_, POINT{r.left + 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(Next(TVGN_CARET), a);
  bool byMouse = false;
  for (const Event& e : Parent::log)
    if (e.code == TVN_SELCHANGEDW) byMouse = e.action == TVC_BYMOUSE && e.oldItem == b;
  EXPECT_TRUE(byMouse);
}

TEST_F(TreeViews, AClickIsToldBeforeItSelectsAndKeysBeforeTheyAct) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  HTREEITEM b = Insert(TVI_ROOT, u"b");
  // Done before the log is cleared, so the lists below hold no focus notices.
  SetFocus(tree_);
  Parent::log.clear();
  ClickItem(a);
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  // A non-zero answer to NM_CLICK keeps the click from acting.
  Parent::clickAnswer = 1;
  Parent::log.clear();
  ClickItem(b);
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{NM_CLICK}));
  EXPECT_EQ(Next(TVGN_CARET), a);
  Parent::clickAnswer = 0;
  // A double click is one click and one double click.
  Parent::log.clear();
  ClickItem(b, true);
  // The first press clicks and selects; the second press gives only NM_DBLCLK, with no second
  // NM_CLICK for its release and no new selection.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW, NM_DBLCLK}));
  // A key is told first, with its code.
  Parent::log.clear();
  Key(tree_, VK_UP);
  ASSERT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(Parent::log[0].pos, VK_UP);
  EXPECT_EQ(Next(TVGN_CARET), a);
}

TEST_F(TreeViews, AHiddenItemSelectedOrShownOpensItsParentsAsTheParentHears) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  HTREEITEM a1 = Insert(a, u"a1");
  HTREEITEM a2 = Insert(a1, u"a2");
  HTREEITEM b = Insert(TVI_ROOT, u"b");
  HTREEITEM b1 = Insert(b, u"b1");
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2)));
  // Selecting a2 asks about the selection first, then opens the hidden levels from the top down, a
  // before a1, and tells the change last. Entries 1 and 3 are the two questions about opening.
  // TVM_ENSUREVISIBLE works in the other order, as a later test shows.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW,
                                                 TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW, TVN_SELCHANGEDW}));
  EXPECT_EQ(Parent::log[1].newItem, a);
  EXPECT_EQ(Parent::log[3].newItem, a1);
  // TVM_ENSUREVISIBLE: zero when it opened a parent, or when nothing had to scroll.
  Parent::log.clear();
  EXPECT_FALSE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(b1)));
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED));
  EXPECT_FALSE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(a)));
  HTREEITEM last = nullptr;
  // Thirty rows more do not fit into the tree's 200 pixels, so the last one has to be scrolled to.
  // No parent needs opening for it, hence the answer of one.
  for (int i = 0; i < 30; ++i) last = Insert(TVI_ROOT, u"more");
  EXPECT_TRUE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last)));  // scrolled only
  EXPECT_EQ(Next(TVGN_LASTVISIBLE), last);
}

TEST_F(TreeViews, AClickIsToldAndActsBeforeTheTreeTakesTheFocus) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  HWND other = Child(WC_TREEVIEWW, 0, 220, 10, 100, 100, 11);
  SetFocus(other);
  Parent::log.clear();
  ClickItem(a);
  // The selection is already changed while the other tree still has the focus. A handler of
  // NM_CLICK or of the selection notices must not expect the clicked tree to be the focused one.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW, NM_KILLFOCUS, NM_SETFOCUS}));
  ASSERT_EQ(Parent::log.size(), 5u);
  EXPECT_EQ(Parent::log[3].from, other);
  EXPECT_EQ(Parent::log[4].from, tree_);
  EXPECT_EQ(GetFocus(), tree_);
}

TEST_F(TreeViews, MadeVisibleAnItemsParentsOpenFromItsOwnParentOut) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  HTREEITEM a1 = Insert(a, u"a1");
  HTREEITEM a2 = Insert(a1, u"a2");
  Parent::log.clear();
  SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(a2));
  ASSERT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW, TVN_ITEMEXPANDINGW,
                                                 TVN_ITEMEXPANDEDW}));
  // Inner parent first: a1 is opened while a is still closed, and a2 shows once a is open too.
  // Code that loads children on TVN_ITEMEXPANDINGW meets the levels in this order here, and from
  // the top down when an item is selected.
  EXPECT_EQ(Parent::log[0].newItem, a1);
  EXPECT_EQ(Parent::log[2].newItem, a);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, a1), a2);
}

TEST_F(TreeViews, ExpandingNotifiesOnceForTheMessageAndAlwaysForTheUser) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  Insert(a, u"a1");
  HTREEITEM leaf = Insert(TVI_ROOT, u"leaf");
  EXPECT_FALSE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(leaf)));  // nothing to show
  Parent::refuseExpanding = 1;
  EXPECT_FALSE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  // The refused try leaves the item closed, and it does not count as its first opening either: the
  // next one below is told again.
  EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
  Parent::refuseExpanding = 0;
  Parent::log.clear();
  EXPECT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  EXPECT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a)));
  EXPECT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  // Three messages give one pair of notices. The first opening is told; closing and opening again
  // by message are silent, so a parent that tracks open items cannot rely on notices for changes
  // it makes itself.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(Parent::log[0].action, TVE_EXPAND);
  // The user's collapse (left arrow on the expanded item) always asks.
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  SetFocus(tree_);
  Parent::log.clear();
  Key(tree_, VK_LEFT);
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_KEYDOWN, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(Parent::log[1].action, TVE_COLLAPSE);
  // A click on the button opens it again.
  RECT r{};
  *reinterpret_cast<HTREEITEM*>(&r) = a;
  SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  // Twelve pixels left of the text is the button of a top-level item; TVS_LINESATROOT is what
  // gives such items one. The same point is then clicked.
  TVHITTESTINFO hit{{r.left - 12, (r.top + r.bottom) / 2}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), a);
  EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
  Click(tree_, hit.pt);
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
}

TEST_F(TreeViews, CallbackTextsAndImagesAreAskedOfTheParent) {
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // This value stands for a text the tree does not hold; it asks the parent each time the text is
  // needed. I_IMAGECALLBACK does the same for the images.
  is.item.pszText = LPSTR_TEXTCALLBACKW;
  is.item.iImage = is.item.iSelectedImage = I_IMAGECALLBACK;
  is.item.lParam = 42;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  EXPECT_EQ(Text(item), u"asked");
  // One notice in all: inserting the item did not ask, reading its text did.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_GETDISPINFOW}));
  EXPECT_EQ(Parent::log[0].pos, 42);
  TVITEMW it{TVIF_IMAGE | TVIF_SELECTEDIMAGE, item};
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.iImage, 7);
  EXPECT_EQ(it.iSelectedImage, 7);
  // Only what the item leaves to its parent is asked for.
  is.item.mask = TVIF_TEXT | TVIF_IMAGE;
  is.item.iImage = 2;
  auto textOnly = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  Parent::log.clear();
  WCHAR buf[16] = {};
  TVITEMW both{TVIF_TEXT | TVIF_IMAGE, textOnly};
  both.pszText = buf;
  both.cchTextMax = 16;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&both));
  EXPECT_EQ(both.iImage, 2);
  // Draws the waiting area at once. Painting needs the text again, so the second item is asked
  // about at least twice, once for TVM_GETITEMW and once here.
  UpdateWindow(tree_);
  int asked = 0;
  for (const Event& e : Parent::log)
    if (e.pos == 0) {  // the second item's: it has no data
      ++asked;
      // The image is stored in the item, so it must not appear in the mask, neither when read nor
      // when painted.
      EXPECT_EQ(e.action, TVIF_TEXT);
    }
  EXPECT_GE(asked, 2);
}

TEST_F(TreeViews, DeletingMovesOrClearsTheSelection) {
  HTREEITEM a = Insert(TVI_ROOT, u"a");
  HTREEITEM b = Insert(TVI_ROOT, u"b");
  Insert(b, u"b1");
  HTREEITEM c = Insert(TVI_ROOT, u"c");
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
  Parent::log.clear();
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  // The selection goes on to the next sibling, c.
  EXPECT_EQ(Next(TVGN_CARET), c);
  // The items go first, then the move is told with no old item.
  ASSERT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  // The child b1 is deleted before b, so b's own notice is the second. Old items are null in the
  // selection notices that follow, because b no longer exists by then.
  EXPECT_EQ(Parent::log[1].oldItem, b);
  for (int i : {2, 3}) {
    EXPECT_EQ(Parent::log[static_cast<size_t>(i)].oldItem, nullptr);
    EXPECT_EQ(Parent::log[static_cast<size_t>(i)].newItem, c);
  }
  EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));  // already gone
  Parent::log.clear();
  // TVI_ROOT stands for the whole tree. Two items, a and c, are left, and each gets its notice.
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(TVGN_CARET), nullptr);
  // Deleting every item tells no change of the selection.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW}));
  (void)a;
}

// ---- List view, rebar and toolbar ----

// A parent that refuses an item's change keeps the item as it was, whatever part changes: its
// text, its image or its data; the refused change is not told as made.
TEST_F(CommonControls, ListViewKeepsAnItemWhoseChangeTheParentRefuses) {
  HWND lv = Child(WC_LISTVIEWW, LVS_REPORT, 10, 10, 200, 100);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name")};
  ASSERT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)), 0);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.pszText = const_cast<LPWSTR>(u"kept");
  item.iImage = 3;
  item.lParam = 42;
  ASSERT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  // Set after the item is inserted, so the refusal meets just the changes made below.
  Parent::refuseItemChanging = TRUE;
  for (UINT part : {UINT{LVIF_TEXT}, UINT{LVIF_IMAGE}, UINT{LVIF_PARAM}}) {
    SCOPED_TRACE(part);
    Parent::log.clear();
    LVITEMW change{};
    // All three fields are filled each time and the mask picks the one that counts, so each round
    // tries one part and the check below looks at all three.
    change.mask = part;
    change.pszText = const_cast<LPWSTR>(u"changed");
    change.iImage = 9;
    change.lParam = 7;
    EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
    // The question alone: a refused change has no LVN_ITEMCHANGED after it.
    EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{LVN_ITEMCHANGING}));
    WCHAR text[16] = {};
    LVITEMW now{};
    now.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    now.pszText = text;
    now.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&now)));
    EXPECT_EQ(std::u16string(text), u"kept");
    EXPECT_EQ(now.iImage, 3);
    EXPECT_EQ(now.lParam, 42);
  }
  // The text's own message is refused alike.
  LVITEMW sub{};
  sub.pszText = const_cast<LPWSTR>(u"changed");
  EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub)));
}

TEST_F(CommonControls, ListViewItemsColumnsAndSelection) {
  HWND lv = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 10, 10, 200, 100);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name")};
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)), 0);
  col.pszText = const_cast<LPWSTR>(u"Value");
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col)), 1);
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(i == 0 ? u"zero" : i == 1 ? u"one" : u"two");
    item.lParam = 100 + i;
    EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
  }
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(u"second");
  EXPECT_TRUE(SendMessageW(lv, LVM_SETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&sub)));
  WCHAR buf[16] = {};
  sub.pszText = buf;
  sub.cchTextMax = 4;
  // A buffer of 4 holds three characters and the closing null. The answer is the number copied, 3,
  // not the length of the stored text.
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&sub)), 3);
  EXPECT_EQ(std::u16string(buf), u"sec");
  // The two notices after the inserts come from setting the subitem's text, which counts as a
  // change of its item.
  EXPECT_EQ(Codes(WM_NOTIFY),
            (std::vector<UINT>{LVN_INSERTITEM, LVN_INSERTITEM, LVN_INSERTITEM, LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  Parent::log.clear();
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED;
  EXPECT_TRUE(SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)));
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_FALSE(SendMessageW(lv, LVM_DELETEITEM, 5, 0));
  // The first argument is a mask of the styles to change, where zero means all. The answer is the
  // previous set, here empty.
  EXPECT_EQ(SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), static_cast<LRESULT>(LVS_EX_FULLROWSELECT));
}

class ListViews : public CommonControls {
 protected:
  HWND Make(DWORD style, int items = 5) {
    HWND lv = Child(WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER | style, 10, 10, 200, 150);
    // Neither sorted nor in one case, so tests of sorting and finding cannot pass by accident. The
    // data runs 10, 20, 30 and so on with the index, which still identifies an item after it has
    // moved.
    const char16_t* texts[] = {u"Delta", u"alpha", u"Charlie", u"bravo", u"Echo"};
    for (int i = 0; i < items; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(texts[i % 5]);
      item.lParam = 10 * (i + 1);
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    return lv;
  }
  static std::vector<int> Selected(HWND lv) {
    std::vector<int> out;
    for (int i = 0; i < SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0); ++i)
      if (SendMessageW(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED)) out.push_back(i);
    return out;
  }
  static int Focused(HWND lv) {
    // The search starts before the first item, with -1; the answer is -1 too when no item has the
    // focus.
    return static_cast<int>(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  }
  static void SetState(HWND lv, int i, UINT state, UINT mask) {
    LVITEMW item{};
    // The mask names the bits to touch and the state gives their new values, so a zero state with
    // a mask takes those bits away and the others stay.
    item.state = state;
    item.stateMask = mask;
    SendMessageW(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  static LPARAM RowAt(HWND lv, int i) {
    // The message reads the wanted part from the left field before it fills the rectangle; zero
    // there asks for the whole item.
    RECT r{};
    SendMessageW(lv, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM(5, (r.top + r.bottom) / 2);
  }
  // The items of the notifications of one code, in order.
  static std::vector<int> ItemsOf(UINT code) {
    // Takes notices of any list view, so a test with more than one list has to clear the log
    // between them.
    std::vector<int> out;
    for (const Event& e : Parent::log)
      if (e.message == WM_NOTIFY && e.code == code) out.push_back(e.pos);
    return out;
  }
  // What the parent heard, in order and in short: "changing 1 3<0" is LVN_ITEMCHANGING of item 1
  // from state 0 to 3 (1 focused, 2 selected), "changed 0 text" a change of an item's text;
  // notices from a window other than `lv` are named "... other".
  static std::vector<std::string> Trace(HWND lv) {
    std::vector<std::string> out;
    for (const Event& e : Parent::log) {
      if (e.message != WM_NOTIFY) continue;
      std::string t;
      switch (e.code) {
        case LVN_ITEMCHANGING: t = "changing"; break;
        case LVN_ITEMCHANGED: t = "changed"; break;
        case LVN_INSERTITEM: t = "insert " + std::to_string(e.pos); break;
        case LVN_DELETEITEM: t = "delete " + std::to_string(e.pos); break;
        case LVN_DELETEALLITEMS: t = "deleteall"; break;
        case LVN_KEYDOWN: t = "keydown"; break;
        case LVN_ITEMACTIVATE: t = "activate " + std::to_string(e.pos); break;
        case NM_RELEASEDCAPTURE: t = "releasedcapture"; break;
        case NM_CLICK: t = "click"; break;
        case NM_DBLCLK: t = "dblclk"; break;
        case NM_SETFOCUS: t = "setfocus"; break;
        case NM_KILLFOCUS: t = "killfocus"; break;
        default: t = "code " + std::to_string(static_cast<int>(e.code)); break;
      }
      if (e.code == LVN_ITEMCHANGING || e.code == LVN_ITEMCHANGED) {
        t += " " + std::to_string(e.pos);
        // A state change is written as new<old in numbers. Equality is tested, not single bits, so
        // a notice about several parts at once shows up as "parts" with its mask.
        t += e.changed == LVIF_STATE ? " " + std::to_string(e.action) + "<" + std::to_string(e.oldState)
             : e.changed == LVIF_TEXT ? std::string(" text")
                                      : " parts " + std::to_string(e.changed);
      }
      if (e.from != lv) t += " other";
      out.push_back(t);
    }
    return out;
  }
  void WithKeys(std::initializer_list<int> held, int vk, HWND lv) {
    // The held keys go down before the main one and come up after it has been handled, so the list
    // sees them as pressed. Left down, they would change the meaning of later keys.
    for (int k : held) QvInjectKey(k, true);
    Key(lv, vk);
    for (int k : held) QvInjectKey(k, false);
    QvPumpMessages();
  }
};

TEST_F(ListViews, OneItemHoldsTheFocusAndASingleSelectionListOneSelection) {
  HWND lv = Make(0);
  EXPECT_EQ(ItemsOf(LVN_INSERTITEM), (std::vector<int>{0, 1, 2, 3, 4}));
  SetState(lv, 1, LVIS_FOCUSED, LVIS_FOCUSED);
  Parent::log.clear();
  SetState(lv, 3, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_EQ(Focused(lv), 3);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 1, LVIS_FOCUSED), 0);
  // The item that gains the focus is asked first; the one that loses it changes inside that.
  EXPECT_EQ(ItemsOf(LVN_ITEMCHANGING), (std::vector<int>{3, 1}));
  EXPECT_EQ(ItemsOf(LVN_ITEMCHANGED), (std::vector<int>{1, 3}));
  // A multiple-selection list keeps what is selected; a single-selection one gives it up.
  SetState(lv, 0, LVIS_SELECTED, LVIS_SELECTED);
  SetState(lv, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(lv), (std::vector<int>{0, 2}));
  HWND single = Make(LVS_SINGLESEL);
  SetState(single, 0, LVIS_SELECTED, LVIS_SELECTED);
  Parent::log.clear();
  SetState(single, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(single), (std::vector<int>{2}));
  EXPECT_EQ(ItemsOf(LVN_ITEMCHANGING), (std::vector<int>{2, 0}));
  EXPECT_EQ(ItemsOf(LVN_ITEMCHANGED), (std::vector<int>{0, 2}));
}

TEST_F(ListViews, ShiftAndCtrlExtendTheSelection) {
  HWND lv = Make(0);
  SetFocus(lv);
  struct Case {
    const char* what;
    UINT keys;  // MK_SHIFT, MK_CONTROL of a click
    int row;
    std::vector<int> selected;
  };
  const Case clicks[] = {
      {"a click selects the item alone", 0, 1, {1}},
      {"Ctrl adds an item", MK_CONTROL, 3, {1, 3}},
      {"Ctrl takes it away again", MK_CONTROL, 1, {3}},
      {"Shift selects from the last item clicked", MK_SHIFT, 0, {0, 1}},
      {"Shift runs from the same item again", MK_SHIFT, 4, {1, 2, 3, 4}},
      {"Ctrl+Shift adds the range to what is selected", MK_SHIFT | MK_CONTROL, 0, {0, 1, 2, 3, 4}},
      {"a plain click starts again", 0, 2, {2}},
  };
  // Each click works on the result of the one before. The row from which Shift selects is moved by
  // plain and Ctrl clicks but not by Shift ones: after the Ctrl click on row 1, Shift on row 0
  // gives 0..1 and Shift on row 4 gives 1..4.
  for (const Case& c : clicks) {
    SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON | c.keys, RowAt(lv, c.row));
    SendMessageW(lv, WM_LBUTTONUP, c.keys, RowAt(lv, c.row));
    EXPECT_EQ(Selected(lv), c.selected) << c.what;
    EXPECT_EQ(Focused(lv), c.row) << c.what;
  }
  // Goes on from the last click, with row 2 selected. Shift+Down stretches to 3, Ctrl+Down takes
  // just the focus to 4, and Ctrl+Space adds 4. The plain Up then moves from the focus at 4 to 3
  // and drops the rest.
  WithKeys({VK_SHIFT}, VK_DOWN, lv);
  EXPECT_EQ(Selected(lv), (std::vector<int>{2, 3}));
  WithKeys({VK_CONTROL}, VK_DOWN, lv);  // the focus moves alone
  EXPECT_EQ(Focused(lv), 4);
  EXPECT_EQ(Selected(lv), (std::vector<int>{2, 3}));
  WithKeys({VK_CONTROL}, VK_SPACE, lv);
  EXPECT_EQ(Selected(lv), (std::vector<int>{2, 3, 4}));
  WithKeys({}, VK_UP, lv);
  EXPECT_EQ(Selected(lv), (std::vector<int>{3}));
  // A single-selection list ignores both keys.
  HWND single = Make(LVS_SINGLESEL);
  SendMessageW(single, WM_LBUTTONDOWN, MK_LBUTTON, RowAt(single, 1));
  SendMessageW(single, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, RowAt(single, 3));
  EXPECT_EQ(Selected(single), (std::vector<int>{3}));
}

// The third argument is the value given with LVM_SORTITEMS, passed on unchanged. With 1 the larger
// data comes first; -1 would turn the order round. The data here is at most 50, so the difference
// fits an int.
int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM sign) { return static_cast<int>(sign * (b - a)); }

TEST_F(ListViews, KeysAreToldFirstDoubleClicksActivateAndItemsSortAndAreFound) {
  HWND lv = Make(0);
  SetFocus(lv);
  SetState(lv, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Parent::log.clear();
  Key(lv, VK_DOWN);
  ASSERT_FALSE(Parent::log.empty());
  EXPECT_EQ(Parent::log[0].code, LVN_KEYDOWN);
  EXPECT_EQ(Parent::log[0].pos, VK_DOWN);
  EXPECT_EQ(Focused(lv), 1);
  // A double click as the mouse delivers it: one click, one double click, then the activation.
  Parent::log.clear();
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMessageW(lv, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, RowAt(lv, 2));
  std::vector<UINT> mouse;
  // The presses also select and move the focus; those notices are left out so that the order of
  // the three mouse notices can be compared by itself.
  for (UINT c : Codes(WM_NOTIFY))
    if (c == NM_CLICK || c == NM_DBLCLK || c == LVN_ITEMACTIVATE) mouse.push_back(c);
  EXPECT_EQ(mouse, (std::vector<UINT>{NM_CLICK, NM_DBLCLK, LVN_ITEMACTIVATE}));
  EXPECT_EQ(ItemsOf(LVN_ITEMACTIVATE), (std::vector<int>{2}));

  // The parent's comparison orders the items by their data.
  EXPECT_TRUE(SendMessageW(lv, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&ByDataDescending)));
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = 0;
  SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // Descending data puts 50, the item Echo, at the top.
  EXPECT_EQ(item.lParam, 50);
  // Finding by data and by text (whole or its start, ignoring case), after the start item, with
  // or without wrapping: texts now run Echo, bravo, Charlie, alpha, Delta.
  struct Find {
    UINT flags;
    const char16_t* text;
    LPARAM data;
    int start;
    LRESULT found;
  };
  // The search begins after the start item, so -1 covers the whole list. Starting at 0, "echo" in
  // row 0 is passed over and found only with LVFI_WRAP. "alp" finds nothing because LVFI_STRING
  // alone wants the whole text; "CH" with LVFI_PARTIAL matches Charlie in row 2.
  const Find finds[] = {
      {LVFI_PARAM, nullptr, 30, -1, 2},          {LVFI_STRING, u"ALPHA", 0, -1, 3},
      {LVFI_STRING, u"alp", 0, -1, -1},          {LVFI_STRING | LVFI_PARTIAL, u"CH", 0, -1, 2},
      {LVFI_STRING, u"echo", 0, 0, -1},          {LVFI_STRING | LVFI_WRAP, u"echo", 0, 0, 0},
      {LVFI_PARAM, nullptr, 99, -1, -1},
  };
  for (const Find& f : finds) {
    LVFINDINFOW info{};
    info.flags = f.flags;
    info.psz = f.text;
    info.lParam = f.data;
    EXPECT_EQ(SendMessageW(lv, LVM_FINDITEMW, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(&info)), f.found)
        << f.flags << " " << f.start;
  }
}

// The platform moves a state from one item to another as one change of the item that gains it,
// inside which the item that loses it is told.
TEST_F(ListViews, AStateMovesAsOneChangeOfTheItemThatGainsIt) {
  using Told = std::vector<std::string>;
  struct Case {
    const char* what;
    DWORD style;
    int had;  // the item that holds `hadState` first
    UINT hadState;
    int item;  // LVM_SETITEMSTATE of this item, state and mask
    UINT state, mask;
    Told told;
  };
  const UINT both = LVIS_FOCUSED | LVIS_SELECTED;
  // In the first case item 3 goes from 3 to 2: it loses the focus but stays selected, as the list
  // allows several selections. In the single-selection case it is the selection that item 3 gives
  // up. The last case has a question and no change told, since the old and new states are equal.
  const Case cases[] = {
      {"focus and selection, another item focused and selected", 0, 3, both, 1, both, both,
       {"changing 1 3<0", "changing 3 2<3", "changed 3 2<3", "changed 1 3<0"}},
      {"the focus alone", 0, 3, LVIS_FOCUSED, 1, LVIS_FOCUSED, LVIS_FOCUSED,
       {"changing 1 1<0", "changing 3 0<1", "changed 3 0<1", "changed 1 1<0"}},
      {"a second selection in a single-selection list", LVS_SINGLESEL, 3, LVIS_SELECTED, 1, LVIS_SELECTED,
       LVIS_SELECTED, {"changing 1 2<0", "changing 3 0<2", "changed 3 0<2", "changed 1 2<0"}},
      {"selecting a selected item again is asked about, and nothing changes", 0, 1, LVIS_SELECTED, 1,
       LVIS_SELECTED, LVIS_SELECTED, {"changing 1 2<2"}},
  };
  for (const Case& c : cases) {
    HWND lv = Make(c.style);
    SetState(lv, c.had, c.hadState, c.hadState);
    Parent::log.clear();
    SetState(lv, c.item, c.state, c.mask);
    EXPECT_EQ(Trace(lv), c.told) << c.what;
    DestroyWindow(lv);
  }
  // A single-selection list cannot select every item; it can clear them all.
  HWND single = Make(LVS_SINGLESEL);
  SetState(single, 2, LVIS_SELECTED, LVIS_SELECTED);
  LVITEMW all{};
  all.state = all.stateMask = LVIS_SELECTED;
  // The index -1 means all items. The refusal leaves the selection on item 2, and clearing through
  // the same index works.
  EXPECT_FALSE(SendMessageW(single, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(Selected(single), (std::vector<int>{2}));
  all.state = 0;
  EXPECT_TRUE(SendMessageW(single, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(Selected(single), std::vector<int>{});
}

TEST_F(ListViews, AKeyMovesTheSelectionFirstAndTheFocusInsideTheChangeOfTheItemThatGainsIt) {
  struct Case {
    const char* what;
    int clicked;  // the item a click selected and focused first
    int held;     // a key held down, or 0
    int key;
    std::vector<std::string> told;
  };
  // With Down, item 1 first gives up the selection (3 to 1), then item 2 gains both states, and
  // inside that change item 1 loses the focus (1 to 0). With Shift held the first part is missing
  // and item 1 ends at 2, selected without the focus.
  const Case cases[] = {
      {"Down", 1, 0, VK_DOWN,
       {"keydown", "changing 1 1<3", "changed 1 1<3", "changing 2 3<0", "changing 1 0<1", "changed 1 0<1",
        "changed 2 3<0"}},
      {"Shift+Down keeps the first item selected", 1, VK_SHIFT, VK_DOWN,
       {"keydown", "changing 2 3<0", "changing 1 2<3", "changed 1 2<3", "changed 2 3<0"}},
      {"Home", 2, 0, VK_HOME,
       {"keydown", "changing 2 1<3", "changed 2 1<3", "changing 0 3<0", "changing 2 0<1", "changed 2 0<1",
        "changed 0 3<0"}},
      {"Space on the focused, selected item asks again", 1, 0, VK_SPACE, {"keydown", "changing 1 3<3"}},
  };
  for (const Case& c : cases) {
    HWND lv = Make(0);
    SetFocus(lv);
    SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, RowAt(lv, c.clicked));
    SendMessageW(lv, WM_LBUTTONUP, 0, RowAt(lv, c.clicked));
    // The held key goes down and is handled before the log is cleared, so its own key-down notice
    // is not part of the expected list.
    if (c.held) QvInjectKey(c.held, true);
    QvPumpMessages();
    Parent::log.clear();
    QvInjectKeyPress(c.key);
    QvPumpMessages();
    EXPECT_EQ(Trace(lv), c.told) << c.what;
    // Released before the next case; otherwise the Home and Space cases would run with Shift held.
    if (c.held) QvInjectKey(c.held, false);
    QvPumpMessages();
    DestroyWindow(lv);
  }
}

TEST_F(ListViews, AClickReleasesTheCaptureSelectsTakesTheFocusAndIsToldLast) {
  using Told = std::vector<std::string>;
  // All three kinds of click must give this same list, as item 1 starts without any state and no
  // other item of the list has one. The focus moves after the selection has changed, and NM_CLICK
  // closes the list.
  const Told toFocus = {"releasedcapture", "changing 1 3<0", "changed 1 3<0", "killfocus other", "setfocus", "click"};
  struct Case {
    const char* what;
    DWORD style;
    WPARAM keys;
  };
  for (const Case& c : {Case{"a click", 0, 0}, Case{"a Ctrl+click", 0, MK_CONTROL},
                        Case{"a click in a single-selection list", LVS_SINGLESEL, 0}}) {
    // A second list takes the focus first, so that the clicked one has to take it over and the
    // loss is logged as "killfocus other".
    HWND other = Make(0, 1);
    HWND lv = Make(c.style);
    SetFocus(other);
    Parent::log.clear();
    SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON | c.keys, RowAt(lv, 1));
    SendMessageW(lv, WM_LBUTTONUP, c.keys, RowAt(lv, 1));
    EXPECT_EQ(Trace(lv), toFocus) << c.what;
    EXPECT_EQ(GetFocus(), lv) << c.what;
    DestroyWindow(lv);
    DestroyWindow(other);
  }
  // A press below the items clears the selection; the focused item keeps the focus.
  HWND lv = Make(0);
  SetFocus(lv);
  SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  SetState(lv, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  RECT last{};
  SendMessageW(lv, LVM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&last));
  // Five pixels under the last row is inside the list but on no item.
  const LPARAM below = MAKELPARAM(5, last.bottom + 5);
  Parent::log.clear();
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, below);
  SendMessageW(lv, WM_LBUTTONUP, 0, below);
  // Items 1 and 3 lose the selection one by one in the order of their rows. Item 3 ends at 1,
  // which is the focus alone.
  EXPECT_EQ(Trace(lv), (Told{"releasedcapture", "changing 1 0<2", "changed 1 0<2", "changing 3 1<3", "changed 3 1<3",
                             "click"}));
  EXPECT_EQ(Selected(lv), std::vector<int>{});
  EXPECT_EQ(Focused(lv), 3);
  // A double click as the mouse delivers it selects once, then activates.
  Parent::log.clear();
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMessageW(lv, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, RowAt(lv, 2));
  // The first press moves the states to item 2; the focus leaves item 3 inside that change. The
  // second press releases the capture again but changes no state, and the activation comes after
  // the double click.
  EXPECT_EQ(Trace(lv), (Told{"releasedcapture", "changing 2 3<0", "changing 3 0<1", "changed 3 0<1", "changed 2 3<0",
                             "click", "releasedcapture", "dblclk", "activate 2"}));
  EXPECT_EQ(Selected(lv), std::vector<int>{2});
}

TEST_F(ListViews, DeletingTellsTheStateLostFirstAndPassesTheFocusOn) {
  using Told = std::vector<std::string>;
  HWND lv = Make(0, 3);
  SetState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Parent::log.clear();
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 1, 0));
  // The states are taken away as a normal change before the item goes, so a parent that counts
  // selected items from these notices stays right.
  EXPECT_EQ(Trace(lv), (Told{"changing 1 0<3", "changed 1 0<3", "delete 1"}));
  // The item that was at 2 has moved up to 1 and holds the focus. That gain does not appear in the
  // list above, and the selection is not passed on.
  EXPECT_EQ(Focused(lv), 1);
  EXPECT_EQ(Selected(lv), std::vector<int>{});
  // The last item deleted gives the focus to the one before it.
  Parent::log.clear();
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 1, 0));
  // The item had just the focus, so the change is from 1 to 0 and not from 3. With no item after
  // it, the one before it, 0, takes the focus.
  EXPECT_EQ(Trace(lv), (Told{"changing 1 0<1", "changed 1 0<1", "delete 1"}));
  EXPECT_EQ(Focused(lv), 0);
  // All items: from the last to the first.
  HWND three = Make(0, 3);
  Parent::log.clear();
  EXPECT_TRUE(SendMessageW(three, LVM_DELETEALLITEMS, 0, 0));
  // The general notice comes first, then the items from the end, so each index told is still valid
  // at that moment. There are no state changes here, since no item had a state.
  EXPECT_EQ(Trace(three), (Told{"deleteall", "delete 2", "delete 1", "delete 0"}));
}

TEST_F(ListViews, InsertsAndTextsAnswerAndAreToldAsThePlatformDoes) {
  using Told = std::vector<std::string>;
  HWND lv = Make(0, 2);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name")};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  Parent::log.clear();
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<LPWSTR>(u"new");
  item.iItem = -1;
  // A negative index is refused with -1 and nothing is told, which is why the list of notices
  // below has two inserts for three tries.
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), -1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 2);
  item.iItem = 0;
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  item.iItem = 99;  // past the end: appended
  // The list holds three items by now, so the appended one gets index 3, and that is also the
  // index told to the parent instead of 99.
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 3);
  EXPECT_EQ(Trace(lv), (Told{"insert 0", "insert 3"}));
  // A text of a subitem the list has no column for is refused; another is told as a change of
  // the item's text.
  Parent::log.clear();
  LVITEMW sub{};
  // Two columns were inserted, 0 and 1, so subitem 5 has no place. The refusal comes without
  // asking the parent.
  sub.iSubItem = 5;
  sub.pszText = const_cast<LPWSTR>(u"five");
  EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub)));
  sub.iSubItem = 1;
  EXPECT_TRUE(SendMessageW(lv, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub)));
  // The notice names item 0 and its text.
  EXPECT_EQ(Trace(lv), (Told{"changing 0 text", "changed 0 text"}));
  WCHAR buf[16] = {};
  sub.pszText = buf;
  sub.cchTextMax = 16;
  SendMessageW(lv, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub));
  EXPECT_EQ(std::u16string(buf), u"five");
}

TEST_F(CommonControls, ToolbarButtonsInARebarBand) {
  HWND rebar = Child(REBARCLASSNAMEW, RBS_BANDBORDERS | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1, 1, 30);
  ASSERT_TRUE(rebar);
  EXPECT_EQ(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0), 0);
  // Made as a child of parent_ and moved into the rebar later, when its band is inserted. The CCS_
  // styles keep the toolbar from sizing and placing itself, which is the band's task.
  HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE |
                             CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, 0, 200, 26, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xE800)), nullptr, nullptr);
  // Has to come before the buttons are added: it tells the toolbar how large one TBBUTTON is, and
  // so how to step through the array.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // The separator is a button of its own and takes index 1, so command 202 is found at index 2 and
  // the count is 4. The two TBSTYLE_CHECKGROUP buttons lie side by side and form a group; 203
  // starts as the checked one.
  TBBUTTON buttons[4] = {{0, 201, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                         {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
                         {1, 202, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
                         {2, 203, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECKGROUP, {}, 0, 0}};
  EXPECT_TRUE(SendMessageW(bar, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons)));
  REBARBANDINFOW band{};
  band.cbSize = sizeof band;
  band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE;
  band.fStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP;
  band.hwndChild = bar;
  // RBBIM_CHILDSIZE in the mask is what makes these two minimum sizes count.
  band.cxMinChild = 100;
  band.cyMinChild = 26;
  // The index -1 appends the band. Inserting it makes the rebar the toolbar's parent.
  EXPECT_TRUE(SendMessageW(rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
  EXPECT_EQ(GetParent(bar), rebar);
  EXPECT_EQ(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0), 1);
  RECT rr{};
  GetClientRect(rebar, &rr);
  // The rebar was created 1 by 1 and has taken the width of its parent, 400.
  EXPECT_EQ(rr.right, 400);  // across the top of its parent
  EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 202, 0), 2);
  EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 4);
  // A click on a button reaches the rebar's parent as a command; a disabled button sends none.
  RECT item{};
  SendMessageW(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  Click(bar, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  ASSERT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_CLICKED}));
  EXPECT_EQ(Parent::log.back().pos, 202);
  EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, 202, 0));
  EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONCHECKED, 203, 0));  // the group keeps one checked
  // The low word is the new enabled state. The second click then leaves the number of commands at
  // one.
  SendMessageW(bar, TB_ENABLEBUTTON, 201, MAKELONG(FALSE, 0));
  SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  Click(bar, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  EXPECT_EQ(Codes(WM_COMMAND).size(), 1u);
  // An unknown command id answers -1, which differs from the zero of a button that has no state
  // set.
  EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, 999, 0), -1);
}

}  // namespace
