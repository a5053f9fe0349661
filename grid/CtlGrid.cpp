// The grid's data model: cells with keys to their texts and values, row and column records with
// their looks, the property accessors and their defaults, the handler lookup and the font cache.
// Indexes from callers are checked: one outside the grid reads a default and writes nothing.
#include "grid/CtlGrid.h"

#include <algorithm>

#include "controls/CtlGridFactory.h"
#include "grid/CtlGridEditorLife.h"
#include "grid/CtlGridHandlers.h"
#include "util/LibraryFont.h"

// Keeps the grid's cells in one row-major array and finds each cell's text and value through a key
// stored in the cell, so inserting or deleting lines moves only small records while the two maps
// stay put. Row and column records start as copies of the defaults, and a cell takes its looks
// from one of the two, chosen by IsRowMode. A change to the line tables first closes an editor in
// the affected cells, then changes the arrays; deletions then pull the focus and the scroll origin
// back inside, and last come the scroll bars and the repaint.
IMPLEMENT_DYNCREATE(CCtlGrid, CWnd)

namespace {

// The static registers the class on the first call and keeps the answer for the life of the
// process, including a null from a failed registration.
LPCWSTR GridWindowClass() {
  static const LPCWSTR name = CtlGridWindowClass(u"QvCtlGrid", CS_DBLCLKS);
  return name;
}

// The factory's grid rows: the grid's own creation, then the sunken client edge.
BOOL CreateGridControl(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  // dat.pWnd must already be a constructed CCtlGrid; null or another type fails the cast and
  // nothing is created. The edge style is set after creation, so SWP_FRAMECHANGED is needed to
  // make Windows recompute the frame.
  auto* grid = dynamic_cast<CCtlGrid*>(dat.pWnd);
  if (!grid || !grid->Create(dat.dwStyle, rc, pParent, dat.nID)) return FALSE;
  ::SetWindowLongPtrW(grid->m_hWnd, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  ::SetWindowPos(grid->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  return TRUE;
}

// Both arrays must hold eight colours. A null on either side leaves the target as it was, which
// lets the colour setters and getters pass their callers' pointers straight through.
void CopyColors(COLORREF* to, const COLORREF* from) {
  if (to && from) std::copy(from, from + 8, to);
}

}  // namespace

// The grid constructor calls this too, so the creator is set by the time a grid object exists to
// be handed over in dat.pWnd. Calling it again just sets the same function.
void CtlGridRegisterFactory() { CtlSetGridFactory(&CreateGridControl); }

// Returns the name itself on success, so the string must outlive its users; null means failure.
// The class has no cursor and no background brush, which leaves both to the window's own code.
LPCWSTR CtlGridWindowClass(LPCWSTR name, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  // MFC subclasses the window while CWnd::Create runs, so messages reach the C++ object although
  // the class names the default procedure.
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = name;
  // A class that already exists under this name counts as success, so repeated calls are harmless.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? name : nullptr;
}

// Measures on the screen DC and gives ascent plus descent in pixels, without external leading. If
// the metrics call fails, the zeroed structure makes the result 0.
int CtlGridTextHeight(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(screen, &tm);
  // The old font goes back first: the DC must not be released with the caller's font selected,
  // since the caller may delete that font next, as the constructor does.
  SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return tm.tmHeight;
}

void CtlGridFillOpaque(HDC hdc, const RECT& r) {
  // With ETO_OPAQUE and no text, ExtTextOutW fills the rectangle with the DC's current background
  // colour, so the caller sets that with SetBkColor beforehand. Empty or inverted rectangles draw
  // nothing.
  if (r.right > r.left && r.bottom > r.top) ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

CCtlGrid::CCtlGrid() {
  slots.pOwner = this;
  CtlGridRegisterFactory();
  // The smallest sizes for tracking are shares of system metrics, rounded by MulDiv: a menu height
  // of 20 gives 4 pixels, and a thumb width of 17 gives 8.5, rounded to 9.
  nMinTrackRowHeight = MulDiv(GetSystemMetrics(SM_CYMENU), 20, 100);
  nMinTrackColWidth = MulDiv(GetSystemMetrics(SM_CXHTHUMB), 50, 100);
  // The size is given in tenths of a point, so 80 stands for 8 points.
  lfDefault.lfHeight = DecipointsToPixels(SIZE{0, -80}).cy;
  const char16_t face[] = u"MS Shell Dlg";
  // std::end lies past the terminating zero, so the face name is copied complete with its end
  // mark.
  std::copy(std::begin(face), std::end(face), lfDefault.lfFaceName);
  HFONT font = CreateFontIndirectW(&lfDefault);
  // The font exists only to be measured; the default row height is its text height plus 4 pixels.
  // SetDefaultFont does not measure again, so a later default font leaves this height unchanged.
  nDefRowHeight = CtlGridTextHeight(font) + 4;
  DeleteObject(font);
  InitDefaultColors(clrDefault);
  InitFixedColors(clrFixed);
  // The second four fixed colours are overwritten with the first four, so whatever InitFixedColors
  // put in entries 4 to 7 does not survive construction.
  std::copy(clrFixed, clrFixed + 4, clrFixed + 4);
}

CCtlGrid::~CCtlGrid() {
  DeleteFonts();
  CtlGridFreeEditor(std::move(pEditor));
}

// The describe message is answered here and everything else goes through the slot table. It counts
// as handled even without a target string; *pResult then stays FALSE, so the sender can tell that
// no text was written. lParam is used as a std::string pointer, which is valid only within the
// same process.
BOOL CCtlGrid::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == QV_WM_DESCRIBECONTENT) {
    *pResult = FALSE;
    if (lParam) {
      *reinterpret_cast<std::string*>(lParam) = DescribeVisibleCells();
      *pResult = TRUE;
    }
    return TRUE;
  }
  return CtlDispatchWndMsg<CWnd>(this, slots, message, wParam, lParam, pResult);
}

BOOL CCtlGrid::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(GridWindowClass(), u"", style, rect, parent, id);
}

