// The control library's grid window: a table of cells in rows and columns, the first rows and
// columns fixed while the rest scrolls, each cell with a text and a bound value, drawn and
// edited in place through cell handlers. Rows and columns carry the look of their cells; in
// column mode (the default) a cell looks like its column, in row mode like its row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/CtlImplement.h"
#include "controls/CtlVal.h"
#include "platform/Win.h"
#include "platform/gdi/ScrollWindow.h"
#include "platform/ui/SystemMetrics.h"

class CCtlGridDataHandler;

// A cell's handler arguments: spec0 names the handler (0 none, 1..9 built in, else a handler object),
// spec1..spec5 are the handler's parameters, passed through untouched.
struct SCtlGridHandlerArgs {
  INT_PTR v[6] = {0, 0, 0, 0, 0, 0};
};

// A table of item data for a list cell (spec3 of handlers 3 and 7): carried with its length,
// so a list longer than its table is never read past the table's end.
struct SCtlGridItemTable {
  const int* pItems = nullptr;
  int nCount = 0;
};

class CCtlGrid : public CWnd, public CCtlChainHolder {
  DECLARE_DYNCREATE(CCtlGrid)

 public:
  // One cell: the key of its text and value, and a word for the grid's user.
  struct SItemDat {
    DWORD dwKey = 0;
    DWORD dwFlags = 0;
  };
  // One row or column.
  struct SLineDat {
    int nSize = 0;
    BOOL bResizable = TRUE;
    int nFrame = 1;
    int nAlign = 2;
    LOGFONTW lf{};
    COLORREF clr[8] = {};
    SCtlGridHandlerArgs args;
  };

  CCtlGrid();
  ~CCtlGrid() override;
  CCtlImplementSlots* CtlSlots() override { return &slots; }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // ---- Cells, rows and columns ----
  virtual void RemoveAll();
  virtual void AppendRows(int count) { InsertRows(GetRowCount(), count); }
  virtual void AppendCols(int count) { InsertCols(GetColCount(), count); }
  virtual void InsertRows(int row, int count);
  virtual void InsertCols(int col, int count);
  virtual void DeleteRows(int row, int count);
  virtual void DeleteCols(int col, int count);
  // Kept for derived grids; nothing calls them and they do nothing.
  virtual void ReservedRowOp(int, int, int) {}
  virtual void ReservedColOp(int, int, int) {}
  virtual int GetRowCount() const { return static_cast<int>(aRows.size()); }
  virtual int GetColCount() const { return static_cast<int>(aCols.size()); }
  virtual void SetFixedRows(int n);
  virtual void SetFixedCols(int n);
  virtual int GetFixedRows() const { return nFixedRows; }
  virtual int GetFixedCols() const { return nFixedCols; }
  virtual void SetRowMode() { bColMode = 0; }
  virtual void SetColMode() { bColMode = 1; }
  virtual BOOL IsRowMode() const { return bColMode == 0; }
  virtual BOOL IsColMode() const { return bColMode == 1; }
  virtual void SetFixedStyle(BOOL b);
  virtual BOOL GetFixedStyle() const { return bFixedStyle; }
  virtual void SetCellFlags(int row, int col, DWORD flags);
  virtual DWORD GetCellFlags(int row, int col) const;
  virtual void SetCellText(int row, int col, const WCHAR* text);
  virtual CStringW GetCellText(int row, int col) const;
  virtual void SetCellValue(int row, int col, const CCtlVal* val);
  virtual CCtlVal GetCellValue(int row, int col, BOOL bForEdit) const;

