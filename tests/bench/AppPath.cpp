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
#include "tools/qvprint/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"
#include "util/DibImage.h"

namespace {

// A printer of the built driver in a temporary root, and its device with the real engine.
class CAppFixture {
 public:
  static CAppFixture& Get() {
    static CAppFixture fixture;
    return fixture;
  }
  CDevVX* Device() const { return m_device ? &m_device->Device() : nullptr; }
  const std::string& Error() const { return m_error; }

 private:
  CAppFixture() {
    char dir[] = "/tmp/qv-bench-app-XXXXXX";
    if (!mkdtemp(dir)) {
      m_error = "no temporary folder";
      return;
    }
    QvSetSystemRoot(std::string(dir) + "/root");
    try {
      InstallDriver(QV_DRIVER_DIR);
      AddPrinter(u"Bench", "file:" + std::string(dir) + "/out.prn", "");
      m_device = std::make_unique<CBoundDevice>("Bench", PRINTER_ACCESS_USE);
    } catch (const std::exception& e) {
      m_error = e.what();
    }
  }
  std::string m_error;
  std::unique_ptr<CBoundDevice> m_device;
};

void BM_BuildGdiDevMode(benchmark::State& state) {
  CDevVX* dev = CAppFixture::Get().Device();
  if (!dev) return state.SkipWithError(CAppFixture::Get().Error().c_str());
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
