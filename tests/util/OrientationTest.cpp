// Orientation geometry: points, sizes and rectangles turned by each quadrant and back (as
// vectors, about an origin and inside a raster), clipping, corners, integer square roots, and
// the affine transform.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <tuple>

#include "util/Orientation.h"

// Comparison and printing of the geometry records (in their own namespace, so ADL finds them).
static bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& os, const POINT& p) { return os << "(" << p.x << ", " << p.y << ")"; }
static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Codes count quarter turns: 1 takes (x, y) to (y, -x), 2 to (-x, -y) and 3 to (-y, x). As
// vectors, -1 equals 3 and -3 equals 1, and code 4 is a full turn that changes nothing.
TEST(Orientation, VectorTurnForEveryCode) {
  struct Case {
    int code;
    POINT want;
  } cases[] = {{0, {3, 5}},   {1, {5, -3}},   {2, {-3, -5}}, {3, {-5, 3}},
               {-1, {-5, 3}}, {-2, {-3, -5}}, {-3, {5, -3}}, {4, {3, 5}}};
  for (const Case& c : cases) {
    POINT p{3, 5};
    OrientPoint(p, c.code);
    EXPECT_EQ(p, c.want) << "code " << c.code;
    SIZE s{3, 5};
    OrientSize(s, c.code);
    EXPECT_EQ((POINT{s.cx, s.cy}), c.want) << "code " << c.code;
    // The negative code undoes the positive one.
    OrientPoint(p, -c.code);
    EXPECT_EQ(p, (POINT{3, 5})) << "code " << c.code;
  }
  // Extreme coordinates wrap instead of overflowing.
  POINT extreme{INT_MIN, INT_MAX};
  // Negating INT_MIN has no 32-bit result and wraps back to INT_MIN, while INT_MAX negates
  // normally.
  OrientPoint(extreme, 2);
  EXPECT_EQ(extreme, (POINT{INT_MIN, -INT_MAX}));
}

TEST(Orientation, TurnAboutAnOrigin) {
  POINT p{13, 15};
  // The point is turned relative to the origin: the offset (3, 5) becomes (5, -3), which added to
  // (10, 10) gives (15, 7).
  OrientPointAbout(p, 1, POINT{10, 10});
  EXPECT_EQ(p, (POINT{15, 7}));
  OrientPointAbout(p, -1, POINT{10, 10});
  EXPECT_EQ(p, (POINT{13, 15}));
  SIZE s{13, 15};
  OrientSizeAbout(s, 2, POINT{10, 10});
  EXPECT_EQ((POINT{s.cx, s.cy}), (POINT{7, 5}));
}

