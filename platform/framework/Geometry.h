// The framework's size value: a SIZE with constructors and comparison.
#pragma once

#include "platform/types/WinTypes.h"

class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(LONG x, LONG y) : SIZE{x, y} {}
  constexpr CSize(const SIZE& size) : SIZE(size) {}
  constexpr bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
  constexpr bool operator!=(const CSize& other) const { return !(*this == other); }
};
static_assert(sizeof(CSize) == 8);
