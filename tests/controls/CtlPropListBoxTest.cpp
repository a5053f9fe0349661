// The property list box: rows and their records, the value cell, the texts a row shows, the
// in-place editor that opens on focus, selection and clicks and stores when it goes, and the
// check-box row's picture.
#include <gtest/gtest.h>

#include "controls/CtlPropItemEditors.h"
#include "controls/CtlPropListBox.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

constexpr int kThreeItems = 721;  // a string list of three items in the resource module
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;

class PropList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(list.Create(nullptr, u"", kStyle, RECT{0, 0, 200, 200}, &parent, 100));
  }
  void TearDown() override {
    if (list.m_hWnd) list.DestroyWindow();
    parent.DestroyWindow();
  }
  // The selection moves as a user's would: the list, then its notification to the parent.
  void Select(int row) {
    list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(row));
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.m_hWnd));
  }
  CWnd* Editor() { return list.pEditor && list.pEditor->m_hWnd ? list.pEditor.get() : nullptr; }

  qvtest::ResourceModule resources;
  qvtest::CNoticeParent parent;
  CCtlPropListBox list;
};

TEST_F(PropList, RowsShowTheirLabelAndValueInTwoColumns) {
  CStringW name(u"Label 1");
  int width = 1500;
  DWORD choice = 1;
  DWORD beyond = 7;
  EXPECT_EQ(list.AddEditItem(13, CCtlVal(&name), 0, nullptr), 0);  // label "Label"
  EXPECT_EQ(list.AddComboItem(14, CCtlVal(&width, 2, CTL_UNIT_LENGTH), 0, nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(list.AddComboItem(0, CCtlVal(&choice), 0, nullptr, 1, kThreeItems, nullptr), 2);
  EXPECT_EQ(list.AddComboItem(0, CCtlVal(&beyond), 0, nullptr, 1, kThreeItems, nullptr), 3);
  auto cell = [&](int row, int column) {
    WCHAR buffer[64]{};
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.nColumn = column;
    info.pszText = buffer;
    info.cchText = 64;
    list.QueryItem(11, &info);
    return CStringW(buffer);
  };
  EXPECT_EQ(cell(0, 0), CStringW(u"Label"));
  EXPECT_EQ(cell(0, 1), CStringW(u"Label 1"));
  CStringW number;
  CCtlVal(&width, 2, CTL_UNIT_LENGTH).GetText(number);
  EXPECT_EQ(cell(1, 1), number);  // data mode without a string list: the bound number
  EXPECT_EQ(cell(2, 1), CStringW(u"Download as outlines"));
  EXPECT_EQ(cell(3, 1), CStringW(u""));  // an index beyond the list
  EXPECT_EQ(list.GetItem(0)->nKind, 1);
  EXPECT_EQ(list.GetItem(9), nullptr);

  // The value cell is the second 40 percent of the row.
  RECT row{};
  list.SendMessage(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  const int w = row.right - row.left;
  const CRect value = list.GetValueRect(1);
  EXPECT_EQ(value.left, row.left + MulDiv(w, 60, 100));
  EXPECT_EQ(value.Width(), MulDiv(w, 40, 100));
  MEASUREITEMSTRUCT mis{};
  list.MeasureItem(&mis);
  EXPECT_EQ(static_cast<int>(mis.itemHeight), MulDiv(list.MeasureHeight(), 160, 100));

  // A deleted row's record goes with it; item data the list did not make are no row.
  list.SendMessage(LB_DELETESTRING, 3);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 3);
  list.SendMessage(LB_SETITEMDATA, 2, 12345);
  EXPECT_EQ(list.GetItem(2), nullptr);
}

// A row is 1.6 times the text height, whatever font the list gets after it is made and whatever
// height is asked of it later, so that the editors and the check boxes fit in it.
TEST_F(PropList, RowsStayTallEnoughForTheirEditorsWhenTheFontChanges) {
  CStringW name(u"x");
  list.AddEditItem(0, CCtlVal(&name), 0, nullptr);
  auto rowHeight = [&] { return static_cast<int>(list.SendMessage(LB_GETITEMHEIGHT, 0)); };
  EXPECT_EQ(rowHeight(), MulDiv(list.MeasureHeight(), 160, 100));
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  ASSERT_NE(font, nullptr);
  list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  const int tall = MulDiv(list.MeasureHeight(), 160, 100);
  EXPECT_GE(list.MeasureHeight(), 16);
  EXPECT_EQ(rowHeight(), tall);
  list.SendMessage(LB_SETITEMHEIGHT, 0, 3);
  EXPECT_EQ(rowHeight(), tall);
  list.SendMessage(LB_SETITEMHEIGHT, 0, tall + 5);
  EXPECT_EQ(rowHeight(), tall + 5);
  list.SendMessage(WM_SETFONT, 0, FALSE);
  DeleteObject(font);
}

TEST_F(PropList, TheKeyboardFocusOpensRowZeroAndMovingOnStoresTheFirstRow) {
  CStringW first(u"one");
  CStringW second(u"two");
  list.AddEditItem(0, CCtlVal(&first), 0, nullptr);
  list.AddEditItem(0, CCtlVal(&second), 0, nullptr);
  list.SetFocus();
  EXPECT_EQ(list.SendMessage(LB_GETCURSEL), 0);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(list.nCurItem, 0);
  CStringW shown;
  Editor()->GetWindowText(shown);
  EXPECT_EQ(shown, CStringW(u"one"));
  // The editor lies in the value cell, 3 pixels below its top line.
  CRect cell = list.GetValueRect(0);
  CRect at;
  Editor()->GetWindowRect(&at);
  list.ScreenToClient(&at);
  EXPECT_EQ(at.left, cell.left);
  EXPECT_EQ(at.top, cell.top + 1 + 3);

  Editor()->SetWindowText(u"changed");
  Select(1);
  EXPECT_EQ(first, CStringW(u"changed"));  // stored before the next editor opened
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(list.nCurItem, 1);
  Editor()->GetWindowText(shown);
  EXPECT_EQ(shown, CStringW(u"two"));
  // Losing the focus ends the edit and stores.
  Editor()->SetWindowText(u"last");
  parent.SetFocus();
  EXPECT_EQ(second, CStringW(u"last"));
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(list.nCurItem, -1);
}

TEST_F(PropList, AClickInTheOpenCheckBoxRowTogglesAtOnce) {
  int flag = 0;
  list.AddCheckItem(0, CCtlVal(&flag), 0, nullptr);
  Select(0);
  ASSERT_NE(Editor(), nullptr);
  const CRect cell = list.GetValueRect(0);
  const POINT pt{cell.left + 6, (cell.top + cell.bottom) / 2};
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  EXPECT_EQ(list.SendMessage(LB_GETCURSEL), 0);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->SendMessage(BM_GETCHECK), BST_CHECKED);
  EXPECT_EQ(flag, 1);
  // The edit ends while the bound variable lives: the editor stores again when it goes.
  parent.SetFocus();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(flag, 1);
}

TEST_F(PropList, ACheckBoxRowShowsTheImageOfItsValue) {
  int flag = 0;
  list.AddCheckItem(0, CCtlVal(&flag), 0, nullptr);
  HDC dc = QvCreateRecordingDC(200, 30);
  auto source = [&]() {
    QvClearRecordedCalls(dc);
    DRAWITEMSTRUCT dis{};
    dis.itemID = 0;
    dis.hwndItem = list.m_hWnd;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 200, 20};
    dis.itemData = static_cast<ULONG_PTR>(list.SendMessage(LB_GETITEMDATA, 0));
    list.DrawItem(&dis);
    const auto blits = qvtest::CallsStarting(dc, "BitBlt");
    return blits.empty() ? std::string() : blits[0];
  };
  const std::string unchecked = source();
  ASSERT_FALSE(unchecked.empty());
  EXPECT_NE(unchecked.find(", 0, 0,"), std::string::npos) << unchecked;
  flag = 1;
  const std::string checked = source();
  EXPECT_NE(checked.find(", 13, 0,"), std::string::npos) << checked;
  DeleteDC(dc);
}

}  // namespace
