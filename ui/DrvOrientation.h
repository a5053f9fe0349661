// The orientation, halftone and TrueType panels: groups of radio buttons on device-mode
// choices. The orientation panel shows a picture of the resulting page position; the halftone
// panel offers its patterns only for the patterned method.
#pragma once

#include "controls/CtlBitmap.h"
#include "controls/CtlButton.h"
#include "ui/DrvPanel.h"

// dmOrientation (1 portrait, 2 landscape) and the second orientation option (bRotate180).
class CDrvOrientation : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvOrientation)

 public:
  explicit CDrvOrientation(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  // Picture index = 1 for landscape + 2 for the turned page; the picture repaints.
  void OnDataChanged(CWnd* pSender) override;

  int nPicture = 0;
  CCtlButton group;
  CCtlRadioButton portrait, landscape, turned, notTurned;
  CCtlBitmap picture;

 protected:
  DECLARE_MESSAGE_MAP()
};

// dmDitherType (1, 3, 5) and the halftone pattern (1 to 3), the patterns enabled only for 3.
class CDrvHalfTone : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvHalfTone)

 public:
  explicit CDrvHalfTone(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  void OnDataChanged(CWnd* pSender) override;

  CCtlButton group;
  CCtlRadioButton coarse, patterned, diffusion;
  CCtlRadioButton pattern1, pattern2, pattern3;

 protected:
  DECLARE_MESSAGE_MAP()
};

// dmTTOption (1, 3, 1027), each choice with an explanation under it.
class CDrvTrueType : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvTrueType)

 public:
  explicit CDrvTrueType(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;

  CCtlButton group;
  CCtlRadioButton option1, option3, option1027;
  CCtlStatic text1, text3, text1027;

 protected:
  DECLARE_MESSAGE_MAP()
};
