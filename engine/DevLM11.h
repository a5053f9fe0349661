// The device classes of the printer family "LM11" and of its model "XX", and their printer
// properties. The model class supplies the three records every device owns.
#pragma once

#include "engine/DevVX.h"

class SPrnPropLM11 : public SPrnPropVX {
 public:
  ~SPrnPropLM11() override = default;
};

class CDevLM11 : public CDevVX {
  DECLARE_DYNAMIC(CDevLM11)

 public:
  using CDevVX::CDevVX;
  ~CDevLM11() override;
};

class CDevLM11XX : public CDevLM11 {
  DECLARE_DYNAMIC(CDevLM11XX)

 public:
  // Device-mode buffer of 4836 bytes: the 740-byte driver part and 4096 bytes for the engine's.
  static constexpr int kDevModeBufferSize = 4836;

  explicit CDevLM11XX(const char modelCode[2]);
  ~CDevLM11XX() override;
};