// Inside a frame the turned raster is shifted back so that it starts at (0, 0). With 10 x 4, code
// 1 takes (x, y) to (y, 9 - x), code 2 to (9 - x, 3 - y) and code 3 to (3 - y, x). A negative code
// undoes its positive one and still takes the size of the unturned raster, so here -1 and 3 are
// not interchangeable: -1 takes (0, 9) to (0, 0), while 3 would work from the 10 x 4 raster.
TEST(Orientation, TurnInsideAFrame) {
  const SIZE frame{10, 4};
  struct Case {
    int code;
    POINT from, want;
  } cases[] = {
      {0, {0, 0}, {0, 0}}, {1, {0, 0}, {0, 9}},  {2, {0, 0}, {9, 3}},  {3, {0, 0}, {3, 0}},
      {1, {9, 3}, {3, 0}}, {-1, {0, 9}, {0, 0}}, {-2, {9, 3}, {0, 0}}, {-3, {3, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    POINT p = c.from;
    OrientPointInFrame(p, c.code, frame);
    EXPECT_EQ(p, c.want) << "code " << c.code << " from " << c.from;
  }
  // Every pixel of the raster lands inside the turned raster, each once, and comes back.
  for (int code : {1, 2, 3}) {
    std::set<std::pair<int, int>> seen;
    for (int y = 0; y < frame.cy; ++y) {
      for (int x = 0; x < frame.cx; ++x) {
        POINT p{x, y};
        OrientPointInFrame(p, code, frame);
        // Odd codes exchange the sides: the 10 x 4 raster becomes 4 wide and 10 high.
        const int w = (code & 1) ? frame.cy : frame.cx, h = (code & 1) ? frame.cx : frame.cy;
        EXPECT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h) << code << " " << p;
        seen.insert({p.x, p.y});
        OrientPointInFrame(p, -code, frame);
        EXPECT_EQ(p, (POINT{x, y})) << "code " << code;
      }
    }
    // The set drops duplicates, so 10 x 4 = 40 entries mean that no two pixels landed on the same
    // place.
    EXPECT_EQ(seen.size(), 40u);
  }
  SIZE s{0, 0};
  // A size is treated like a point here, so (0, 0) does not stay zero but goes to (0, 9).
  OrientSizeInFrame(s, 1, frame);
  EXPECT_EQ((POINT{s.cx, s.cy}), (POINT{0, 9}));
}

// Right and bottom are exclusive, so turning the two corners alone would be off by one. {0, 0, 4,
// 2} holds x 0 to 3 and y 0 to 1; code 1 takes these pixels to x 0 to 1 and y -3 to 0, which is
// {0, -3, 2, 1}.
TEST(Orientation, RectanglesCoverTheTurnedPixels) {
  struct Case {
    RECT from;
    int code;
    RECT want;
  } cases[] = {
      {{0, 0, 4, 2}, 0, {0, 0, 4, 2}},  {{0, 0, 4, 2}, 1, {0, -3, 2, 1}},  {{0, 0, 4, 2}, 2, {-3, -1, 1, 1}},
      {{0, 0, 4, 2}, 3, {-1, 0, 1, 4}}, {{0, 0, 4, 2}, -1, {-1, 0, 1, 4}}, {{2, 3, 5, 4}, 1, {3, -4, 4, -1}},
  };
  for (const Case& c : cases) {
    RECT r = c.from;
    OrientRect(r, c.code);
    EXPECT_EQ(r, c.want) << "code " << c.code << " of " << c.from;
    OrientRect(r, -c.code);
    EXPECT_EQ(r, c.from) << "code " << c.code << " back";
  }

  // In a frame, the turned rectangle holds exactly the turned pixels of the rectangle.
  const SIZE frame{7, 5};
  const RECT rect{1, 2, 4, 5};
  for (int code : {1, 2, 3, -1, -2, -3}) {
    RECT turned = rect;
    OrientRectInFrame(turned, code, frame);
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x, ++count) {
        POINT p{x, y};
        OrientPointInFrame(p, code, frame);
        EXPECT_TRUE(p.x >= turned.left && p.x < turned.right && p.y >= turned.top && p.y < turned.bottom)
            << "code " << code << " pixel " << p << " outside " << turned;
      }
    }
    // All pixels were found inside, so an equal area (3 x 3 = 9) proves that the turned rectangle
    // holds no others.
    EXPECT_EQ((turned.right - turned.left) * (turned.bottom - turned.top), count) << "code " << code;
  }

  RECT about{10, 10, 14, 12};
  // Relative to the origin the rectangle is {0, 0, 4, 2}; code 2 makes it {-3, -1, 1, 1}, and
  // adding (10, 10) gives {7, 9, 11, 11}.
  OrientRectAbout(about, 2, POINT{10, 10});
  EXPECT_EQ(about, (RECT{7, 9, 11, 11}));
}

TEST(Orientation, MakeOrientedRect) {
  struct Case {
    int code;
    RECT want;
  } cases[] = {{0, {10, 10, 14, 12}}, {1, {10, 7, 12, 11}}, {2, {7, 9, 11, 11}}, {3, {9, 10, 11, 14}}};
  for (const Case& c : cases) {
    // Left unset on purpose of the call: MakeOrientedRect has to fill all four edges from the
    // position, the unturned size and the code. The pixel at the position is the one that stays in
    // place.
    RECT r;
    MakeOrientedRect(r, POINT{10, 10}, SIZE{4, 2}, c.code);
    EXPECT_EQ(r, c.want) << "code " << c.code;
  }
}

