// The device classes of the printer family and its model.
#include "engine/DevLM11.h"

IMPLEMENT_DYNAMIC(CDevLM11, CDevVX)
IMPLEMENT_DYNAMIC(CDevLM11XX, CDevLM11)

CDevLM11::~CDevLM11() = default;

CDevLM11XX::CDevLM11XX(const char modelCode[2])
    : CDevLM11(GetModelDescriptor(modelCode), std::make_unique<SPrnPropLM11>(),
               std::make_unique<BYTE[]>(kDevModeBufferSize)) {}

CDevLM11XX::~CDevLM11XX() = default;
