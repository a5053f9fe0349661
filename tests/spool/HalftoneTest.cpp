// Halftoning: the parameters a device mode gives, the tone curves' known values, the two
// methods' rules on small pictures, the darkness of a grey ramp, and refused inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "abi/Halftone.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/Halftone.h"
#include "tests/support/TestSupport.h"
#include "util/DibImage.h"

namespace {

// Tests call Set, then Params, then HalftoneBitmap. The parameters are a snapshot of the device
// mode, so a later Set has no effect on a structure already built.
class Halftoning : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = qvtest::MakeBaseDevice();
    // Fills the whole device mode first; Set then changes just the three halftone fields.
    dev_->SetDefaultDevMode();
  }
  // The dither type lives in the public part of the device mode, pattern and brightness in the
  // private part.
  void Set(DWORD dither, int pattern, int brightness) {
    DevModePublic(dev_->pDevMode.get())->dmDitherType = dither;
    DevModePrivate(dev_->pDevMode.get())->nHalftonePattern = pattern;
    DevModePrivate(dev_->pDevMode.get())->nBrightness = brightness;
  }
  // InitHalftone comes first because BuildToneCurves completes the same structure. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  SHalftoneParams Params() {
    SHalftoneParams p;
    EXPECT_EQ(dev_->InitHalftone(&p), 1);
    EXPECT_EQ(dev_->BuildToneCurves(&p), 1);
    return p;
  }
  std::unique_ptr<CDev> dev_;
};

// An 8-bit grey picture whose pixel (x, y) has grey level level(x, y).
template <class Level>
std::unique_ptr<CDibImage> GreyPicture(int w, int h, Level&& level) {
  auto dib = std::make_unique<CDibImage>();
  EXPECT_TRUE(dib->Create(w, h, 8, 256));
  // With the grey palette, palette index and grey level are the same number, so a level can be
  // stored directly as a pixel. Note that SetPixel takes the row first, while level takes x first.
  EXPECT_TRUE(dib->SetGreyPalette());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib->SetPixel(y, x, static_cast<DWORD>(level(x, y)));
  return dib;
}

// One bit per pixel with a black and white palette: 0 is black and 1 is white. HalftoneBitmap
// refuses a target of another kind.
std::unique_ptr<CDibImage> Target(int w, int h) {
  auto dib = std::make_unique<CDibImage>();
  EXPECT_TRUE(dib->Create(w, h, 1, 2));
  EXPECT_TRUE(dib->SetBlackWhitePalette());
  return dib;
}

// The share of black pixels in columns [x0, x1).
double Darkness(const CDibImage& t, int x0, int x1) {
  int black = 0;
  for (int y = 0; y < t.GetHeight(); ++y)
    for (int x = x0; x < x1; ++x) black += t.GetPixel(y, x) == 0;
  // The cast comes before the division, which would otherwise cut every share below 1 to 0. x1
  // must be greater than x0.
  return static_cast<double>(black) / ((x1 - x0) * t.GetHeight());
}

TEST_F(Halftoning, ParametersFromTheDeviceMode) {
  struct Case {
    DWORD dither;
    int pattern;
    int method, matrixSize;
    BYTE first;  // matrix[0][0]
  } cases[] = {
      {kDitherDiffusion, 1, kHalftoneErrorDiffusion, 0, 0},
      {kDitherCoarse, 1, kHalftoneOrdered, 8, 128},
      {kDitherPatterned, 1, kHalftoneOrdered, 8, 254},
      {kDitherPatterned, 2, kHalftoneOrdered, 4, 208},
      {kDitherPatterned, 3, kHalftoneOrdered, 8, 0},
      {kDitherPatterned, 4, kHalftoneOrdered, 0, 0},
      {2, 1, kHalftoneOrdered, 0, 0},
  };
  // Error diffusion needs no matrix, so its size is 0. An unknown pattern (4) or dither type (2)
  // still selects the ordered method, but also with size 0 and an empty matrix.
  for (const Case& c : cases) {
    Set(c.dither, c.pattern, 0);
    SHalftoneParams p = Params();
    EXPECT_EQ(p.method, c.method) << c.dither << "/" << c.pattern;
    EXPECT_EQ(p.matrixSize, c.matrixSize) << c.dither << "/" << c.pattern;
    EXPECT_EQ(p.matrix[0][0], c.first) << c.dither << "/" << c.pattern;
  }
  // Looks at entries away from the first one, so a matrix with only its start right, or with rows
  // and columns swapped, does not pass.
  Set(kDitherPatterned, 3, 0);
  EXPECT_EQ(Params().matrix[7][0], 254);
  Set(kDitherPatterned, 2, 0);
  EXPECT_EQ(Params().matrix[3][3], 64);
}

