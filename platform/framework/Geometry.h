// The framework's size, point and rectangle values: SIZE, POINT and RECT with constructors,
// arithmetic and comparison.
#pragma once

#include <algorithm>
#include <utility>

#include "platform/types/WinTypes.h"

// Wraps the plain Windows size, point and rectangle structures so that they can be built, compared
// and moved by value while keeping the layout that system calls expect. Points and sizes combine
// by type: a point plus or minus a size is a point, and the difference of two points is a size.
// Rectangles are half open, so right and bottom lie just outside the area and the width is simply
// right minus left. The rectangle operations accept inverted edges and treat such a rectangle as
// empty until NormalizeRect swaps them.
class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(LONG x, LONG y) : SIZE{x, y} {}
  constexpr CSize(const SIZE& size) : SIZE(size) {}
  constexpr bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
  constexpr bool operator!=(const CSize& other) const { return !(*this == other); }
};
// The wrapper may add no field and no virtual method, or it could no longer stand in for a SIZE in
// arrays and structures.
static_assert(sizeof(CSize) == 8);

// The framework's point value: a POINT with arithmetic.
class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int x, int y) : POINT{x, y} {}
  constexpr CPoint(const POINT& p) : POINT(p) {}
  constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
  constexpr CPoint operator+(const CSize& s) const { return CPoint(x + s.cx, y + s.cy); }
  constexpr CPoint operator-(const CSize& s) const { return CPoint(x - s.cx, y - s.cy); }
  // The result is signed: (2, 3) - (5, 1) gives the size (-3, 2).
  constexpr CSize operator-(const CPoint& o) const { return CSize(x - o.x, y - o.y); }
  void Offset(int dx, int dy) { x += dx, y += dy; }
};
static_assert(sizeof(CPoint) == 8);

// The framework's rectangle value: a RECT with its sizes, tests and changes in place.
class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}
  // The far edges are exclusive: top left (10, 20) with size 30 by 40 gives {10, 20, 40, 60}.
  constexpr CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  // Negative while left and right are inverted; call NormalizeRect first if that can happen.
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return CSize(Width(), Height()); }
  constexpr CPoint TopLeft() const { return CPoint(left, top); }
  constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half: edges 0 and 5 give 2.
  constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Unlike IsRectNull this looks at the area, not the position: {5, 5, 5, 5} is empty but not
  // null.
  constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // The left and top edges count as inside, the right and bottom edges do not, so adjoining
  // rectangles never both claim a point.
  constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  // Each side moves, so the width grows by twice dx: {10, 10, 20, 20} inflated by 2 and 2 becomes
  // {8, 8, 22, 22}.
  void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // The common part (empty, all zero, when there is none), as IntersectRect answers it.
  bool IntersectRect(const RECT& a, const RECT& b) {
    // The arguments are worked out before SetRect stores anything, so a or b may be this very
    // rectangle. {0, 0, 10, 10} and {5, 5, 20, 20} give {5, 5, 10, 10}.
    SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    // Rectangles that do not meet leave inverted or zero-width edges here; they are replaced by
    // zeros so that callers see one form of "nothing".
    if (IsRectEmpty()) SetRectEmpty();
    return !IsRectEmpty();
  }
  // The bounding rectangle of both; an empty one does not count.
  bool UnionRect(const RECT& a, const RECT& b) {
    // Copies give access to the CRect tests and keep the inputs intact if one of them is this
    // rectangle.
    const CRect ca(a), cb(b);
    if (ca.IsRectEmpty()) {
      *this = cb.IsRectEmpty() ? CRect() : cb;
    } else if (cb.IsRectEmpty()) {
      *this = ca;
    } else {
      SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
    }
    return !IsRectEmpty();
  }
  constexpr bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  constexpr bool operator!=(const RECT& o) const { return !(*this == o); }
  // Lets a CRect be passed directly where a function takes a RECT pointer; the pointer is valid
  // only as long as the object.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};
static_assert(sizeof(CRect) == 16);
