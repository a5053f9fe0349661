// The grid's data model, geometry, painting and scrolling: cell keys through inserts and
// deletes, indexes outside the grid, the screen order with fixed lines, proportional widths,
// scroll distances and scroll-bar pages, the picture and the cells its tree lists.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "grid/CtlPropertyGrid.h"
#include "tests/grid/GridTestWindows.h"

using namespace gridtest;

namespace {

TEST(GridModel, ANewGridIsEmptyWithOneFixedRowAndColumnAndNoFocus) {
  CCtlGrid g;
  EXPECT_EQ(g.GetRowCount(), 0);
  EXPECT_EQ(g.GetColCount(), 0);
  EXPECT_EQ(g.GetFixedRows(), 1);
  EXPECT_EQ(g.GetFixedCols(), 1);
  EXPECT_EQ(g.GetTopRow(), 1);
  EXPECT_EQ(g.GetLeftCol(), 1);
  EXPECT_EQ(g.GetFocusCell(), CPoint(-1, -1));
  EXPECT_TRUE(g.IsColMode());
}

TEST(GridModel, CellsKeepTheirKeysThroughInsertsAndDeletes) {
  CCtlGrid g;
  g.AppendRows(3);
  g.AppendCols(2);  // the last row's cells are made first
  EXPECT_EQ(g.aItems.size(), 6u);
  EXPECT_EQ(g.aItems[0].dwKey, 4u);
  EXPECT_EQ(g.aItems[1].dwKey, 5u);
  EXPECT_EQ(g.aItems[4].dwKey, 0u);
  EXPECT_EQ(g.aItems[5].dwKey, 1u);

  CCtlGrid h;
  h.AppendRows(3);
  h.AppendCols(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h.SetCellText(r, c, CStringW(std::u16string(1, u'a' + r * 3 + c).c_str()));
  h.DeleteCols(1, 1);
  EXPECT_EQ(h.GetCellText(0, 0), u"a");
  EXPECT_EQ(h.GetCellText(0, 1), u"c");
  EXPECT_EQ(h.GetCellText(2, 1), u"i");
  EXPECT_EQ(h.mapTexts.size(), 6u);
  // A row deleted and one inserted in its place has new keys: empty texts.
  h.DeleteRows(1, 1);
  h.InsertRows(1, 1);
  EXPECT_EQ(h.GetCellText(1, 0), u"");
  EXPECT_EQ(h.GetCellText(2, 0), u"g");
}

TEST(GridModel, ValuesAndTextsAreStoredAndRemoved) {
  CCtlGrid g;
  g.AppendRows(2);
  g.AppendCols(2);
  int n = 7;
  const CCtlVal bound(&n);
  g.SetCellValue(1, 1, &bound);
  EXPECT_TRUE(g.GetCellValue(1, 1, FALSE).IsBound());
  const CCtlVal unbound;
  g.SetCellValue(1, 1, &unbound);
  EXPECT_FALSE(g.GetCellValue(1, 1, FALSE).IsBound());
  g.SetCellText(0, 1, nullptr);  // nothing to remove: still fine
  EXPECT_EQ(g.GetCellText(0, 1), u"");
}

// Indexes from callers are checked: outside the grid a call reads a default and writes nothing.
TEST(GridModel, IndexesOutsideTheGridReadDefaultsAndWriteNothing) {
  CCtlGrid g;
  g.AppendRows(2);
  g.AppendCols(2);
  int n = 1;
  const CCtlVal v(&n);
  for (const auto& [r, c] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {99, 99}}) {
    SCOPED_TRACE(testing::Message() << r << ", " << c);
    g.SetCellText(r, c, u"x");
    g.SetCellValue(r, c, &v);
    g.SetCellFlags(r, c, 5);
    EXPECT_EQ(g.GetCellText(r, c), u"");
    EXPECT_FALSE(g.GetCellValue(r, c, TRUE).IsBound());
    EXPECT_EQ(g.GetCellFlags(r, c), 0u);
    g.SetRowHeight(r, 50);
    g.SetColWidth(c, 50);
    g.SetRowFrame(r, 0);
    g.SetColColors(c, nullptr);
    EXPECT_EQ(g.GetRowHeight(r < 0 || r >= 2 ? r : 99), 0);
    g.BeginEdit(r, c, 0, CPoint(0, 0));
    EXPECT_FALSE(g.IsEditing());
  }
  EXPECT_TRUE(g.mapTexts.empty());
  g.DeleteRows(5, 3);
  g.DeleteCols(-2, 1);
  g.InsertRows(-4, 1);  // at the start
  EXPECT_EQ(g.GetRowCount(), 3);
}

TEST(GridModel, TheFocusCellStaysInsideTheGridAfterDeletes) {
  CCtlGrid g;
  g.AppendRows(5);
  g.AppendCols(4);
  g.SetFocusCell(4, 3);
  g.DeleteRows(3, 2);
  EXPECT_EQ(g.GetFocusCell(), CPoint(3, 2));
  g.DeleteCols(1, 3);
  EXPECT_EQ(g.GetFocusCell(), CPoint(0, 2));
  g.DeleteRows(0, 3);
  EXPECT_EQ(g.GetFocusCell(), CPoint(-1, -1));
  g.SetFocusCell(7, 7);  // outside: no focus cell
  EXPECT_EQ(g.GetFocusCell(), CPoint(-1, -1));
}

TEST(GridModel, FixedLinesRaiseTheOriginAndNeverLowerIt) {
  CCtlGrid g;
  g.SetFixedRows(3);
  EXPECT_EQ(g.GetTopRow(), 3);
  g.SetFixedRows(0);
  EXPECT_EQ(g.GetTopRow(), 3);
}

TEST(GridModel, DefaultsReachOnlyLinesMadeLater) {
  CCtlGrid g;
  g.AppendCols(1);
  g.SetDefaultFrame(2);
  g.SetDefaultAlign(3);
  g.AppendCols(1);
  EXPECT_EQ(g.GetColFrame(0), 1);
  EXPECT_EQ(g.GetColFrame(1), 2);
  EXPECT_EQ(g.GetColAlign(0), 2);
  EXPECT_EQ(g.GetColAlign(1), 3);
  g.AppendRows(1);
  g.SetRowMode();
  g.SetRowAlign(0, 1);
  EXPECT_EQ(g.GetCellAlign(0, 1), 1);  // row mode: the row's look
}

TEST(GridModel, TheFontCacheTellsFaceNamesApartByCaseAndHandlersAreShared) {
  LOGFONTW a{}, b{};
  a.lfHeight = b.lfHeight = -11;
  std::u16string fa = u"Arial", fb = u"arial";
  std::copy(fa.begin(), fa.end(), a.lfFaceName);
  std::copy(fb.begin(), fb.end(), b.lfFaceName);
  EXPECT_FALSE(CCtlGrid::CompareFontKeys(a, b));
  EXPECT_NE(CCtlGrid::HashFontKey(a), CCtlGrid::HashFontKey(b));
  CCtlGrid g;
  HFONT fa1 = g.GetCachedFont(&a), fb1 = g.GetCachedFont(&b);
  EXPECT_NE(fa1, fb1);
  EXPECT_EQ(g.GetCachedFont(&a), fa1);
  g.DeleteFonts();
  CCtlGrid h;
  for (INT_PTR t = 1; t <= 9; ++t) EXPECT_EQ(g.GetHandler(t), h.GetHandler(t));
  EXPECT_NE(g.GetHandler(1), g.GetHandler(2));
}

// ---- On a window ----

using GridWindow = GridFixture;

TEST_F(GridWindow, TheFactoryMakesGridsWithTheSunkenEdge) {
  CCtlGrid grid;
  CCtlPropertyGrid props;
  ASSERT_TRUE(Place(host, grid, 300, 200));
  ASSERT_TRUE(Place(host, props, 300, 200));
  for (CCtlGrid* g : {&grid, static_cast<CCtlGrid*>(&props)}) {
    EXPECT_EQ(g->GetExStyle(), WS_EX_CLIENTEDGE);
    RECT c{};
    g->GetClientRect(&c);
    EXPECT_EQ(c.right, 300);
    EXPECT_EQ(c.bottom, 200);
  }
}

TEST_F(GridWindow, RowsAreLaidOutFixedFirstThenFromTheTopRow) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 10, 3);
  g.SetTopRow(5);
  EXPECT_EQ(g.GetTopRow(), 5);
  std::vector<int> order;
  for (int r = g.FirstRow(); r < g.GetRowCount(); r = g.NextRow(r)) order.push_back(r);
  EXPECT_EQ(order, (std::vector<int>{0, 5, 6, 7, 8, 9}));
  EXPECT_EQ(g.GetRowTop(3), 0);
  const RECT scrolledOut = g.GetCellRect(3, 1);
  EXPECT_TRUE(IsRectEmpty(&scrolledOut));
  EXPECT_TRUE(g.IsRowVisible(3));
  EXPECT_EQ(g.GetRowTop(6), 40);
  EXPECT_EQ(g.RowFromY(20), 0);  // on the border: the upper row
  EXPECT_EQ(g.RowFromY(21), 5);
  EXPECT_EQ(g.RowFromY(500), -1);
  EXPECT_EQ(g.GetVisibleRowCount(), 5);
}