TEST_F(Halftoning, GammaAndToneCurves) {
  const struct {
    int brightness;
    double gamma;
  } gammas[] = {{0, 1.0}, {100, 20.0}, {-100, 0.1}, {-1, 0.99}, {50, 10.5}};
  // Upwards the values fit 1 + 0.19 * brightness: 50 gives 10.5 and 100 gives 20. Downwards -1
  // gives 0.99, yet -100 gives 0.1 and not 0, so gamma stays positive.
  for (const auto& g : gammas) EXPECT_DOUBLE_EQ(BrightnessToGamma(g.brightness), g.gamma) << g.brightness;

  Set(kDitherDiffusion, 1, 0);
  SHalftoneParams p = Params();
  // Gamma 1 must leave every level as it is; otherwise brightness 0 would already change the
  // picture.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p.toneCurves[1][i], i) << "identity at " << i;
  Set(kDitherDiffusion, 1, 100);
  p = Params();
  EXPECT_EQ(p.toneCurves[0][0], 0);
  // Gamma 20 lifts the dark levels steeply: 255 * (1 / 255)^(1 / 20) is about 193.3. The ends 0
  // and 255 stay fixed.
  EXPECT_EQ(p.toneCurves[0][1], 193);
  EXPECT_EQ(p.toneCurves[2][255], 255);

  // Brightness and contrast of the curve itself.
  BYTE table[256];
  // 50 percent adds 127.5 to each level: 0 rounds to 128, and 200 would reach 327.5 but is held at
  // 255. With -50, level 100 would fall to -27.5 and is held at 0.
  dev_->BuildToneCurve(table, 1.0, 50.0, 0.0);
  EXPECT_EQ(table[0], 128);
  EXPECT_EQ(table[200], 255);
  dev_->BuildToneCurve(table, 1.0, -50.0, 0.0);
  EXPECT_EQ(table[100], 0);
}

TEST_F(Halftoning, CoarseThresholdIsAbove128) {
  Set(kDitherCoarse, 1, 0);
  SHalftoneParams p = Params();
  auto source = GreyPicture(4, 1, [](int x, int) { return 127 + x; });  // 127, 128, 129, 130
  auto target = Target(4, 1);
  // Source and target have the same size, so each target dot depends on one source pixel. The
  // coarse threshold of 128 must be exceeded: 128 is black and 129 is white.
  ASSERT_EQ(dev_->HalftoneBitmap(&p, *source, *target), 1);
  EXPECT_EQ(target->GetPixel(0, 0), 0u);
  EXPECT_EQ(target->GetPixel(0, 1), 0u);
  EXPECT_EQ(target->GetPixel(0, 2), 1u);
  EXPECT_EQ(target->GetPixel(0, 3), 1u);
}

TEST_F(Halftoning, ErrorDiffusionOfUniform128StartsWhite) {
  Set(kDitherDiffusion, 1, 0);
  SHalftoneParams p = Params();
  auto source = GreyPicture(16, 4, [](int, int) { return 128; });
  auto target = Target(16, 4);
  ASSERT_EQ(dev_->HalftoneBitmap(&p, *source, *target), 1);
  // Unlike the coarse method, diffusion makes 128 itself white. That leaves an error of 128 - 255
  // = -127, and about a quarter of it takes the next pixel to roughly 96, which is black.
  EXPECT_EQ(target->GetPixel(0, 0), 1u);
  EXPECT_EQ(target->GetPixel(0, 1), 0u) << "the error of the white pixel darkens its neighbour";
}

TEST(ErrorSplit, PartsAddUpAndSpreadAsTheRuleSays) {
  // The parts must add up exactly for either sign, whatever the rounding; a lost remainder would
  // make large areas drift lighter or darker.
  for (int e = -255; e <= 255; ++e) {
    const halftone::SErrorSplit s = halftone::SplitError(e);
    int sum = 0;
    for (int part : s.part) sum += part;
    ASSERT_EQ(sum, e) << e;
  }
  // 128 divides by 16 without remainder, so the shares show plainly: 4, 3, 1, 2, 3, 2 and 1
  // sixteenths.
  const halftone::SErrorSplit s = halftone::SplitError(128);
  const int expected[7] = {32, 24, 8, 16, 24, 16, 8};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.part[i], expected[i]) << i;
}

