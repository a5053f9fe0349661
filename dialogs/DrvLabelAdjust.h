// The label-adjustment dialog: the two print offsets of the device's current device mode, edited
// in place; Cancel puts back the offsets the dialog found.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "ui/DrvDialog.h"

class CDrvLabelAdjust : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvLabelAdjust)

 public:
  CDrvLabelAdjust(CDev* device, CWnd* parent);
  ~CDrvLabelAdjust() override;

  BOOL CreateControls() override;
  // The offsets stored while the dialog was open are taken back.
  void OnCancel() override;

  CCtlStatic xLabel, yLabel;
  CCtlEdit xEdit, yEdit;
  CCtlButton cancelButton, okButton;

 private:
  int m_nSavedX = 0;
  int m_nSavedY = 0;
};
