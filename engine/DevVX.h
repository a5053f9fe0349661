// The engine-bound device layer between the core device and the model classes: the device
// answered by the printer family's language engine.
#pragma once

#include "driver/Dev.h"

// The static description of one property page.
struct SPropPageInfo {
  int nPageId;
  int nTemplateId;  // 129 for every page
  int nTitleId;     // string id of the resource module
  int nIconId;
  int bPrinterPage;
  int nReserved;
};
static_assert(sizeof(SPropPageInfo) == 24);

class SPrnPropVX : public SPrnProp {
 public:
  ~SPrnPropVX() override = default;
};

class CDevVX : public CDev {
  DECLARE_DYNAMIC(CDevVX)

 public:
  CDevVX(std::unique_ptr<SModelDescriptor> model, std::unique_ptr<SPrnProp> prnProp, std::unique_ptr<BYTE[]> devMode);
  ~CDevVX() override;
};
