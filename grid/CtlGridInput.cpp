// The grid's input: the focus cell and its notifications, keyboard navigation, mouse clicks, the
// border cursors, dragging a border to resize a line, and in-place editing through the cell's
// handler. The drag loop takes the mouse and Esc and dispatches every other message.
#include <algorithm>
#include <climits>

#include "grid/CtlGrid.h"
#include "grid/CtlGridCapture.h"
#include "grid/CtlGridHandlers.h"

namespace {

// The two resize cursors of the library's resource module.
HCURSOR ResizeCursor(bool row) {
  // The module may lack the cursor, so a failed load falls back to the system's sizing cursor.
  HCURSOR c = LoadCursorW(AfxGetResourceHandle(), row ? u"IDC_QVLIB1_RESIZEROW" : u"IDC_QVLIB1_RESIZECOL");
  return c ? c : LoadCursorW(nullptr, row ? IDC_SIZENS : IDC_SIZEWE);
}

bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

// ---- Focus cell ----

void CCtlGrid::SetFocusCell(int row, int col) {
  // A cell outside the grid is no focus cell.
  if (!IsValidCell(row, col)) row = col = -1;
  // The old cell is kept here and the members change before any notification, so a handler called
  // below already reads the new focus cell. Rows and columns notify separately: a move from (3,1)
  // to (3,2) calls OnColLeave(1) and OnColEnter(2), but no row handler.
  const int r0 = nFocusRow, c0 = nFocusCol;
  nFocusRow = row;
  nFocusCol = col;
  if (row != r0) {
    if (r0 >= 0) OnRowLeave(r0);
    if (row >= 0) OnRowEnter(row);
  }
  if (col != c0) {
    if (c0 >= 0) OnColLeave(c0);
    if (col >= 0) OnColEnter(col);
  }
  if (row == r0 && col == c0) return;
  // Leaving is told only when there was an old cell, while OnFocusCellChanged also runs with
  // (-1,-1) when the focus cell is cleared.
  if (r0 >= 0 && c0 >= 0) OnFocusCellLeave(r0, c0);
  OnFocusCellChanged(row, col);
  if (r0 >= 0 && c0 >= 0) {
    // Updating after each invalidation paints the two cells one after the other instead of in one
    // pass over both.
    InvalidateCell(r0, c0);
    if (m_hWnd) UpdateWindow();
  }
  if (row >= 0 && col >= 0) {
    InvalidateCell(row, col);
    if (m_hWnd) UpdateWindow();
  }
}

void CCtlGrid::OnRowEnter(int row) {
  // Without bFixedStyle a focus move repaints just the two cells that SetFocusCell invalidates.
  if (bFixedStyle) InvalidateRow(row);
}
void CCtlGrid::OnColEnter(int col) {
  if (bFixedStyle) InvalidateCol(col);
}
void CCtlGrid::OnRowLeave(int row) {
  if (bFixedStyle) InvalidateRow(row);
}
void CCtlGrid::OnColLeave(int col) {
  if (bFixedStyle) InvalidateCol(col);
}

// ---- Keyboard ----

void CCtlGrid::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  int row = nFocusRow, col = nFocusCol;
  const int rows = GetRowCount(), cols = GetColCount();
  // The first scrolled cell, held inside the grid when everything is fixed: with 2 rows, both
  // fixed, firstRow is min(2, 1) = 1. An empty grid gives -1.
  const int firstRow = std::min(GetFixedRows(), rows - 1), firstCol = std::min(GetFixedCols(), cols - 1);
  if (!IsValidCell(row, col)) {
    // Without a focus cell a navigation key selects the first scrolled cell and goes no further;
    // other keys (F2, Shift, letters) select nothing.
    const bool navigation = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_TAB ||
                            key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT;
    if (rows > 0 && cols > 0 && navigation) SetFocusCell(std::max(firstRow, 0), std::max(firstCol, 0));
    if (IsValidCell(nFocusRow, nFocusCol)) EnsureVisible(nFocusRow, nFocusCol);
    Default();
    return;
  }
  // Fixed rows don't count towards a page: 12 visible with 2 fixed gives 10. The minimum of 1
  // keeps the page keys moving in a very low window.
  const int page = std::max(GetVisibleRowCount() - nFixedRows, 1);
  switch (key) {
    case VK_LEFT:
      if (col > GetFixedCols()) --col;
      break;
    case VK_RIGHT:
      if (col < cols - 1) ++col;
      break;
    case VK_TAB:
      if (ShiftDown()) {
        // Tab does not wrap: at either end of the row the focus cell stays where it is.
        if (col > GetFixedCols()) --col;
      } else if (col < cols - 1) {
        ++col;
      }
      break;
    case VK_UP:
      if (row > GetFixedRows()) --row;
      break;
    case VK_DOWN:
      if (row < rows - 1) ++row;
      break;
    // Beyond the arrows: Home and End go to the first and last scrolled column (with Ctrl the
    // first and last row), Page Up and Page Down by a page of scrolled rows.
    case VK_HOME:
      if (ControlDown())
        row = firstRow;
      else
        col = firstCol;
      break;
    case VK_END:
      if (ControlDown())
        row = rows - 1;
      else
        col = cols - 1;
      break;
    // The inner min keeps a focus cell in a fixed row from being pushed down. With firstRow 2 and
    // page 10, row 5 goes to max(-5, 2) = 2, while row 1 stays at max(-9, 1) = 1.
    case VK_PRIOR: row = std::max(row - page, std::min(firstRow, row)); break;
    case VK_NEXT: row = std::min(row + page, rows - 1); break;
    case VK_F2:
      if (nEditRow < 0 && nEditCol < 0) BeginEdit(nFocusRow, nFocusCol, 0, CPoint(0, 0));
      break;
    default: break;
  }
  // A key that moved nothing makes SetFocusCell return without notifying, but EnsureVisible still
  // runs for the focus cell.
  SetFocusCell(row, col);
  EnsureVisible(row, col);
  Default();
}

