// MulDiv: scaled integer arithmetic with rounding, as the platform computes it.
#include "platform/base/Math.h"

#include <climits>
#include <cstdint>

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;  // |p| <= 2^62: no overflow
  const int64_t d = c;
  int64_t q = p / d;
  const int64_t r = p % d;  // same sign as p
  const int64_t ar = r < 0 ? -r : r;
  const int64_t ad = d < 0 ? -d : d;
  if (2 * ar >= ad) q += ((p < 0) == (d < 0)) ? 1 : -1;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return static_cast<int>(q);
}
