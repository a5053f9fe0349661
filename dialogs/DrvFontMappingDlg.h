// The font-mapping dialog: each installed TrueType face of the ANSI character set (not one the
// printer holds as a soft font) with the printer font it prints in, chosen from the device's
// fonts. It edits the working copy its opener gives it; mappings of faces not installed now are
// kept as they are.
#pragma once

#include <memory>
#include <vector>

#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "driver/PrnObjects.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"

class CDrvFontMappingDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvFontMappingDlg)

 public:
  CDrvFontMappingDlg(CDev* device, CWnd* parent);
  ~CDrvFontMappingDlg() override;

  BOOL OnInitDialog() override;
  // The working copy becomes the rows' mappings, plus the stored mappings of faces that no row
  // shows (a face not installed now keeps its mapping).
  void OnOK() override;
  BOOL CreateControls() override;

  // Called for each family of the enumeration; always TRUE (go on).
  virtual BOOL AddFamilyRow(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type);
  virtual void FillPrinterFonts();
  void OnFontSelChange();
  void OnPrinterFontSelChange();

  CPrnFontMaps m_copy;  // the working copy, filled and read by the opener
  CCtlStatic faceLabel, fontLabel, chooseLabel;
  CCtlFontMapList list;
  CCtlComboBox fontCombo;
  CCtlButton cancelButton, okButton;

 protected:
  void OnDestroy();
  std::vector<std::unique_ptr<SCtlFontMapRow>> m_rows;  // owned here; the list rows point at them
  DECLARE_MESSAGE_MAP()
};
