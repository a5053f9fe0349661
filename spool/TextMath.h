// Integer helpers of the text layout: 32-bit arithmetic that wraps instead of overflowing (glyph
// positions and advances come from records and may be anything), metric scaling that treats a
// zero denominator as scale 1, and the rectangle union of the glyph boxes.
#pragma once

#include <cstdint>

#include "platform/Win.h"

namespace textmath {

inline int Add(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int Sub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int Mul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int Neg(int a) { return Sub(0, a); }

// Sixteenths of a dot to dots, rounded: (v + 8) / 16, truncating toward zero.
inline int SixteenthsToDots(int v) { return Add(v, 8) / 16; }

// value x num / den with MulDiv; a zero denominator leaves the value unscaled.
inline int Scale(int value, int num, int den) { return den == 0 ? value : MulDiv(value, num, den); }

// A quadrant code reduced to 0-3 (the orientation helpers read only its two low bits).
inline int Quadrant(int code) { return static_cast<int>(static_cast<uint32_t>(code) & 3u); }

inline POINT AddPoint(POINT a, POINT b) { return POINT{Add(a.x, b.x), Add(a.y, b.y)}; }

inline bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The union as the platform forms it: an empty rectangle adds nothing; two empty ones give an
// empty rectangle.
inline RECT Union(const RECT& a, const RECT& b) {
  if (IsEmptyRect(a)) return IsEmptyRect(b) ? RECT{} : b;
  if (IsEmptyRect(b)) return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

}  // namespace textmath
