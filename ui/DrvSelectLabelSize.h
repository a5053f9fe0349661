// The label-size and print-offset panels: bound number edits with length units on the sizes of
// the device's current device mode (paper width and length in 0.1 mm, label gap and print
// offsets in 0.01 mm). The page validates the device mode before every reload, so the panels
// only show and store.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "ui/DrvPanel.h"

// What the size panels last showed of the paper size. A width or length the user changes makes
// the paper one of that size (a medium of the size, else a custom size), never the medium the
// paper number named before.
struct SDrvShownPaperSize {
  short width = 0, length = 0;
  void Take(CDev* device);
  void Typed(CDev* device, CWnd* sender);
};

// Width, length and label gap.
class CDrvSelectLabelSize : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvSelectLabelSize)

 public:
  explicit CDrvSelectLabelSize(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  void OnAfterLoad() override;
  void OnDataChanged(CWnd* pSender) override;

  CCtlButton group;
  CCtlStatic widthLabel;
  CCtlEdit widthEdit;
  CCtlStatic lengthLabel;
  CCtlEdit lengthEdit;
  CCtlStatic gapLabel;
  CCtlEdit gapEdit;
  SDrvShownPaperSize shown;

 protected:
  DECLARE_MESSAGE_MAP()
};

// Width and length only: the label page's panel.
class CDrvSelectLabelSizeNoGap : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvSelectLabelSizeNoGap)

 public:
  explicit CDrvSelectLabelSizeNoGap(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  void OnAfterLoad() override;
  void OnDataChanged(CWnd* pSender) override;

  CCtlButton group;
  CCtlStatic widthLabel;
  CCtlEdit widthEdit;
  CCtlStatic lengthLabel;
  CCtlEdit lengthEdit;
  SDrvShownPaperSize shown;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The horizontal and vertical print offsets.
class CDrvCorrection : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvCorrection)

 public:
  explicit CDrvCorrection(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;

  CCtlButton group;
  CCtlStatic xLabel;
  CCtlEdit xEdit;
  CCtlStatic yLabel;
  CCtlEdit yEdit;

 protected:
  DECLARE_MESSAGE_MAP()
};
