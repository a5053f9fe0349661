// Window services of the control library: dialog units, kind tests by name, messages to the
// children, show / enable with a label, attaching dialog items, the list-box selection keeper.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "util/DialogUnits.h"
#include "util/ListBoxSelection.h"
#include "util/WindowHelpers.h"

namespace {

// Answers WM_GETFONT with whatever the test has put into the member, so one window can stand for
// both cases: no font set, and a known font.
class CFontWindow : public CWnd {
 public:
  HFONT font = nullptr;
  LRESULT OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(font); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFontWindow, CWnd)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

TEST(DialogUnits, BaseUnitsComeFromTheWindowFont) {
  CFontWindow w;
  ASSERT_TRUE(w.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  SIZE base;
  GetFontBaseUnits(&w, &base);
  EXPECT_EQ(base.cx, 8);  // no font: the system's units
  EXPECT_EQ(base.cy, 16);
  w.font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  GetFontBaseUnits(&w, &base);
  EXPECT_EQ(base.cx, 6);
  EXPECT_EQ(base.cy, 12);
  // Across, a dialog unit is a quarter of the base width, and down an eighth of the base height.
  // With 6 x 12, 217 units give 217 x 12 / 8 = 325.5 and so 326 pixels, and 5 units across give
  // 7.5 and so 8.
  struct Case {
    RECT du, px;
  };
  const Case cases[] = {
      {{0, 0, 252, 217}, {0, 0, 378, 326}},
      {{4, 8, 5, 9}, {6, 12, 8, 14}},  // MulDiv rounds halves away from zero
      {{-4, -8, 0, 0}, {-6, -12, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT r = c.du;
    DialogUnitsToPixels(&w, &r);
    EXPECT_TRUE(EqualRect(&r, &c.px)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  RECT back{0, 0, 378, 326};
  // Rounding can lose a fraction on the way out, yet the way back finds the same units: 326 x 8 /
  // 12 = 217.3 gives 217.
  PixelsToDialogUnits(&w, &back);
  EXPECT_EQ(back.right, 252);
  EXPECT_EQ(back.bottom, 217);
  // The window goes first, because it hands out the font for as long as it exists.
  w.DestroyWindow();
  DeleteObject(w.font);
}

class CCtlThing : public CWnd {
  DECLARE_DYNAMIC(CCtlThing)
};
IMPLEMENT_DYNAMIC(CCtlThing, CWnd)

TEST(WindowHelpers, KindTestsCompareNamesIgnoringCase) {
  // The test walks the chain of runtime classes from CCtlThing through CWnd up to CObject and
  // compares whole names: one letter less or more does not match. CDialog is no base of this
  // class, and a null class matches nothing.
  CCtlThing thing;
  EXPECT_TRUE(IsKindOfByName(thing.GetRuntimeClass(), "CCtlThing"));
  EXPECT_TRUE(IsKindOfByName(thing.GetRuntimeClass(), "cctlthing"));
  EXPECT_TRUE(IsKindOfByName(thing.GetRuntimeClass(), "cwND"));
  EXPECT_TRUE(IsKindOfByName(thing.GetRuntimeClass(), "CObject"));
  EXPECT_FALSE(IsKindOfByName(thing.GetRuntimeClass(), "CCtlThin"));
  EXPECT_FALSE(IsKindOfByName(thing.GetRuntimeClass(), "CCtlThings"));
  EXPECT_FALSE(IsKindOfByName(thing.GetRuntimeClass(), "CDialog"));
  EXPECT_FALSE(IsKindOfByName(nullptr, "CWnd"));
}

// The ids of the children that received WM_USER, in order of arrival.
std::vector<int> g_order;
std::vector<int> g_shown;  // the ids of the windows that were shown or hidden, in order

// Records which child gets which message. Child 2 destroys itself while it handles WM_USER, so a
// sender that looks for the next sibling only after the send would lose its place.
LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SHOWWINDOW) g_shown.push_back(GetDlgCtrlID(h));
  if (m == WM_USER) {
    g_order.push_back(GetDlgCtrlID(h));
    if (GetDlgCtrlID(h) == 2) DestroyWindow(h);  // a child that goes away on the message
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST(WindowHelpers, MessagesReachEveryChildInOrderAndLabelsFollowTheirControls) {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"QvCounting";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  CWnd control, label;
  // For a child window the menu argument carries the control id, which GetDlgItem and GetDlgCtrlID
  // use later.
  for (int id = 1; id <= 3; ++id)
    ASSERT_TRUE(CreateWindowExW(0, u"QvCounting", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, parent.m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr));
  g_order.clear();
  // Child 3 has to be reached although child 2 no longer exists when its turn is over.
  SendMessageToChildren(&parent, WM_USER, 0, 0);
  EXPECT_EQ(g_order, (std::vector<int>{1, 2, 3}));
  control.Attach(GetDlgItem(parent.m_hWnd, 1));
  label.Attach(GetDlgItem(parent.m_hWnd, 3));
  // Cleared so that nothing recorded while the windows were created counts as a change made by
  // ShowEnableControl.
  g_shown.clear();
  // A control is enabled only when it is both shown and enabled, so the TRUE for enable has no
  // effect on a hidden one.
  ShowEnableControl(FALSE, TRUE, &control, &label);  // hidden ones are disabled
  EXPECT_EQ(g_shown, (std::vector<int>{3, 1}));     // the label first
  for (CWnd* w : {&control, &label}) {
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_FALSE(w->IsWindowEnabled());
  }
  // The label is optional; the control is shown but stays disabled.
  ShowEnableControl(TRUE, FALSE, &control, nullptr);
  EXPECT_TRUE(control.IsWindowVisible());
  EXPECT_FALSE(control.IsWindowEnabled());
  ShowEnableControl(TRUE, TRUE, &control, &label);
  EXPECT_TRUE(label.IsWindowEnabled());
  // Both objects give up their windows here: child 3 is attached to another CWnd below, and a
  // window may belong to one permanent CWnd at a time.
  control.Detach();
  label.Detach();
  // Attaching dialog items.
  CDataExchange dx(&parent, FALSE);
  CWnd item;
  EXPECT_TRUE(CtlAttachDlgItem(&dx, 3, &item));
  EXPECT_EQ(item.m_hWnd, GetDlgItem(parent.m_hWnd, 3));
  EXPECT_TRUE(CtlAttachDlgItem(&dx, 1, &item));  // has a window already: left alone
  EXPECT_EQ(item.m_hWnd, GetDlgItem(parent.m_hWnd, 3));
  CWnd missing;
  // An id without a window is an exception here, not a FALSE result.
  EXPECT_THROW(CtlAttachDlgItem(&dx, 99, &missing), CNotSupportedException);
  // Takes the object off the window while the window still exists; the parent destroys its
  // children next.
  item.UnsubclassWindow();
  parent.DestroyWindow();
}

TEST(ListBoxSelection, RestoresByTextThenItemDataThenIndex) {
  CWnd list;
  list.Attach(CreateWindowExW(0, u"ListBox", u"", WS_POPUP | LBS_NOTIFY, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr));
  ASSERT_TRUE(list.m_hWnd);
  // Refills the list from scratch. The item data is set at the index that LB_ADDSTRING returned,
  // so text and data stay paired.
  auto fill = [&](std::vector<std::pair<const char16_t*, LPARAM>> items) {
    list.SendMessage(LB_RESETCONTENT);
    for (auto& [text, data] : items) {
      const LRESULT i = list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      list.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), data);
    }
  };
  fill({{u"a", 1}, {u"Soft 2", 2}, {u"c", 3}});
  list.SendMessage(LB_SETCURSEL, 1);
  // Save keeps three things about the selected item: text, item data and index. Restore tries them
  // in that order on whatever the list holds by then, and its argument decides whether some item
  // is selected when none of them fits.
  CListBoxSelection sel(&list);
  sel.Save();
  EXPECT_EQ(sel.m_strText, CStringW(u"Soft 2"));
  EXPECT_EQ(sel.m_nItemData, 2);
  // Saved are "Soft 2", data 2 and index 1. In the second case the data match at index 0 wins over
  // the saved index; in the last one the list has no index 1 any more.
  const struct {
    std::vector<std::pair<const char16_t*, LPARAM>> items;
    BOOL selectOne;
    LRESULT selected;
  } cases[] = {
      {{{u"x", 9}, {u"soft 2 (copy)", 8}}, FALSE, 1},  // a text that begins with it, any case
      {{{u"renamed", 2}, {u"y", 5}}, FALSE, 0},       // by item data
      {{{u"p", 7}, {u"q", 6}, {u"r", 4}}, FALSE, 1},  // by index
      {{{u"only", 4}}, FALSE, -1},                    // nothing fits, no fallback
  };
  for (const auto& c : cases) {
    fill(c.items);
    list.SendMessage(LB_SETCURSEL, 0);  // a selection the refill left is cleared first
    sel.Restore(c.selectOne);
    EXPECT_EQ(list.SendMessage(LB_GETCURSEL), c.selected) << c.items.size() << " " << c.selectOne;
  }
  // The fallback takes the last item when the list is now shorter than the saved index, the
  // first one when nothing was selected before.
  fill({{u"a", 1}, {u"b", 2}, {u"c", 3}, {u"Soft 2", 0}});
  list.SendMessage(LB_SETCURSEL, 3);
  sel.Save();
  EXPECT_EQ(sel.m_nIndex, 3);
  EXPECT_EQ(sel.m_nItemData, 0);
  fill({{u"x", 0}, {u"y", 0}, {u"z", 0}});  // no item data was saved: data 0 does not match
  sel.Restore(FALSE);
  EXPECT_EQ(list.SendMessage(LB_GETCURSEL), -1);
  sel.Restore(TRUE);
  // The saved index 3 lies beyond the three items, so the last one, index 2, is taken.
  EXPECT_EQ(list.SendMessage(LB_GETCURSEL), 2);
  // -1 removes the selection, and Save then replaces the older state with "nothing selected".
  list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1));
  sel.Save();
  EXPECT_EQ(sel.m_nIndex, -1);
  sel.Restore(TRUE);
  EXPECT_EQ(list.SendMessage(LB_GETCURSEL), 0);
  // Detach returns the handle, so the window is destroyed once, here, and the object's destructor
  // finds none.
  DestroyWindow(list.Detach());
}

TEST(ParseDateText, MonthDayYearAtLocalMidnight) {
  // A day has to exist in its month: Feb 29 passes for 2024 and is refused for 2023, not carried
  // over to March 1. Both 0x13 (16 + 3) and 023 (2 x 8 + 3) mean day 19.
  const struct {
    const char16_t* text;
    int year, month, day;  // 0: refused
  } cases[] = {
      {u"Jun 19 2022", 2022, 6, 19},
      {u"jun 19 2022", 2022, 6, 19},
      {u"  DEC 31 1999", 1999, 12, 31},
      {u"Feb 29 2024", 2024, 2, 29},
      {u"Jun 0x13 2022", 2022, 6, 19},  // %i reads hexadecimal
      {u"Jun 023 2022", 2022, 6, 19},   // and octal
      {u"Foo 19 2022", 0, 0, 0},        // no such month
      {u"June 19 2022", 0, 0, 0},
      {u"Feb 29 2023", 0, 0, 0},
      {u"Apr 31 2022", 0, 0, 0},
      {u"Jun 0 2022", 0, 0, 0},
      {u"Jun 19 1969", 0, 0, 0},
      {u"Jun 19", 0, 0, 0},
      {u"", 0, 0, 0},
      // A month word longer than its field: the rest is read as the day, which fails.
      {u"Junxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 19 2022", 0, 0, 0},
  };
  for (const auto& c : cases) {
    LONGLONG t = -1;
    const BOOL ok = ParseDateText(&t, c.text);
    EXPECT_EQ(ok, c.year != 0) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // Refused texts have no time to check.
    if (!ok || !c.year) continue;
    struct tm local {};
    ASSERT_TRUE(QvUnixToLocalTm(t, &local));
    // The year in a tm counts from 1900 and the month from 0.
    EXPECT_EQ(local.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm_mon + 1, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
    // Hours, minutes and seconds summed to seconds of the day: zero means exactly midnight in
    // local time.
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
  }
  // A null result pointer and a null text are refused, not followed.
  EXPECT_FALSE(ParseDateText(nullptr, u"Jun 19 2022"));
  LONGLONG t = 0;
  EXPECT_FALSE(ParseDateText(&t, nullptr));
}

}  // namespace

namespace {

// The window is moved but never resized. Each edge that sticks out adds its own shift: 280 to 330
// is 30 past the right edge and moves to 250 to 300. In the last case both sides stick out, so the
// shifts add up: +50 for the left and -150 for the right give -100, and 50 becomes -50.
TEST(WindowHelpers, WindowsAreKeptInsideTheirArea) {
  const RECT area = {100, 100, 300, 250};
  struct Case {
    RECT start;
    RECT expected;
  } cases[] = {{{120, 120, 170, 170}, {120, 120, 170, 170}},   // inside: not moved
               {{280, 90, 330, 140}, {250, 100, 300, 150}},    // past the right and above the top
               {{50, 230, 100, 280}, {100, 200, 150, 250}},    // left of and below the area
               {{50, 50, 450, 400}, {-50, -50, 350, 300}}};    // larger: both moves added
  for (const Case& c : cases) {
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, u"Static", u"", WS_POPUP, c.start.left, c.start.top, c.start.right - c.start.left,
                           c.start.bottom - c.start.top, nullptr, nullptr));
    KeepWindowInRect(&w, &area);
    RECT r;
    w.GetWindowRect(&r);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    w.DestroyWindow();
  }
  // A child moves in its parent's client coordinates.
  CWnd parent, child;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300, nullptr, nullptr));
  ASSERT_TRUE(child.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 150, 10, 100, 20, parent.m_hWnd, nullptr));
  const RECT parentArea = {100, 100, 300, 400};
  // The area is in screen coordinates. The child lies at 250 to 350 on the screen, 50 too far
  // right, and ends at 200 to 300, which is 100 to 200 inside the parent. Moving it to the screen
  // position directly would put it 100 pixels off.
  KeepWindowInRect(&child, &parentArea);
  RECT r;
  child.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 200);
  // The possible ancestor comes first and the window second. A window counts as its own ancestor,
  // and a null ancestor gives FALSE.
  EXPECT_TRUE(IsWindowOrAncestor(parent.m_hWnd, child.m_hWnd));
  EXPECT_TRUE(IsWindowOrAncestor(child.m_hWnd, child.m_hWnd));
  EXPECT_FALSE(IsWindowOrAncestor(child.m_hWnd, parent.m_hWnd));
  EXPECT_FALSE(IsWindowOrAncestor(nullptr, child.m_hWnd));
  parent.DestroyWindow();
}