// ---- Border hits and the cursor ----

int CCtlGrid::HitRowBorder(CPoint point) const {
  const RECT c = ClientRect();
  const int tol = nHitTolerance;
  const int right = GetColLeft(nLeftCol) + SumColWidthsUpTo(c.right - c.left + tol, nLeftCol, INT_MAX);
  // A border exists only as far as the columns reach, so a point in the empty area beside them
  // hits nothing.
  if (point.x < c.left - tol || point.x >= right + tol) return -1;
  int top = c.top;
  for (int r = FirstRow(); r < GetRowCount(); r = NextRow(r)) {
    if (point.y <= top + tol && r != FirstRow()) return -1;
    const int bottom = AddSize(top, GetRowHeight(r));
    // The range is half open: with bottom 40 and a tolerance of 3, y from 37 to 42 hits. Where low
    // rows make ranges overlap, the upper row wins because it is tested first, and if that row
    // can't be resized the search ends with -1.
    if (bottom - tol <= point.y && point.y < bottom + tol) return IsRowResizable(r) ? r : -1;
    if (point.y < bottom) return -1;
    top = bottom;
  }
  return -1;
}

// The same walk as HitRowBorder with the axes swapped: the leftmost column whose right edge is in
// range decides the result.
int CCtlGrid::HitColBorder(CPoint point) const {
  const RECT c = ClientRect();
  const int tol = nHitTolerance;
  const int bottom = GetRowTop(nTopRow) + SumRowHeightsUpTo(c.bottom - c.top + tol, nTopRow, INT_MAX);
  if (point.y < c.top - tol || point.y >= bottom + tol) return -1;
  int left = c.left;
  for (int col = FirstCol(); col < GetColCount(); col = NextCol(col)) {
    if (point.x <= left + tol && col != FirstCol()) return -1;
    const int right = AddSize(left, GetColWidthPx(col));
    if (right - tol <= point.x && point.x < right + tol) return IsColResizable(col) ? col : -1;
    if (point.x < right) return -1;
    left = right;
  }
  return -1;
}

