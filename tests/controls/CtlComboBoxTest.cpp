// The bound combo box: the drop-down list's binding in data and text mode, the editable combo's
// text, the change notices, refilling from a new source, the cell layout, the formatted cell
// text and the item height.
#include <gtest/gtest.h>

#include "controls/CtlComboBox.h"
#include "controls/CtlFactory.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

using qvtest::CallsStarting;

constexpr int kThreeItems = 721;  // a string list of three items in the resource module
constexpr DWORD kDropDownList =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;

class ComboBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make());
  }
  void TearDown() override {
    if (combo.m_hWnd) combo.DestroyWindow();
    parent.DestroyWindow();
  }
  void Make(DWORD style = kDropDownList) {
    ASSERT_TRUE(combo.CreateEx(0, u"COMBOBOX", u"", style, 0, 0, 200, 150, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100))));
  }
  int Selection() { return static_cast<int>(combo.SendMessage(CB_GETCURSEL)); }

  qvtest::ResourceModule resources;
  qvtest::CNoticeParent parent;
  CCtlComboBox combo;
};

TEST_F(ComboBox, DropDownListInDataModeSelectsByTheBoundValue) {
  Make();
  const int table[] = {3, 7, -1};
  combo.SetItemSource(1, kThreeItems, table, 3);
  int value = 7;
  combo.val = CCtlVal(&value);
  struct Case {
    int bound, selected;
  } cases[] = {{7, 1}, {8, -1}, {3, 0}, {-1, 2}};
  for (const Case& c : cases) {
    value = c.bound;
    combo.SendMessage(WM_CTL_LOAD);
    EXPECT_EQ(Selection(), c.selected) << c.bound;
  }
  // Opened on a value it does not list and left without a choice, it keeps the value.
  value = 8;
  combo.SendMessage(WM_CTL_LOAD);
  ASSERT_EQ(Selection(), -1);
  combo.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(value, 8);
  // Another binding for one call.
  int other = 0;
  CCtlVal once(&other);
  combo.SendMessage(CB_SETCURSEL, 1);
  combo.SendMessage(WM_CTL_STORE, reinterpret_cast<WPARAM>(&once));
  EXPECT_EQ(other, 7);
  EXPECT_EQ(value, 8);

  // A new source replaces every item; without a table the data are the positions.
  combo.SetItemSource(1, 612, nullptr);
  EXPECT_GT(combo.SendMessage(CB_GETCOUNT), 3);
  EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 4), 4);
}

TEST_F(ComboBox, DropDownListInTextModePrefersTheWholeText) {
  Make(kDropDownList & ~CBS_OWNERDRAWFIXED);
  for (const char16_t* t : {u"Continuous labels", u"Continuous", u"Tickets"})
    combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  CStringW text(u"CONTINUOUS");
  combo.val = CCtlVal(&text);
  combo.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(), 1);
  text = u"tick";
  combo.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(), 2);
  text = u"nothing";
  combo.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(), 2);
  combo.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
  combo.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(text, CStringW(u"nothing")) << "a text it does not list is kept";
}

TEST_F(ComboBox, NoticesComeFromTheSelectionOfADropDownListAndTheFocusOfAnEditableCombo) {
  Make();
  combo.SetItemSource(1, kThreeItems, nullptr);
  int value = 0;
  combo.val = CCtlVal(&value);
  // The system combo's notifications, as its parent receives them.
  auto notify = [&](WORD code) {
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(100, code), reinterpret_cast<LPARAM>(combo.m_hWnd));
    qvtest::Pump();
  };
  combo.SendMessage(CB_SETCURSEL, 2);
  notify(CBN_SELCHANGE);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].origin, CTL_CHANGE_EDIT);
  notify(CBN_KILLFOCUS);  // a drop-down list stores on selection only
  EXPECT_EQ(parent.notices.size(), 1u);
  combo.DestroyWindow();

  Make(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_HASSTRINGS);
  CStringW text;
  combo.val = CCtlVal(&text);
  parent.notices.clear();
  combo.SetWindowText(u"typed");
  notify(CBN_EDITCHANGE);  // not immediate: nothing yet
  EXPECT_TRUE(text.IsEmpty());
  notify(CBN_KILLFOCUS);
  EXPECT_EQ(text, CStringW(u"typed"));
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].origin, CTL_CHANGE_COMBO_TEXT);
  combo.bImmediate = 1;
  combo.SetWindowText(u"more");
  notify(CBN_EDITCHANGE);
  EXPECT_EQ(text, CStringW(u"more"));
  // Loading shows the bound text.
  text = u"loaded";
  combo.SendMessage(WM_CTL_LOAD);
  CStringW shown;
  combo.GetWindowText(shown);
  EXPECT_EQ(shown, CStringW(u"loaded"));
  EXPECT_FALSE(parent.commands.empty());  // the parent saw every notification too
}

