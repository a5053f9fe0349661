// The bound list box and the check list box: filling from a string list, the binding in data
// and text mode, the change notice, the cell layout of owner-drawn rows, hit testing, item
// heights, record mode, and the check states a click cycles.
#include <gtest/gtest.h>

#include "controls/CtlFactory.h"
#include "controls/CtlListBox.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

using qvtest::CallsStarting;

// String list 721 of the resource module: three items.
constexpr int kThreeItems = 721;
constexpr DWORD kOwnerDrawStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;

class ListBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make());
  }
  void TearDown() override {
    if (list.m_hWnd) list.DestroyWindow();
    parent.DestroyWindow();
  }
  void Make(CCtlListBox& l, DWORD style = kOwnerDrawStyle, RECT r = {0, 0, 200, 160}) {
    ASSERT_TRUE(l.Create(u"ignored", u"", style, r, &parent, 100));
  }
  void Add(CCtlListBox& l, std::initializer_list<const char16_t*> texts) {
    for (const char16_t* t : texts) l.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  int Selection(CWnd& l) { return static_cast<int>(l.SendMessage(LB_GETCURSEL)); }

  qvtest::ResourceModule resources;
  qvtest::CNoticeParent parent;
  CCtlListBox list;
};

TEST_F(ListBox, IsAlwaysASystemListBoxFilledFromItsSource) {
  Make(list);
  WCHAR name[32]{};
  GetClassNameW(list.m_hWnd, name, 32);
  EXPECT_EQ(CStringW(name).CompareNoCase(u"LISTBOX"), 0);

  int table[] = {3, 7, 9};
  list.SetItemSource(1, kThreeItems, table);
  ASSERT_EQ(list.SendMessage(LB_GETCOUNT), 3);
  EXPECT_EQ(list.SendMessage(LB_GETITEMDATA, 2), 9);
  EXPECT_EQ(list.GetColumnText(0, 0), CStringW(u"Download as bitmaps"));

  // Another source for one fill leaves the list's own source alone; -1 and null refill from it.
  int other[] = {20, 21, 22, 23};
  list.FillItems(612, other, 4);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 4);
  EXPECT_EQ(list.SendMessage(LB_GETITEMDATA, 1), 21);
  EXPECT_EQ(list.nListID, kThreeItems);
  EXPECT_EQ(list.pItemData, table);
  list.FillItems(-1, nullptr);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 3);
  EXPECT_EQ(list.SendMessage(LB_GETITEMDATA, 0), 3);

  // Without a table the data are the positions; a table shorter than the list is never read
  // past its end: the items it has no entry for are left out.
  list.SetItemSource(1, kThreeItems, nullptr);
  EXPECT_EQ(list.SendMessage(LB_GETITEMDATA, 2), 2);
  int two[] = {5, 6};
  list.SetItemSource(1, kThreeItems, two, 2);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 2);
  // A string list that does not exist leaves the list empty.
  list.SetItemSource(1, 99999, nullptr);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 0);
}

TEST_F(ListBox, DataModeBindsTheSelectedItemsData) {
  Make(list);
  int table[] = {3, -1, 7, 9};
  list.SetItemSource(1, 612, table, 4);
  int value = 7;
  list.val = CCtlVal(&value);
  struct Case {
    int bound;
    int selected;
  } cases[] = {{7, 2}, {9, 3}, {8, -1}, {3, 0}, {-1, 1}};  // a bound -1 finds the item whose data is -1
  for (const Case& c : cases) {
    value = c.bound;
    list.SendMessage(WM_CTL_LOAD);
    EXPECT_EQ(Selection(list), c.selected) << c.bound;
  }
  // No selection keeps the value (one the list does not offer); a selection stores its data,
  // -1 included.
  list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1));
  value = 5;
  list.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(value, 5);
  list.SendMessage(LB_SETCURSEL, 3);
  list.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(value, 9);
  // An unsigned variable holding 4294967295 is the -1 of the table.
  DWORD unsignedValue = 0xFFFFFFFFu;
  list.val = CCtlVal(&unsignedValue);
  list.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(list), 1);
}

TEST_F(ListBox, TextModePrefersTheWholeTextAndKeepsTheSelectionOtherwise) {
  Make(list);
  Add(list, {u"Continuous labels", u"Continuous", u"Tickets"});
  CStringW text(u"continuous");
  list.val = CCtlVal(&text);
  list.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(list), 1);
  text = u"TICK";
  list.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(list), 2);
  text = u"none of them";
  list.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(list), 2);

  list.SendMessage(LB_SETCURSEL, 0);
  list.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(text, CStringW(u"Continuous labels"));
  list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1));
  list.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(text, CStringW(u"Continuous labels")) << "without a selection the text stays";
}