LRESULT CCtlGrid::OnSetCursorMsg(WPARAM, LPARAM lParam) {
  HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
  if (LOWORD(lParam) == HTCLIENT && GetRowCount() > 0 && GetColCount() > 0) {
    const DWORD pos = GetMessagePos();
    // The message position is in screen coordinates, which are negative on a monitor left of or
    // above the primary one, hence the signed casts.
    CPoint pt(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
    ScreenToClient(&pt);
    const bool rowFirst = IsRowMode() != FALSE;
    const bool row = HitRowBorder(pt) >= 0, col = HitColBorder(pt) >= 0;
    // Where a row and a column border cross, row mode picks the row and otherwise the column wins.
    // OnLButtonDown uses the same precedence, so keep the two in step.
    if (rowFirst ? row : (!col && row)) cursor = ResizeCursor(true);
    else if (col) cursor = ResizeCursor(false);
  }
  ::SetCursor(cursor);
  return TRUE;
}

// ---- Mouse ----

void CCtlGrid::OnLButtonDown(UINT flags, CPoint point) {
  if (IsEditing()) {
    // Taking the focus back from the editor runs OnSetFocus, which would focus or reopen the
    // editor if nEditorClosing were 0.
    ++nEditorClosing;
    ::SetFocus(m_hWnd);
    --nEditorClosing;
  }
  int hit = -1;
  if (IsRowMode() && (hit = HitRowBorder(point)) >= 0) {
    TrackRowResize(hit, point);
  } else if ((hit = HitColBorder(point)) >= 0) {
    TrackColResize(hit, point);
  } else if (IsColMode() && (hit = HitRowBorder(point)) >= 0) {
    TrackRowResize(hit, point);
  } else {
    const int row = RowFromY(point.y), col = ColFromX(point.x);
    if (row >= 0 && col >= 0) {
      SetFocusCell(row, col);
      BeginEdit(row, col, 1, point);
    }
    Default();
  }
  if (IsEditing() && pEditor && pEditor->m_hWnd) {
    // The click that opened the editor went to the grid, so it is repeated for the editor in the
    // editor's own coordinates. Posting delays it until this handler has returned.
    CPoint p = point;
    ::MapWindowPoints(m_hWnd, pEditor->m_hWnd, &p, 1);
    const LPARAM lp = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    pEditor->PostMessage(WM_LBUTTONDOWN, flags, lp);
    pEditor->PostMessage(WM_LBUTTONUP, flags, lp);
  }
}

// ---- Resize tracking ----

void CCtlGrid::DrawTrackLine(HDC hdc, const RECT& newLine, const RECT& oldLine) {
  HRGN a = CreateRectRgnIndirect(&newLine);
  HRGN b = CreateRectRgnIndirect(&oldLine);
  HRGN x = CreateRectRgn(0, 0, 0, 0);
  // Inverting only the pixels that lie in exactly one of the two lines erases the old one and
  // draws the new one without touching their overlap. A line over rows 10 and 11 that moves to 11
  // and 12 inverts rows 10 and 12. An empty old line just draws, an empty new line just erases.
  CombineRgn(x, a, b, RGN_XOR);
  SelectClipRgn(hdc, x);
  const RECT c = ClientRect();
  PatBlt(hdc, c.left, c.top, c.right - c.left, c.bottom - c.top, DSTINVERT);
  SelectClipRgn(hdc, nullptr);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(x);
}

BOOL CCtlGrid::TrackLoop(HDC dc, const RECT& track, bool vertical, CPoint& pt) {
  const RECT none{0, 0, 0, 0};
  auto lineAt = [&](CPoint p) {
    // Outside the track the line is empty, so it disappears while the mouse is there.
    if (!PtInRect(&track, p)) return none;
    return vertical ? RECT{track.left, p.y - 1, track.right, p.y + 1} : RECT{p.x - 1, track.top, p.x + 1, track.bottom};
  };
  RECT drawn = none, line = lineAt(pt);
  DrawTrackLine(dc, line, drawn);
  drawn = line;
  // The line follows the mouse until the button is released; the drag owns the mouse and the
  // keys, and everything else (painting, timers, posted work) goes on as usual. Esc and WM_QUIT
  // cancel it.
  const ECtlCaptureEnd end = CtlGridRunCapture(m_hWnd, [&](const MSG& msg) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      // With the mouse captured the point can lie left of or above the client area, so the
      // coordinates must be read as signed.
      pt = CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
      if (msg.hwnd != m_hWnd) ::MapWindowPoints(msg.hwnd, m_hWnd, &pt, 1);
      line = lineAt(pt);
      ::SetCursor(PtInRect(&track, pt) ? ResizeCursor(vertical) : LoadCursorW(nullptr, IDC_NO));
      // The release updates pt but draws nothing; drawn still describes the line on the screen,
      // which the last DrawTrackLine call needs to erase it.
      if (msg.message == WM_LBUTTONUP) return ECtlCaptureStep::kEnd;
      DrawTrackLine(dc, line, drawn);
      drawn = line;
      return ECtlCaptureStep::kTaken;
    }
    if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
      return ECtlCaptureStep::kTaken;
    return ECtlCaptureStep::kDispatch;
  });
  const BOOL ok = end != ECtlCaptureEnd::kEscape && end != ECtlCaptureEnd::kQuit;
  DrawTrackLine(dc, none, drawn);
  return ok;
}

