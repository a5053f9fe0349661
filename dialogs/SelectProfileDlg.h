// The profile choice: the defaults entry and the profile files of the device's model found
// beside the driver (a header text and a file pattern name the kind of profile), one of which
// the user picks. After IDOK the chosen index says which: -1 the defaults, else the entry of the
// profile file list, which the caller reads before the dialog goes.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlListBox.h"
#include "driver/TailorCodes.h"
#include "ui/DrvDialog.h"

class CSelectProfileDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CSelectProfileDlg)

 public:
  CSelectProfileDlg(CDev* device, LPCWSTR headerText, LPCWSTR filePattern, UINT titleId, CWnd* parent);
  ~CSelectProfileDlg() override;

  BOOL OnInitDialog() override;
  BOOL CreateControls() override;

  // The path of the chosen profile file; empty for the defaults or an index the list lacks.
  CStringW ChosenPath() const;

  CCtlStatic nameHeader, fileHeader;
  CCtlListBox list;
  CCtlButton cancelButton, okButton;
  CPrnObjectFiles files;
  int nChosen = -1;
  CStringW strFolder;  // where the profiles are looked for: the driver's folder
};