  // ---- Sizes and looks ----
  virtual void SetProportional(BOOL b);
  virtual BOOL IsProportional() const { return bProportional; }
  virtual void SetRowHeight(int row, int height);
  virtual void SetColWidth(int col, int width);
  virtual int GetRowHeight(int row) const;
  virtual int GetColWidth(int col) const;
  virtual int GetColWidthPx(int col) const;
  virtual void SetDefaultResizable(BOOL b) { bDefResizable = b; }
  virtual void SetRowResizable(int row, BOOL b);
  virtual void SetColResizable(int col, BOOL b);
  virtual BOOL GetDefaultResizable() const { return bDefResizable; }
  virtual BOOL IsRowResizable(int row) const;
  virtual BOOL IsColResizable(int col) const;
  virtual void SetDefaultFrame(int kind);
  virtual void SetRowFrame(int row, int kind);
  virtual void SetColFrame(int col, int kind);
  virtual int GetDefaultFrame() const { return nDefFrame; }
  virtual int GetRowFrame(int row) const;
  virtual int GetColFrame(int col) const;
  virtual void SetDefaultAlign(int align);
  virtual void SetRowAlign(int row, int align);
  virtual void SetColAlign(int col, int align);
  virtual int GetDefaultAlign() const { return nDefAlign; }
  virtual int GetRowAlign(int row) const;
  virtual int GetColAlign(int col) const;
  virtual void SetDefaultFont(const LOGFONTW* lf);
  virtual void SetRowFont(int row, const LOGFONTW* lf);
  virtual void SetColFont(int col, const LOGFONTW* lf);
  virtual void GetDefaultFont(LOGFONTW* out) const;
  virtual void GetRowFont(int row, LOGFONTW* out) const;
  virtual void GetColFont(int col, LOGFONTW* out) const;
  virtual void SetDefaultColors(const COLORREF* colors);
  virtual void SetFixedColors(const COLORREF* colors);
  virtual void SetRowColors(int row, const COLORREF* colors);
  virtual void SetColColors(int col, const COLORREF* colors);
  virtual void GetDefaultColors(COLORREF* out) const;
  virtual void GetFixedColors(COLORREF* out) const;
  virtual void GetRowColors(int row, COLORREF* out) const;
  virtual void GetColColors(int col, COLORREF* out) const;
  virtual int GetCellFrame(int row, int col) const;
  virtual int GetCellAlign(int row, int col) const;
  virtual void GetCellFont(int row, int col, LOGFONTW* out) const;
  virtual void GetCellColors(int row, int col, COLORREF* out) const;
  virtual void GetFixedCellColors(int row, int col, COLORREF* out) const;

  // ---- Focus, scrolling, visibility ----
  virtual void SetFocusCell(int row, int col);
  virtual CPoint GetFocusCell() const { return CPoint(nFocusCol, nFocusRow); }
  virtual void SetTopRow(int row) { ScrollTo(row, -1); }
  virtual void SetLeftCol(int col) { ScrollTo(-1, col); }
  virtual int GetTopRow() const { return nTopRow; }
  virtual int GetLeftCol() const { return nLeftCol; }
  virtual int GetVisibleRowCount() const;
  virtual int GetVisibleColCount() const;
  virtual void EnsureRowVisible(int row);
  virtual void EnsureColVisible(int col);
  virtual void EnsureVisible(int row, int col) {
    EnsureRowVisible(row);
    EnsureColVisible(col);
  }
  virtual BOOL IsRowVisible(int row) const;
  virtual BOOL IsColVisible(int col) const;
  virtual BOOL IsCellVisible(int row, int col) const;
  virtual void UpdateScrollBars() { ScrollTo(-1, -1); }

  // ---- Handlers and editing ----
  virtual void SetDefaultHandler(const SCtlGridHandlerArgs& args) { defHandler = args; }
  virtual void SetRowHandler(int row, const SCtlGridHandlerArgs& args);
  virtual void SetColHandler(int col, const SCtlGridHandlerArgs& args);
  // spec0; spec1..spec5 through the out pointers that are not null.
  virtual INT_PTR GetDefaultHandler(INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) const;
  virtual INT_PTR GetRowHandler(int row, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) const;
  virtual INT_PTR GetColHandler(int col, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5) const;
  virtual INT_PTR GetCellHandler(int row, int col, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4,
                                 INT_PTR* p5) const;
  // The built-in handler 1..9 (made once per process), or spec0 itself as a handler object.
  virtual CCtlGridDataHandler* GetHandler(INT_PTR spec0);
  virtual BOOL IsEditing() const { return nEditRow >= 0 && nEditCol >= 0; }
  virtual CPoint GetEditCell() const { return CPoint(nEditCol, nEditRow); }
  virtual void BeginEdit(int row, int col, int reason, CPoint point);
  virtual void EndEdit();
  // The grid owns the editor from here on; the one it held before is freed (once none of its
  // handlers runs: a key or a posted edit request may replace an editor from inside its own loop).
  virtual void SetEditor(CWnd* editor);
  virtual void OnEditorClosed(CWnd* editor);
  virtual void OnEditorChanged(CWnd* editor, int* pReload) {}
  CWnd* GetEditor() const { return pEditor.get(); }

