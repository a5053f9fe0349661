// The engine-bound device layer.
#include "engine/DevVX.h"

IMPLEMENT_DYNAMIC(CDevVX, CDev)

CDevVX::CDevVX(std::unique_ptr<SModelDescriptor> model, std::unique_ptr<SPrnProp> prnProp, std::unique_ptr<BYTE[]> devMode)
    : CDev(std::move(model), std::move(prnProp), std::move(devMode)) {}

CDevVX::~CDevVX() = default;