// ---- Cells ----

CCtlGrid::SItemDat* CCtlGrid::CellAt(int row, int col) {
  // The index is row times column count plus column: with 4 columns, cell (2, 1) is entry 9. The
  // returned pointer goes stale as soon as rows or columns are inserted or deleted, so fetch it
  // again after such a change.
  if (!IsValidCell(row, col)) return nullptr;
  const size_t i = static_cast<size_t>(row) * aCols.size() + static_cast<size_t>(col);
  return i < aItems.size() ? &aItems[i] : nullptr;
}

const CCtlGrid::SItemDat* CCtlGrid::CellAt(int row, int col) const {
  // The cast only reuses the lookup above; the result is const again for the caller.
  return const_cast<CCtlGrid*>(this)->CellAt(row, col);
}

// The defaults are copied by value into the new line. Changing a default later therefore affects
// lines inserted afterwards and reads outside the grid, not lines that already exist.
CCtlGrid::SLineDat CCtlGrid::MakeDefaultRow() const {
  SLineDat d;
  d.nSize = nDefRowHeight;
  d.bResizable = bDefResizable;
  d.nFrame = nDefFrame;
  d.nAlign = nDefAlign;
  d.lf = lfDefault;
  CopyColors(d.clr, clrDefault);
  d.args = defHandler;
  return d;
}

CCtlGrid::SLineDat CCtlGrid::MakeDefaultCol() const {
  // A column differs from a row only in its starting size; everything else comes from the same
  // defaults.
  SLineDat d = MakeDefaultRow();
  d.nSize = nDefColWidth;
  return d;
}

