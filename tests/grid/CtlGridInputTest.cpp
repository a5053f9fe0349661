// The grid's input with injected keys and clicks: the focus cell and its notices, the keys that
// move it, clicks and F2 opening the cell's editor, typing into an edit cell, Esc and refused
// numbers, and dragging a border with its minimum, cancel and the messages that go on meanwhile.
#include <gtest/gtest.h>

#include "grid/CtlGridCtl.h"
#include "tests/grid/GridTestWindows.h"

using namespace gridtest;

namespace {

// A grid that records its focus notices.
class CNoticeGrid : public CCtlGrid {
 public:
  void OnRowEnter(int row) override {
    log.push_back("row+" + std::to_string(row));
    CCtlGrid::OnRowEnter(row);
  }
  void OnColEnter(int col) override {
    log.push_back("col+" + std::to_string(col));
    CCtlGrid::OnColEnter(col);
  }
  void OnRowLeave(int row) override { log.push_back("row-" + std::to_string(row)); }
  void OnColLeave(int col) override { log.push_back("col-" + std::to_string(col)); }
  void OnFocusCellChanged(int row, int col) override {
    log.push_back("cell " + std::to_string(row) + "," + std::to_string(col));
  }
  void OnEditorChanged(CWnd* editor, int* pReload) override { ++changes; }
  std::vector<std::string> log;
  int changes = 0;
};

class GridInput : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    ASSERT_TRUE(Place(host, grid, 300, 100));
    Fill(grid, 20, 5);  // 60 x 20 cells: 5 rows and 5 columns show
    Fit(grid, 300, 100);
    grid.SetFocus();
  }
  CNoticeGrid grid;
};

TEST_F(GridInput, KeysMoveTheFocusCellWithItsNotices) {
  grid.SetFocusCell(1, 1);
  grid.log.clear();
  Key(VK_RIGHT);
  EXPECT_EQ(grid.log, (std::vector<std::string>{"col-1", "col+2", "cell 1,2"}));
  struct Case {
    int vk;
    bool shift, ctrl;
    CPoint from, to;  // (col, row)
  };
  const Case cases[] = {
      {VK_LEFT, false, false, {1, 1}, {1, 1}},    // not into the fixed column
      {VK_UP, false, false, {2, 1}, {2, 1}},      // not into the fixed row
      {VK_DOWN, false, false, {2, 19}, {2, 19}},  // not past the last row
      {VK_DOWN, false, false, {2, 3}, {2, 4}},
      {VK_UP, false, false, {2, 4}, {2, 3}},
      {VK_RIGHT, false, false, {2, 3}, {3, 3}},
      {VK_LEFT, false, false, {3, 3}, {2, 3}},
      {VK_TAB, false, false, {4, 3}, {4, 3}},     // no wrap at the last column
      {VK_TAB, false, false, {2, 3}, {3, 3}},
      {VK_TAB, true, false, {1, 3}, {1, 3}},
      {VK_TAB, true, false, {3, 3}, {2, 3}},
      {VK_HOME, false, false, {3, 3}, {1, 3}},
      {VK_END, false, false, {2, 3}, {4, 3}},
      {VK_HOME, false, true, {2, 9}, {2, 1}},
      {VK_END, false, true, {2, 3}, {2, 19}},
      {VK_NEXT, false, false, {2, 1}, {2, 5}},  // a page of the 4 scrolled rows shown
      {VK_PRIOR, false, false, {2, 5}, {2, 1}},
      {VK_PRIOR, false, false, {2, 2}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vk << " from " << c.from.x << "," << c.from.y);
    grid.SetFocusCell(c.from.y, c.from.x);
    if (c.shift) QvInjectKey(VK_SHIFT, true);
    if (c.ctrl) QvInjectKey(VK_CONTROL, true);
    QvInjectKeyPress(c.vk);
    if (c.shift) QvInjectKey(VK_SHIFT, false);
    if (c.ctrl) QvInjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(grid.GetFocusCell(), c.to);
  }
  // The focus cell is kept in view.
  grid.SetFocusCell(19, 1);
  Key(VK_DOWN);
  EXPECT_EQ(grid.GetTopRow(), 16);
}

