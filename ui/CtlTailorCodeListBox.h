// The tailor-code list: one row per code of a tailor-code collection (the row's item data is the
// record's index), three text columns from the code's string list and a check column that a
// click switches; the checks write straight into the collection, which the caller owns.
#pragma once

#include "controls/CtlListBox.h"

class CPrnTailorCodes;
struct SPrnTailorCode;

class CCtlTailorCodeListBox : public CCtlListBox {
  DECLARE_DYNAMIC(CCtlTailorCodeListBox)

 public:
  explicit CCtlTailorCodeListBox(CPrnTailorCodes* codes);

  int GetColumnCount(SCtlItemInfo* info) override;
  int GetColumnWidthPercent(SCtlItemInfo* info) override;
  int GetColumnAlignment(SCtlItemInfo* info) override;
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  void GetCellText(SCtlItemInfo* info) override;
  int GetCellTextLength(SCtlItemInfo* info) override;
  // A click in the check column inverts the row's code and repaints the row.
  void OnItemClick(UINT flags, POINT pt, int item, int column) override;

  // The record a row shows, by its item data; null when the collection holds no such record.
  SPrnTailorCode* GetCode(ULONG_PTR itemData);

  CPrnTailorCodes* pCodes;  // not owned

 private:
  CStringW CellText(const SCtlItemInfo* info);
};
