// Spool record reader speed: a 4 x 6 inch label at 203 and 300 dpi, rendered into a record
// stream once, then fed through the spooler-side entry points of a printer of the built driver
// as the despooler feeds them (4 KiB pieces, the printer's raw document around the job). A
// photo-like picture covering the label and a sparse label of two small fills; counters give
// labels per second, record bytes and printer-language bytes per label.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/PrinterDataAccess.h"
#include "driver/SpoolerSide.h"
#include "engine/DevVX.h"
#include "modules/grx/LabelDescription.h"
#include "platform/Win.h"
#include "platform/spooler/Spooler.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"
#include "tests/bench/BenchLabels.h"

namespace {

using namespace benchlabels;

constexpr size_t kPieceSize = 4096;

const char kPhotoLabel[] = R"({
  "document": "Photo label", "width_mm": 101.6, "height_mm": 152.4,
  "items": [ { "kind": "image", "file": "photo.bmp", "x_mm": 0, "y_mm": 0,
               "width_mm": 101.6, "height_mm": 152.4, "render": "dither" } ]
})";

const char kSparseLabel[] = R"({
  "document": "Sparse label", "width_mm": 101.6, "height_mm": 152.4,
  "items": [ { "kind": "fill", "x_mm": 10, "y_mm": 10, "width_mm": 20, "height_mm": 5 },
             { "kind": "fill", "x_mm": 60, "y_mm": 130, "width_mm": 30, "height_mm": 3 } ]
})";

// A printer handle closed on scope exit.
struct SPrinter {
  HANDLE h = nullptr;
  SPrinter() = default;
  SPrinter(const SPrinter&) = delete;
  SPrinter& operator=(const SPrinter&) = delete;
  ~SPrinter() {
    if (h) ClosePrinter(h);
  }
};

// One model of the built driver with two printers: one on /dev/null for timing, one on a file
// in the root for counting the bytes that reach the port.
struct SBenchModel {
  std::u16string driver;
  std::u16string nullPrinter, filePrinter;
  std::string portFile;
  grx::SRenderOptions options;
};

// The temporary system root with the driver installed once per process.
class CBenchRoot {
 public:
  static CBenchRoot& Get() {
    static CBenchRoot root;
    return root;
  }

  // The model whose file name names the resolution, e.g. ..._TL203.LMD; null when none.
  const SBenchModel* Model(int dpi) {
    auto found = m_models.find(dpi);
    if (found != m_models.end()) return &found->second;
    const std::u16string suffix = std::u16string(u"TL") + Wide(std::to_string(dpi)).GetString() + u".LMD";
    for (const SInstalledModel& m : m_installed) {
      if (m.modelFile.size() < suffix.size() ||
          m.modelFile.compare(m.modelFile.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      SBenchModel model;
      model.driver = m.driverName;
      const std::u16string base = std::u16string(u"Bench") + Wide(std::to_string(dpi)).GetString();
      model.nullPrinter = base;
      model.filePrinter = base + u" File";
      model.portFile = m_dir + "/port" + std::to_string(dpi) + ".prn";
      if (!AddBenchPrinter(model.nullPrinter, u"file:/dev/null", model.driver) ||
          !AddBenchPrinter(model.filePrinter, Wide("file:" + model.portFile).GetString(), model.driver) ||
          !BindDriverModule(model.nullPrinter) || !RenderOptions(model.nullPrinter, model.options))
        return nullptr;
      return &m_models.emplace(dpi, std::move(model)).first->second;
    }
    return nullptr;
  }

  bool Ready() const { return m_bReady; }

  ~CBenchRoot() {
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }

 private:
  CBenchRoot() {
    char dir[] = "/tmp/qv_bench_spool_XXXXXX";
    if (!mkdtemp(dir)) return;
    m_dir = dir;
    QvSetSystemRoot(m_dir + "/root");
    QvSetCurrentUser(u"bench");
    try {
      m_installed = InstallDriver(QV_DRIVER_DIR);
    } catch (const std::exception&) {
      return;
    }
    m_bReady = !m_installed.empty();
  }

  static bool AddBenchPrinter(const std::u16string& name, const std::u16string& port, const std::u16string& driver) {
    QvPrinterSetup p;
    p.name = name;
    p.port = port;
    p.driver = driver;
    p.administrators = {u"bench"};
    return QvAddPrinter(p) != FALSE;
  }

  // The driver module bound as this program's own module before any device opens, so that the
  // devices of this process (and the engine cache) run the real engine, as inside the module.
  bool BindDriverModule(const std::u16string& printerName) {
    if (m_binding) return true;
    SPrinter printer;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer.h, nullptr)) return false;
    try {
      m_binding = std::make_unique<CDriverModuleBinding>(DriverModulePath(printer.h));
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }

  // The printer's default device mode and resolution, as a device of its driver makes them.
  static bool RenderOptions(const std::u16string& printerName, grx::SRenderOptions& options) {
    SPrinter printer;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer.h, nullptr)) return false;
    std::unique_ptr<CDev> dev = GetDevType(printer.h, 1).CreateDevice();
    if (!dev || !dev->Open(printer.h, 1, 0)) return false;
    {
      CPrinterDataAccess access(*dev, FALSE);
      dev->SetDefaultPrinterSettings();
      dev->LoadPrinterSettings();
      dev->SetDefaultDevMode();
    }
    const size_t size = dev->pModel->nDevModeSize > 0 ? static_cast<size_t>(dev->pModel->nDevModeSize) : 0;
    options.DevMode.assign(dev->pDevMode.get(), dev->pDevMode.get() + size);
    if (const auto* vx = dynamic_cast<const CDevVX*>(dev.get())) {
      const SResolutionEntry& r = vx->Resolution;
      if (r.nUnitsX > 0 && r.nDotsX > 0) options.nDpiX = MulDiv(r.nDotsX, 2540, r.nUnitsX);
      if (r.nUnitsY > 0 && r.nDotsY > 0) options.nDpiY = MulDiv(r.nDotsY, 2540, r.nUnitsY);
    }
    return true;
  }

  std::string m_dir;
  bool m_bReady = false;
  std::vector<SInstalledModel> m_installed;
  std::unique_ptr<CDriverModuleBinding> m_binding;
  std::map<int, SBenchModel> m_models;
};