// Without a focus cell, a key selects the first scrolled cell: never a cell of (0, -1) that F2
// would then edit.
TEST_F(GridInput, KeysWithoutAFocusCellSelectAWholeCell) {
  int n = 4;
  const CCtlVal v(&n);
  grid.SetCellValue(0, 0, &v);
  grid.SetColHandler(0, HandlerArgs(1));
  for (int vk : {VK_DOWN, VK_RIGHT, VK_F2, VK_SHIFT, int{'A'}}) {
    SCOPED_TRACE(vk);
    grid.SetFocusCell(-1, -1);
    Key(vk);
    if (vk == VK_F2 || vk == VK_SHIFT || vk == 'A') {
      EXPECT_EQ(grid.GetFocusCell(), CPoint(-1, -1));
    } else {
      EXPECT_EQ(grid.GetFocusCell(), CPoint(1, 1));
    }
    EXPECT_FALSE(grid.IsEditing());
  }
}

TEST_F(GridInput, AClickSelectsAndOpensTheEditorAndF2OpensIt) {
  int n = 12;
  const CCtlVal v(&n);
  grid.SetColHandler(2, HandlerArgs(1));
  grid.SetCellValue(2, 2, &v);
  grid.SetCellValue(3, 2, &v);
  Click(grid, 150, 50);  // row 2, column 2
  EXPECT_EQ(grid.GetFocusCell(), CPoint(2, 2));
  ASSERT_TRUE(grid.IsEditing());
  EXPECT_EQ(grid.GetEditCell(), CPoint(2, 2));
  auto* edit = dynamic_cast<CCtlGridEdit*>(grid.GetEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(::GetFocus(), edit->m_hWnd);
  RECT r = GetWindowRectInParent(edit);
  EXPECT_EQ(r.left, 127);  // the content rectangle less 6 pixels each side
  EXPECT_EQ(r.right, 173);
  // A cell without a handler opens nothing; F2 on the valued cell does.
  Click(grid, 90, 70);
  EXPECT_FALSE(grid.IsEditing());
  grid.SetFocusCell(3, 2);
  host.SetFocus();
  grid.SetFocus();
  Pump();
  EXPECT_TRUE(grid.IsEditing());  // the focus arriving opens the focus cell's editor
  Key(VK_ESCAPE);
  EXPECT_FALSE(grid.IsEditing());
  grid.SetFocus();
  Key(VK_ESCAPE);
  Key(VK_F2);
  EXPECT_TRUE(grid.IsEditing());
  Key(VK_F2);  // already editing: nothing new
  EXPECT_EQ(grid.GetEditCell(), CPoint(2, 3));
  // A double click opens it too.
  grid.EndEdit();
  grid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(150, 50));
  Pump();
  EXPECT_EQ(grid.GetEditCell(), CPoint(2, 2));
}

TEST_F(GridInput, TypingIntoAnEditCellAndEnterStoresTheValue) {
  CStringW text = u"old";
  int n = 5;
  const CCtlVal vt(&text), vn(&n);
  grid.SetColHandler(1, HandlerArgs(1));
  grid.SetColHandler(2, HandlerArgs(1));
  grid.SetCellValue(1, 1, &vt);
  grid.SetCellValue(1, 2, &vn);
  grid.SetFocusCell(1, 1);
  Key(VK_F2);
  TypeText(u"new");  // the whole text was selected
  EXPECT_EQ(text, u"new");
  EXPECT_EQ(grid.changes, 3);
  Key(VK_RETURN);
  EXPECT_FALSE(grid.IsEditing());
  EXPECT_EQ(grid.GetFocusCell(), CPoint(1, 1));
  // Tab closes and opens the next cell's editor.
  Key(VK_F2);
  Key(VK_TAB);
  EXPECT_EQ(grid.GetEditCell(), CPoint(2, 1));
  TypeText(u"42");
  Key(VK_RETURN);
  EXPECT_EQ(n, 42);
}