TEST_F(ListBox, ASelectionChangeStoresAndPostsTheNoticeAfterTheParentsCommand) {
  Make(list);
  Add(list, {u"one", u"two", u"three"});
  int value = 0;
  list.val = CCtlVal(&value);
  list.nDataMode = 1;
  for (int i = 0; i < 3; ++i) list.SendMessage(LB_SETITEMDATA, i, 10 + i);

  RECT item{};
  list.SendMessage(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  POINT pt{item.left + 5, item.top + 2};
  list.ClientToScreen(&pt);
  QvInjectMouse(WM_LBUTTONDOWN, pt);
  QvInjectMouse(WM_LBUTTONUP, pt);
  qvtest::Pump();
  EXPECT_EQ(value, 11);
  ASSERT_FALSE(parent.commands.empty());  // the parent still saw LBN_SELCHANGE
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].origin, CTL_CHANGE_EDIT);
  EXPECT_EQ(parent.notices[0].source, &list);
}

// Draws item 0 of the list into a recording context and answers its calls.
std::vector<std::string> DrawFirstItem(CCtlListBox& l, HDC dc, UINT state, RECT row = {0, 0, 200, 16}) {
  QvClearRecordedCalls(dc);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = 2;
  dis.itemID = 0;
  dis.itemState = state;
  dis.hwndItem = l.m_hWnd;
  dis.hDC = dc;
  dis.rcItem = row;
  dis.itemData = static_cast<ULONG_PTR>(l.SendMessage(LB_GETITEMDATA, 0));
  l.DrawItem(&dis);
  return QvRecordedCalls(dc);
}

TEST_F(ListBox, ColumnsAreCellsOfTheRowAlignedAndClipped) {
  Make(list);
  Add(list, {u"a\tb\tc\td"});
  HDC dc = QvCreateRecordingDC(200, 16);
  ASSERT_NE(dc, nullptr);
  const int widths[] = {30, 30, 30, 10};
  const int aligns[] = {0, 1, 2, 2};
  list.SetColumnWidths(4, widths);
  list.SetColumnAlignments(4, aligns);
  DrawFirstItem(list, dc, 0);
  const auto texts = CallsStarting(dc, "ExtTextOutW");
  ASSERT_EQ(texts.size(), 4u);
  SIZE a{}, b{}, c{}, d{};
  GetTextExtentPoint32W(dc, u"a", 1, &a);
  GetTextExtentPoint32W(dc, u"b", 1, &b);
  GetTextExtentPoint32W(dc, u"c", 1, &c);
  GetTextExtentPoint32W(dc, u"d", 1, &d);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int y = std::max(0, static_cast<int>((16 - tm.tmHeight) / 2));
  auto call = [&](int x, const char* rect, const char* t) {
    return "ExtTextOutW(" + std::to_string(x) + ", " + std::to_string(y) + ", 6, " + rect + ", \"" + t + "\")";
  };
  EXPECT_EQ(texts[0], call(2, "{0,0,60,16}", "a"));                        // left, 2 in from column 0
  EXPECT_EQ(texts[1], call((60 + 120 - b.cx) / 2, "{60,0,120,16}", "b"));  // centred
  EXPECT_EQ(texts[2], call(180 - c.cx, "{120,0,180,16}", "c"));            // right, at the edge
  EXPECT_EQ(texts[3], call(200 - d.cx - 3, "{180,0,200,16}", "d"));        // right, 3 in from the last edge

  // A column of width 0 ends the row; the rest is filled with the window colour.
  const int stop[] = {50, 0, 50};
  list.SetColumnWidths(3, stop);
  DrawFirstItem(list, dc, 0);
  const auto fills = CallsStarting(dc, "ExtTextOutW");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1], "ExtTextOutW(100, 0, 2, {100,0,200,16}, \"\")");
  // No table: one column the whole width.
  list.SetColumnWidths(0, nullptr);
  EXPECT_EQ(CallsStarting(dc, "ExtTextOutW").size(), 2u);
  DrawFirstItem(list, dc, 0);
  EXPECT_EQ(CallsStarting(dc, "ExtTextOutW")[0].find("{0,0,200,16}") != std::string::npos, true);
  DeleteDC(dc);
}

