// The sample page of the demo: page 600 (the stored-format mode, which no sheet lists) together
// with the setting panels that no page of the sheets makes, so that people can look at them.
#pragma once

#include "ui/DrvPropertyPage.h"

class CDrvSamplePage : public CDrvPropertyPageVX {
  DECLARE_DYNAMIC(CDrvSamplePage)

 public:
  explicit CDrvSamplePage(CDevVX* device);

  // Page 600's own controls across the top; under them, in two columns, the execute-after-print
  // panel and both property lists (with a few rows bound to the device mode), and the media
  // selection, label size and print-offset panels.
  BOOL BuildPage() override;

 private:
  // The check column of the driver's property list.
  int m_checks[3] = {1, 0, 1};
};
