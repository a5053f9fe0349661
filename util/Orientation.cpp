// Orientation geometry and the two-dimensional affine transform.
#include "util/Orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Two's-complement arithmetic without overflow: coordinates from outside records may be
// anything, and a wrapped result is harmless where an overflow would not be.
LONG Neg(LONG v) { return static_cast<LONG>(0u - static_cast<uint32_t>(v)); }
LONG Add(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
LONG Sub(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// The vector turn on a pair: exchange for bit 0, negate x for bit 1, negate y for bit 1 of
// code + 1; -1, -2 and -3 thereby act as 3, 2 and 1.
void TurnPair(LONG& x, LONG& y, int code) {
  // The exchange comes first, so the signs apply to the new places: (3, 5) becomes (5, -3) for
  // code 1, (-3, -5) for code 2 and (-5, 3) for code 3.
  if (code & 1) std::swap(x, y);
  if (code & 2) x = Neg(x);
  if ((static_cast<unsigned>(code) + 1u) & 2u) y = Neg(y);
}

// The pixel-position turn in a w x h frame.
void TurnInFrame(LONG& x, LONG& y, int code, LONG w, LONG h) {
  // The frame is given as it was before the forward turn, so undoing a quarter turn needs its
  // sides exchanged. In a 10 x 4 frame code 1 takes (2, 1) to (1, 7), and code -1 with the same
  // frame takes it back.
  if (code < 0 && (code & 1)) std::swap(w, h);
  const LONG ox = x, oy = y;
  switch (code & 3) {
    case 1:
      x = oy;
      y = Sub(Sub(w, 1), ox);
      break;
    case 2:
      x = Sub(Sub(w, 1), ox);
      y = Sub(Sub(h, 1), oy);
      break;
    case 3:
      x = Sub(Sub(h, 1), oy);
      y = ox;
      break;
    default:
      break;
  }
}

// The rectangle rule around any point turn: inclusive corners, turned, normalised, exclusive.
template <class Turn>
void TurnRect(RECT& r, Turn turn) {
  // Turning the last pixel instead of the exclusive edge keeps the result from shifting by one.
  // With {0, 0, 10, 4} and code 1 in a 10 x 4 frame, the corners (0, 0) and (9, 3) go to (0, 9)
  // and (3, 0), which gives {0, 0, 4, 10}.
  POINT a{r.left, r.top}, b{Sub(r.right, 1), Sub(r.bottom, 1)};
  turn(a);
  turn(b);
  r.left = a.x;
  r.top = a.y;
  r.right = b.x;
  r.bottom = b.y;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.right = Add(r.right, 1);
  r.bottom = Add(r.bottom, 1);
}

// A float coordinate truncated toward zero, held to the 32-bit range (NaN gives 0).
LONG Trunc(float v) {
  if (!(v == v)) return 0;
  // As a float this constant is 2^31, the first value too large for the cast, so the test must
  // include equality.
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<LONG>(v);
}

// IntSqrt's iteration on 64 bits: x + n / x never exceeds n + 1, so nothing wraps.
uint64_t IntSqrt64(uint64_t n) {
  if (n == 0) return 0;
  uint64_t x = n;
  for (;;) {
    // The estimate falls from n until a step no longer lowers it, and that step is the result: 10
    // goes through 5, 3, 3 and gives 3.
    const uint64_t next = (x + n / x) / 2;
    if (next >= x) return next;
    x = next;
  }
}

}  // namespace

void OrientPoint(POINT& point, int code) { TurnPair(point.x, point.y, code); }

// The size turns as a vector, so its parts can become negative: 10 x 4 with code 1 gives 4 x -10.
void OrientSize(SIZE& size, int code) { TurnPair(size.cx, size.cy, code); }

// The origin itself stays in place: about (10, 10), code 1 takes (13, 15) to (15, 7).
void OrientPointAbout(POINT& point, int code, const POINT& origin) {
  point.x = Sub(point.x, origin.x);
  point.y = Sub(point.y, origin.y);
  OrientPoint(point, code);
  point.x = Add(point.x, origin.x);
  point.y = Add(point.y, origin.y);
}

void OrientSizeAbout(SIZE& size, int code, const POINT& origin) {
  size.cx = Sub(size.cx, origin.x);
  size.cy = Sub(size.cy, origin.y);
  OrientSize(size, code);
  size.cx = Add(size.cx, origin.x);
  size.cy = Add(size.cy, origin.y);
}

void OrientPointInFrame(POINT& point, int code, const SIZE& frame) {
  TurnInFrame(point.x, point.y, code, frame.cx, frame.cy);
}

void OrientSizeInFrame(SIZE& size, int code, const SIZE& frame) {
  TurnInFrame(size.cx, size.cy, code, frame.cx, frame.cy);
}

void OrientRect(RECT& rect, int code) {
  TurnRect(rect, [code](POINT& p) { OrientPoint(p, code); });
}

void OrientRectAbout(RECT& rect, int code, const POINT& origin) {
  TurnRect(rect, [code, &origin](POINT& p) { OrientPointAbout(p, code, origin); });
}

void OrientRectInFrame(RECT& rect, int code, const SIZE& frame) {
  TurnRect(rect, [code, &frame](POINT& p) { OrientPointInFrame(p, code, frame); });
}

// The pixel at the origin stays covered while the rectangle swings around it: origin (10, 10),
// size 10 x 4 and code 1 give {10, 1, 14, 11}. Code 0 skips the turn, so a zero or negative size
// is then not normalised.
void MakeOrientedRect(RECT& rect, const POINT& origin, const SIZE& size, int code) {
  rect = RECT{origin.x, origin.y, Add(origin.x, size.cx), Add(origin.y, size.cy)};
  if (code != 0) OrientRectAbout(rect, code, origin);
}

int ClipRect(RECT& rect, const RECT& bounds) {
  bool changed = false;
  if (rect.left < bounds.left) rect.left = bounds.left, changed = true;
  if (rect.right > bounds.right) rect.right = bounds.right, changed = true;
  if (rect.top < bounds.top) rect.top = bounds.top, changed = true;
  if (rect.bottom > bounds.bottom) rect.bottom = bounds.bottom, changed = true;
  // Tested after clipping, so this result wins over a change and also covers a rectangle that came
  // in empty. The clipped edges stay in rect and may be crossed: 0 to 10 against 20 to 30 leaves
  // left 20 and right 10.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return CLIPRECT_EMPTY;
  return changed ? CLIPRECT_CHANGED : CLIPRECT_INSIDE;
}

int ClipRectToSize(RECT& rect, const SIZE& size) { return ClipRect(rect, RECT{0, 0, size.cx, size.cy}); }

void SwapRectCorners(RECT& rect) {
  std::swap(rect.left, rect.right);
  std::swap(rect.top, rect.bottom);
}

// Corners run clockwise from the top left with y pointing down; a number outside 0 to 3 gives (0,
// 0). Inclusive means the last pixel inside, not the edge after it.
POINT GetRectCorner(const RECT& rect, int corner, BOOL inclusive) {
  const LONG right = inclusive ? Sub(rect.right, 1) : rect.right;
  const LONG bottom = inclusive ? Sub(rect.bottom, 1) : rect.bottom;
  switch (corner) {
    case 0:
      return POINT{rect.left, rect.top};
    case 1:
      return POINT{right, rect.top};
    case 2:
      return POINT{right, bottom};
    case 3:
      return POINT{rect.left, bottom};
    default:
      return POINT{0, 0};
  }
}

int VectorLength(int dx, int dy) {
  // Squared in 64 bits: a length whose square passes 2^31 is still right.
  const uint64_t sx = static_cast<uint64_t>(std::llabs(dx)), sy = static_cast<uint64_t>(std::llabs(dy));
  // The longest input differences give a root above the int range, so it is capped.
  return static_cast<int>(std::min<uint64_t>(IntSqrt64(sx * sx + sy * sy), INT32_MAX));
}

int IntSqrt(int n) { return n <= 0 ? 0 : static_cast<int>(IntSqrt64(static_cast<uint64_t>(n))); }

void SwapInts(int& a, int& b) { std::swap(a, b); }

void SwapXY(POINT& point) { std::swap(point.x, point.y); }

void SwapXY(SIZE& size) { std::swap(size.cx, size.cy); }

// The offset is added after the matrix is applied, so a later Scale, Shear or Rotate leaves it as
// it is.
void CAffineTransform::Translate(double tx, double ty) {
  dx += static_cast<float>(tx);
  dy += static_cast<float>(ty);
}

void CAffineTransform::Scale(double s) {
  const float f = static_cast<float>(s);
  m11 *= f;
  m22 *= f;
}

void CAffineTransform::Shear(double sx, double sy) {
  CAffineTransform t;
  t.m12 = static_cast<float>(sy);
  // Points are multiplied as rows, so m21 carries y into x and m12 carries x into y.
  t.m21 = static_cast<float>(sx);
  Multiply(t);
}

void CAffineTransform::Rotate(double radians) {
  const float a = static_cast<float>(radians);
  CAffineTransform t;
  // A positive angle turns the way code 1 does: a quarter turn sends the x axis to negative y.
  t.m11 = std::cos(a);
  t.m12 = -std::sin(a);
  t.m21 = std::sin(a);
  t.m22 = std::cos(a);
  Multiply(t);
}

void CAffineTransform::Multiply(const CAffineTransform& o) {
  // Applies this matrix first and o second. The four products go to locals because each needs
  // elements that the assignments below overwrite.
  const float a11 = m11 * o.m11 + m12 * o.m21;
  const float a12 = m11 * o.m12 + m12 * o.m22;
  const float a21 = m21 * o.m11 + m22 * o.m21;
  const float a22 = m21 * o.m12 + m22 * o.m22;
  m11 = a11;
  m12 = a12;
  m21 = a21;
  m22 = a22;
  dx += o.dx;
  dy += o.dy;
}

POINT CAffineTransform::TransformPoint(const POINT& p) const {
  // A float holds whole numbers exactly up to 2^24; larger coordinates may be rounded here.
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  return POINT{Trunc(m11 * x + m21 * y + dx), Trunc(m12 * x + m22 * y + dy)};
}

void CAffineTransform::TransformPoints(POINT* points, int count) const {
  for (int i = 0; i < count; ++i) points[i] = TransformPoint(points[i]);
}

// Maps just two corners and does not sort them, so a turn or a negative scale can leave left
// greater than right. GetBoundingRect gives the ordered box around all four corners.
RECT CAffineTransform::TransformRect(const RECT& r) const {
  const POINT a = TransformPoint(POINT{r.left, r.top});
  const POINT b = TransformPoint(POINT{r.right, r.bottom});
  return RECT{a.x, a.y, b.x, b.y};
}

RECT CAffineTransform::GetPointsBounds(const POINT* points, int count) const {
  if (!points || count <= 0) return RECT{0, 0, 0, 0};
  const POINT first = TransformPoint(points[0]);
  // Starting from the first point, not from zero, keeps the origin out of the bounds. Right and
  // bottom are the largest coordinates themselves, not one past them.
  RECT b{first.x, first.y, first.x, first.y};
  for (int i = 1; i < count; ++i) {
    const POINT p = TransformPoint(points[i]);
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

RECT CAffineTransform::GetBoundingRect(const RECT& r) const {
  // After a turn or shear any corner may be the outermost, so all four are needed.
  const POINT corners[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.top}, {r.right, r.bottom}};
  return GetPointsBounds(corners, 4);
}