void CCtlGrid::TrackRowResize(int row, CPoint point) {
  if (::GetCapture() || !IsValidRow(row)) return;
  const RECT c = ClientRect();
  const int colsRight = GetColLeft(nLeftCol) + SumColWidthsUpTo(c.right - c.left, nLeftCol, INT_MAX);
  // The track starts at the smallest height allowed, so a release inside it can't give less. With
  // the row's top at 40 and a minimum of 5 it starts at 45, and a release at 60 sets a height of
  // 20.
  const RECT track{c.left, GetRowTop(row) + nMinTrackRowHeight, std::min<LONG>(c.right, colsRight), c.bottom};
  if (IsRectEmpty(&track)) return;
  ::SetCapture(m_hWnd);
  // Pending painting must be done before the first line is inverted; painted over later, the line
  // would leave traces when it is inverted again.
  UpdateWindow();
  HDC dc = ::GetDC(m_hWnd);
  CPoint pt = point;
  const BOOL ok = TrackLoop(dc, track, true, pt);
  ::ReleaseDC(m_hWnd, dc);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // A release outside the track leaves the height as it was, just as a cancelled drag does.
  if (ok && PtInRect(&track, pt)) {
    SetRowHeight(row, pt.y - GetRowTop(row));
    OnRowResized(row);
  }
}

void CCtlGrid::TrackColResize(int col, CPoint point) {
  if (::GetCapture() || !IsValidCol(col)) return;
  const RECT c = ClientRect();
  const int rowsBottom = GetRowTop(nTopRow) + SumRowHeightsUpTo(c.bottom - c.top, nTopRow, INT_MAX);
  // As for rows, the left edge of the track enforces the minimum width, here in pixels even for
  // proportional columns.
  const RECT track{GetColLeft(col) + nMinTrackColWidth, c.top, c.right, std::min<LONG>(c.bottom, rowsBottom)};
  if (IsRectEmpty(&track)) return;
  ::SetCapture(m_hWnd);
  UpdateWindow();
  HDC dc = ::GetDC(m_hWnd);
  CPoint pt = point;
  const BOOL ok = TrackLoop(dc, track, false, pt);
  ::ReleaseDC(m_hWnd, dc);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (ok && PtInRect(&track, pt)) {
    int w = pt.x - GetColLeft(col);
    // Proportional widths are thousandths of the client width: 150 pixels of 600 are stored as
    // 250.
    if (bProportional) w = MulDiv(w, 1000, c.right - c.left);
    SetColWidth(col, w);
    OnColResized(col);
  }
}

