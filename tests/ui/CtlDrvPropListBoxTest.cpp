// The driver's property list and the tailor-code list: the parent's refusal of edits and
// switches, the notices of a closed editor and of a switched check (which repaints its row), the
// check cells' pictures, and the tailor-code rows' texts and checks.
#include <gtest/gtest.h>

#include "controls/CtlImageList.h"
#include "controls/CtlMessages.h"
#include "driver/TailorCodes.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "ui/CtlDrvPropListBox.h"
#include "ui/CtlTailorCodeListBox.h"

namespace {

constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;

// A parent that answers the edit query as told and counts the queries.
class CQueryParent : public qvtest::CNoticeParent {
 public:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_DRV_QUERYEDIT) {
      ++queries;
      if (!allow) *reinterpret_cast<int*>(wParam) = 0;
      *pResult = 0;
      return TRUE;
    }
    return qvtest::CNoticeParent::OnWndMsg(message, wParam, lParam, pResult);
  }
  bool allow = true;
  int queries = 0;
};

class DrvPropList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(list.Create(nullptr, u"", kStyle, RECT{0, 0, 300, 200}, &parent, 100));
  }
  void TearDown() override {
    if (list.m_hWnd) list.DestroyWindow();
    parent.DestroyWindow();
  }
  POINT CheckCell(int row) {
    RECT r{};
    list.SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return POINT{r.right - 3, (r.top + r.bottom) / 2};
  }
  void Click(POINT pt) {
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  }
  int ListNotices() {
    qvtest::Pump();
    int n = 0;
    for (const auto& notice : parent.notices) n += notice.source == &list && notice.origin == 0 ? 1 : 0;
    parent.notices.clear();
    return n;
  }

  qvtest::ResourceModule resources;
  CQueryParent parent;
  CStringW name{u"one"};  // outlives the list: an open editor stores into it when it goes
  CCtlDrvPropListBox list;
};

TEST_F(DrvPropList, ARefusingParentKeepsEditorsClosedAndChecksAsTheyAre) {
  int state = 0;
  list.AddEditItem(0, CCtlVal(&name), 0, &state);
  list.BeginEdit(0);
  EXPECT_EQ(parent.queries, 1);
  ASSERT_TRUE(list.pEditor && list.pEditor->m_hWnd);  // allowed: the editor opens
  list.BeginEdit(0);                                   // asked again with the editor open
  EXPECT_EQ(parent.queries, 2);
  list.EndEdit(list.pEditor.get());
  ListNotices();

  parent.allow = false;
  list.pEditor.reset();
  list.BeginEdit(0);
  EXPECT_FALSE(list.pEditor && list.pEditor->m_hWnd);
  Click(CheckCell(0));
  EXPECT_EQ(state, 0);
  EXPECT_EQ(ListNotices(), 0);

  parent.allow = true;
  Click(CheckCell(0));
  EXPECT_EQ(state, 1);
  Click(CheckCell(0));
  EXPECT_EQ(state, 0);
}

