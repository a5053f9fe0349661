// The property grid: a two-column grid of named properties, the name as text in column 0 and the
// value shown and edited through a cell handler in column 1, over its own property records.
#pragma once

#include <vector>

#include "grid/CtlGrid.h"

class CCtlPropertyGrid : public CCtlGrid {
  DECLARE_DYNCREATE(CCtlPropertyGrid)

 public:
  struct SPropData {
    CStringW strName;
    CCtlVal val;
    SCtlGridHandlerArgs args;
  };

  CCtlPropertyGrid();

  // Appends a property; nothing is redrawn (call UpdateScrollBars and InvalidateAll after).
  virtual void AddProperty(UINT nNameID, const CCtlVal* val, const SCtlGridHandlerArgs& args);
  virtual void AddProperty(const WCHAR* name, const CCtlVal* val, const SCtlGridHandlerArgs& args);

  void RemoveAll() override;
  int GetRowCount() const override { return static_cast<int>(aProps.size()); }
  int GetColCount() const override { return 2; }
  CStringW GetCellText(int row, int col) const override;
  CCtlVal GetCellValue(int row, int col, BOOL bForEdit) const override;
  void SetColWidth(int col, int width) override;
  // The rows' height: 150 % of this grid's font's character height.
  int GetRowHeight(int row) const override;
  int GetColWidth(int col) const override { return col == 0 ? nNameWidth : 999 - nNameWidth; }
  BOOL IsRowResizable(int) const override { return FALSE; }
  BOOL IsColResizable(int) const override { return TRUE; }
  int GetColFrame(int) const override { return nDefFrame; }
  int GetColAlign(int) const override { return 1; }
  void GetColFont(int, LOGFONTW* out) const override {
    if (out) *out = lfDefault;
  }
  void GetCellColors(int, int, COLORREF* out) const override;
  INT_PTR GetCellHandler(int row, int col, INT_PTR* p1, INT_PTR* p2, INT_PTR* p3, INT_PTR* p4,
                         INT_PTR* p5) const override;
  void SetDefaultFont(const LOGFONTW* lf) override;

  std::vector<SPropData> aProps;
  int nNameWidth = 500;

 private:
  mutable int nRowHeight = 0;  // measured on first use, again after the font changes
};
