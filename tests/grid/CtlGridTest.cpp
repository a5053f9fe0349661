// The grid's data model, geometry, painting and scrolling: cell keys through inserts and
// deletes, indexes outside the grid, the screen order with fixed lines, proportional widths,
// scroll distances and scroll-bar pages, the picture and the cells its tree lists.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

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

// A column inserted between others under existing rows: every text stays in its column, the new
// cells are empty and take their keys from the last row up.
TEST(GridModel, AColumnInsertedInTheMiddleKeepsEachTextInItsColumn) {
  CCtlGrid g;
  g.AppendRows(3);
  g.AppendCols(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) g.SetCellText(r, c, CStringW(std::u16string(1, u'a' + r * 3 + c).c_str()));
  const DWORD next = g.nNextKey;
  g.InsertCols(1, 2);
  ASSERT_EQ(g.aItems.size(), 15u);
  const std::u16string want[3] = {u"a..bc", u"d..ef", u"g..hi"};
  for (int r = 0; r < 3; ++r) {
    std::u16string row;
    for (int c = 0; c < 5; ++c) {
      const CStringW t = g.GetCellText(r, c);
      row += t.IsEmpty() ? u"." : std::u16string(t.GetString());
    }
    EXPECT_EQ(row, want[r]) << "row " << r;
  }
  EXPECT_EQ(g.aItems[2 * 5 + 1].dwKey, next);
  EXPECT_EQ(g.aItems[2 * 5 + 2].dwKey, next + 1);
  EXPECT_EQ(g.aItems[0 * 5 + 1].dwKey, next + 4);
}

// Deleting lines takes those lines' records (their sizes and looks) away, not the last ones.
TEST(GridModel, DeletingLinesRemovesTheirOwnRecords) {
  CCtlGrid g;
  g.SetProportional(FALSE);
  g.AppendRows(5);
  g.AppendCols(5);
  for (int i = 0; i < 5; ++i) {
    g.SetRowHeight(i, 10 + i);
    g.SetColWidth(i, 50 + i);
  }
  g.DeleteRows(1, 2);
  g.DeleteCols(0, 1);
  g.DeleteCols(2, 1);
  std::vector<int> heights, widths;
  for (int r = 0; r < g.GetRowCount(); ++r) heights.push_back(g.GetRowHeight(r));
  for (int c = 0; c < g.GetColCount(); ++c) widths.push_back(g.GetColWidth(c));
  EXPECT_EQ(heights, (std::vector<int>{10, 13, 14}));
  EXPECT_EQ(widths, (std::vector<int>{51, 52, 54}));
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

// An emptied grid has no focus cell, so that rows added later do not bring an old one back.
TEST(GridModel, RemoveAllLeavesNoFocusCell) {
  CCtlGrid g;
  g.AppendRows(5);
  g.AppendCols(4);
  g.SetFocusCell(3, 2);
  g.RemoveAll();
  EXPECT_EQ(g.GetFocusCell(), CPoint(-1, -1));
  g.AppendRows(5);
  g.AppendCols(4);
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

// Every handler class but the plain edit's can be made from its class record, as a caller that
// makes its own handlers by class does.
TEST(GridModel, HandlerClassesCanBeMadeFromTheirClassRecords) {
  const CRuntimeClass* made[] = {
      RUNTIME_CLASS(CCtlGridDataHandler),     RUNTIME_CLASS(CCtlGridCtlHandler),
      RUNTIME_CLASS(CCtlGridCheckBoxHandler), RUNTIME_CLASS(CCtlGridEditBaseHandler),
      RUNTIME_CLASS(CCtlGridEditComboHandler), RUNTIME_CLASS(CCtlGridEditDlgHandler),
      RUNTIME_CLASS(CCtlGridEditFileNameHandler), RUNTIME_CLASS(CCtlGridStatBaseHandler),
      RUNTIME_CLASS(CCtlGridStatComboHandler), RUNTIME_CLASS(CCtlGridColorHandler),
      RUNTIME_CLASS(CCtlGridStatDlgHandler),  RUNTIME_CLASS(CCtlGridButtonHandler)};
  for (const CRuntimeClass* cls : made) {
    std::unique_ptr<CObject> object(cls->CreateObject());
    EXPECT_NE(dynamic_cast<CCtlGridDataHandler*>(object.get()), nullptr) << cls->m_lpszClassName;
  }
  EXPECT_EQ(RUNTIME_CLASS(CCtlGridEditHandler)->CreateObject(), nullptr);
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

// The fixed rows stay where they are while the body scrolls under them, and so do the fixed
// columns in a sideways scroll: only the body's pixels move.
TEST_F(GridWindow, FixedLinesStayInPlaceWhileTheBodyScrolls) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100, 0));
  Fill(g, 30, 12, 60, 20);
  const COLORREF fixed[8] = {RGB(200, 0, 0), 0, RGB(200, 0, 0), RGB(200, 0, 0),
                             RGB(200, 0, 0), 0, RGB(200, 0, 0), RGB(200, 0, 0)};
  g.SetFixedColors(fixed);
  g.UpdateWindow();
  HDC dc = ::GetDC(g.m_hWnd);
  ASSERT_EQ(GetPixel(dc, 150, 10), RGB(200, 0, 0));
  // One row, then one column: most pixels move, a strip is painted anew.
  g.SetTopRow(2);
  g.UpdateWindow();
  EXPECT_EQ(GetPixel(dc, 150, 10), RGB(200, 0, 0));  // the fixed row
  g.SetLeftCol(2);
  g.UpdateWindow();
  EXPECT_EQ(GetPixel(dc, 30, 60), RGB(200, 0, 0));  // the fixed column
  EXPECT_EQ(GetPixel(dc, 150, 60), GetSysColor(COLOR_WINDOW));
  ::ReleaseDC(g.m_hWnd, dc);
}

