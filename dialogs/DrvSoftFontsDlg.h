// The soft-font dialogs: the printer's soft fonts (on the printer, to be downloaded, to be
// removed) with Add, Delete, Delete all and Send now, which downloads and removes at once
// through a raw job; and the family picker that Add uses for models that download whole
// TrueType fonts. The list dialog edits a working copy of the device's collection that OK gives
// back; Send now gives back what reached the printer at once, and a failed send is reported with
// the list kept as the printer holds it.
#pragma once

#include <vector>

#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "controls/CtlListBox.h"
#include "driver/PrnObjects.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"

class CDrvSoftFontsDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvSoftFontsDlg)

 public:
  CDrvSoftFontsDlg(CDev* device, BOOL trueTypeOnly, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Cancel is shown and enabled while the working copy differs from the device's collection.
  void OnAfterLoad() override;
  BOOL CreateControls() override;

  virtual BOOL IsSameFont(const LOGFONTW& record, const LOGFONTW& candidate);
  void OnAdd();
  void OnDelete();
  void OnDeleteAll();
  void OnSendNow();

  CPrnSoftFonts m_copy;  // the working copy
  int bModified = 1;
  CCtlStatic caption;
  CCtlSoftFontsList list;
  CCtlButton addButton, deleteButton, deleteAllButton, sendButton, cancelButton, okButton;
  BOOL bTrueTypeOnly;

 protected:
  // The font of the user's choice for Add; FALSE when none was chosen.
  BOOL ChooseCandidate(SPrnSoftFont& candidate);
  // Every command ends with a change notice from its button: the controls load again.
  void Changed(int command);
  DECLARE_MESSAGE_MAP()
};

class CDrvSelectFontToDownloadDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvSelectFontToDownloadDlg)

 public:
  CDrvSelectFontToDownloadDlg(CDev* device, const CPrnSoftFonts* fonts, BOOL zeroSize, CWnd* parent);

  BOOL OnInitDialog() override;
  // Closes only with a family chosen (and, where fonts are named, a name).
  void OnOK() override;
  BOOL CreateControls() override;

  // Called for each family of the enumeration; always TRUE (go on).
  virtual BOOL IsFamilyOffered(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type);

  const CPrnSoftFonts* m_pFonts;
  BOOL bZeroSize;
  LOGFONTW m_font{};          // the chosen family
  LONG m_nTarget = -1;        // the item data of the chosen download target
  CStringW m_strTargetName;   // its entry's text (empty without one)
  CStringW m_strName;         // the font's name on the printer
  std::vector<LOGFONTW> m_families;  // a row's item data is its index here
  CCtlListBox familyList;
  CCtlStatic nameLabel, targetLabel;
  CCtlEdit nameEdit;
  CCtlComboBox targetCombo;
  CCtlButton okButton, cancelButton;

 protected:
  void OnFamilyDblClk();
  DECLARE_MESSAGE_MAP()
};