TEST_F(GridInput, EscPutsBackTheValueTheCellHad) {
  CStringW text = u"keep";
  const CCtlVal vt(&text);
  grid.SetColHandler(1, HandlerArgs(1));
  grid.SetCellValue(1, 1, &vt);
  grid.SetFocusCell(1, 1);
  Key(VK_F2);
  TypeText(u"typed");
  EXPECT_EQ(text, u"typed");
  Key(VK_ESCAPE);
  EXPECT_FALSE(grid.IsEditing());
  EXPECT_EQ(text, u"keep");
}

// A number cell holding 7, "12" typed, then its text changed into one that makes no number
// before Enter: an edit left without a digit is refused whole (7 stays); a slip after the number
// keeps the number typed.
TEST_F(GridInput, ANumberEditEndingInTextThatMakesNoNumber) {
  struct Case {
    const char16_t* then;  // typed after "12"; null: the text cleared
    int stays;
  };
  for (const Case& c : {Case{nullptr, 7}, Case{u"-", 7}, Case{u"x", 12}}) {
    SCOPED_TRACE(c.stays == 12 ? "12x" : c.then ? "-" : "cleared");
    int n = 7;
    const CCtlVal vn(&n);
    grid.SetColHandler(1, HandlerArgs(1));
    grid.SetCellValue(1, 1, &vn);
    grid.SetFocus();
    grid.SetFocusCell(1, 1);
    Key(VK_F2);
    TypeText(u"12");
    EXPECT_EQ(n, 12);
    if (!c.then || c.then[0] == u'-') {
      Key(VK_BACK);
      Key(VK_BACK);
    }
    if (c.then) TypeText(c.then);
    Key(VK_RETURN);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(n, c.stays);
  }
}

// Text a number cell cannot take is refused: the number keeps its value.
TEST_F(GridInput, ANumberCellRefusesText) {
  int n = 7;
  const CCtlVal vn(&n);
  grid.SetColHandler(1, HandlerArgs(1));
  grid.SetCellValue(1, 1, &vn);
  grid.SetFocusCell(1, 1);
  Key(VK_F2);
  TypeText(u"abc");
  EXPECT_EQ(n, 7);
  Key(VK_RETURN);
  EXPECT_EQ(n, 7);
  Key(VK_F2);
  TypeText(u"");
  Key(VK_BACK);
  Key(VK_RETURN);
  EXPECT_EQ(n, 7);  // an emptied number is no number either
  EXPECT_TRUE(CtlGridAcceptsText(vn, u" -12 "));
  EXPECT_FALSE(CtlGridAcceptsText(vn, u"1 2"));
}

// ---- Borders ----

TEST_F(GridInput, DraggingAColumnBorderResizesItWithinTheMinimum) {
  const POINT border = Screen(grid, 120, 30);  // right border of column 1
  EXPECT_EQ(grid.HitColBorder(CPoint(121, 30)), 1);
  // The cursor over the border.
  QvInjectMouse(WM_MOUSEMOVE, border);
  Pump();
  grid.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(grid.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(AfxGetResourceHandle(), u"IDC_QVLIB1_RESIZECOL"));
  struct Case {
    int toX;
    bool escape;
    int width;
  };
  // Dragged to 100: width 40; to 61 (one pixel past the minimum of 8): stays 40 as the release
  // lies left of the tracking rectangle; Esc cancels.
  const Case cases[] = {{100, false, 40}, {62, false, 40}, {70, true, 40}, {90, false, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toX);
    const int right = grid.GetColLeft(1) + grid.GetColWidthPx(1);
    QvInjectMouse(WM_LBUTTONDOWN, Screen(grid, right, 30));
    QvInjectMouse(WM_MOUSEMOVE, Screen(grid, c.toX, 30));
    if (c.escape) QvInjectKeyPress(VK_ESCAPE);
    QvInjectMouse(WM_LBUTTONUP, Screen(grid, c.toX, 30));
    Pump();
    EXPECT_EQ(grid.GetColWidth(1), c.width);
    EXPECT_EQ(::GetCapture(), nullptr);
  }
  EXPECT_EQ(grid.nMinTrackColWidth, 8);
}