// A top row inside the fixed rows (set directly, as a derived grid may) does not loop the walk,
// and the grid's own scrolling never puts it there.
TEST_F(GridWindow, ATopRowInsideTheFixedRowsEndsTheWalk) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 1000));
  Fill(g, 6, 2);
  g.SetFixedRows(2);
  g.nTopRow = 0;
  EXPECT_EQ(g.GetVisibleRowCount(), 6);
  EXPECT_EQ(g.RowFromY(999), -1);
  g.ScrollTo(0, -1);
  EXPECT_EQ(g.GetTopRow(), 2);
  g.ScrollTo(50, -1);
  EXPECT_EQ(g.GetTopRow(), 5);
}

TEST_F(GridWindow, ProportionalColumnsFollowTheWidth) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 400, 100));
  g.AppendRows(1);
  g.AppendCols(3);
  g.SetColWidth(0, 200);
  g.SetColWidth(1, 300);
  g.SetColWidth(2, 500);
  EXPECT_EQ(g.GetColWidthPx(0), 80);
  EXPECT_EQ(g.GetColWidthPx(1), 120);
  EXPECT_EQ(g.GetColWidthPx(2), 200);
  Place(host, g, 500, 100);
  EXPECT_EQ(g.GetColWidthPx(2), 250);
}

