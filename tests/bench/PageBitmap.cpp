// Page bitmap speed on a 4 x 6 inch label at 203 and 300 dpi: band copy, trim, split, output; and
// the output of a form's line art from 4 x 8 to 4 x 38 inch at 300 dpi, whose pieces grow with its
// length (its time a square inch should not).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "tests/bench/BenchPictures.h"

namespace {

// Room for the public and the private part of the device mode. The model's nDevModeSize and the
// buffer made in MakeLabel both use it and must agree.
constexpr size_t kDevModeSize = kPublicDevModeSize + sizeof(SDrvPrivateDevMode);

// Builds a device by hand, without opening a printer. The model is moved into the device, so its
// fields are set first.
std::unique_ptr<CDev> MakeLabel(int dpi) {
  auto model = std::make_unique<SModelDescriptor>();
  model->nDevModeSize = static_cast<int32_t>(kDevModeSize);
  model->bBitmapRowsForward = 1;
  model->nSplitThreshold = 256;
  model->nSplitCost1 = 128;
  model->nSplitCost4 = 32;
  auto dev = std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(kDevModeSize));
  DevModePublic(dev->pDevMode.get())->dmOrientation = 1;
  dev->PrintableSize = SIZE{4 * dpi, 6 * dpi};
  dev->PrintableRect = RECT{0, 0, 4 * dpi, 6 * dpi};
  // Rows are rounded up to a multiple of 32: 6 inches at 203 dpi are 1218 rows, held in 1248.
  // PrintableRect keeps the exact 1218.
  dev->PageBitmap.Create(4 * dpi, (6 * dpi + 31) / 32 * 32, 1, 2);
  dev->PageBitmap.SetBlackWhitePalette();
  // Pixel value 1 is blank paper and 0 is ink, so the bitmap must be filled before the ink is set.
  dev->PageBitmap.Fill(1);
  // Some ink: a block near the top and a bar code-like strip near the bottom.
  for (int y = dpi / 4; y < dpi; ++y)
    for (int x = dpi / 4; x < 2 * dpi; x += 3) dev->PageBitmap.SetPixel(y, x, 0);
  for (int y = 5 * dpi; y < 5 * dpi + dpi / 2; ++y)
    for (int x = dpi; x < 3 * dpi; x += 2) dev->PageBitmap.SetPixel(y, x, 0);
  return dev;
}

void BM_BandCopy(benchmark::State& state) {
  auto dev = MakeLabel(static_cast<int>(state.range(0)));
  const RECT band{0, 0, dev->PrintableSize.cx, 64};
  // Each row is rounded up to whole bytes: 812 dots at 203 dpi take 102 bytes. One buffer serves
  // all the bands, so only the copy is timed.
  std::vector<BYTE> rows(static_cast<size_t>((band.right + 7) / 8) * 64, 0xAA);
  for (auto _ : state) {
    for (int top = 0; top < dev->PrintableSize.cy; top += 64) {
      RECT r = band;
      r.top = top;
      r.bottom = top + 64;
      dev->PutPageGraphics(r, rows.data());
    }
  }
}

void BM_Trim(benchmark::State& state) {
  auto dev = MakeLabel(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh copy, so that each pass starts from the full printable area whatever the call does
    // to r.
    RECT r = dev->PrintableRect;
    benchmark::DoNotOptimize(dev->TrimToInk(dev->PageBitmap.GetBits(), dev->PageBitmap.GetWidthBytes(), r));
  }
}

void BM_Split(benchmark::State& state) {
  auto dev = MakeLabel(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<RECT> rects;
    dev->SplitIntoRects(dev->PageBitmap.GetBits(), dev->PageBitmap.GetWidthBytes(), dev->PrintableRect, rects);
    benchmark::DoNotOptimize(rects.data());
  }
}

void BM_Output(benchmark::State& state) {
  auto dev = MakeLabel(static_cast<int>(state.range(0)));
  // The second argument switches bOptimizeGraphics, so both settings are timed on the same ink.
  DevModePrivate(dev->pDevMode.get())->bOptimizeGraphics = state.range(1);
  for (auto _ : state) benchmark::DoNotOptimize(dev->OutputPageBitmap());
}

// The form's line art, 4 inches wide and `inches` long at 300 dpi, split and sent as its pieces.
void BM_FormOutput(benchmark::State& state) {
  const int dpi = 300, inches = static_cast<int>(state.range(0));
  auto dev = MakeLabel(dpi);
  const int w = 4 * dpi, h = inches * dpi;
  dev->PrintableSize = SIZE{w, h};
  dev->PrintableRect = RECT{0, 0, w, h};
  // Replaces the 6 inch bitmap of MakeLabel and its ink; the sizes above must change with it.
  dev->PageBitmap.Create(w, (h + 31) / 32 * 32, 1, 2);
  dev->PageBitmap.SetBlackWhitePalette();
  dev->PageBitmap.Fill(1);
  const std::vector<uint8_t> rows = benchpictures::FormRows(w, h, dpi);
  for (int y = 0; y < h; ++y)
    std::memcpy(dev->PageBitmap.GetRow(y), rows.data() + static_cast<size_t>(y) * (w / 8), static_cast<size_t>(w / 8));
  DevModePrivate(dev->pDevMode.get())->bOptimizeGraphics = 1;
  // The piece count is the difference around one untimed call, so earlier counts stay out of it.
  const int before = dev->nBitmapRects;
  benchmark::DoNotOptimize(dev->OutputPageBitmap());
  state.counters["pieces"] = dev->nBitmapRects - before;
  std::vector<RECT> split;
  dev->SplitIntoRects(dev->PageBitmap.GetBits(), dev->PageBitmap.GetWidthBytes(), dev->PrintableRect, split);
  state.counters["split"] = static_cast<double>(split.size());
  for (auto _ : state) benchmark::DoNotOptimize(dev->OutputPageBitmap());
  // The area is multiplied by the iterations, divided by the time and inverted, giving seconds per
  // square inch. An 8 inch form has 32 square inches, so 64 ms a pass reads 0.002.
  state.counters["s_per_sq_in"] =
      benchmark::Counter(static_cast<double>(4 * inches), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BandCopy)->Arg(203)->Arg(300);
BENCHMARK(BM_Trim)->Arg(203)->Arg(300);
BENCHMARK(BM_Split)->Arg(203)->Arg(300);
BENCHMARK(BM_Output)->Args({203, 0})->Args({203, 1})->Args({300, 0})->Args({300, 1});
// The argument is the length in inches, not the dpi as above.
BENCHMARK(BM_FormOutput)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Arg(38)->Unit(benchmark::kMillisecond);

}  // namespace
