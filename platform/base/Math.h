// Integer arithmetic helpers of the platform, and the saturating forms the driver scales with.
#pragma once

#include <cstdint>

#include "platform/types/WinTypes.h"

// (a * b) / c with a 64-bit intermediate, rounded to the nearest integer with halves away from
// zero; -1 when c is 0 or the result does not fit 32 bits.
int MulDiv(int a, int b, int c);

// v clamped to the 32-bit range.
int SaturateInt(int64_t v);

// (a * b) / c rounded as MulDiv rounds, saturated to 32 bits instead of failing; a zero divisor
// leaves a unchanged (a scale of 1).
int MulDivSat(int a, int b, int c);