std::vector<std::string> DrawItem(CCtlComboBox& c, HDC dc, int item, UINT state, RECT row) {
  QvClearRecordedCalls(dc);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_COMBOBOX;
  dis.itemID = static_cast<UINT>(item);
  dis.itemState = state;
  dis.hwndItem = c.m_hWnd;
  dis.hDC = dc;
  dis.rcItem = row;
  dis.itemData = item >= 0 ? static_cast<ULONG_PTR>(c.SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(item))) : 0;
  c.DrawItem(&dis);
  return QvRecordedCalls(dc);
}

TEST_F(ComboBox, CellsColoursAndTheFormattedText) {
  Make();
  combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left\tright"));
  const int widths[] = {30, 70};
  const int aligns[] = {0, 2};
  combo.SetColumnWidths(2, widths);
  combo.SetColumnAlignments(2, aligns);
  HDC dc = QvCreateRecordingDC(200, 16);
  DrawItem(combo, dc, 0, 0, RECT{0, 0, 200, 16});
  auto texts = CallsStarting(dc, "ExtTextOutW");
  ASSERT_EQ(texts.size(), 2u);
  SIZE right{};
  GetTextExtentPoint32W(dc, u"right", 5, &right);
  EXPECT_NE(texts[0].find("{0,0,60,16}, \"left\")"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1].rfind("ExtTextOutW(" + std::to_string(200 - right.cx - 3) + ",", 0), 0u) << texts[1];
  EXPECT_NE(texts[1].find("{60,0,200,16}"), std::string::npos);

  // Selected text in the highlight text colour.
  DrawItem(combo, dc, 0, ODS_SELECTED, RECT{0, 0, 200, 16});
  EXPECT_EQ(CallsStarting(dc, "SetTextColor")[0], "SetTextColor(" + std::to_string(GetSysColor(COLOR_HIGHLIGHTTEXT)) + ")");

  // A cell text that starts with U+0001 is a format of the item data in the current unit.
  combo.SetColumnWidths(0, nullptr);
  combo.SendMessage(CB_RESETCONTENT);
  combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"\u0001Width %s"));
  combo.SendMessage(CB_SETITEMDATA, 0, 1500);
  int unused = 0;
  combo.val = CCtlVal(&unused, 2, CTL_UNIT_LENGTH);
  const int savedUnit = g_ctlCurUnit[CTL_UNIT_LENGTH];
  g_ctlCurUnit[CTL_UNIT_LENGTH] = 2;  // cm
  DWORD number = 1500;
  CStringW expected;
  CCtlVal(&number, 2, CTL_UNIT_LENGTH).GetText(expected);
  DrawItem(combo, dc, 0, 0, RECT{0, 0, 200, 16});
  g_ctlCurUnit[CTL_UNIT_LENGTH] = savedUnit;
  texts = CallsStarting(dc, "ExtTextOutW");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("\"Width " + expected.ToUtf8() + "\""), std::string::npos) << texts[0];
  // The selection field of a drop-down list with nothing selected gets only its background.
  DrawItem(combo, dc, -1, 0, RECT{0, 0, 200, 16});
  texts = CallsStarting(dc, "ExtTextOutW");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "ExtTextOutW(0, 0, 2, {0,0,200,16}, \"\")");
  DeleteDC(dc);
}

