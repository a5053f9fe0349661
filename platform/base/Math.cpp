// MulDiv: scaled integer arithmetic with rounding, as the platform computes it; and its
// saturating form.
#include "platform/base/Math.h"

#include <algorithm>
#include <climits>

namespace {

// (a * b) / c over 64 bits, rounded with halves away from zero; c is not 0. |a * b| <= 2^62, so
// neither the product nor the quotient overflows.
int64_t MulDivRounded(int a, int b, int c) {
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t d = c;
  int64_t q = p / d;
  const int64_t r = p % d;  // same sign as p
  const int64_t ar = r < 0 ? -r : r;
  const int64_t ad = d < 0 ? -d : d;
  if (2 * ar >= ad) q += ((p < 0) == (d < 0)) ? 1 : -1;
  return q;
}

}  // namespace

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t q = MulDivRounded(a, b, c);
  if (q > INT_MAX || q < INT_MIN) return -1;
  return static_cast<int>(q);
}

int SaturateInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int MulDivSat(int a, int b, int c) {
  if (c == 0) return a;
  return SaturateInt(MulDivRounded(a, b, c));
}
