// The separator-page dialog: the path of the file whose bytes the printer gets before each job,
// typed or chosen with the file dialog. Only an empty path or a readable file is accepted.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "ui/DrvDialog.h"

class CSeparatorPageDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CSeparatorPageDlg)

 public:
  CSeparatorPageDlg(CDev* device, CWnd* parent);
  ~CSeparatorPageDlg() override;

  BOOL OnInitDialog() override;
  // Trims the path; an empty path or a readable file closes with IDOK, anything else is refused
  // with a message and the dialog stays open.
  void OnOK() override;
  BOOL CreateControls() override;
  virtual void OnBrowse();

  CStringW strPath;
  CCtlStatic label;
  CCtlEdit pathEdit;
  CCtlButton browseButton, cancelButton, okButton;

 protected:
  DECLARE_MESSAGE_MAP()
};
