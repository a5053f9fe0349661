// The font-cartridge dialog: the cartridges the model's cartridge file describes, each in a
// slot of the printer or in none (a click in the slot column moves it), with the fonts and the
// description of the selected one. It edits the working copy its opener gives it; stored
// cartridges the file no longer describes are dropped at OK, and the user is told which.
#pragma once

#include <memory>
#include <vector>

#include "controls/CtlButton.h"
#include "controls/CtlListBox.h"
#include "driver/PrnObjects.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"

class CDrvFontCartridgesDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvFontCartridgesDlg)

 public:
  CDrvFontCartridgesDlg(CDev* device, CWnd* parent);
  ~CDrvFontCartridgesDlg() override;

  BOOL OnInitDialog() override;
  // The working copy becomes the cartridges that have a slot, in the reverse of the list order.
  void OnOK() override;
  BOOL CreateControls() override;

  // Lists the fonts of the model file's cartridge n.
  virtual void FillCartridgeFonts(int n);
  void OnCartridgeSelChange();
  // The names of the working copy's cartridges that no row shows (the file no longer describes
  // them), joined by ", "; empty when every one is shown.
  CStringW DroppedCartridges();

  CPrnFontCartridges m_copy;  // the working copy, filled and read by the opener
  CCtlStatic caption, description;
  CCtlCartridgeList list;
  CCtlListBox fontList;
  CCtlButton okButton, cancelButton;

 protected:
  void OnDestroy();
  std::vector<std::unique_ptr<SPrnFontCartridge>> m_rows;  // owned here; the list rows point at them
  DECLARE_MESSAGE_MAP()
};