void CCtlGrid::RemoveAll() {
  // The edit is ended while the cells still exist. If the grid still counts as editing afterwards,
  // OnEditorClosed is called directly, so that the editor is not released in the middle of an
  // edit.
  EndEdit();
  if (IsEditing()) OnEditorClosed(pEditor.get());
  CtlGridFreeEditor(std::move(pEditor));
  nEditRow = nEditCol = -1;
  nEditorClosing = nEditorFocusing = 0;
  aItems.clear();
  aRows.clear();
  aCols.clear();
  mapTexts.clear();
  mapValues.clear();
  // An empty grid has no focus cell: an old one would come back as the focus with new rows.
  KeepCellsInside();
  PullOriginBack();
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::InsertRows(int row, int count) {
  if (count <= 0) return;
  // An insert position outside the grid is moved to the nearest end, whereas DeleteRows refuses a
  // start outside it.
  row = std::clamp(row, 0, static_cast<int>(aRows.size()));
  CloseEditorFrom(row, -1);
  const size_t cols = aCols.size();
  if (cols > 0) {
    std::vector<SItemDat> cells(static_cast<size_t>(count) * cols);
    // Each new cell gets a key of its own, since the texts and values are found by key alone; a
    // shared key would make two cells show the same content.
    for (SItemDat& c : cells) c.dwKey = NextKey();
    // Whole rows go in as one block at row times columns. With 3 columns, inserting at row 2 puts
    // the new cells from entry 6 on. Without columns there are no cells yet; InsertCols creates
    // them later for all rows.
    aItems.insert(aItems.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * cols), cells.begin(), cells.end());
  }
  aRows.insert(aRows.begin() + row, static_cast<size_t>(count), MakeDefaultRow());
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::InsertCols(int col, int count) {
  if (count <= 0) return;
  const int c = static_cast<int>(aCols.size());
  col = std::clamp(col, 0, c);
  CloseEditorFrom(-1, col);
  const size_t rows = aRows.size(), oldCols = static_cast<size_t>(c), at = static_cast<size_t>(col),
               added = static_cast<size_t>(count), newCols = oldCols + added;
  if (rows > 0) {
    // One pass over the cells, in place from the last row up: each row's cells move once to the
    // right, and the last row's new cells get the lowest keys.
    aItems.resize(rows * newCols);
    for (size_t r = rows; r-- > 0;) {
      const auto from = aItems.begin() + static_cast<std::ptrdiff_t>(r * oldCols);
      const auto to = aItems.begin() + static_cast<std::ptrdiff_t>(r * newCols);
      // The right part of a row moves before the left part, whose target may overlap it. With 2
      // rows of 3 columns and one column inserted at 1, entries 4 and 5 go to 6 and 7, then 3 goes
      // to 4, and the new cell takes 5.
      std::copy_backward(from + col, from + c, to + static_cast<std::ptrdiff_t>(newCols));
      std::copy_backward(from, from + col, to + col);
      for (size_t k = 0; k < added; ++k) to[static_cast<std::ptrdiff_t>(at + k)] = SItemDat{NextKey(), 0};
    }
  }
  aCols.insert(aCols.begin() + col, static_cast<size_t>(count), MakeDefaultCol());
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::DeleteRows(int row, int count) {
  const int rows = static_cast<int>(aRows.size());
  if (row < 0 || row >= rows || count <= 0) return;
  // A count reaching past the end is cut: in 10 rows, deleting 5 from row 8 removes 2.
  count = std::min(count, rows - row);
  CloseEditorFrom(row, -1);
  const int cols = static_cast<int>(aCols.size());
  for (int r = row; r < row + count; ++r)
    for (int c = 0; c < cols; ++c) {
      // OnDeleteCell runs while the cell still has its old indexes, text and value. The arrays
      // shrink only after the loop, so the indexes hold for every cell in it.
      OnDeleteCell(r, c);
      const DWORD key = CellAt(r, c)->dwKey;
      mapTexts.erase(key);
      mapValues.erase(key);
    }
  // The cell block is cut out using the column count, and the row records follow, so the array and
  // the line tables agree again before the focus and the origin are adjusted.
  const auto first = aItems.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * cols);
  aItems.erase(first, first + static_cast<std::ptrdiff_t>(static_cast<size_t>(count) * cols));
  aRows.erase(aRows.begin() + row, aRows.begin() + row + count);
  KeepCellsInside();
  PullOriginBack();
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::DeleteCols(int col, int count) {
  const int cols = static_cast<int>(aCols.size());
  if (col < 0 || col >= cols || count <= 0) return;
  count = std::min(count, cols - col);
  CloseEditorFrom(-1, col);
  for (int r = static_cast<int>(aRows.size()) - 1; r >= 0; --r)
    for (int c = col; c < col + count; ++c) {
      OnDeleteCell(r, c);
      const DWORD key = CellAt(r, c)->dwKey;
      mapTexts.erase(key);
      mapValues.erase(key);
    }
  // One pass over the cells: each kept cell moves once to its place in the narrower table.
  auto to = aItems.begin();
  // The step is the old column count, because the source still has the old layout. The write
  // position never passes the read position: removing column 1 of 3 copies entries 0, 2, 3, 5 to
  // 0, 1, 2, 3.
  for (auto row = aItems.begin(); row != aItems.end(); row += cols) {
    to = std::copy(row, row + col, to);
    to = std::copy(row + col + count, row + cols, to);
  }
  aItems.erase(to, aItems.end());
  aCols.erase(aCols.begin() + col, aCols.begin() + col + count);
  KeepCellsInside();
  PullOriginBack();
  Rescroll();
  InvalidateAll();
}

// After a deletion the view may start too far down or right and leave blank space. This moves the
// origin back just far enough and never forward. With 10 rows of 20 pixels, 1 fixed row and 100
// pixels left for scrolled rows, the last origin is row 5, so a top row of 8 becomes 5.
void CCtlGrid::PullOriginBack() {
  // The first scrolled line from which the lines to the end still fill the client area.
  auto lastOrigin = [](int count, int fixed, int room, auto size) {
    // The origin never goes below the fixed lines. When there are no scrolled lines, the sum
    // starts at 0 and the result is the fixed count itself.
    int t = std::max(count - 1, fixed);
    long long sum = t < count ? size(t) : 0;
    while (t - 1 >= fixed && sum + size(t - 1) <= room) sum += size(--t);
    return t;
  };
  const RECT c = ClientRect();
  const int rowRoom = c.bottom - c.top - SumRowHeights(0, nFixedRows), colRoom = c.right - c.left - SumColWidths(0, nFixedCols);
  const int top = lastOrigin(GetRowCount(), nFixedRows, rowRoom, [this](int r) { return AddSize(0, GetRowHeight(r)); });
  const int left = lastOrigin(GetColCount(), nFixedCols, colRoom, [this](int col) { return AddSize(0, GetColWidthPx(col)); });
  // A value of -1 marks an axis that stays where it is.
  const int row = nTopRow > top ? top : -1, col = nLeftCol > left ? left : -1;
  if (row < 0 && col < 0) return;
  if (m_hWnd) {
    ScrollTo(row, col);
  } else {
    // Without a window there is nothing to scroll, so the origin is simply stored.
    if (row >= 0) nTopRow = row;
    if (col >= 0) nLeftCol = col;
  }
}

// Closes the editor only if its cell is at or beyond the changed line; -1 leaves an axis out. For
// a change from row 3 on, an editor in row 2 stays open because its indexes remain right. Callers
// run this before touching the arrays, so the edit position still names the edited cell.
void CCtlGrid::CloseEditorFrom(int row, int col) {
  if (!IsEditing() || !((row >= 0 && nEditRow >= row) || (col >= 0 && nEditCol >= col))) return;
  EndEdit();
  if (IsEditing()) OnEditorClosed(pEditor.get());
}

void CCtlGrid::KeepCellsInside() {
  // The focus moves to the nearest cell left.
  if (nFocusRow >= 0 || nFocusCol >= 0) {
    const int rows = GetRowCount(), cols = GetColCount();
    if (rows == 0 || cols == 0) {
      nFocusRow = nFocusCol = -1;
    } else {
      nFocusRow = std::min(nFocusRow, rows - 1);
      nFocusCol = std::min(nFocusCol, cols - 1);
    }
  }
}

void CCtlGrid::SetFixedRows(int n) {
  nFixedRows = std::max(0, n);
  // The scrolled part must start after the fixed rows, so the top row is pushed up to that limit.
  // Lowering the fixed count leaves the top row where it was.
  if (nTopRow < nFixedRows) nTopRow = nFixedRows;
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::SetFixedCols(int n) {
  nFixedCols = std::max(0, n);
  if (nLeftCol < nFixedCols) nLeftCol = nFixedCols;
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::SetFixedStyle(BOOL b) {
  bFixedStyle = b;
  InvalidateAll();
}

void CCtlGrid::SetCellFlags(int row, int col, DWORD flags) {
  if (SItemDat* c = CellAt(row, col)) c->dwFlags = flags;
}

DWORD CCtlGrid::GetCellFlags(int row, int col) const {
  const SItemDat* c = CellAt(row, col);
  return c ? c->dwFlags : 0;
}

void CCtlGrid::SetCellText(int row, int col, const WCHAR* text) {
  SItemDat* c = CellAt(row, col);
  if (!c) return;
  // Null removes the entry, while an empty string is stored as one; GetCellText returns an empty
  // string for both. The cell's value lives in another map and is not touched.
  if (text)
    mapTexts[c->dwKey] = text;
  else
    mapTexts.erase(c->dwKey);
  InvalidateCell(row, col);
}

CStringW CCtlGrid::GetCellText(int row, int col) const {
  const SItemDat* c = CellAt(row, col);
  if (!c) return CStringW();
  auto it = mapTexts.find(c->dwKey);
  return it == mapTexts.end() ? CStringW() : it->second;
}

void CCtlGrid::SetCellValue(int row, int col, const CCtlVal* val) {
  SItemDat* c = CellAt(row, col);
  if (!c) return;
  // A null or unbound value removes the entry, so the map holds bound values only.
  if (val && val->IsBound())
    mapValues[c->dwKey] = *val;
  else
    mapValues.erase(c->dwKey);
  InvalidateCell(row, col);
}

CCtlVal CCtlGrid::GetCellValue(int row, int col, BOOL) const {
  const SItemDat* c = CellAt(row, col);
  if (!c) return CCtlVal();
  auto it = mapValues.find(c->dwKey);
  return it == mapValues.end() ? CCtlVal() : it->second;
}

// ---- Sizes and looks ----

void CCtlGrid::SetProportional(BOOL b) {
  bProportional = b;
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::SetRowHeight(int row, int height) {
  // Sizes are limited to 0 through kMaxLineSize; a line of size 0 keeps its record and its cells.
  if (SLineDat* r = Row(row)) r->nSize = std::clamp(height, 0, kMaxLineSize);
  Rescroll();
  InvalidateAll();
}

void CCtlGrid::SetColWidth(int col, int width) {
  if (SLineDat* c = Col(col)) c->nSize = std::clamp(width, 0, kMaxLineSize);
  Rescroll();
  InvalidateAll();
}

int CCtlGrid::GetRowHeight(int row) const {
  const SLineDat* r = Row(row);
  return r ? r->nSize : 0;
}

int CCtlGrid::GetColWidth(int col) const {
  const SLineDat* c = Col(col);
  return c ? c->nSize : 0;
}

int CCtlGrid::GetColWidthPx(int col) const {
  if (!bProportional) return GetColWidth(col);
  const RECT c = ClientRect();
  // In proportional mode the stored width is in thousandths of the client width: 250 in 800 pixels
  // gives 200. Each column is rounded on its own, so three columns of 333 in 500 pixels take 167
  // each, 501 together.
  return MulDiv(GetColWidth(col), c.right - c.left, 1000);
}

void CCtlGrid::SetRowResizable(int row, BOOL b) {
  if (SLineDat* r = Row(row)) r->bResizable = b;
}
void CCtlGrid::SetColResizable(int col, BOOL b) {
  if (SLineDat* c = Col(col)) c->bResizable = b;
}
BOOL CCtlGrid::IsRowResizable(int row) const {
  const SLineDat* r = Row(row);
  return r ? r->bResizable : FALSE;
}
BOOL CCtlGrid::IsColResizable(int col) const {
  const SLineDat* c = Col(col);
  return c ? c->bResizable : FALSE;
}

void CCtlGrid::SetDefaultFrame(int kind) {
  nDefFrame = kind;
  InvalidateAll();
}
void CCtlGrid::SetRowFrame(int row, int kind) {
  if (SLineDat* r = Row(row)) r->nFrame = kind;
  InvalidateRow(row);
}
void CCtlGrid::SetColFrame(int col, int kind) {
  if (SLineDat* c = Col(col)) c->nFrame = kind;
  InvalidateCol(col);
}
int CCtlGrid::GetRowFrame(int row) const {
  const SLineDat* r = Row(row);
  return r ? r->nFrame : nDefFrame;
}
int CCtlGrid::GetColFrame(int col) const {
  const SLineDat* c = Col(col);
  return c ? c->nFrame : nDefFrame;
}

void CCtlGrid::SetDefaultAlign(int align) {
  nDefAlign = align;
  InvalidateAll();
}
void CCtlGrid::SetRowAlign(int row, int align) {
  if (SLineDat* r = Row(row)) r->nAlign = align;
  InvalidateRow(row);
}
void CCtlGrid::SetColAlign(int col, int align) {
  if (SLineDat* c = Col(col)) c->nAlign = align;
  InvalidateCol(col);
}
int CCtlGrid::GetRowAlign(int row) const {
  const SLineDat* r = Row(row);
  return r ? r->nAlign : nDefAlign;
}
int CCtlGrid::GetColAlign(int col) const {
  const SLineDat* c = Col(col);
  return c ? c->nAlign : nDefAlign;
}

void CCtlGrid::SetDefaultFont(const LOGFONTW* lf) {
  if (lf) lfDefault = *lf;
  InvalidateAll();
}
void CCtlGrid::SetRowFont(int row, const LOGFONTW* lf) {
  if (SLineDat* r = Row(row); r && lf) r->lf = *lf;
  InvalidateRow(row);
}
void CCtlGrid::SetColFont(int col, const LOGFONTW* lf) {
  if (SLineDat* c = Col(col); c && lf) c->lf = *lf;
  InvalidateCol(col);
}
void CCtlGrid::GetDefaultFont(LOGFONTW* out) const {
  if (out) *out = lfDefault;
}
void CCtlGrid::GetRowFont(int row, LOGFONTW* out) const {
  const SLineDat* r = Row(row);
  if (out) *out = r ? r->lf : lfDefault;
}
void CCtlGrid::GetColFont(int col, LOGFONTW* out) const {
  const SLineDat* c = Col(col);
  if (out) *out = c ? c->lf : lfDefault;
}

void CCtlGrid::SetDefaultColors(const COLORREF* colors) {
  CopyColors(clrDefault, colors);
  InvalidateAll();
}
void CCtlGrid::SetFixedColors(const COLORREF* colors) {
  CopyColors(clrFixed, colors);
  InvalidateAll();
}
void CCtlGrid::SetRowColors(int row, const COLORREF* colors) {
  if (SLineDat* r = Row(row)) CopyColors(r->clr, colors);
  InvalidateRow(row);
}
void CCtlGrid::SetColColors(int col, const COLORREF* colors) {
  if (SLineDat* c = Col(col)) CopyColors(c->clr, colors);
  InvalidateCol(col);
}
void CCtlGrid::GetDefaultColors(COLORREF* out) const { CopyColors(out, clrDefault); }
void CCtlGrid::GetFixedColors(COLORREF* out) const { CopyColors(out, clrFixed); }
void CCtlGrid::GetRowColors(int row, COLORREF* out) const {
  const SLineDat* r = Row(row);
  CopyColors(out, r ? r->clr : clrDefault);
}
void CCtlGrid::GetColColors(int col, COLORREF* out) const {
  const SLineDat* c = Col(col);
  CopyColors(out, c ? c->clr : clrDefault);
}

// A cell has no looks of its own. In row mode only the row record counts, otherwise only the
// column record; the two are never mixed.
int CCtlGrid::GetCellFrame(int row, int col) const { return IsRowMode() ? GetRowFrame(row) : GetColFrame(col); }
int CCtlGrid::GetCellAlign(int row, int col) const { return IsRowMode() ? GetRowAlign(row) : GetColAlign(col); }
void CCtlGrid::GetCellFont(int row, int col, LOGFONTW* out) const {
  if (IsRowMode())
    GetRowFont(row, out);
  else
    GetColFont(col, out);
}
void CCtlGrid::GetCellColors(int row, int col, COLORREF* out) const {
  if (IsRowMode())
    GetRowColors(row, out);
  else
    GetColColors(col, out);
}
void CCtlGrid::GetFixedCellColors(int, int, COLORREF* out) const { CopyColors(out, clrFixed); }

// The system colours are read once, at the time of the call, so the stored values do not follow a
// later change of the Windows colours.
void CCtlGrid::InitDefaultColors(COLORREF* out) const {
  const int idx[8] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_BTNFACE,
                      COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_BTNFACE};
  for (int i = 0; i < 8; ++i) out[i] = GetSysColor(idx[i]);
}

void CCtlGrid::InitFixedColors(COLORREF* out) const {
  const int idx[8] = {COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_BTNSHADOW,
                      COLOR_WINDOW,  COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_BTNFACE};
  for (int i = 0; i < 8; ++i) out[i] = GetSysColor(idx[i]);
}

// ---- Handlers ----

INT_PTR CCtlGrid::ArgsOut(const SCtlGridHandlerArgs& s, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) {
  INT_PTR* outs[5] = {p1, p2, p3, p4, p5};
  for (int i = 0; i < 5; ++i)
    if (outs[i]) *outs[i] = s.v[i + 1];
  return s.v[0];
}

void CCtlGrid::SetRowHandler(int row, const SCtlGridHandlerArgs& args) {
  if (SLineDat* r = Row(row)) r->args = args;
}
void CCtlGrid::SetColHandler(int col, const SCtlGridHandlerArgs& args) {
  if (SLineDat* c = Col(col)) c->args = args;
}
INT_PTR CCtlGrid::GetDefaultHandler(INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) const {
  return ArgsOut(defHandler, p1, p2, p3, p4, p5);
}
INT_PTR CCtlGrid::GetRowHandler(int row, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) const {
  const SLineDat* r = Row(row);
  // For a row outside the grid the result is 0 and the output parameters are left untouched, so
  // callers should set them beforehand.
  return r ? ArgsOut(r->args, p1, p2, p3, p4, p5) : 0;
}
INT_PTR CCtlGrid::GetColHandler(int col, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) const {
  const SLineDat* c = Col(col);
  return c ? ArgsOut(c->args, p1, p2, p3, p4, p5) : 0;
}
INT_PTR CCtlGrid::GetCellHandler(int row, int col, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4,
                                 INT_PTR* p5) const {
  return IsRowMode() ? GetRowHandler(row, p1, p2, p3, p4, p5) : GetColHandler(col, p1, p2, p3, p4, p5);
}

// The value is either a number known to CtlGridBuiltinHandler or the address of a handler object.
// The built-in lookup comes first, and anything it does not know is taken as a pointer, so such an
// object must live as long as its address is in use.
CCtlGridDataHandler* CCtlGrid::GetHandler(INT_PTR spec0) {
  CCtlGridDataHandler* builtin = CtlGridBuiltinHandler(spec0);
  return builtin ? builtin : reinterpret_cast<CCtlGridDataHandler*>(spec0);
}

void CCtlGrid::SetEditor(CWnd* editor) {
  // Setting the same editor again must do nothing, because the next line would otherwise release
  // the very window that is to be kept. The grid takes ownership of a new editor.
  if (pEditor.get() == editor) return;
  CtlGridFreeEditor(std::move(pEditor));
  pEditor.reset(editor);
}

// ---- Font cache ----

DWORD CCtlGrid::HashFontKey(const LOGFONTW& lf) {
  // Each field is mixed in as h * 33 + value, wrapping at 32 bits; from 0, the letters "ab" give
  // 97 * 33 + 98 = 3299. The name stops at its terminator, as in CompareFontKeys, so that equal
  // keys have equal hashes.
  DWORD h = 0;
  for (LONG v : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight})
    h = h * 33 + static_cast<DWORD>(v);
  for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                 lf.lfQuality, lf.lfPitchAndFamily})
    h = h * 33 + b;
  for (int i = 0; i < 32 && lf.lfFaceName[i]; ++i) h = h * 33 + lf.lfFaceName[i];
  return h;
}

BOOL CCtlGrid::CompareFontKeys(const LOGFONTW& a, const LOGFONTW& b) {
  if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
      a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
      a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
      a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision || a.lfQuality != b.lfQuality ||
      a.lfPitchAndFamily != b.lfPitchAndFamily)
    return FALSE;
  for (int i = 0; i < 32; ++i) {
    if (a.lfFaceName[i] != b.lfFaceName[i]) return FALSE;
    // Characters after the terminator may be leftovers and must not make equal fonts differ.
    // Letter case does count, so two spellings of a face name get two cache entries.
    if (!a.lfFaceName[i]) break;
  }
  return TRUE;
}

