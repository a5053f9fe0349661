// Bindings of controls to device-mode fields. The private part's integers lie at any byte
// offset (CPackedInt); the binding reads and writes its variable byte-wise, so it may point at
// them.
#pragma once

#include <cstdint>

#include "controls/CtlVal.h"
#include "driver/DrvPrivateDevMode.h"

inline CCtlVal BindDevModeField(PackedInt32& field, int decimals = 0, int unitKind = CTL_UNIT_NONE) {
  return CCtlVal(reinterpret_cast<int*>(&field), decimals, unitKind);
}
inline CCtlVal BindDevModeField(PackedInt16& field, int decimals = 0, int unitKind = CTL_UNIT_NONE) {
  return CCtlVal(reinterpret_cast<short*>(&field), decimals, unitKind);
}
