// The library's bound combo box: an owner-drawn, multi-column combo whose items come from a
// string-list resource, drawn through the item queries its subclasses refine, bound to the text
// or the item data of the selection (drop-down list) or to its text (editable combo).
#pragma once

#include "controls/CtlItemControl.h"
#include "platform/Win.h"

class CDataExchange;

class CCtlComboBox : public CCtlItemControl<CComboBox> {
  DECLARE_DYNAMIC(CCtlComboBox)

 public:
  explicit CCtlComboBox(BOOL bItemRecords = FALSE);

  // An editable combo is bound to its text; a drop-down list to its selection.
  void StoreValue(CCtlVal v) override;
  void LoadValue(CCtlVal v) override;
  virtual void Validate(CDataExchange* pDX) {}
  virtual void FillItems();
  void FormatCellText(SCtlItemInfo* info) override;

  BOOL IsDropDownList() const { return (GetStyle() & 3) == 3; }

  void Exchange(CDataExchange* pDX, int nID, const CCtlVal& v, int nDataMode, int nListID, const int* pItemData);
  void Exchange(CDataExchange* pDX, int nID, int nDataMode, int nListID, const int* pItemData);

  int bImmediate = 0;

 protected:
  void FillFromSource() override { FillItems(); }
  int RowColour(UINT state) override;
  void CellColours(UINT state, int item, COLORREF& text, COLORREF& back) override;
  BOOL OnSelChange();
  BOOL OnKillFocusNotify();
  BOOL OnEditChange();
  DECLARE_MESSAGE_MAP()
};