// Each part of a pixel's error lands on its own neighbour: two to the right on its row, five on
// the next row from its own column on. A picture of varied greys is compared, dot by dot, with
// the spread written out as a table of offsets.
TEST(ErrorDiffusionSpread, EachPartReachesItsNeighbour) {
  constexpr int kWidth = 37, kHeight = 9;
  // Column and row offsets, in the order of SErrorSplit::part; the two arrays are walked with the
  // same index.
  static const int kOffsets[7][2] = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
  int greys[kHeight][kWidth];
  // A fixed seed gives the same greys on every run. The generator relies on unsigned arithmetic
  // wrapping round.
  unsigned seed = 12345;
  for (auto& row : greys)
    for (int& g : row) g = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 256;
  // One spare row and four spare columns take the error that leaves the picture at the bottom and
  // right: x = 36 writes up to column 40. Those cells are never read, so that error is dropped.
  int error[kHeight + 1][kWidth + 4] = {};
  bool expected[kHeight][kWidth] = {};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int v = greys[y][x] + error[y][x];
      expected[y][x] = v >= 128;
      // The error is the wanted value less the printed one: 200 printed white leaves -55 and
      // darkens the neighbours, 100 printed black leaves 100 and lightens them.
      const halftone::SErrorSplit split = halftone::SplitError(v >= 128 ? v - 255 : v);
      for (int i = 0; i < 7; ++i) error[y + kOffsets[i][1]][x + kOffsets[i][0]] += split.part[i];
    }
  }
  bool got[kHeight][kWidth] = {};
  // The second callback is called for white dots only, so black ones keep the false they start
  // with.
  halftone::ErrorDiffusion(kWidth, kHeight, [&](int x, int y) { return greys[y][x]; },
                           [&](int x, int y) { got[y][x] = true; });
  int whites = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(got[y][x], expected[y][x]) << x << "," << y;
      whites += expected[y][x];
    }
  // Guards against an empty comparison: two pictures all black or all white would agree without
  // testing the spread.
  EXPECT_GT(whites, kWidth * kHeight / 4);
  EXPECT_LT(whites, kWidth * kHeight * 3 / 4);
}

// A horizontal grey ramp, scaled up two times: in each of eight bands, the share of black dots
// follows the band's darkness within 0.06 for both methods; brightness lightens the result.
TEST_F(Halftoning, DarknessFollowsTheSourceAndBrightness) {
  auto source = GreyPicture(64, 16, [](int x, int) { return x * 4 + 2; });
  for (DWORD dither : {kDitherDiffusion, kDitherPatterned}) {
    Set(dither, 3, 0);
    SHalftoneParams p = Params();
    auto target = Target(128, 32);
    ASSERT_EQ(dev_->HalftoneBitmap(&p, *source, *target), 1);
    for (int band = 0; band < 8; ++band) {
      // A band is 16 target columns, or 8 source columns, whose levels average band * 32 + 16.
      // Band 0 averages 16, so about 94 percent of its dots should be black.
      const double grey = (band * 32 + 16) / 255.0;
      EXPECT_NEAR(Darkness(*target, band * 16, band * 16 + 16), 1.0 - grey, 0.06) << dither << " band " << band;
    }
    Set(dither, 3, 40);
    // The parameters are built again because p still holds the tone curves for brightness 0. The
    // first target is kept for the comparison.
    p = Params();
    auto lighter = Target(128, 32);
    ASSERT_EQ(dev_->HalftoneBitmap(&p, *source, *lighter), 1);
    EXPECT_LT(Darkness(*lighter, 0, 128), Darkness(*target, 0, 128) - 0.1) << dither;
    Set(dither, 3, -40);
    p = Params();
    auto darker = Target(128, 32);
    ASSERT_EQ(dev_->HalftoneBitmap(&p, *source, *darker), 1);
    EXPECT_GT(Darkness(*darker, 0, 128), Darkness(*target, 0, 128) + 0.1) << dither;
  }
}

TEST_F(Halftoning, RefusedInputs) {
  Set(kDitherDiffusion, 1, 0);
  SHalftoneParams p = Params();
  auto grey = GreyPicture(8, 8, [](int, int) { return 100; });
  CDibImage colour;
  ASSERT_TRUE(colour.Create(8, 8, 24, 0));
  auto target = Target(8, 8);
  // Never created, so it serves both as a missing target and as a missing source.
  CDibImage empty;
  CDibImage wide;
  ASSERT_TRUE(wide.Create(8, 8, 8, 256));
  EXPECT_EQ(dev_->HalftoneBitmap(&p, colour, *target), 0) << "no palette to map";
  EXPECT_EQ(dev_->HalftoneBitmap(&p, *grey, empty), 0) << "no target";
  EXPECT_EQ(dev_->HalftoneBitmap(&p, *grey, wide), 0) << "the target is not black and white";
  EXPECT_EQ(dev_->HalftoneBitmap(&p, empty, *target), 0) << "no source";
  // Done after the other refusals, which need a valid method so that only the picture at hand can
  // be the cause.
  p.method = 3;
  EXPECT_EQ(dev_->HalftoneBitmap(&p, *grey, *target), 0) << "unknown method";
  // A target larger than the source in one direction only still maps inside the source.
  p.method = kHalftoneOrdered;
  // Narrower than the source but five times as high, so its last row, 39, must still read from
  // source rows 0 to 7. The parameters were built for diffusion and have no matrix, and the
  // ordered method must accept that too.
  auto tall = Target(2, 40);
  EXPECT_EQ(dev_->HalftoneBitmap(&p, *grey, *tall), 1);
}

}  // namespace