TEST_F(GridWindow, ScrollingMovesByTheRowsAndCapsAtTheClientHeight) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 80, 3);
  g.SetFixedCols(0);
  Fit(g, 300, 100);
  Pump();
  RECT cr{};
  g.GetClientRect(&cr);
  EXPECT_EQ(cr.bottom, 100);
  const int top = g.GetRowTop(2);
  g.SetTopRow(4);  // three rows of 20
  EXPECT_EQ(g.GetRowTop(4), 20);
  EXPECT_EQ(top, 40);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(g.m_hWnd, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 4);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, 79);
  EXPECT_EQ(si.nPage, 4u);
  // One row down: only the strip that comes free at the bottom is painted anew.
  ::ValidateRect(g.m_hWnd, nullptr);
  g.SetTopRow(5);
  const RECT freed = QvGetUpdateRegion(g.m_hWnd);
  EXPECT_EQ(freed.top, 80);
  EXPECT_EQ(freed.bottom, 100);
  g.SetTopRow(4);
  g.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(g.GetTopRow(), 8);
  g.SendMessage(WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(g.GetTopRow(), 76);
  g.SendMessage(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(g.GetTopRow(), 1);
  g.EnsureRowVisible(30);
  EXPECT_EQ(g.GetTopRow(), 27);  // rows 27 to 30 fill the 80 pixels below the fixed row
}

// More fixed rows than fit leave a page of 0, not a huge unsigned page.
TEST_F(GridWindow, AScrollBarPageIsNeverNegative) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 30));
  Fill(g, 10, 3);
  g.SetFixedRows(4);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(g.m_hWnd, SB_VERT, &si);
  EXPECT_EQ(si.nPage, 0u);
}

TEST_F(GridWindow, ThePictureShowsTheCellsAndTheTreeListsThem) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 200, 100, 0));
  Fill(g, 3, 2, 60, 20);
  g.SetColAlign(1, 1);
  g.SetCellText(0, 1, u"Head");
  g.SetCellText(1, 1, u"Body");
  COLORREF set[8];
  g.GetDefaultColors(set);
  set[0] = RGB(255, 255, 0);
  g.SetColColors(1, set);
  qvtest::TempDir dir;
  ASSERT_TRUE(QvRenderWindow(host.m_hWnd, dir.File("g.png").c_str()));
  const nlohmann::json tree = nlohmann::json::parse(qvtest::ReadFile(dir.File("g.json")));
  const nlohmann::json* content = nullptr;
  for (const auto& child : tree["children"])
    if (child.contains("content")) content = &child["content"];
  ASSERT_NE(content, nullptr);
  EXPECT_EQ((*content)["rows"], 3);
  bool found = false;
  for (const auto& cell : (*content)["cells"])
    if (cell["row"] == 1 && cell["col"] == 1) {
      found = true;
      EXPECT_EQ(cell["text"], "Body");
      EXPECT_EQ(cell["rect"], (nlohmann::json{60, 20, 120, 40}));
    }
  EXPECT_TRUE(found);
  // The body cell's fill, inside its frame, and the window colour right of the columns.
  HDC dc = ::GetDC(g.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 110, 35), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(dc, 150, 30), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetPixel(dc, 20, 90), GetSysColor(COLOR_WINDOW));
  ::ReleaseDC(g.m_hWnd, dc);
}

}  // namespace
