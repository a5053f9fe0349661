// Orientation geometry: points, sizes and rectangles turned by quarter turns (as vectors, about
// an origin, or as pixel positions inside a raster), rectangle clipping and corners, integer
// vector lengths, and CAffineTransform, the small two-dimensional transform behind turning a
// bitmap by any angle.
//
// An orientation code counts quarter turns: 0 none, 1, 2 and 3 one, two and three turns, -1,
// -2 and -3 undo 1, 2 and 3. Rectangles have exclusive right and bottom edges; coordinates
// grow to the right and downwards. Integer arithmetic wraps rather than overflows.
#pragma once

#include "platform/Win.h"

// Vector turn: (x, y) becomes (y, -x) for 1, (-x, -y) for 2, (-y, x) for 3.
void OrientPoint(POINT& point, int code);
void OrientSize(SIZE& size, int code);
// The same turn about an origin.
void OrientPointAbout(POINT& point, int code, const POINT& origin);
void OrientSizeAbout(SIZE& size, int code, const POINT& origin);
// A pixel position in a raster of the frame's size (the size before the turn): (x, y) becomes
// (y, w - 1 - x) for 1, (w - 1 - x, h - 1 - y) for 2, (h - 1 - y, x) for 3. A negative code
// undoes the positive one with the same frame size.
void OrientPointInFrame(POINT& point, int code, const SIZE& frame);
void OrientSizeInFrame(SIZE& size, int code, const SIZE& frame);
// Rectangles: both corners turned by the point rule, then normalised, so that the rectangle
// covers the turned pixels.
void OrientRect(RECT& rect, int code);
void OrientRectAbout(RECT& rect, int code, const POINT& origin);
void OrientRectInFrame(RECT& rect, int code, const SIZE& frame);
// The rectangle of that size at the origin, turned about the origin.
void MakeOrientedRect(RECT& rect, const POINT& origin, const SIZE& size, int code);

// ClipRect's answers.
enum : int { CLIPRECT_INSIDE = 0, CLIPRECT_EMPTY = 1, CLIPRECT_CHANGED = 2 };
// Clips the rectangle to the bounds: 1 when the result is empty, 2 when it was changed, 0 when
// it lay inside.
int ClipRect(RECT& rect, const RECT& bounds);
int ClipRectToSize(RECT& rect, const SIZE& size);
void SwapRectCorners(RECT& rect);
// Corner 0 (left, top), 1 (right, top), 2 (right, bottom), 3 (left, bottom); inclusive takes
// right and bottom less 1; any other index gives (0, 0).
POINT GetRectCorner(const RECT& rect, int corner, BOOL inclusive);
// The integer square root of dx * dx + dy * dy (squared without overflow; at most INT_MAX).
int VectorLength(int dx, int dy);
// Newton's iteration from n down: the floor of the square root, except one below a square
// (3, 8, 15, ...), which gives the root of that square. 0 for 0 and below.
int IntSqrt(int n);
void SwapInts(int& a, int& b);
void SwapXY(POINT& point);
void SwapXY(SIZE& size);

// A two-dimensional transform in 32-bit floats: (x, y) maps to
// (m11 x + m21 y + dx, m12 x + m22 y + dy). Doubles passed in are narrowed to floats first;
// mapped coordinates are truncated toward zero (and held to the 32-bit range).
class CAffineTransform {
 public:
  CAffineTransform() = default;
  CAffineTransform(const CAffineTransform&) = default;
  CAffineTransform& operator=(const CAffineTransform&) = default;

  void Translate(double dx, double dy);
  void Scale(double s);
  void Shear(double sx, double sy);
  // Multiplies by the matrix (cos a, -sin a, sin a, cos a).
  void Rotate(double radians);
  // The linear part becomes this one times the other's; the other's translation is added.
  void Multiply(const CAffineTransform& other);

  POINT TransformPoint(const POINT& point) const;
  void TransformPoints(POINT* points, int count) const;
  // Maps the top-left and the bottom-right corner separately (no normalising).
  RECT TransformRect(const RECT& rect) const;
  // The smallest and largest mapped x and y; right and bottom are the largest coordinates
  // themselves. (0, 0, 0, 0) for no points.
  RECT GetPointsBounds(const POINT* points, int count) const;
  // GetPointsBounds of the rectangle's four corners.
  RECT GetBoundingRect(const RECT& rect) const;

  float m11 = 1.0f;
  float m12 = 0.0f;
  float m21 = 0.0f;
  float m22 = 1.0f;
  float dx = 0.0f;
  float dy = 0.0f;
};
static_assert(sizeof(CAffineTransform) == 24);
