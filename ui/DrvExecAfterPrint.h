// The setting panel of the program the driver starts after each printed document: a switch on
// the group box's top line, the program's path with a browse button, and its arguments, bound to
// the printer settings ExecuteAfterPrint, ExeFilePath and ExeArgs. Only a regular file that can
// be run is taken as the program; the store lets only a printer administrator write the three
// settings.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "ui/DrvPanel.h"

// The program path's edit: a path that names no runnable program is refused with a message and
// the setting keeps its value; an empty path is taken (nothing is run).
class CDrvProgramPathEdit : public CCtlEdit {
 public:
  void StoreValue(CCtlVal binding) override;
};

class CDrvExecAfterPrint : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvExecAfterPrint)

 public:
  explicit CDrvExecAfterPrint(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  // Path, browse button and arguments are usable only while the switch is on.
  void OnAfterLoad() override;
  // The open-file dialog on the current path; a chosen program becomes the path.
  void OnBrowse();

  CCtlButton group;
  CCtlCheckBox enableSwitch;
  CCtlStatic programLabel;
  CDrvProgramPathEdit pathEdit;
  CCtlButton browseButton;
  CCtlStatic argsLabel;
  CCtlEdit argsEdit;

 protected:
  DECLARE_MESSAGE_MAP()
};