// A row border dragged above the row's minimum height leaves the row as it was; at the minimum
// it takes it.
TEST_F(GridInput, DraggingARowBorderStopsAtTheMinimumHeight) {
  const int min = grid.nMinTrackRowHeight;
  ASSERT_GT(min, 1);
  struct Case {
    int toY;  // from the row's top
    int height;
  };
  for (const Case& c : {Case{min - 1, 20}, Case{min, min}, Case{30, 30}}) {
    SCOPED_TRACE(c.toY);
    const int top = grid.GetRowTop(2), bottom = top + grid.GetRowHeight(2);
    QvInjectMouse(WM_LBUTTONDOWN, Screen(grid, 30, bottom));
    QvInjectMouse(WM_MOUSEMOVE, Screen(grid, 30, top + c.toY));
    QvInjectMouse(WM_LBUTTONUP, Screen(grid, 30, top + c.toY));
    Pump();
    EXPECT_EQ(grid.GetRowHeight(2), c.height);
    grid.SetRowHeight(2, c.height);
  }
}

TEST_F(GridInput, AProportionalColumnDragStoresPerMille) {
  grid.ShowWindow(SW_HIDE);
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 600, 100));
  g.AppendRows(2);
  g.AppendCols(2);
  Fit(g, 600, 100);
  QvInjectMouse(WM_LBUTTONDOWN, Screen(g, 120, 30));  // 200 per mille of 600
  QvInjectMouse(WM_LBUTTONUP, Screen(g, 150, 30));
  Pump();
  EXPECT_EQ(g.GetColWidth(0), 250);
}

// While a border is dragged, painting, timers and posted work go on, and a quit ends the drag
// and is seen again by the loop outside.
TEST_F(GridInput, TheDragLoopDispatchesWhatIsNotItsOwnAndKeepsAQuit) {
  static int timers = 0;
  timers = 0;
  QvScopedClock clock;  // the idle step moves the layer's clock on by a timer's least period
  ::SetTimer(host.m_hWnd, 7, 1, [](HWND, UINT, UINT_PTR, DWORD) { ++timers; });
  const int right = grid.GetColLeft(1) + grid.GetColWidthPx(1);
  QvInjectMouse(WM_LBUTTONDOWN, Screen(grid, right, 30));
  QvScriptIdle([&clock] { clock->Advance(10); });
  QvScriptIdle([this] {
    QvInjectMouse(WM_MOUSEMOVE, Screen(grid, 100, 30));
    ::PostQuitMessage(3);
  });
  Pump();
  ::KillTimer(host.m_hWnd, 7);
  EXPECT_GT(timers, 0);
  EXPECT_EQ(grid.GetColWidth(1), 60);  // the quit cancelled the drag
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  QvClearIdleScript();
}

TEST_F(GridInput, RowBordersWinInRowModeAndColumnBordersInColumnMode) {
  const CPoint corner(120, 40);  // bottom of row 1 and right of column 1
  EXPECT_EQ(grid.HitRowBorder(corner), 1);
  EXPECT_EQ(grid.HitColBorder(corner), 1);
  grid.SetRowResizable(1, FALSE);
  EXPECT_EQ(grid.HitRowBorder(corner), -1);
  grid.SetRowResizable(1, TRUE);
  grid.SetRowMode();
  QvInjectMouse(WM_LBUTTONDOWN, Screen(grid, corner.x, corner.y));
  QvInjectMouse(WM_LBUTTONUP, Screen(grid, corner.x, 70));
  Pump();
  EXPECT_EQ(grid.GetRowHeight(1), 50);
  EXPECT_EQ(grid.GetColWidth(1), 60);
}

TEST_F(GridInput, TheGridEditMessageOpensTheFocusCell) {
  int n = 1;
  const CCtlVal v(&n);
  grid.SetColHandler(3, HandlerArgs(1));
  grid.SetCellValue(4, 3, &v);
  grid.SetFocusCell(4, 3);
  grid.SendMessage(WM_CTL_GRIDEDIT, 0, MAKELPARAM(5, 20));
  EXPECT_EQ(grid.GetEditCell(), CPoint(3, 4));
  // Scrolling closes the editor and opens it again where the cell went, or leaves it closed.
  grid.SetTopRow(2);
  EXPECT_EQ(grid.GetEditCell(), CPoint(3, 4));
  grid.SetTopRow(6);
  EXPECT_FALSE(grid.IsEditing());
}

}  // namespace
