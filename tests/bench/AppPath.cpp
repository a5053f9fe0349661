// The application path: building the device-mode block for the graphics module on the ZPL
// device, and halftoning a 4 x 6 inch grey picture at 203 and 300 dpi by ordered dithering and
// by error diffusion (items are pixels, so the time per pixel shows whether the cost stays
// linear in the picture's area).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "engine/DevVX.h"
#include "platform/Win.h"
#include "spool/Halftone.h"
#include "tests/bench/BenchPrinter.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"
#include "util/DibImage.h"

namespace {

void BM_BuildGdiDevMode(benchmark::State& state) {
  CDevVX* dev = CBenchPrinter::Get().Device();
  if (!dev) return state.SkipWithError(CBenchPrinter::Get().Error().c_str());
  dev->SetDefaultDevMode();
  const CDev& base = *dev;
  const auto* app = reinterpret_cast<const DEVMODEW*>(base.pDevMode.get());
  size_t size = 0;
  for (auto _ : state) {
    std::unique_ptr<BYTE[]> block = dev->BuildGdiDevMode(app, &size);
    benchmark::DoNotOptimize(block.get());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildGdiDevMode)->Unit(benchmark::kMicrosecond);

// A base device whose document asks for the dither type (3: pattern 3, 5: error diffusion).
std::unique_ptr<CDev> HalftoneDevice(DWORD dither) {
  auto model = GetModelDescriptor("XX");
  const size_t size = static_cast<size_t>(model->nDevModeSize);
  auto dev = std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(size));
  DevModePublic(dev->pDevMode.get())->dmDitherType = dither;
  DevModePrivate(dev->pDevMode.get())->nHalftonePattern = 3;
  return dev;
}

// args: dpi, dither type.
void BM_HalftoneGreyPicture(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const int w = 4 * dpi, h = 6 * dpi;
  std::unique_ptr<CDev> dev = HalftoneDevice(static_cast<DWORD>(state.range(1)));
  SHalftoneParams p;
  dev->InitHalftone(&p);
  dev->BuildToneCurves(&p);
  CDibImage source, target;
  if (!source.Create(w, h, 8, 256) || !target.Create(w, h, 1, 2)) return state.SkipWithError("no picture");
  RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  source.SetColors(grey);
  const int stride = (w + 3) & ~3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) source.GetBits()[static_cast<size_t>(y) * stride + x] = static_cast<BYTE>((x * 255 / w + y) & 255);
  for (auto _ : state) benchmark::DoNotOptimize(dev->HalftoneBitmap(&p, source, target));
  state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(BM_HalftoneGreyPicture)
    ->ArgNames({"dpi", "dither"})
    ->Args({203, 3})
    ->Args({300, 3})
    ->Args({203, 5})
    ->Args({300, 5})
    ->Unit(benchmark::kMillisecond);

}  // namespace