TEST_F(ListBox, ColoursFollowSelectionFocusAndTheDisabledState) {
  Make(list);
  Add(list, {u"x"});
  HDC dc = QvCreateRecordingDC(200, 16);
  auto textColour = [&]() {
    const auto calls = CallsStarting(dc, "SetTextColor");
    return calls.empty() ? std::string() : calls.front();
  };
  auto colour = [](COLORREF c) { return "SetTextColor(" + std::to_string(c) + ")"; };
  DrawFirstItem(list, dc, 0);
  EXPECT_EQ(textColour(), colour(GetSysColor(COLOR_WINDOWTEXT)));
  DrawFirstItem(list, dc, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(textColour(), colour(GetSysColor(COLOR_HIGHLIGHTTEXT)));
  EXPECT_EQ(CallsStarting(dc, "DrawFocusRect").size(), 1u);
  list.EnableWindow(FALSE);
  DrawFirstItem(list, dc, 0);
  EXPECT_EQ(textColour(), colour(RGB(128, 128, 128)));  // grey when not selected
  DrawFirstItem(list, dc, ODS_SELECTED);
  EXPECT_EQ(textColour(), colour(GetSysColor(COLOR_WINDOWTEXT)));  // never grey when selected
  DeleteDC(dc);
}

TEST_F(ListBox, HitTestFindsItemAndColumn) {
  Make(list);
  Add(list, {u"a\tb", u"c\td"});
  const int widths[] = {30, 30};
  list.SetColumnWidths(2, widths);
  const int h = static_cast<int>(list.SendMessage(LB_GETITEMHEIGHT, 0));
  ASSERT_GT(h, 0);
  RECT client{};
  list.GetClientRect(&client);
  const int w = client.right - client.left;
  const int col = MulDiv(w, 30, 100);
  struct Case {
    POINT pt;
    int item, column;
  } cases[] = {
      {{1, 0}, 0, 0},
      {{0, 0}, 0, -1},               // the left edge is a boundary too
      {{col - 1, h - 1}, 0, 0},
      {{col, h}, 1, -1},             // exactly on the boundary between two columns: none
      {{col + 1, h}, 1, 1},
      {{2 * col - 1, h}, 1, 1},
      {{2 * col, h + 1}, 1, -1},     // the end of the last column
      {{5, 2 * h}, -1, -1},          // below the last item
  };
  for (const Case& c : cases) {
    int item = 9, column = 9;
    list.HitTest(c.pt, &item, &column);
    EXPECT_EQ(item, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(column, c.column) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(ListBox, ItemHeightIsNeverBelowTheMeasuredHeight) {
  Make(list);
  Add(list, {u"a"});
  const int measured = list.MeasureHeight();
  ASSERT_GT(measured, 0);
  EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT, 0), measured);
  list.SendMessage(LB_SETITEMHEIGHT, 0, 2);
  EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT, 0), measured);
  list.SendMessage(LB_SETITEMHEIGHT, 0, measured + 7);
  EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT, 0), measured + 7);
}

TEST_F(ListBox, RecordModeHidesTheRecordsFromTheCaller) {
  CCtlListBox records(TRUE);
  Make(records, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED);
  for (LPARAM data : {100, 200, 300}) records.SendMessage(LB_ADDSTRING, 0, data);
  EXPECT_EQ(records.SendMessage(LB_GETITEMDATA, 1), 200);
  EXPECT_NE(records.GetItemRecord(1), nullptr);
  EXPECT_EQ(records.SendMessage(LB_FINDSTRING, 0, 300), 2);  // by data, from item 0
  EXPECT_EQ(records.SendMessage(LB_FINDSTRINGEXACT, 2, 100), 0);
  EXPECT_EQ(records.SendMessage(LB_SELECTSTRING, 0, 200), 1);
  EXPECT_EQ(records.SendMessage(LB_GETCURSEL), 1);
  EXPECT_EQ(records.SendMessage(LB_FINDSTRING, 0, 999), LB_ERR);
  records.SendMessage(LB_SETITEMDATA, 0, 111);
  EXPECT_EQ(records.SendMessage(LB_GETITEMDATA, 0), 111);
  DWORD_PTR asText = 0;
  records.SendMessage(LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&asText));
  EXPECT_EQ(asText, 300u);

  EXPECT_TRUE(records.IsItemEnabled(1));
  EXPECT_TRUE(records.EnableItem(1, FALSE));
  EXPECT_FALSE(records.IsItemEnabled(1));
  EXPECT_FALSE(records.EnableItem(1, TRUE));
  // Deleting the items frees their records (the leak check of the test build watches).
  records.SendMessage(LB_DELETESTRING, 0);
  records.SendMessage(LB_RESETCONTENT);
  records.DestroyWindow();

  // Without records nothing is translated and every item is enabled.
  Make(list);
  list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
  EXPECT_EQ(list.GetItemRecord(0), nullptr);
  EXPECT_TRUE(list.EnableItem(0, FALSE));
  EXPECT_TRUE(list.IsItemEnabled(0));
}