// A window object whose class names its window class, as the library's controls do.
class CStaticWindow : public CWnd {
 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.lpszClass = u"Static";
    return TRUE;
  }
};

// The new window takes over the item's id, place and extended style, and the old window is
// destroyed. Of the ordinary style the low bits are dropped: their meaning depends on the window
// class, so they would say something else to the replacement.
TEST(WindowHelpers, ADialogItemIsReplacedByAWindowOfAnotherClass) {
  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, nullptr, nullptr));
  HWND item = CreateWindowExW(WS_EX_CLIENTEDGE, u"Static", u"old", WS_CHILD | WS_VISIBLE | 0x0001, 10, 20, 80, 30,
                              dialog.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
  ASSERT_TRUE(item);
  CDataExchange dx(&dialog, FALSE);
  CStaticWindow replacement;
  EXPECT_TRUE(ReplaceDlgItem(&dx, 7, &replacement));
  EXPECT_FALSE(IsWindow(item));
  EXPECT_EQ(GetDlgItem(dialog.m_hWnd, 7), replacement.m_hWnd);
  EXPECT_EQ(replacement.GetStyle(), static_cast<DWORD>(WS_CHILD | WS_VISIBLE)) << "the control's own style bits go";
  EXPECT_TRUE(replacement.GetExStyle() & WS_EX_CLIENTEDGE);
  RECT r;
  replacement.GetWindowRect(&r);
  dialog.ScreenToClient(&r);
  // The size is kept along with the position: 10 + 80 = 90 and 20 + 30 = 50.
  const RECT expected = {10, 20, 90, 50};
  EXPECT_TRUE(EqualRect(&r, &expected));
  CWnd none;
  // A missing item gives FALSE here, where CtlAttachDlgItem throws.
  EXPECT_FALSE(ReplaceDlgItem(&dx, 99, &none));
  dialog.DestroyWindow();
}

}  // namespace
