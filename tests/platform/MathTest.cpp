// MulDiv: rounding of halves away from zero in every sign combination, division by zero and
// results that overflow 32 bits.
#include <gtest/gtest.h>

#include <climits>

#include "platform/base/Math.h"

TEST(MulDiv, Table) {
  struct Row {
    int a, b, c, want;
  };
  const Row rows[] = {
      {10, 3, 4, 8},          // 7.5 -> 8
      {-10, 3, 4, -8},        // -7.5 -> -8
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, 4, 8},
      {-10, 3, -4, 8},
      {-10, -3, -4, -8},
      {1235, 1, 10, 124},     // 0.1 mm from 0.01 mm: 123.5 -> 124
      {-1235, 1, 10, -124},
      {1234, 1, 10, 123},
      {-1236, 1, 10, -124},
      {1, 1, 3, 0},           // 0.33 -> 0
      {2, 1, 3, 1},           // 0.67 -> 1
      {-2, 1, 3, -1},
      {7, 1, -2, -4},         // -3.5 -> -4
      {0, 5, 7, 0},
      {5, 0, -7, 0},
      {12345, 4096, 4096, 12345},
      {100, 150, 100, 150},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the 64-bit intermediate keeps the product
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {INT_MAX, 2, 3, 1431655765},
      {INT_MIN, 1, 1, INT_MIN},
      {1, 1, 0, -1},          // division by zero
      {0, 0, 0, -1},
      {INT_MAX, 2, 1, -1},    // overflow
      {INT_MIN, -1, 1, -1},
      {INT_MIN, 1, -1, -1},
      {INT_MAX, INT_MAX, 1, -1},
  };
  for (const Row& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.want) << r.a << " * " << r.b << " / " << r.c;
}

// The saturating form rounds as MulDiv does, clamps instead of failing and treats a zero divisor
// as a scale of 1.
TEST(MulDivSat, Table) {
  struct Row {
    int a, b, c, want;
  };
  const Row rows[] = {
      {10, 3, 4, 8},       {-10, 3, 4, -8},     {10, 3, -4, -8},     {-10, -3, -4, -8},
      {1235, 1, 10, 124},  {-1235, 1, 10, -124}, {1, 1, 3, 0},       {7, 1, -2, -4},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},      {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {5, 7, 0, 5},        {-5, 7, 0, -5},      {0, 0, 0, 0},        // zero divisor: a unchanged
      {INT_MAX, 2, 1, INT_MAX},                 {INT_MIN, -1, 1, INT_MAX},
      {INT_MIN, 1, -1, INT_MAX},                {INT_MIN, 2, 1, INT_MIN},
      {INT_MAX, INT_MAX, 1, INT_MAX},           {INT_MAX, INT_MAX, -1, INT_MIN},
  };
  for (const Row& r : rows) EXPECT_EQ(MulDivSat(r.a, r.b, r.c), r.want) << r.a << " * " << r.b << " / " << r.c;
}

TEST(SaturateInt, ClampsToThe32BitRange) {
  EXPECT_EQ(SaturateInt(0), 0);
  EXPECT_EQ(SaturateInt(-7), -7);
  EXPECT_EQ(SaturateInt(INT_MAX), INT_MAX);
  EXPECT_EQ(SaturateInt(static_cast<int64_t>(INT_MAX) + 1), INT_MAX);
  EXPECT_EQ(SaturateInt(INT_MIN), INT_MIN);
  EXPECT_EQ(SaturateInt(static_cast<int64_t>(INT_MIN) - 1), INT_MIN);
  EXPECT_EQ(SaturateInt(INT64_MAX), INT_MAX);
  EXPECT_EQ(SaturateInt(INT64_MIN), INT_MIN);
}