  // ---- Geometry ----
  virtual int RowFromY(int y) const;
  virtual int ColFromX(int x) const;
  virtual void InvalidateAll();
  virtual void InvalidateRow(int row);
  virtual void InvalidateCol(int col);
  virtual void InvalidateCell(int row, int col);
  virtual void InitDefaultColors(COLORREF* out) const;
  virtual void InitFixedColors(COLORREF* out) const;
  virtual HFONT GetCachedFont(const LOGFONTW* lf);
  virtual void SelectCachedFont(HDC hdc, const LOGFONTW* lf);
  using CWnd::Create;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual void OnRowEnter(int row);
  virtual void OnColEnter(int col);
  virtual void OnFocusCellChanged(int row, int col) {}
  virtual void OnRowLeave(int row);
  virtual void OnColLeave(int col);
  virtual void OnFocusCellLeave(int row, int col) {}
  virtual void OnRowResized(int row) {}
  virtual void OnColResized(int col) {}
  virtual void OnDeleteCell(int row, int col) {}
  virtual void DrawCell(int row, int col, HDC hdc, const RECT* cell, BOOL bFocusCell, BOOL bHasFocus);
  virtual RECT DrawCellFrame(int row, int col, HDC hdc, RECT cell, BOOL bFocusCell, BOOL bHasFocus);
  virtual void DrawCellContent(int row, int col, HDC hdc, const RECT* content, BOOL bFocusCell, BOOL bHasFocus);
  virtual void ScrollTo(int row, int col);
  virtual int GetRowTop(int row) const;
  virtual int GetColLeft(int col) const;
  virtual RECT GetRowRect(int row) const;
  virtual RECT GetColRect(int col) const;
  virtual RECT GetCellRect(int row, int col) const;
  virtual int HitRowBorder(CPoint point) const;
  virtual int HitColBorder(CPoint point) const;
  virtual int SumRowHeights(int from, int to) const;
  virtual int SumColWidths(int from, int to) const;
  virtual int SumRowHeightsUpTo(int limit, int from, int to) const;
  virtual int SumColWidthsUpTo(int limit, int from, int to) const;
  virtual void TrackRowResize(int row, CPoint point);
  virtual void TrackColResize(int col, CPoint point);
  virtual void DrawTrackLine(HDC hdc, const RECT& newLine, const RECT& oldLine);
  virtual void DeleteFonts();

  // The screen order of lines: the fixed lines, then the scrolled ones from the top row or left
  // column on; -1 past the last.
  int FirstRow() const;
  int NextRow(int row) const;
  int FirstCol() const;
  int NextCol(int col) const;

  // The largest size a line takes, and the farthest a position reaches: sizes are clamped and
  // sums stop there, so that row and column positions cannot wrap.
  static constexpr int kMaxLineSize = 1 << 24;
  static constexpr int kFarPosition = 1 << 30;
  static int AddSize(int pos, int size) {
    const long long sum = static_cast<long long>(pos) + (size < 0 ? 0 : size > kMaxLineSize ? kMaxLineSize : size);
    return sum > kFarPosition ? kFarPosition : static_cast<int>(sum);
  }

  BOOL IsValidRow(int row) const { return row >= 0 && row < GetRowCount(); }
  BOOL IsValidCol(int col) const { return col >= 0 && col < GetColCount(); }
  BOOL IsValidCell(int row, int col) const { return IsValidRow(row) && IsValidCol(col); }
  // The colour set drawing uses for a cell: the fixed-cell set for a fixed cell while fixed cells
  // have their own style, else the cell's own.
  void GetDrawColors(int row, int col, COLORREF* out) const;
  // The cell's frame taken off its rectangle: the content rectangle.
  RECT ContentRect(int row, int col, RECT cell) const;

  CCtlImplementSlots slots;
  int nHitTolerance = 2;
  int nTextMarginLeft = 6;
  int nTextMarginRight = 6;
  int nMinTrackRowHeight = 0;
  int nMinTrackColWidth = 0;
  std::vector<SItemDat> aItems;
  std::vector<SLineDat> aRows;
  std::vector<SLineDat> aCols;
  std::unordered_map<DWORD, CStringW> mapTexts;
  std::unordered_map<DWORD, CCtlVal> mapValues;
  DWORD nNextKey = 0;
  int bColMode = 1;
  HFONT hCurFont = nullptr;
  int nFocusRow = -1, nFocusCol = -1;
  int nTopRow = 1;
  int nLeftCol = 1;
  int nFixedRows = 1, nFixedCols = 1;
  BOOL bProportional = TRUE;
  int nDefRowHeight = 0;
  int nDefColWidth = 200;
  BOOL bDefResizable = TRUE;
  BOOL bFixedStyle = TRUE;
  int nDefFrame = 1;
  int nDefAlign = 2;
  LOGFONTW lfDefault{};
  COLORREF clrDefault[8] = {};
  COLORREF clrFixed[8] = {};
  SCtlGridHandlerArgs defHandler;
  int nEditRow = -1, nEditCol = -1;
  std::unique_ptr<CWnd> pEditor;
  int nEditorClosing = 0;
  int nEditorFocusing = 0;