// How many pixels of a cell's content (inside its 1-pixel frame) differ from those of the cell dx
// pixels to its right, once the grid has painted.
int PixelsDifferingFromTheRight(CCtlGrid& g, const RECT& cell, int dx) {
  g.UpdateWindow();
  HDC dc = ::GetDC(g.m_hWnd);
  int n = 0;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 1; x < cell.right - 1; ++x) n += GetPixel(dc, x, y) != GetPixel(dc, x + dx, y);
  ::ReleaseDC(g.m_hWnd, dc);
  return n;
}

// A centred text wider than its cell reads from its start, as a left-aligned one does, whether the
// grid draws it or a list cell's handler; a narrower one stays centred.
TEST_F(GridWindow, ACentredTextWiderThanItsCellReadsFromItsStart) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100, 0));
  Fill(g, 4, 3, 70, 20);
  g.SetColAlign(1, 2);
  g.SetColAlign(2, 1);
  int medium = 2;  // "Labels with marks"
  const CCtlVal v(&medium);
  for (int c : {1, 2}) {
    g.SetCellText(1, c, u"Labels with marks");
    g.SetCellText(3, c, u"Gap");
    g.SetColHandler(c, HandlerArgs(3, 1, 901));
    g.SetCellValue(2, c, &v);
  }
  auto sameAsLeft = [&g](int row) { return PixelsDifferingFromTheRight(g, RECT{70, row * 20, 140, row * 20 + 20}, 70) == 0; };
  EXPECT_TRUE(sameAsLeft(1));
  EXPECT_TRUE(sameAsLeft(2));
  EXPECT_FALSE(sameAsLeft(3));
}

// With the default colours the focus cell of a grid that has the keyboard focus shows a focus
// rectangle, and only then.
TEST_F(GridWindow, TheFocusCellShowsWhileTheGridHasTheFocus) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100, 0));
  Fill(g, 3, 3, 60, 20);
  g.SetFocusCell(1, 1);
  auto differs = [&g] { return PixelsDifferingFromTheRight(g, RECT{60, 20, 120, 40}, 60); };
  EXPECT_EQ(differs(), 0);
  g.SetFocus();
  EXPECT_GT(differs(), 20);
  ::SetFocus(nullptr);
  EXPECT_EQ(differs(), 0);
}

// Sizes near the largest int neither wrap the positions of the lines after them nor overflow.
TEST_F(GridWindow, HugeLineSizesKeepThePositionsInOrder) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 8, 6, 60, 20);
  for (int i = 1; i < 8; ++i) g.SetRowHeight(i, INT_MAX);
  for (int i = 1; i < 6; ++i) g.SetColWidth(i, INT_MAX - i);
  EXPECT_EQ(g.RowFromY(50), 1);
  EXPECT_EQ(g.ColFromX(70), 1);
  for (int i = 2; i < 8; ++i) EXPECT_GE(g.GetRowTop(i), g.GetRowTop(i - 1)) << i;
  for (int i = 2; i < 6; ++i) EXPECT_GE(g.GetColLeft(i), g.GetColLeft(i - 1)) << i;
  EXPECT_EQ(g.GetVisibleRowCount(), 1);
  g.EnsureVisible(7, 5);
  g.SendMessage(WM_VSCROLL, SB_BOTTOM);
  g.InvalidateAll();
  g.UpdateWindow();
  EXPECT_GT(g.GetRowTop(7), 0);
}

// Rows deleted under a scrolled view bring the view back to the rows that are left, not an empty
// body under the header.
TEST_F(GridWindow, DeletingRowsUnderAScrolledViewShowsTheRowsLeft) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 100));
  Fill(g, 100, 3, 60, 20);
  Fit(g, 300, 100);
  g.SetTopRow(90);
  g.DeleteRows(50, 50);
  EXPECT_EQ(g.GetTopRow(), 46);  // rows 46 to 49 fill the 80 pixels below the header
  EXPECT_EQ(g.RowFromY(90), 49);
  g.RemoveAll();
  Fill(g, 100, 3, 60, 20);
  EXPECT_EQ(g.GetTopRow(), 1);
}

// A default grid (proportional columns, both bars possible) settles on one layout at every size:
// a bar that comes or goes resizes the client area, which must not resize the grid for ever.
TEST_F(GridWindow, AProportionalGridSettlesOnOneLayoutAtEverySize) {
  CCtlGrid g;
  ASSERT_TRUE(Place(host, g, 300, 200));
  g.AppendRows(7);
  g.AppendCols(5);
  for (int w = 150; w <= 330; ++w)
    for (int h = 100; h <= 140; h += 2) {
      g.MoveWindow(0, 0, w, h);
      const DWORD bars = g.GetStyle() & (WS_HSCROLL | WS_VSCROLL);
      g.UpdateScrollBars();
      g.SendMessage(WM_SIZE);
      ASSERT_EQ(g.GetStyle() & (WS_HSCROLL | WS_VSCROLL), bars) << w << " x " << h;
    }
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
