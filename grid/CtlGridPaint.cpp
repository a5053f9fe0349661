// The grid's geometry, painting and scrolling: the screen order with the fixed lines in front,
// rectangles and hit tests, the cell frame and plain text, the hand-over to a cell's handler,
// the scroll bars, ScrollTo and keeping a cell in view. A paint walks only the visible lines.
#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "grid/CtlGrid.h"
#include "grid/CtlGridHandlers.h"
#include "platform/text/Utf.h"

// Places, paints and scrolls the grid without storing positions: heights and widths are added up
// from the client's corner, fixed lines first, then the lines from nTopRow and nLeftCol on.
// FirstRow, NextRow and their column twins give painting, hit tests and counts this order; the
// rectangle methods reach the same places by summing. Scroll messages, EnsureRowVisible and
// EnsureColVisible go through ScrollTo, which limits the target, to MoveOrigin, which sets the
// origin and the bars and then shifts the pixels. MoveOrigin and OnSizeMsg close an open editor
// first and reopen it if its cell still shows.
BEGIN_MESSAGE_MAP(CCtlGrid, CWnd)
  ON_MESSAGE(WM_SIZE, OnSizeMsg)
  ON_MESSAGE(WM_HSCROLL, OnHScrollMsg)
  ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
  ON_WM_PAINT()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
  ON_MESSAGE(WM_CTL_GRIDEDIT, OnGridEdit)
END_MESSAGE_MAP()

namespace {

// Two positions added, stopping at the farthest position.
int FarSum(int a, int b) {
  // Added in 64 bits, as an int sum could overflow before it is compared.
  const long long sum = static_cast<long long>(a) + b;
  return sum > CCtlGrid::kFarPosition ? CCtlGrid::kFarPosition : static_cast<int>(sum);
}

// Touching edges do not count, since right and bottom lie outside a RECT: a cell ending at x = 20
// does not meet a paint area starting there. An empty rectangle meets nothing.
bool Meets(const RECT& a, const RECT& b) {
  RECT r{};
  return IntersectRect(&r, &a, &b) != FALSE;
}

}  // namespace

