// The counter-font dialogs: the list of the printer's counter fonts, and the record dialog of one
// font (name, printer font, step per label and labels per value, kept within the model's limits).
#pragma once

#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "dialogs/DrvObjectListDlg.h"

class CDrvAddEditCounterFontDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvAddEditCounterFontDlg)

 public:
  CDrvAddEditCounterFontDlg(CDev* device, CPrnCounterFonts* fonts, BOOL add, CWnd* parent);

  // Stores the controls and refuses an empty name or another font's name; the dialog stays open.
  void OnOK() override;
  // The step and the repeat count are brought within the model's limits before every load.
  void OnBeforeLoad() override;
  void OnAfterLoad() override {}
  BOOL CreateControls() override;

  CPrnCounterFonts* pFonts;
  SPrnCounterFont record{};
  BOOL bAdd;
  int nSelf = -1;

  CCtlStatic nameLabel, fontLabel, stepLabel, repeatLabel;
  CCtlEdit nameEdit, stepEdit, repeatEdit;
  CCtlComboBox fontCombo;
  CCtlButton cancelButton, okButton;
};

class CDrvCounterFontsDlg
    : public CDrvTypedObjectListDlg<CPrnCounterFonts, SPrnCounterFont, CCtlCounterFontsList, CDrvAddEditCounterFontDlg> {
  DECLARE_DYNAMIC(CDrvCounterFontsDlg)

 public:
  CDrvCounterFontsDlg(CDev* device, CWnd* parent);

 protected:
  CPrnCounterFonts& DeviceCollection() override;
  // Step 1, one label per value, the device's first printer font and the next "Counter n".
  SPrnCounterFont NewRecord() override;
};
