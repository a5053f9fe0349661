// The driver's property list: the control library's property list with a third, narrow column
// that shows a check kept in each row's user pointer (an int, 0 or 1; a row without one has no
// check). Every edit and every switch is first put to the parent with WM_DRV_QUERYEDIT, which
// may refuse it; a closed editor and a switched check are reported with WM_CTL_DATACHANGED.
#pragma once

#include "controls/CtlPropListBox.h"

class CCtlDrvPropListBox : public CCtlPropListBox {
  DECLARE_DYNCREATE(CCtlDrvPropListBox)

 public:
  CCtlDrvPropListBox() = default;
  ~CCtlDrvPropListBox() override;

  int GetColumnCount(SCtlItemInfo* info) override;
  int GetColumnWidthPercent(SCtlItemInfo* info) override;
  int QueryItemEnabled(SCtlItemInfo* info) override;
  void DrawCell(SCtlItemInfo* info) override;
  void BeginEdit(int index) override;
  void EndEdit(CWnd* p) override;
  // A click in the check column of a row with a check switches it (when the parent allows),
  // repaints the row and reports the change.
  void OnItemClick(UINT flags, POINT pt, int item, int column) override;

  // TRUE when the parent lets the edit or switch go ahead (a parent that does not answer does).
  BOOL QueryEdit();

  // The check strip: the library's check-box strip "IDB_QVLIB1_CHECKBOX", loaded on first use.
  HBITMAP hCheckBitmap = nullptr;

 private:
  bool m_bEnding = false;
};
