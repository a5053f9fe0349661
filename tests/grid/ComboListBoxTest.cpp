// The popup list: sorted adding and the selection, deleting, the ideal height measured with its
// own font, Page Down, and the mouse loop (a pick, a release outside, Esc, and the messages it
// dispatches meanwhile, a quit included).
#include <gtest/gtest.h>

#include "grid/ComboListBox.h"
#include "tests/grid/GridTestWindows.h"

using namespace gridtest;

namespace {

constexpr DWORD kSorted = 0x2 | 0x40;  // LBS_SORT | LBS_HASSTRINGS

std::vector<std::u16string> Texts(const CComboListBox& l) {
  std::vector<std::u16string> out;
  for (int i = 0; i < l.GetCount(); ++i) {
    CStringW t;
    l.GetText(i, t);
    out.emplace_back(t.GetString(), static_cast<size_t>(t.GetLength()));
  }
  return out;
}

TEST(ComboList, SortedAddingKeepsTheSelectedItem) {
  CComboListBox l;
  ASSERT_TRUE(l.Create(WS_POPUP | kSorted));
  l.AddString(u"B");
  l.AddString(u"D");
  EXPECT_EQ(l.AddString(u"C"), 1);
  EXPECT_EQ(l.AddString(u"B"), 1);  // after the equal one
  EXPECT_EQ(Texts(l), (std::vector<std::u16string>{u"B", u"B", u"C", u"D"}));
  l.SetCurSel(2);
  EXPECT_EQ(l.AddString(u"A"), 0);
  EXPECT_EQ(l.GetCurSel(), 3);  // still C
  l.AddString(u"Z");
  EXPECT_EQ(l.GetCurSel(), 3);
  EXPECT_EQ(l.DeleteString(0), 0);
  EXPECT_EQ(l.GetCurSel(), 2);
  l.DeleteString(2);
  EXPECT_EQ(l.GetCurSel(), -1);
  EXPECT_EQ(l.DeleteString(9), -1);
  EXPECT_EQ(l.AddString(nullptr), -1);
  EXPECT_EQ(l.SetCurSel(-2), -1);
  EXPECT_EQ(l.SelectString(2, u"B"), -1);  // only after index 2
  EXPECT_EQ(l.SelectString(-1, u"B"), 0);
  // An item sorted in at the selection's own index pushes the selection on with its item.
  CComboListBox m;
  ASSERT_TRUE(m.Create(WS_POPUP | kSorted));
  for (const char16_t* t : {u"A", u"B", u"C"}) m.AddString(t);
  m.SetCurSel(1);
  EXPECT_EQ(m.AddString(u"A"), 1);
  EXPECT_EQ(m.GetCurSel(), 2);
  CStringW selected;
  m.GetText(m.GetCurSel(), selected);
  EXPECT_EQ(selected, u"B");
}

TEST(ComboList, TheIdealHeightComesFromTheListsOwnFont) {
  CComboListBox l;
  ASSERT_TRUE(l.Create(WS_POPUP));
  EXPECT_EQ(l.GetIdealHeight(), 30);
  for (int i = 0; i < 25; ++i) l.AddString(u"x");
  const int row = l.GetItemHeight(0);
  EXPECT_EQ(l.GetIdealHeight(), 1 + 10 * row);
  HFONT big = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  l.hFont = big;
  EXPECT_GT(l.GetItemHeight(0), row + 10);
  l.hFont = nullptr;
  DeleteObject(big);
  // Page Down from item 3 shows items from 3 on and selects item 12.
  l.SetWindowPos(nullptr, 0, 0, 100, l.GetIdealHeight(), SWP_NOZORDER);
  l.SetCurSel(3);
  l.SendMessage(WM_KEYDOWN, VK_NEXT);
  EXPECT_EQ(l.GetCurSel(), 12);
  EXPECT_EQ(l.nTopIndex, 3);
}

class ComboTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(list.Create(WS_POPUP));
    for (const char16_t* t : {u"one", u"two", u"three"}) list.AddString(t);
    list.SetWindowPos(nullptr, 100, 100, 120, list.GetIdealHeight(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  POINT ItemPoint(int i) {
    RECT r{};
    list.GetItemRect(i, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    list.ClientToScreen(&p);
    return p;
  }
  void TearDown() override { QvClearIdleScript(); }
  CComboListBox list;
};

TEST_F(ComboTrack, AReleaseOverAnItemPicksItAndOutsideOrEscPicksNothing) {
  struct Case {
    int item;  // -1: outside; -2: Esc
    BOOL picked;
    int selection;
  };
  for (const Case& c : {Case{1, TRUE, 1}, Case{-1, FALSE, 2}, Case{-2, FALSE, 2}}) {
    SCOPED_TRACE(c.item);
    QvScriptIdle([&] {
      QvInjectMouse(WM_MOUSEMOVE, ItemPoint(2));
      if (c.item == -2) {
        QvInjectKeyPress(VK_ESCAPE);
        return;
      }
      QvInjectMouse(WM_LBUTTONDOWN, ItemPoint(std::max(c.item, 0)));
      QvInjectMouse(WM_LBUTTONUP, c.item >= 0 ? ItemPoint(c.item) : POINT{5, 5});
    });
    if (c.item == -1) list.SetCurSel(2);
    list.SetFocus();
    EXPECT_EQ(list.TrackPopup(), c.picked);
    EXPECT_EQ(list.GetCurSel(), c.item == -1 ? 0 : c.selection);
    EXPECT_EQ(::GetCapture(), nullptr);
  }
}

// Other windows' timers and posted messages are dispatched while the list tracks; a quit ends
// the tracking and is seen again by the loop outside.
TEST_F(ComboTrack, TheLoopDispatchesWhatIsNotItsOwnAndKeepsAQuit) {
  static int ticks = 0;
  ticks = 0;
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  QvScopedClock clock;
  ::SetTimer(other.m_hWnd, 9, 1, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
  // Each idle step moves the layer's clock on by a timer's least period, so that the timer comes due.
  QvScriptIdle([&clock] { clock->Advance(10); });
  QvScriptIdle([&clock] { clock->Advance(10); });
  QvScriptIdle([] { ::PostQuitMessage(4); });
  EXPECT_FALSE(list.TrackPopup());
  EXPECT_GT(ticks, 0);
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  ::KillTimer(other.m_hWnd, 9);
  other.DestroyWindow();
}

}  // namespace
