// Fitting a size into a box with its aspect ratio kept.
#include <gtest/gtest.h>

#include "util/DialogUnits.h"

namespace {

TEST(ScaleSizeToFit, LargestSizeOfTheSourceRatio) {
  const struct {
    SIZE source, box, out;
  } cases[] = {
      {{200, 100}, {50, 50}, {50, 25}},
      {{100, 200}, {50, 50}, {25, 50}},
      {{100, 100}, {40, 60}, {40, 40}},
      {{100, 50}, {40, 20}, {40, 20}},  // the box's own ratio: the box itself
      {{3, 1}, {100, 100}, {100, 33}},
      {{0, 10}, {40, 20}, {0, 0}},      // no area, no ratio
      {{100000, 100000}, {70000, 60000}, {60000, 60000}},
  };
  for (const auto& c : cases) {
    SIZE out{-1, -1};
    ScaleSizeToFit(&out, c.source, c.box);
    EXPECT_EQ(out.cx, c.out.cx) << c.source.cx << "x" << c.source.cy;
    EXPECT_EQ(out.cy, c.out.cy) << c.source.cx << "x" << c.source.cy;
  }
}

}  // namespace
