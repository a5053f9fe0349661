// Whole-process despooling: qvprint renders a label description of N copies and despools it
// through the driver module onto a file port, as a separate process per run. A photo-like label
// (a dithered picture covering a 4 x 6 inch label, or the same picture halftoned as the
// printer's device mode says) and a sparse one (two small fills), at 203 and 300 dpi. Counters: labels per second (wall time), the peak memory of the process and the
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

#include "tests/bench/WholeRoot.h"

namespace {

using namespace benchlabels;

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
  state.SetLabel(kind == kPhoto ? "photo" : kind == kPhotoHalftone ? "photo, halftone" : "sparse");
}

BENCHMARK(BM_DespoolLabels)
    ->ArgsProduct({{203, 300}, {kPhoto, kSparse, kPhotoHalftone}, {1, 20, 100}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
