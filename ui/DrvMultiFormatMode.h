// The multi-format-mode panel: the stored-format mode of the device mode (one of the model's
// modes; 4 asks when the job prints) and the name of the format to store or recall, with the
// printer's stored formats to pick the name from. The name rules are shared with the print-time
// prompt.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "driver/PrnObjects.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvPanel.h"

// The name a format mode keeps, from blanks trimmed: none in modes 0 and 3; in mode 1 a stored
// format's name (the name itself when a format has it exactly, else the list's selected format,
// else its first row, else none); any other mode keeps it.
CStringW DrvAdjustFormatName(int mode, CStringW name, const CPrnFormats& formats, CCtlFormatList& list);
// The name of the format of the list's row (-1: the selected row); empty without one.
CStringW DrvFormatListName(const CPrnFormats& formats, CCtlFormatList& list, int row = -1);

class CDrvMultiFormatMode : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvMultiFormatMode)

 public:
  explicit CDrvMultiFormatMode(CDev* device) : CDrvPanel(device), formatList(device) {}
  BOOL OnInitDialog() override;
  // The name to the mode (see DrvAdjustFormatName), the field always terminated.
  void OnBeforeLoad() override;
  // Mode 1 is offered only while formats are stored (and again once they are); the name is
  // usable in modes 2 and 4, the list in every mode but 0 and 3.
  void OnAfterLoad() override;
  // The page's stored-formats command (230) may have changed the formats: the list is filled
  // again.
  void OnDataChanged(CWnd* pSender) override;
  void OnFormatSelChanged();

  CCtlStatic modeLabel;
  CCtlComboBox modeCombo;
  CCtlStatic nameLabel;
  CCtlEdit nameEdit;
  CCtlStatic listLabel;
  CCtlFormatList formatList;

 protected:
  DECLARE_MESSAGE_MAP()
};