size_t CCtlGrid::FontHash::operator()(const LOGFONTW& lf) const { return HashFontKey(lf); }
bool CCtlGrid::FontEq::operator()(const LOGFONTW& a, const LOGFONTW& b) const { return CompareFontKeys(a, b) != FALSE; }

// Returns the one font kept for this description and creates it on first use. The cache owns the
// handle: callers must not delete it, and it is valid only until DeleteFonts.
HFONT CCtlGrid::GetCachedFont(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto it = mapFonts.find(*lf);
  if (it != mapFonts.end()) return it->second;
  HFONT font = CreateFontIndirectW(lf);
  mapFonts.emplace(*lf, font);
  return font;
}

void CCtlGrid::SelectCachedFont(HDC hdc, const LOGFONTW* lf) {
  HFONT h = GetCachedFont(lf);
  // hCurFont remembers the last font selected, not the DC it went into. The shortcut is right only
  // while the calls use the same DC, so hCurFont must be cleared before drawing on another.
  if (h != hCurFont) {
    SelectObject(hdc, h);
    hCurFont = h;
  }
}

// No DC may still have one of these fonts selected when this runs. hCurFont is cleared too, since
// a new font could get the same handle value and then wrongly pass as already selected.
void CCtlGrid::DeleteFonts() {
  for (auto& [lf, font] : mapFonts)
    if (font) DeleteObject(font);
  mapFonts.clear();
  hCurFont = nullptr;
}
