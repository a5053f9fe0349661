// The property grid over its own property records.
#include "grid/CtlPropertyGrid.h"

#include <algorithm>

#include "grid/CtlGridHandlers.h"

IMPLEMENT_DYNCREATE(CCtlPropertyGrid, CCtlGrid)

CCtlPropertyGrid::CCtlPropertyGrid() {
  nTopRow = nLeftCol = 0;
  nFixedRows = nFixedCols = 0;
  bProportional = TRUE;
  nNameWidth = 500;
}

void CCtlPropertyGrid::AddProperty(UINT nNameID, const CCtlVal* val, const SCtlGridHandlerArgs& args) {
  CStringW name;
  name.LoadString(nNameID);
  AddProperty(name.GetString(), val, args);
}

void CCtlPropertyGrid::AddProperty(const WCHAR* name, const CCtlVal* val, const SCtlGridHandlerArgs& args) {
  SPropData p;
  p.strName = name ? name : u"";
  if (val) p.val = *val;
  p.args = args;
  aProps.push_back(std::move(p));
}

void CCtlPropertyGrid::RemoveAll() {
  EndEdit();
  if (IsEditing()) OnEditorClosed(pEditor.get());
  aProps.clear();
  nFocusRow = nFocusCol = -1;
}

CStringW CCtlPropertyGrid::GetCellText(int row, int col) const {
  return col == 0 && row >= 0 && row < GetRowCount() ? aProps[static_cast<size_t>(row)].strName : CStringW();
}

CCtlVal CCtlPropertyGrid::GetCellValue(int row, int col, BOOL) const {
  return col == 1 && row >= 0 && row < GetRowCount() ? aProps[static_cast<size_t>(row)].val : CCtlVal();
}

void CCtlPropertyGrid::SetColWidth(int col, int width) {
  if (col == 0) nNameWidth = std::clamp(width, 0, 999);
  InvalidateAll();
}

int CCtlPropertyGrid::GetRowHeight(int) const {
  // Per grid, from its own font: a process-wide height would clip the rows of a larger font.
  // 150 % of the character height, and at least what a colour swatch's text needs (it lies 4
  // pixels inside the frame) and what a check box needs with its two sunken edges and a pixel
  // of room to the row lines.
  if (nRowHeight == 0) {
    HFONT font = CreateFontIndirectW(&lfDefault);
    const int text = CtlGridTextHeight(font);
    DeleteObject(font);
    int box = 0;
    if (HBITMAP strip = CCtlGridDataHandler::LoadLibraryBitmap(u"IDB_QVLIB1_CHECKBOX")) {
      BITMAP bm{};
      if (GetObjectW(strip, sizeof bm, &bm)) box = bm.bmHeight;
      DeleteObject(strip);
    }
    nRowHeight = std::max({MulDiv(text, 150, 100), text + 2 + 8, box > 0 ? box + 4 + 2 + 2 : 0, 1});
  }
  return nRowHeight;
}

void CCtlPropertyGrid::SetDefaultFont(const LOGFONTW* lf) {
  nRowHeight = 0;
  CCtlGrid::SetDefaultFont(lf);
  Rescroll();
}

void CCtlPropertyGrid::GetCellColors(int, int, COLORREF* out) const {
  if (out) std::copy(clrDefault, clrDefault + 8, out);
}

INT_PTR CCtlPropertyGrid::GetCellHandler(int row, int col, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4,
                                         INT_PTR* p5) const {
  if (col != 1 || row < 0 || row >= GetRowCount()) return 0;
  return ArgsOut(aProps[static_cast<size_t>(row)].args, p1, p2, p3, p4, p5);
}