// ---- In-place editing ----

void CCtlGrid::BeginEdit(int row, int col, int reason, CPoint point) {
  if (row == nEditRow && col == nEditCol) return;
  if (!IsValidCell(row, col)) return;
  // The old editor is ended before the value is read, so the new one starts from whatever that
  // leaves in the grid. It is ended even if the new cell then turns out to have no bound value or
  // no handler.
  if (IsEditing()) EndEdit();
  CCtlVal val = GetCellValue(row, col, TRUE);
  SCtlGridHandlerArgs args;
  args.v[0] = GetCellHandler(row, col, &args.v[1], &args.v[2], &args.v[3], &args.v[4], &args.v[5]);
  if (!val.IsBound() || args.v[0] == 0) return;
  RECT rect = ContentRect(row, col, GetCellRect(row, col));
  const int align = GetCellAlign(row, col);
  COLORREF clr[8];
  GetCellColors(row, col, clr);
  LOGFONTW lf{};
  GetCellFont(row, col, &lf);
  // The edit cell is set before the handler runs, so a nested BeginEdit for the same cell returns
  // at once.
  nEditRow = row;
  nEditCol = col;
  InvalidateCell(row, col);
  // The grid loses the focus when the handler focuses its editor; the counter stops OnKillFocus
  // from ending the edit that is just starting.
  ++nEditorFocusing;
  // The value, colours, font and rectangle are locals of this call, so a handler must copy what
  // its editor needs later.
  GetHandler(args.v[0])->BeginEdit(this, &val, clr, &lf, &rect, align, args);
  --nEditorFocusing;
}

void CCtlGrid::EndEdit() {
  if (!IsEditing()) return;
  // The handler is looked up again from the cell. The edit cell is not reset here; OnEditorClosed
  // does that.
  const INT_PTR spec0 = GetCellHandler(nEditRow, nEditCol, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (spec0 != 0) GetHandler(spec0)->EndEdit(pEditor.get());
}

void CCtlGrid::OnEditorClosed(CWnd* editor) {
  // Destroying a focused editor can hand the focus back to the grid, and OnSetFocus would then
  // open it again.
  ++nEditorClosing;
  if (editor && editor->m_hWnd) editor->DestroyWindow();
  --nEditorClosing;
  // The repaint needs the edit cell's coordinates, so it comes before they are reset.
  if (IsEditing()) InvalidateCell(nEditRow, nEditCol);
  nEditRow = nEditCol = -1;
}

void CCtlGrid::OnSetFocus(CWnd*) {
  InvalidateCell(nFocusRow, nFocusCol);  // its focus rectangle
  if (nEditorClosing == 0 && nFocusRow >= 0 && nFocusCol >= 0) {
    // A grid that gets the focus passes it on to the focus cell's open editor, or opens one if
    // that cell isn't being edited.
    if (nFocusRow == nEditRow && nFocusCol == nEditCol) {
      ++nEditorFocusing;
      if (pEditor && pEditor->m_hWnd) pEditor->SetFocus();
      --nEditorFocusing;
    } else {
      BeginEdit(nFocusRow, nFocusCol, 0, CPoint(0, 0));
    }
  }
  Default();
}

void CCtlGrid::OnKillFocus(CWnd*) {
  InvalidateCell(nFocusRow, nFocusCol);
  // Losing the focus ends the edit unless the focus is on its way to the editor, which
  // nEditorFocusing shows.
  if (nEditorFocusing == 0 && nFocusRow >= 0 && nFocusCol >= 0) EndEdit();
  Default();
}

LRESULT CCtlGrid::OnGridEdit(WPARAM wParam, LPARAM lParam) {
  // The message edits the focus cell, with the reason in wParam and the point packed in lParam;
  // without a focus cell BeginEdit does nothing.
  BeginEdit(nFocusRow, nFocusCol, static_cast<int>(wParam), CPoint(LOWORD(lParam), HIWORD(lParam)));
  return 0;
}
