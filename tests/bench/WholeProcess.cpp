// Whole-process despooling: qvprint renders a label description of N copies and despools it
// through the driver module onto a file port, as a separate process per run. A photo-like label
// (a dithered picture covering a 4 x 6 inch label) and a sparse one (two small fills), at 203 and
// 300 dpi. Counters: labels per second (wall time), the peak memory of the process and the
// printer-language bytes each label puts on the wire.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/bench/BenchLabels.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace benchlabels;

std::string LabelJson(int64_t kind, int64_t copies) {
  const std::string n = std::to_string(copies);
  if (kind == kPhoto)
    return R"({ "document": "Photo label", "width_mm": 101.6, "height_mm": 152.4, "copies": )" + n +
           R"(, "items": [ { "kind": "image", "file": "photo.bmp", "x_mm": 0, "y_mm": 0,
               "width_mm": 101.6, "height_mm": 152.4, "render": "dither" } ] })";
  return R"({ "document": "Sparse label", "width_mm": 101.6, "height_mm": 152.4, "copies": )" + n +
         R"(, "items": [ { "kind": "fill", "x_mm": 10, "y_mm": 10, "width_mm": 20, "height_mm": 5 },
             { "kind": "fill", "x_mm": 60, "y_mm": 130, "width_mm": 30, "height_mm": 3 } ] })";
}

std::string ProgramDir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Runs qvprint with the arguments, without a shell, its output thrown away.
qvtest::SProgramRun RunQvprint(const std::vector<std::string>& args) {
  std::vector<std::string> all = {ProgramDir() + "/qvprint"};
  all.insert(all.end(), args.begin(), args.end());
  return qvtest::RunProgram(all, "/dev/null", "/dev/null");
}

// A system root with the built driver and one printer per resolution on a file port.
class CWholeRoot {
 public:
  static CWholeRoot& Get() {
    static CWholeRoot root;
    return root;
  }
  bool Ready() const { return m_bReady; }
  const std::string& Dir() const { return m_dir; }
  std::string Root() const { return m_dir + "/root"; }
  std::string Port(int dpi) const { return m_dir + "/port" + std::to_string(dpi) + ".prn"; }
  std::string Printer(int dpi) const { return "Bench" + std::to_string(dpi); }

  ~CWholeRoot() {
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
  }

 private:
  CWholeRoot() {
    char dir[] = "/tmp/qv_bench_whole_XXXXXX";
    if (!mkdtemp(dir)) return;
    m_dir = dir;
    const std::vector<uint8_t> photo = PhotoBmp(600, 900);
    std::ofstream(m_dir + "/photo.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
    const std::vector<std::string> base = {"--root", Root(), "--driver-dir", QV_DRIVER_DIR};
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> args = base;
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
    if (RunQvprint(with({"install"})).ExitCode() != 0) return;
    for (int dpi : {203, 300})
      if (RunQvprint(with({"add-printer", Printer(dpi), "--port", "file:" + Port(dpi), "--model",
                           "QVLM11XX_ZPL_TL" + std::to_string(dpi) + ".LMD"}))
              .ExitCode() != 0)
        return;
    m_bReady = true;
  }

  std::string m_dir;
  bool m_bReady = false;
};

off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_DespoolLabels(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const int64_t kind = state.range(1);
  const int64_t copies = state.range(2);
  CWholeRoot& root = CWholeRoot::Get();
  if (!root.Ready()) {
    state.SkipWithError("the built driver cannot be installed with qvprint");
    return;
  }
  const std::string label = root.Dir() + "/label-" + std::to_string(kind) + "-" + std::to_string(copies) + ".json";
  std::ofstream(label) << LabelJson(kind, copies);
  const std::vector<std::string> args = {"--root", root.Root(), "--driver-dir", QV_DRIVER_DIR, "label",
                                         root.Printer(dpi), label};
  long peakKiB = 0;
  off_t bytes = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const off_t before = FileSize(root.Port(dpi));
    const qvtest::SProgramRun run = RunQvprint(args);
    if (run.ExitCode() != 0) {
      state.SkipWithError("qvprint label failed");
      return;
    }
    bytes += FileSize(root.Port(dpi)) - before;
    peakKiB = std::max(peakKiB, run.peakKiB);
    ++runs;
    // The port file would grow without end: start each run on an empty one.
    std::ofstream(root.Port(dpi), std::ios::trunc).flush();
  }
  state.counters["labels_per_s"] = benchmark::Counter(static_cast<double>(copies), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["wire_bytes_per_label"] = runs ? static_cast<double>(bytes) / static_cast<double>(runs * copies) : 0;
  state.SetLabel(kind == kPhoto ? "photo" : "sparse");
}

BENCHMARK(BM_DespoolLabels)
    ->ArgsProduct({{203, 300}, {kPhoto, kSparse}, {1, 20, 100}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