 protected:
  SItemDat* CellAt(int row, int col);
  const SItemDat* CellAt(int row, int col) const;
  DWORD NextKey() { return nNextKey++; }
  SLineDat MakeDefaultRow() const;
  SLineDat MakeDefaultCol() const;
  // The line record of a row or column; null for an index outside the grid.
  SLineDat* Row(int row) { return row >= 0 && row < static_cast<int>(aRows.size()) ? &aRows[row] : nullptr; }
  const SLineDat* Row(int row) const {
    return row >= 0 && row < static_cast<int>(aRows.size()) ? &aRows[row] : nullptr;
  }
  SLineDat* Col(int col) { return col >= 0 && col < static_cast<int>(aCols.size()) ? &aCols[col] : nullptr; }
  const SLineDat* Col(int col) const {
    return col >= 0 && col < static_cast<int>(aCols.size()) ? &aCols[col] : nullptr;
  }
  // Whether a line can show at all (a fixed one, or one that starts inside the client area).
  bool RowShown(int row) const;
  bool ColShown(int col) const;
  // Keeps the focus cell inside the grid after lines went away.
  void KeepCellsInside();
  // Rows (or columns) inserted or deleted from row (col) on move the edited cell or take it away:
  // its editor closes first, while the cell and the variable it edits are still there. -1 leaves
  // a direction alone.
  void CloseEditorFrom(int row, int col);
  void Rescroll() { ScrollTo(-1, -1); }
  RECT ClientRect() const;
  // The tracking loop of a border drag; FALSE when cancelled. pt receives the last point.
  BOOL TrackLoop(HDC dc, const RECT& track, bool vertical, CPoint& pt);

  LRESULT OnSizeMsg(WPARAM, LPARAM);
  LRESULT OnHScrollMsg(WPARAM, LPARAM);
  LRESULT OnVScrollMsg(WPARAM, LPARAM);
  LRESULT OnEraseBkgndMsg(WPARAM, LPARAM) { return TRUE; }
  void OnPaint();
  void OnSetFocus(CWnd* pOld);
  void OnKillFocus(CWnd* pNew);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
  void OnLButtonUp(UINT flags, CPoint point) { Default(); }
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
  LRESULT OnSetCursorMsg(WPARAM, LPARAM);
  LRESULT OnGridEdit(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  struct FontHash {
    size_t operator()(const LOGFONTW& lf) const;
  };
  struct FontEq {
    bool operator()(const LOGFONTW& a, const LOGFONTW& b) const;
  };
  std::unordered_map<LOGFONTW, HFONT, FontHash, FontEq> mapFonts;
  void MoveOrigin(int row, int col);
  // Lines gone: an origin past what is left comes back so that the last lines fill the view.
  void PullOriginBack();
  // A scroll bar that comes or goes resizes the client area, which sizes the grid again: the
  // nested size only marks the layout to be done once more. Where no layout settles (a bar
  // shown needs the other, which hides the first), both bars stay, the one without use
  // disabled, while the window keeps that size.
  int nSizing = 0;
  bool bResizedAgain = false;
  bool bKeepBars = false;
  SIZE keepBarsFor{0, 0};

 public:
  // spec0 of the arguments, and spec1..spec5 through the out pointers that are not null.
  static INT_PTR ArgsOut(const SCtlGridHandlerArgs& s, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4, INT_PTR* p5);
  // The font cache's hash and key comparison.
  static DWORD HashFontKey(const LOGFONTW& lf);
  static BOOL CompareFontKeys(const LOGFONTW& a, const LOGFONTW& b);
  // What a cell shows as text: its handler's text for a bound value, else its own text.
  CStringW GetShownText(int row, int col) const;
  // Visible cells as the picture of a window describes them (row, column, text, rectangle).
  std::string DescribeVisibleCells() const;
};

// Registers the grid classes with the control factory (done by every grid's constructor).
void CtlGridRegisterFactory();

// Helpers of the grid's windows: a window class registered once per process (a class an earlier
// load of this code registered is the same class), a font's character height on the screen,
// and an opaque fill with the context's background colour (an empty rectangle is skipped).
LPCWSTR CtlGridWindowClass(LPCWSTR name, UINT style);
int CtlGridTextHeight(HFONT font);
void CtlGridFillOpaque(HDC hdc, const RECT& r);