// A list of the driver's: derived from the library's list box, it is made as one.
class CDriverList : public CCtlListBox {
  DECLARE_DYNAMIC(CDriverList)
};
IMPLEMENT_DYNAMIC(CDriverList, CCtlListBox)

TEST_F(ListBox, TheFactoryMakesADerivedListWithItsSourceAndTheBindingRoundTrips) {
  CDriverList driverList;
  int value = 9;
  const int table[] = {3, 7, 9};
  SCtlCreateDat dat = SCtlCreateDat::Of(&driverList).Bound(CCtlVal(&value)).Style(kOwnerDrawStyle).Id(120)
      .Text(kThreeItems).Params({1, reinterpret_cast<INT_PTR>(table), 3}).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0)
      .Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0).Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0)
      .Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&parent, dat));
  EXPECT_EQ(driverList.GetExStyle() & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  ASSERT_EQ(driverList.SendMessage(LB_GETCOUNT), 3);
  driverList.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(driverList), 2);
  driverList.SendMessage(LB_SETCURSEL, 1);
  driverList.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(value, 7);
  // The list always uses its own binding: another one passed with the message is not used.
  int other = 0;
  CCtlVal once(&other);
  driverList.SendMessage(WM_CTL_STORE, reinterpret_cast<WPARAM>(&once));
  EXPECT_EQ(other, 0);
  driverList.DestroyWindow();
}

// A check list box that counts the changes a click reports.
class CCountingCheckList : public CCtlCheckListBox {
 public:
  void OnCheckChanged(int index) override { changed.push_back(index); }
  std::vector<int> changed;
};

// The check column is as wide as one image of the strip plus 2 pixels; a click in it cycles the
// item's state through two or three values and reports it; a click elsewhere changes nothing.
TEST_F(ListBox, ACheckListBoxClickCyclesTheStateInItsImageColumn) {
  CCountingCheckList check;
  Make(check);
  Add(check, {u"\tFirst", u"\tSecond"});
  const SIZE image = check.ImageSize(0);
  ASSERT_GT(image.cx, 0);
  const int column = image.cx + 2;
  HDC dc = QvCreateRecordingDC(200, 16);
  DrawFirstItem(check, dc, 0);
  const auto texts = CallsStarting(dc, "ExtTextOutW");
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("{" + std::to_string(column) + ",0,200,16}, \"First\""), std::string::npos) << texts.back();
  DeleteDC(dc);

  const int h = static_cast<int>(check.SendMessage(LB_GETITEMHEIGHT, 0));
  auto click = [&](int x, int y) {
    check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    check.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  struct Case {
    BOOL threeState;
    int x, y;
    std::vector<int> states;  // after each of three clicks, item 1
  } cases[] = {
      {FALSE, 1, h + 1, {1, 0, 1}},
      {FALSE, 0, h + 1, {0, 0, 0}},          // the list's left edge is a column boundary
      {TRUE, column - 1, h + 1, {1, 2, 0}},
      {TRUE, column + 4, h + 1, {0, 0, 0}},  // the text column
      {FALSE, 2, 3 * h, {0, 0, 0}},          // below the last item
  };
  for (const Case& c : cases) {
    check.SetThreeState(c.threeState);
    check.SetCheck(1, 0);
    check.changed.clear();
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
      click(c.x, c.y);
      states.push_back(check.GetCheck(1));
    }
    EXPECT_EQ(states, c.states) << c.x << "," << c.y;
    const bool changes = c.states != std::vector<int>{0, 0, 0};
    EXPECT_EQ(check.changed, (changes ? std::vector<int>{1, 1, 1} : std::vector<int>{})) << c.x;
  }
  EXPECT_EQ(check.GetCheck(0), 0);
  check.DestroyWindow();
}

}  // namespace