TEST_F(DrvPropList, AClosedEditorAndASwitchedCheckAreReportedAndTheRowRepainted) {
  int state = 0;
  list.AddEditItem(0, CCtlVal(&name), 0, &state);
  list.AddEditItem(0, CCtlVal(&name), 0, nullptr);  // a row without a check
  list.BeginEdit(0);
  ASSERT_TRUE(list.pEditor && list.pEditor->m_hWnd);
  list.EndEdit(list.pEditor.get());
  EXPECT_EQ(ListNotices(), 1);

  list.UpdateWindow();
  Click(CheckCell(0));
  EXPECT_EQ(state, 1);
  RECT row{}, dirty{};
  list.SendMessage(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  ASSERT_TRUE(::GetUpdateRect(list.m_hWnd, &dirty, FALSE));
  EXPECT_LE(dirty.top, row.top);
  EXPECT_GE(dirty.bottom, row.bottom);
  EXPECT_EQ(ListNotices(), 1);

  if (list.pEditor && list.pEditor->m_hWnd) list.EndEdit(list.pEditor.get());  // the click opened row 0's
  ListNotices();
  Click(CheckCell(1));  // no check there: nothing to switch, nothing reported
  EXPECT_EQ(ListNotices(), 0);
}

TEST_F(DrvPropList, TheCheckColumnShowsTheStateCentredAndNothingForARowWithoutOne) {
  int state = 1;
  list.AddEditItem(0, CCtlVal(&name), 0, &state);
  list.AddEditItem(0, CCtlVal(&name), 0, nullptr);
  HDC dc = QvCreateRecordingDC(300, 30);
  auto draw = [&](int row) {
    QvClearRecordedCalls(dc);
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.dis.hwndItem = list.m_hWnd;
    info.dis.hDC = dc;
    info.dis.rcItem = RECT{282, 0, 300, 20};
    info.nColumn = 2;
    list.DrawCell(&info);
    return qvtest::CallsStarting(dc, "BitBlt");
  };
  const auto checked = draw(0);
  ASSERT_EQ(checked.size(), 1u);
  // 13 pixels wide, centred in 18: at x 284, from the second image.
  EXPECT_NE(checked[0].find("284"), std::string::npos) << checked[0];
  EXPECT_NE(checked[0].find(", 13, 0,"), std::string::npos) << checked[0];
  EXPECT_TRUE(draw(1).empty());
  DeleteDC(dc);
  SCtlItemInfo info{};
  EXPECT_EQ(list.GetColumnCount(&info), 3);
  int widths[3];
  for (int c = 0; c < 3; ++c) {
    info.nColumn = c;
    widths[c] = list.GetColumnWidthPercent(&info);
  }
  EXPECT_EQ(widths[0] + widths[1] + widths[2], 100);
  EXPECT_EQ(widths[2], 6);
}

// ---- The tailor-code list ----

class TailorList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(list.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED, RECT{0, 0, 300, 200},
                            &parent, IDC_TAILOR_LIST));
    codes.AddRecord(SPrnTailorCode{u"Cut", 724, 5});   // a string list of more than three parts
    codes.AddRecord(SPrnTailorCode{u"Feed", 162, 0});  // one of a single text: the rest empty
    for (int i = 0; i < codes.GetSize(); ++i) list.SetItemData(static_cast<int>(list.SendMessage(LB_INSERTSTRING, i, 0)), i);
  }
  void TearDown() override {
    list.DestroyWindow();
    parent.DestroyWindow();
  }
  CStringW Cell(int row, int column) {
    WCHAR buffer[64]{};
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.dis.itemData = static_cast<ULONG_PTR>(list.GetItemData(row));
    info.nColumn = column;
    info.pszText = buffer;
    info.cchText = 64;
    list.GetCellText(&info);
    return CStringW(buffer);
  }
  int Image(int row) {
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(row);
    info.dis.itemData = static_cast<ULONG_PTR>(list.GetItemData(row));
    info.nColumn = 3;
    return list.GetImageIndex(&info);
  }

  qvtest::ResourceModule resources;
  qvtest::CNoticeParent parent;
  CPrnTailorCodes codes;
  CCtlTailorCodeListBox list{&codes};
};

TEST_F(TailorList, RowsShowTheirCodesTextsAndACheckThatAClickSwitches) {
  EXPECT_EQ(Cell(0, 0), CStringW(u"None"));
  EXPECT_EQ(Cell(0, 2), CStringW(u"Months"));
  EXPECT_EQ(Cell(0, 3), CStringW(u""));
  EXPECT_EQ(Cell(1, 1), CStringW(u""));  // a part beyond the list
  ASSERT_NE(list.GetImageList(), nullptr);
  EXPECT_EQ(list.GetImageList()->GetImageCount(), 2);
  EXPECT_EQ(Image(0), 1);  // 5 counts as on
  EXPECT_EQ(Image(1), 0);
  RECT r{};
  list.SendMessage(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  const POINT check{r.right - 5, (r.top + r.bottom) / 2};
  const POINT text{r.left + 5, check.y};
  list.OnItemClick(0, text, 0, 0);
  EXPECT_EQ(codes.GetAt(0)->bEnabled, 5);
  list.UpdateWindow();
  list.OnItemClick(0, check, 0, 3);
  EXPECT_EQ(codes.GetAt(0)->bEnabled, 0);
  EXPECT_TRUE(::GetUpdateRect(list.m_hWnd, nullptr, FALSE));
  list.OnItemClick(0, check, 0, 3);
  EXPECT_EQ(codes.GetAt(0)->bEnabled, 1);
  list.OnItemClick(0, check, -1, 3);  // no row
  // A row whose index the collection no longer holds shows nothing and switches nothing.
  codes.RemoveAt(1, 1);
  EXPECT_EQ(Cell(1, 0), CStringW(u""));
  list.OnItemClick(0, check, 1, 3);
  EXPECT_EQ(codes.GetSize(), 1);
}

}  // namespace