std::vector<uint8_t> RenderLabel(int64_t kind, const grx::SRenderOptions& options) {
  const std::vector<uint8_t> photo = kind == kPhoto ? PhotoBmp(600, 900) : std::vector<uint8_t>();
  const grx::CLabelDescription label = grx::CLabelDescription::Parse(
      kind == kPhoto ? kPhotoLabel : kSparseLabel, [&](const std::string&) { return photo; });
  return label.Render(options);
}

// One job as the despooler runs it: the printer's raw document around the driver's job.
bool SpoolOnce(HANDLE printer, std::vector<uint8_t>& stream) {
  WCHAR document[] = u"Bench label";
  WCHAR raw[] = u"RAW";
  DOC_INFO_1W doc = {document, nullptr, raw};
  if (!StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))) return false;
  HANDLE job = SplStartDoc(printer, 1);
  if (!job) {
    AbortPrinter(printer);
    return false;
  }
  bool ok = true;
  for (size_t at = 0; at < stream.size() && ok; at += kPieceSize) {
    const DWORD n = static_cast<DWORD>(std::min(kPieceSize, stream.size() - at));
    DWORD written = 0;
    ok = SplWritePrinter(job, stream.data() + at, n, &written) && written == n;
  }
  ok = SplEndDoc(job) && ok;
  ok = SplClose(job) && ok;
  return EndDocPrinter(printer) && ok;
}

off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void BM_SpoolLabel(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  CBenchRoot& root = CBenchRoot::Get();
  const SBenchModel* model = root.Ready() ? root.Model(dpi) : nullptr;
  if (!model) {
    state.SkipWithError("the built driver cannot be installed");
    return;
  }
  std::vector<uint8_t> stream = RenderLabel(state.range(1), model->options);

  // The bytes one label puts on the wire, through the printer on a real file.
  double wireBytes = 0;
  {
    SPrinter printer;
    if (!OpenPrinterW(const_cast<LPWSTR>(model->filePrinter.c_str()), &printer.h, nullptr)) {
      state.SkipWithError("cannot open the counting printer");
      return;
    }
    const off_t before = std::max<off_t>(FileSize(model->portFile), 0);
    if (!SpoolOnce(printer.h, stream)) {
      state.SkipWithError("the driver refused the label");
      return;
    }
    wireBytes = static_cast<double>(FileSize(model->portFile) - before);
  }

  SPrinter printer;
  if (!OpenPrinterW(const_cast<LPWSTR>(model->nullPrinter.c_str()), &printer.h, nullptr)) {
    state.SkipWithError("cannot open the printer");
    return;
  }
  for (auto _ : state) {
    if (!SpoolOnce(printer.h, stream)) {
      state.SkipWithError("the driver refused the label");
      return;
    }
  }
  state.counters["labels_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["record_bytes"] = static_cast<double>(stream.size());
  state.counters["wire_bytes"] = wireBytes;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

// The rendering alone, for comparison with the reader's share.
void BM_RenderLabel(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  CBenchRoot& root = CBenchRoot::Get();
  const SBenchModel* model = root.Ready() ? root.Model(dpi) : nullptr;
  if (!model) {
    state.SkipWithError("the built driver cannot be installed");
    return;
  }
  const std::vector<uint8_t> photo = state.range(1) == kPhoto ? PhotoBmp(600, 900) : std::vector<uint8_t>();
  const grx::CLabelDescription label = grx::CLabelDescription::Parse(
      state.range(1) == kPhoto ? kPhotoLabel : kSparseLabel, [&](const std::string&) { return photo; });
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> stream = label.Render(model->options);
    bytes = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.counters["labels_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["record_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_SpoolLabel)->ArgNames({"dpi", "sparse"})->Args({203, kPhoto})->Args({203, kSparse})->Args({300, kPhoto})->Args({300, kSparse})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLabel)->ArgNames({"dpi", "sparse"})->Args({203, kPhoto})->Args({203, kSparse})->Args({300, kPhoto})->Args({300, kSparse})->Unit(benchmark::kMillisecond);

}  // namespace
