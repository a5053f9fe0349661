// The barcode-font dialogs: the list of the printer's barcode fonts, and the record dialog of one
// font (name, symbology, module sizes, height, human-readable text and the parameters of the
// two two-dimensional symbologies), whose controls follow the chosen symbology.
#pragma once

#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "dialogs/DrvObjectListDlg.h"

class CDrvAddEditBarcodeFontDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvAddEditBarcodeFontDlg)

 public:
  CDrvAddEditBarcodeFontDlg(CDev* device, CPrnBarcodeFonts* fonts, BOOL add, CWnd* parent);

  // Stores the controls and checks the record: a name of its own, and every shown number within
  // its range; a refusal keeps the dialog open.
  void OnOK() override;
  // The engine adapts the record to what the printer can do before every load; a parameter the
  // shown symbology's combo does not offer takes its first entry.
  void OnBeforeLoad() override;
  // Stores the shown controls only.
  void StoreControls() override;
  // Shows the controls of the record's symbology, the height row in the ratio row's place when
  // there is no ratio.
  void OnAfterLoad() override;
  // Narrows the module and ratio edits' ranges to what the engine takes for the record's type.
  void LimitToEngine();
  BOOL CreateControls() override;

  CPrnBarcodeFonts* pFonts;  // the collection the record belongs to
  SPrnBarcodeFont record{};
  BOOL bAdd;
  int nSelf = -1;  // the record's index in pFonts; -1 when adding

  CCtlStatic nameLabel, typeLabel, narrowLabel, ratioLabel, heightLabel;
  CCtlEdit nameEdit, narrowEdit, ratioEdit, heightEdit;
  CCtlComboBox typeCombo;
  CCtlStatic qrLabels[3];
  CCtlEdit qrModel, qrMagnification;
  CCtlComboBox qrCorrection;
  CCtlStatic pdfLabels[6];
  CCtlComboBox pdfCompaction, pdfSecurity, pdfTruncated;
  CCtlEdit pdfColumns, pdfRows, pdfRowHeight;
  CCtlCheckBox humanReadable;
  CCtlStatic defaultsNote;  // QR Code and PDF417: their settings do not reach the printer
  CCtlButton cancelButton, okButton;
};

class CDrvBarcodeFontsDlg
    : public CDrvTypedObjectListDlg<CPrnBarcodeFonts, SPrnBarcodeFont, CCtlBarcodeFontsList, CDrvAddEditBarcodeFontDlg> {
  DECLARE_DYNAMIC(CDrvBarcodeFontsDlg)

 public:
  CDrvBarcodeFontsDlg(CDev* device, CWnd* parent);
  BOOL CreateControls() override;

 protected:
  CPrnBarcodeFonts& DeviceCollection() override;
  // A new font: type 23, 0.200 mm narrow module, ratio 2.000, height 2.00,
  // engine option 2, human-readable text, and the next free "Barcode n" name.
  SPrnBarcodeFont NewRecord() override;
};