// Each edge is limited on its own, and the rectangle is written back even when nothing remains:
// {20, 0, 30, 5} becomes {20, 0, 10, 5}, with left beyond right. Callers therefore have to look at
// the result before they use the rectangle. A rectangle without width counts as empty even inside
// the bounds, and one equal to the bounds counts as inside.
TEST(Orientation, ClipRect) {
  const RECT bounds{0, 0, 10, 10};
  struct Case {
    RECT from;
    int result;
    RECT want;
  } cases[] = {
      {{-5, 0, 5, 5}, CLIPRECT_CHANGED, {0, 0, 5, 5}}, {{20, 0, 30, 5}, CLIPRECT_EMPTY, {20, 0, 10, 5}},
      {{1, 1, 2, 2}, CLIPRECT_INSIDE, {1, 1, 2, 2}},   {{2, -3, 4, 12}, CLIPRECT_CHANGED, {2, 0, 4, 10}},
      {{3, 3, 3, 5}, CLIPRECT_EMPTY, {3, 3, 3, 5}},    {{0, 0, 10, 10}, CLIPRECT_INSIDE, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    RECT r = c.from;
    EXPECT_EQ(ClipRect(r, bounds), c.result) << c.from;
    EXPECT_EQ(r, c.want) << c.from;
  }
  RECT r{-1, -1, 20, 3};
  EXPECT_EQ(ClipRectToSize(r, SIZE{8, 8}), CLIPRECT_CHANGED);
  EXPECT_EQ(r, (RECT{0, 0, 8, 3}));
}

// Corners are numbered clockwise from the top left. The inclusive form names the last pixel
// inside, so right and bottom are one less: corner 2 is (5, 7) or (4, 6). A number outside 0 to 3
// gives (0, 0).
TEST(Orientation, CornersAndSwaps) {
  const RECT r{1, 2, 5, 7};
  struct Case {
    int corner;
    BOOL inclusive;
    POINT want;
  } cases[] = {{0, FALSE, {1, 2}}, {1, FALSE, {5, 2}}, {2, FALSE, {5, 7}}, {3, FALSE, {1, 7}},
               {1, TRUE, {4, 2}},  {2, TRUE, {4, 6}},  {4, FALSE, {0, 0}}, {-1, TRUE, {0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(GetRectCorner(r, c.corner, c.inclusive), c.want) << c.corner;

  RECT s = r;
  // Exchanges top left with bottom right and leaves the edges in that reversed order; nothing is
  // normalised.
  SwapRectCorners(s);
  EXPECT_EQ(s, (RECT{5, 7, 1, 2}));
  POINT p{1, 2};
  SwapXY(p);
  EXPECT_EQ(p, (POINT{2, 1}));
  SIZE z{3, 4};
  SwapXY(z);
  EXPECT_EQ(z.cx, 4);
  int a = 1, b = 2;
  SwapInts(a, b);
  EXPECT_EQ(std::tie(a, b), std::make_tuple(2, 1));
}

// The result is neither always rounded down nor always the nearest: 3 (1.73) gives 2 and 8 (2.83)
// gives 3, but 7 (2.65) gives 2. Negative input gives 0.
TEST(Orientation, IntegerSquareRoot) {
  struct Case {
    int n, root;
  } cases[] = {{0, 0},  {1, 1},  {2, 1},  {3, 2},  {4, 2},   {7, 2},    {8, 3},  {9, 3},
               {10, 3}, {15, 4}, {16, 4}, {24, 5}, {99, 10}, {100, 10}, {-5, 0}, {INT_MAX, 46340}};
  for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;
  EXPECT_EQ(VectorLength(3, 4), 5);
  EXPECT_EQ(VectorLength(-3, -4), 5);
  EXPECT_EQ(VectorLength(0, 0), 0);
  // Squares past 2^31 do not wrap.
  EXPECT_EQ(VectorLength(30000, 40000), 50000);
  // The two squares add up to 2^63, one more than a signed 64-bit number holds, and the length
  // itself exceeds an int, so it is held to INT_MAX.
  EXPECT_EQ(VectorLength(INT_MIN, INT_MIN), INT_MAX);
}

TEST(AffineTransform, OperationsAndMapping) {
  const double pi = 4.0 * std::atan(1.0);
  CAffineTransform quarter;
  quarter.Rotate(pi / 2);
  // The same as orientation code 1 after truncation.
  EXPECT_EQ(quarter.TransformPoint(POINT{1, 0}), (POINT{0, -1}));
  EXPECT_EQ(quarter.TransformPoint(POINT{0, 1}), (POINT{1, 0}));

  CAffineTransform t;
  t.Translate(2.5, -1.0);
  // Scaling after the translation leaves the translation as it is; were it scaled too, x would be
  // 3 x 2 + 5 = 11.
  t.Scale(2.0);
  EXPECT_EQ(t.TransformPoint(POINT{3, 4}), (POINT{8, 7}));     // 3 x 2 + 2.5 = 8.5 truncated
  EXPECT_EQ(t.TransformPoint(POINT{-2, 0}), (POINT{-1, -1}));  // -1.5 truncates toward zero

  CAffineTransform shear;
  // The first factor adds a share of y to x: 0 + 0.5 x 4 = 2.
  shear.Shear(0.5, 0.0);
  EXPECT_EQ(shear.TransformPoint(POINT{0, 4}), (POINT{2, 4}));

  // Multiply: the linear parts compose, the translations add.
  CAffineTransform a, b;
  a.Translate(1, 1);
  b.Scale(3);
  b.Translate(10, 0);
  // In a full matrix product one of the translations would pass through the other's scale; here dx
  // is simply 1 + 10 and dy 1 + 0.
  a.Multiply(b);
  EXPECT_FLOAT_EQ(a.m11, 3.0f);
  EXPECT_FLOAT_EQ(a.m22, 3.0f);
  EXPECT_FLOAT_EQ(a.dx, 11.0f);
  EXPECT_FLOAT_EQ(a.dy, 1.0f);
  CAffineTransform copy;
  copy = a;
  EXPECT_EQ(copy.TransformPoint(POINT{1, 1}), (POINT{14, 4}));

  POINT points[] = {{1, 0}, {0, 1}};
  // The points are changed in place, so the array holds the results from here on.
  quarter.TransformPoints(points, 2);
  EXPECT_EQ(points[0], (POINT{0, -1}));
  EXPECT_EQ(points[1], (POINT{1, 0}));
  // Not normalised; 4 cos + 2 sin falls just short of 2 in floats and truncates to 1.
  EXPECT_EQ(quarter.TransformRect(RECT{0, 0, 4, 2}), (RECT{0, 0, 1, -4}));
  // Unlike TransformRect this result is ordered, and it spans all four corners: (0, 2) lands on x
  // = 2, which the corner (4, 2) just misses.
  EXPECT_EQ(quarter.GetBoundingRect(RECT{0, 0, 4, 2}), (RECT{0, -4, 2, 0}));
  EXPECT_EQ(quarter.GetPointsBounds(points, 0), (RECT{0, 0, 0, 0}));

  // Coordinates beyond the 32-bit range are held to it.
  CAffineTransform huge;
  // Converting a float outside the int range is undefined in C++, so the limit has to be applied
  // before the conversion.
  huge.Scale(1e30);
  EXPECT_EQ(huge.TransformPoint(POINT{5, -5}), (POINT{INT_MAX, INT_MIN}));
}

}  // namespace