// The system colours a case sets for the length of a draw, put back afterwards.
class CSchemeChange {
 public:
  CSchemeChange(std::initializer_list<std::pair<int, COLORREF>> colours) {
    for (const auto& [index, colour] : colours) {
      indices_.push_back(index);
      saved_.push_back(GetSysColor(index));
      wanted_.push_back(colour);
    }
    EXPECT_TRUE(SetSysColors(static_cast<int>(indices_.size()), indices_.data(), wanted_.data()));
  }
  ~CSchemeChange() { SetSysColors(static_cast<int>(indices_.size()), indices_.data(), saved_.data()); }

 private:
  std::vector<INT> indices_;
  std::vector<COLORREF> saved_, wanted_;
};

// A cell text never vanishes into its background: where the scheme gives the text the colour of
// the background, the cell is written in light grey.
TEST_F(ComboBox, TextInTheBackgroundColourBecomesLightGrey) {
  Make();
  combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  HDC dc = QvCreateRecordingDC(200, 16);
  constexpr COLORREF kSame = RGB(10, 20, 30), kGrey = RGB(128, 128, 128), kLight = RGB(192, 192, 192);
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int, COLORREF>> scheme;
    UINT state;
    bool disabled;
    COLORREF text;
  };
  const Case cases[] = {
      {"selected, highlight text as highlight", {{COLOR_HIGHLIGHT, kSame}, {COLOR_HIGHLIGHTTEXT, kSame}}, ODS_SELECTED, false, kLight},
      {"selected, highlight text of its own", {{COLOR_HIGHLIGHT, kSame}, {COLOR_HIGHLIGHTTEXT, RGB(1, 1, 1)}}, ODS_SELECTED, false, RGB(1, 1, 1)},
      {"plain, window text as window", {{COLOR_WINDOW, kSame}, {COLOR_WINDOWTEXT, kSame}}, 0, false, kLight},
      {"disabled on a grey window", {{COLOR_WINDOW, kGrey}}, 0, true, kLight},
      {"disabled and selected: the highlight text", {{COLOR_WINDOW, kGrey}, {COLOR_HIGHLIGHTTEXT, RGB(2, 2, 2)}}, ODS_SELECTED, true, RGB(2, 2, 2)},
  };
  for (const Case& c : cases) {
    CSchemeChange change(c.scheme);
    combo.EnableWindow(!c.disabled);
    DrawItem(combo, dc, 0, c.state, RECT{0, 0, 200, 16});
    const auto colours = CallsStarting(dc, "SetTextColor");
    ASSERT_FALSE(colours.empty()) << c.what;
    EXPECT_EQ(colours[0], "SetTextColor(" + std::to_string(c.text) + ")") << c.what;
  }
  combo.EnableWindow(TRUE);
  DeleteDC(dc);
}

TEST_F(ComboBox, ItemHeightIsRaisedToTheMeasuredHeight) {
  Make();
  const int measured = combo.MeasureHeight();
  ASSERT_GT(measured, 5);
  combo.SendMessage(CB_SETITEMHEIGHT, 0, 5);
  EXPECT_EQ(combo.SendMessage(CB_GETITEMHEIGHT, 0), measured);
  combo.SendMessage(CB_SETITEMHEIGHT, 0, measured + 7);
  EXPECT_EQ(combo.SendMessage(CB_GETITEMHEIGHT, 0), measured + 7);
}

TEST_F(ComboBox, TheFactoryMakesTheComboWithItsSourceAndTheBindingRoundTrips) {
  int value = 7;
  const int table[] = {3, 7, 9};
  SCtlCreateDat dat = SCtlCreateDat::Of(&combo).Bound(CCtlVal(&value)).Style(kDropDownList).Id(130).Text(kThreeItems)
      .Params({1, reinterpret_cast<INT_PTR>(table)}).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0)
      .Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0).Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0)
      .Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&parent, dat));
  ASSERT_EQ(combo.SendMessage(CB_GETCOUNT), 3);
  EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 2), 9);
  combo.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Selection(), 1);
  combo.SendMessage(CB_SETCURSEL, 0);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(130, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
  EXPECT_EQ(value, 3);
}

}  // namespace
