// The grid's text dialog: a small resizable modal dialog with one multi-line edit over the
// edited cell's value, placed below (or above) its editor. Each keystroke is stored at once;
// Esc puts back the text the cell had when the dialog opened.
#pragma once

#include "controls/CtlDialog.h"
#include "controls/CtlEdit.h"
#include "grid/CtlGridCtl.h"

class CCtlGridEditDlg : public CCtlDialog {
  DECLARE_DYNAMIC(CCtlGridEditDlg)

 public:
  explicit CCtlGridEditDlg(CCtlGridCtl* owner);
  BOOL OnInitDialog() override;

  CCtlEdit edit;
  CCtlGridCtl* pOwner;

 protected:
  void OnCancel() override;
  void OnEditChange();
  CCtlGridSnapshot saved;
  DECLARE_MESSAGE_MAP()
};
