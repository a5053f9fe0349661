// The tailor-code dialog: a working copy of the device's tailor codes in a list whose check
// column switches each code, saved to and loaded from profile files (".pcf" beside the driver or
// anywhere the user chooses), a profile picked from the model's profiles, and the defaults (all
// codes on). OK gives the working copy to the device; Cancel leaves it as it was.
#pragma once

#include "controls/CtlButton.h"
#include "driver/TailorCodes.h"
#include "ui/CtlTailorCodeListBox.h"
#include "ui/DrvDialog.h"

class CDrvTailorCodesDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvTailorCodesDlg)

 public:
  CDrvTailorCodesDlg(CDev* device, CWnd* parent);
  ~CDrvTailorCodesDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL CreateControls() override;

  // Proposes a name no profile of the model has and asks until the user gives one that no
  // profile has (letter case ignored). TRUE with the name; FALSE, the name unchanged, on Cancel.
  virtual BOOL AskProfileName(CStringW& name);
  virtual void FillList();

  void OnSaveProfile();
  void OnLoadFile();
  void OnLoadProfile();
  void OnDefaults();

  CPrnTailorCodes m_copy;  // the working copy
  CCtlStatic headers[4];
  CCtlTailorCodeListBox list;
  CCtlButton saveButton, loadFileButton, loadProfileButton, defaultsButton, cancelButton, okButton;
  CStringW strLastPath;  // seeds every file dialog; the last file chosen
  CStringW strFolder;    // where the model's profiles are looked for: the driver's folder

 protected:
  DECLARE_MESSAGE_MAP()
};