// Without a window this is an all-zero rectangle, so the geometry methods can run and simply find
// no room.
RECT CCtlGrid::ClientRect() const {
  RECT c{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  return c;
}

// ---- Screen order ----
// After the last fixed line come the scrolled lines from the top row (left column) on; a top row
// inside the fixed rows is taken as the first row after them, so the walk always ends.

int CCtlGrid::FirstRow() const { return nFixedRows >= 1 ? 0 : std::max(nTopRow, 0); }
// With 2 fixed rows and nTopRow 10 the walk goes 0, 1, 10, 11. With no fixed rows the test
// compares with -1, matches no row, and the walk is a plain count.
int CCtlGrid::NextRow(int row) const { return row == nFixedRows - 1 ? std::max(nTopRow, nFixedRows) : row + 1; }
int CCtlGrid::FirstCol() const { return nFixedCols >= 1 ? 0 : std::max(nLeftCol, 0); }
int CCtlGrid::NextCol(int col) const { return col == nFixedCols - 1 ? std::max(nLeftCol, nFixedCols) : col + 1; }

// ---- Geometry ----

int CCtlGrid::SumRowHeights(int from, int to) const {
  int sum = 0;
  // The end is exclusive, and lines that do not exist add nothing. Each row in between is
  // measured, so the cost grows with the distance.
  for (int r = std::max(from, 0); r < to && r < GetRowCount(); ++r) sum = AddSize(sum, GetRowHeight(r));
  return sum;
}
int CCtlGrid::SumColWidths(int from, int to) const {
  int sum = 0;
  for (int c = std::max(from, 0); c < to && c < GetColCount(); ++c) sum = AddSize(sum, GetColWidthPx(c));
  return sum;
}
// Exact only up to limit; beyond it the result just says "more than limit". With limit 100 and
// rows of 30 it stops at 120 after four rows, however far away the end is.
int CCtlGrid::SumRowHeightsUpTo(int limit, int from, int to) const {
  int sum = 0;
  for (int r = std::max(from, 0); r < to && r < GetRowCount() && sum <= limit; ++r) sum = AddSize(sum, GetRowHeight(r));
  return sum;
}
int CCtlGrid::SumColWidthsUpTo(int limit, int from, int to) const {
  int sum = 0;
  for (int c = std::max(from, 0); c < to && c < GetColCount() && sum <= limit; ++c) sum = AddSize(sum, GetColWidthPx(c));
  return sum;
}

// A row scrolled off behind the fixed rows gets the client top. With 1 fixed row, nTopRow 5 and
// rows of 20, row 7 lies at 20 + 2 * 20 = 60.
int CCtlGrid::GetRowTop(int row) const {
  const RECT c = ClientRect();
  if (row >= nFixedRows && row < nTopRow) return c.top;
  if (row < nFixedRows) return FarSum(c.top, SumRowHeights(0, row));
  return FarSum(FarSum(c.top, SumRowHeights(0, nFixedRows)), SumRowHeights(std::max(nTopRow, nFixedRows), row));
}

int CCtlGrid::GetColLeft(int col) const {
  const RECT c = ClientRect();
  if (col >= nFixedCols && col < nLeftCol) return c.left;
  if (col < nFixedCols) return FarSum(c.left, SumColWidths(0, col));
  return FarSum(FarSum(c.left, SumColWidths(0, nFixedCols)), SumColWidths(std::max(nLeftCol, nFixedCols), col));
}

RECT CCtlGrid::GetRowRect(int row) const {
  const RECT c = ClientRect();
  const int top = GetRowTop(row);
  return RECT{c.left, top, c.right, AddSize(top, GetRowHeight(row))};
}

RECT CCtlGrid::GetColRect(int col) const {
  const RECT c = ClientRect();
  const int left = GetColLeft(col);
  return RECT{left, c.top, AddSize(left, GetColWidthPx(col)), c.bottom};
}

// A cell scrolled off in either direction gets an empty rectangle, which IsCellVisible and
// InvalidateCell take as nothing to show.
RECT CCtlGrid::GetCellRect(int row, int col) const {
  if ((row >= nFixedRows && row < nTopRow) || (col >= nFixedCols && col < nLeftCol)) return RECT{0, 0, 0, 0};
  const int left = GetColLeft(col), top = GetRowTop(row);
  return RECT{left, top, AddSize(left, GetColWidthPx(col)), AddSize(top, GetRowHeight(row))};
}

BOOL CCtlGrid::IsRowVisible(int row) const { return IsValidRow(row) && Meets(GetRowRect(row), ClientRect()); }
BOOL CCtlGrid::IsColVisible(int col) const { return IsValidCol(col) && Meets(GetColRect(col), ClientRect()); }
BOOL CCtlGrid::IsCellVisible(int row, int col) const {
  return IsValidCell(row, col) && Meets(GetCellRect(row, col), ClientRect());
}

// Following the screen order, a y below the fixed rows finds a scrolled row, not one hidden behind
// them. The walk does not stop at the client's bottom, so a y below the window can still name a
// row; -1 means above the client or past the last row.
int CCtlGrid::RowFromY(int y) const {
  const RECT c = ClientRect();
  if (y < c.top) return -1;
  int bottom = c.top;
  for (int r = FirstRow(); r < GetRowCount(); r = NextRow(r)) {
    bottom = AddSize(bottom, GetRowHeight(r));
    if (bottom >= y) return r;
  }
  return -1;
}

int CCtlGrid::ColFromX(int x) const {
  const RECT c = ClientRect();
  if (x < c.left) return -1;
  int right = c.left;
  for (int col = FirstCol(); col < GetColCount(); col = NextCol(col)) {
    right = AddSize(right, GetColWidthPx(col));
    if (right >= x) return col;
  }
  return -1;
}

// Counts the rows that fit whole, fixed rows included, so a page size needs nFixedRows taken off.
// With a client height of 100 and rows of 30 the fourth would end at 120, and the count is 3.
int CCtlGrid::GetVisibleRowCount() const {
  const RECT c = ClientRect();
  int n = 0, bottom = c.top;
  for (int r = FirstRow(); r < GetRowCount(); r = NextRow(r)) {
    bottom = AddSize(bottom, GetRowHeight(r));
    if (bottom > c.bottom) break;
    ++n;
  }
  // A first row taller than the client still counts as one; only a grid without rows gives 0.
  return GetRowCount() > 0 ? std::max(n, 1) : 0;
}

int CCtlGrid::GetVisibleColCount() const {
  const RECT c = ClientRect();
  int n = 0, right = c.left;
  for (int col = FirstCol(); col < GetColCount(); col = NextCol(col)) {
    right = AddSize(right, GetColWidthPx(col));
    if (right > c.right) break;
    ++n;
  }
  return GetColCount() > 0 ? std::max(n, 1) : 0;
}

// ---- Invalidation ----
// A line far below or right of what shows is not measured: setting a cell's text anywhere in a
// long grid costs the same.

bool CCtlGrid::RowShown(int row) const {
  if (row < nFixedRows) return true;
  if (row < nTopRow) return false;
  const RECT c = ClientRect();
  const int room = c.bottom - c.top;
  // The fixed rows' height is not taken off, so a row just past the lower edge may count as shown.
  // That costs a needless invalidation, while an error the other way would leave stale pixels.
  return SumRowHeightsUpTo(room, std::max(nTopRow, nFixedRows), row) < room;
}

bool CCtlGrid::ColShown(int col) const {
  if (col < nFixedCols) return true;
  if (col < nLeftCol) return false;
  const RECT c = ClientRect();
  const int room = c.right - c.left;
  return SumColWidthsUpTo(room, std::max(nLeftCol, nFixedCols), col) < room;
}

void CCtlGrid::InvalidateAll() {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
void CCtlGrid::InvalidateRow(int row) {
  // RowShown has to come before GetRowRect, whose sum runs over each row from the top row to this
  // one.
  if (!m_hWnd || !IsValidRow(row) || !RowShown(row)) return;
  const RECT r = GetRowRect(row);
  ::InvalidateRect(m_hWnd, &r, TRUE);
}
void CCtlGrid::InvalidateCol(int col) {
  if (!m_hWnd || !IsValidCol(col) || !ColShown(col)) return;
  const RECT r = GetColRect(col);
  ::InvalidateRect(m_hWnd, &r, TRUE);
}
void CCtlGrid::InvalidateCell(int row, int col) {
  if (!m_hWnd || !IsValidCell(row, col) || !RowShown(row) || !ColShown(col)) return;
  const RECT r = GetCellRect(row, col);
  if (!IsRectEmpty(&r)) ::InvalidateRect(m_hWnd, &r, TRUE);
}

// ---- Drawing ----

void CCtlGrid::GetDrawColors(int row, int col, COLORREF* out) const {
  // The eight colours are two sets of four, ordinary cell first and focus cell second: background,
  // text, upper and left edge, lower and right edge.
  if (bFixedStyle && (row < nFixedRows || col < nFixedCols))
    GetFixedCellColors(row, col, out);
  else
    GetCellColors(row, col, out);
}

RECT CCtlGrid::ContentRect(int row, int col, RECT cell) const {
  // Has to match the lines DrawCellFrame paints. A cell from 0,0 to 50,20 leaves 1,1 to 49,19 with
  // frame 1 and 0,0 to 49,19 with frame 2.
  switch (GetCellFrame(row, col)) {
    case 1: InflateRect(&cell, -1, -1); break;
    case 2:
      cell.right -= 1;
      cell.bottom -= 1;
      break;
    default: break;
  }
  return cell;
}

void CCtlGrid::DrawCell(int row, int col, HDC hdc, const RECT* cell, BOOL bFocusCell, BOOL bHasFocus) {
  const RECT content = DrawCellFrame(row, col, hdc, *cell, bFocusCell, bHasFocus);
  DrawCellContent(row, col, hdc, &content, bFocusCell, bHasFocus);
  // The focus cell of a grid that has the keyboard focus shows a focus rectangle: with the
  // default colours a focus cell looks like any other.
  if (bFocusCell && bHasFocus) {
    // DrawFocusRect inverts what is there, so it comes after the content has been painted; drawn
    // earlier, it would be covered.
    RECT f = content;
    InflateRect(&f, -1, -1);
    if (f.right > f.left && f.bottom > f.top) DrawFocusRect(hdc, &f);
  }
}

RECT CCtlGrid::DrawCellFrame(int row, int col, HDC hdc, RECT cell, BOOL bFocusCell, BOOL) {
  const int kind = GetCellFrame(row, col);
  if (kind != 1 && kind != 2) return cell;
  COLORREF clr[8];
  GetDrawColors(row, col, clr);
  const int o = bFocusCell ? 4 : 0;
  if (kind == 1) {
    SetBkColor(hdc, clr[o + 2]);
    // The strips do not overlap: the upper right corner belongs to the right line and the lower
    // left corner to the bottom line.
    CtlGridFillOpaque(hdc, RECT{cell.left, cell.top, cell.right - 1, cell.top + 1});
    CtlGridFillOpaque(hdc, RECT{cell.left, cell.top + 1, cell.left + 1, cell.bottom - 1});
  }
  SetBkColor(hdc, clr[o + 3]);
  CtlGridFillOpaque(hdc, RECT{cell.left, cell.bottom - 1, cell.right, cell.bottom});
  CtlGridFillOpaque(hdc, RECT{cell.right - 1, cell.top, cell.right, cell.bottom - 1});
  return ContentRect(row, col, cell);
}

void CCtlGrid::DrawCellContent(int row, int col, HDC hdc, const RECT* content, BOOL bFocusCell, BOOL bHasFocus) {
  SCtlGridHandlerArgs args;
  args.v[0] = GetCellHandler(row, col, &args.v[1], &args.v[2], &args.v[3], &args.v[4], &args.v[5]);
  const int align = GetCellAlign(row, col);
  COLORREF clr[8];
  GetDrawColors(row, col, clr);
  LOGFONTW lf{};
  GetCellFont(row, col, &lf);
  // Selected before the branch, so that a handler also starts with the cell's font, and before the
  // text is measured below.
  SelectCachedFont(hdc, &lf);
  if (args.v[0] != 0) {
    const CCtlVal val = GetCellValue(row, col, FALSE);
    // With an unbound value the handler is passed over and the cell falls through to its plain
    // text.
    if (val.IsBound()) {
      RECT r = *content;
      GetHandler(args.v[0])->Draw(this, val, hdc, &r, clr, align, bFocusCell, bHasFocus, args);
      return;
    }
  }
  const CStringW text = GetCellText(row, col);
  const int o = bFocusCell ? 4 : 0;
  const COLORREF oldText = SetTextColor(hdc, clr[o + 1]);
  const COLORREF oldBack = SetBkColor(hdc, clr[o]);
  SIZE ext{};
  GetTextExtentPoint32W(hdc, text.GetString(), text.GetLength(), &ext);
  // Left alignment is the starting point. With content from 0 to 100 and margins of 2, a text 40
  // wide starts at 2 (left), 30 (centred) or 58 (right).
  int x = content->left + nTextMarginLeft;
  // A centred text wider than its cell starts at the margin: clipped at both ends, neither
  // would be readable.
  if (align == 2) x = std::max<int>((content->left + content->right - ext.cx) / 2, x);
  if (align == 3) x = content->right - nTextMarginRight - ext.cx;
  const int y = (content->top + content->bottom - ext.cy) / 2;
  // ETO_OPAQUE fills the whole content rectangle, so even an empty text clears the cell;
  // ETO_CLIPPED keeps a long one out of its neighbours.
  ExtTextOutW(hdc, x, y, ETO_CLIPPED | ETO_OPAQUE, content, text.GetString(), static_cast<UINT>(text.GetLength()),
              nullptr);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBack);
}

void CCtlGrid::OnPaint() {
  CPaintDC dc(this);
  const RECT paint = dc.m_ps.rcPaint;
  const BOOL bHasFocus = ::GetFocus() == m_hWnd;
  LOGFONTW none{};
  HFONT blank = CreateFontIndirectW(&none);
  HGDIOBJ oldFont = SelectObject(dc, blank);
  DeleteFonts();
  const RECT client = ClientRect();
  int top = client.top, lastRight = client.left, lastBottom = client.top;
  // Rows above the paint rectangle are measured but not drawn, as their heights place the rows
  // below.
  for (int r = FirstRow(); r < GetRowCount(); r = NextRow(r)) {
    const int bottom = AddSize(top, GetRowHeight(r));
    int left = client.left;
    for (int c = FirstCol(); c < GetColCount(); c = NextCol(c)) {
      const int right = AddSize(left, GetColWidthPx(c));
      const RECT cell{left, top, right, bottom};
      // The cell under an open editor takes its ordinary colours, those of the editor's field.
      const bool focusCell = r == nFocusRow && c == nFocusCol && !(r == nEditRow && c == nEditCol);
      if (Meets(cell, paint)) DrawCell(r, c, dc, &cell, focusCell, bHasFocus);
      left = right;
      // The columns past the client area cannot meet the paint rectangle.
      if (left >= client.right) break;
    }
    lastRight = left;
    lastBottom = bottom;
    top = bottom;
    if (top >= paint.bottom) break;
  }
  const COLORREF oldBack = SetBkColor(dc, clrDefault[0]);
  // These two areas belong to no cell. With no rows, lastBottom is still the client top and the
  // second fill covers the whole client; when the walk stopped at paint.bottom, the second fill
  // lies below the area being painted.
  CtlGridFillOpaque(dc, RECT{lastRight, client.top, client.right, lastBottom});
  CtlGridFillOpaque(dc, RECT{client.left, lastBottom, client.right, client.bottom});
  SetBkColor(dc, oldBack);
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // DC.
  SelectObject(dc, oldFont);
  DeleteObject(blank);
  DeleteFonts();
}

// ---- Scrolling ----

void CCtlGrid::MoveOrigin(int row, int col) {
  const RECT c = ClientRect();
  int dx = 0, dy = 0;
  if (row >= 0) {
    // Going down the list moves the pixels up: from top row 5 to 8 with rows of 20, dy is -60. The
    // sum may stop just past the client height, since a longer shift leaves no pixels to keep.
    if (row > nTopRow) dy = -SumRowHeightsUpTo(c.bottom - c.top, nTopRow, row);
    if (row < nTopRow) dy = SumRowHeightsUpTo(c.bottom - c.top, row, nTopRow);
    nTopRow = row;
  }
  if (col >= 0) {
    if (col > nLeftCol) dx = -SumColWidthsUpTo(c.right - c.left, nLeftCol, col);
    if (col < nLeftCol) dx = SumColWidthsUpTo(c.right - c.left, col, nLeftCol);
    nLeftCol = col;
  }
  // The bars are set even if the origin stays, so ScrollTo(-1, -1) just refreshes them.
  // SIF_DISABLENOSCROLL greys an unneeded bar instead of removing it, which would change the
  // client size.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | (bKeepBars ? SIF_DISABLENOSCROLL : 0u), 0, 0, 0, 0, 0};
  si.nMin = GetFixedCols();
  si.nMax = std::max(GetColCount() - 1, 0);
  si.nPage = static_cast<UINT>(std::max(GetVisibleColCount() - nFixedCols, 0));
  si.nPos = nLeftCol;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  // The last row, as for the columns: a range one past it would show a bar when all rows fit.
  si.nMin = GetFixedRows();
  si.nMax = std::max(GetRowCount() - 1, 0);
  si.nPage = static_cast<UINT>(std::max(GetVisibleRowCount() - nFixedRows, 0));
  si.nPos = nTopRow;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  if (dx == 0 && dy == 0) return;
  // Taken before EndEdit, with the column in x and the row in y, so that the same cell can be
  // reopened at its new place.
  const CPoint edit = GetEditCell();
  const BOOL wasEditing = IsEditing();
  if (wasEditing) EndEdit();
  RECT area = c;
  // Only what lies after the fixed lines moves. For a purely vertical shift the area keeps the
  // client's left edge, so the fixed columns travel with their rows while the fixed rows stay.
  if (dx) area.left += SumColWidths(0, GetFixedCols());
  if (dy) area.top += SumRowHeights(0, GetFixedRows());
  ::ScrollWindowEx(m_hWnd, dx, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
  if (wasEditing && IsCellVisible(edit.y, edit.x)) BeginEdit(edit.y, edit.x, 0, CPoint(0, 0));
}

// A negative row or column leaves that direction alone. The fixed count is applied last and wins:
// a grid whose only row is fixed gets top row 1.
void CCtlGrid::ScrollTo(int row, int col) {
  if (!m_hWnd) return;
  // The origin stays after the fixed lines and on a line that exists.
  if (row >= 0) row = std::max(nFixedRows, std::min(row, GetRowCount() - 1));
  if (col >= 0) col = std::max(nFixedCols, std::min(col, GetColCount() - 1));
  MoveOrigin(row, col);
}

void CCtlGrid::EnsureRowVisible(int row) {
  if (!IsValidRow(row) || row < GetFixedRows()) return;
  if (row < nTopRow) {
    ScrollTo(row, -1);
    return;
  }
  const RECT c = ClientRect();
  if (AddSize(GetRowTop(row), GetRowHeight(row)) <= c.bottom) return;
  // The rows from the new top row down to this one fill what the fixed rows leave.
  const int room = c.bottom - c.top - SumRowHeights(0, GetFixedRows());
  // Takes in rows above while they fit, which gives the smallest scroll that shows this row whole.
  // With room 100, rows of 20 and row 10 it ends at 6, as rows 5 to 10 would need 120. A row
  // taller than the room becomes the top row itself.
  int t = row;
  while (t > nTopRow && SumRowHeights(t - 1, row + 1) <= room) --t;
  ScrollTo(t, -1);
}

void CCtlGrid::EnsureColVisible(int col) {
  if (!IsValidCol(col) || col < GetFixedCols()) return;
  if (col < nLeftCol) {
    ScrollTo(-1, col);
    return;
  }
  const RECT c = ClientRect();
  if (AddSize(GetColLeft(col), GetColWidthPx(col)) <= c.right) return;
  const int room = c.right - c.left - SumColWidths(0, GetFixedCols());
  int t = col;
  while (t > nLeftCol && SumColWidths(t - 1, col + 1) <= room) --t;
  ScrollTo(-1, t);
}

namespace {
// The new first line for a scroll-bar code.
int ScrollPosition(WORD code, int p, int first, int last, int page, int track) {
  // Line and page steps stop at first and last; a thumb position is passed on as it is and limited
  // by ScrollTo. Other codes, such as SB_ENDSCROLL, keep the position.
  switch (code) {
    case SB_LINEUP: return std::max(p - 1, first);
    case SB_LINEDOWN: return std::min(p + 1, last);
    case SB_PAGEUP: return std::max(p - page, first);
    case SB_PAGEDOWN: return std::min(p + page, last);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return track;
    case SB_TOP: return first;
    case SB_BOTTOM: return last;
    default: return p;
  }
}
}  // namespace

LRESULT CCtlGrid::OnVScrollMsg(WPARAM wParam, LPARAM) {
  const int page = std::max(GetVisibleRowCount() - nFixedRows, 0);
  const int first = GetFixedRows();
  // The top row that shows a full last page: 10 rows, 1 fixed and 5 visible give page 4 and last
  // 6, so rows 6 to 9 fill it. The bar set in MoveOrigin ends at the same place, 9 - 4 + 1.
  const int last = std::max(GetRowCount() - page, first);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  // nTrackPos has the full 32-bit thumb position; the message itself carries only 16 bits of it.
  ScrollTo(ScrollPosition(LOWORD(wParam), nTopRow, first, last, page, si.nTrackPos), -1);
  return Default();
}

LRESULT CCtlGrid::OnHScrollMsg(WPARAM wParam, LPARAM) {
  const int page = std::max(GetVisibleColCount() - nFixedCols, 0);
  const int first = GetFixedCols();
  const int last = std::max(GetColCount() - page, first);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
  ScrollTo(-1, ScrollPosition(LOWORD(wParam), nLeftCol, first, last, page, si.nTrackPos));
  return Default();
}

LRESULT CCtlGrid::OnSizeMsg(WPARAM, LPARAM) {
  // Adding or removing a bar changes the client size and sends WM_SIZE from inside the loop below.
  // The nested call only leaves a note, and the running loop does another round instead of
  // recursing.
  if (nSizing > 0) {
    bResizedAgain = true;
    return Default();
  }
  const CPoint edit = GetEditCell();
  const BOOL wasEditing = IsEditing();
  if (wasEditing) EndEdit();
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  // The outer size, because a bar changes the client area but not the window. Bars kept for one
  // size are released as soon as the window really gets another.
  const SIZE size{w.right - w.left, w.bottom - w.top};
  if (bKeepBars && (size.cx != keepBarsFor.cx || size.cy != keepBarsFor.cy)) bKeepBars = false;
  ++nSizing;
  // Two bars give four layouts; more rounds than that mean the bars go round in a circle.
  for (int round = 0;; ++round) {
    bResizedAgain = false;
    Rescroll();
    if (!bResizedAgain) break;
    // Rounds 0 to 4 have each ended in another resize, so both bars are now kept. The flag is set
    // before the last Rescroll, so that MoveOrigin greys an unneeded bar instead of hiding it.
    if (round == 4) {
      bKeepBars = true;
      keepBarsFor = size;
      ::ShowScrollBar(m_hWnd, SB_BOTH, TRUE);
      Rescroll();
      break;
    }
  }
  --nSizing;
  InvalidateAll();
  const LRESULT r = Default();
  if (wasEditing && IsCellVisible(edit.y, edit.x)) BeginEdit(edit.y, edit.x, 0, CPoint(0, 0));
  return r;
}

// ---- Description for pictures ----

CStringW CCtlGrid::GetShownText(int row, int col) const {
  // Makes the same choice between handler and plain text as DrawCellContent; a change to one
  // belongs in the other too.
  SCtlGridHandlerArgs args;
  args.v[0] = GetCellHandler(row, col, &args.v[1], &args.v[2], &args.v[3], &args.v[4], &args.v[5]);
  const CCtlVal val = GetCellValue(row, col, FALSE);
  if (args.v[0] != 0 && val.IsBound()) return const_cast<CCtlGrid*>(this)->GetHandler(args.v[0])->ShownText(val, args);
  return GetCellText(row, col);
}

std::string CCtlGrid::DescribeVisibleCells() const {
  nlohmann::ordered_json cells = nlohmann::ordered_json::array();
  const RECT client = ClientRect();
  int top = client.top;
  // The walk of OnPaint over the whole client area. A cell cut off by the edge is listed with its
  // full rectangle.
  for (int r = FirstRow(); r < GetRowCount() && top < client.bottom; r = NextRow(r)) {
    const int bottom = AddSize(top, GetRowHeight(r));
    int left = client.left;
    for (int c = FirstCol(); c < GetColCount() && left < client.right; c = NextCol(c)) {
      const int right = AddSize(left, GetColWidthPx(c));
      nlohmann::ordered_json cell;
      cell["row"] = r;
      cell["col"] = c;
      const CStringW text = GetShownText(r, c);
      const INT_PTR handler = GetCellHandler(r, c, nullptr, nullptr, nullptr, nullptr, nullptr);
      // Written only where a handler draws the cell, so a missing key means plain text. Handlers
      // outside 1 to 9 appear as 0.
      if (handler != 0 && GetCellValue(r, c, FALSE).IsBound()) cell["handler"] = handler >= 1 && handler <= 9 ? handler : 0;
      std::string utf8;
      const std::u16string t(text.GetString(), static_cast<size_t>(text.GetLength()));
      for (size_t i = 0; i < t.size();) QvAppendUtf8(utf8, QvNextUtf16(t, i));
      cell["text"] = utf8;
      cell["rect"] = {left, top, right, bottom};
      if (r == nFocusRow && c == nFocusCol) cell["focus"] = true;
      cells.push_back(std::move(cell));
      left = right;
    }
    top = bottom;
  }
  nlohmann::ordered_json j;
  j["rows"] = GetRowCount();
  j["cols"] = GetColCount();
  j["topRow"] = nTopRow;
  j["leftCol"] = nLeftCol;
  j["cells"] = std::move(cells);
  return j.dump();
}
