// Side by side with a raster label filter on the same labels, measured in one run: qvprint
// renders a label description and despools it through the driver onto a file port; the print
// system's raster label filter (rastertolabel, with the ZPL label model's PPD) is fed the very
// page bitmap the graphics stand-in draws for that label, as a one-page raster with the label's
// copy count. Each side runs as a whole process, the two in turn, a few times after one warm-up;
// the table gives the medians per label: printer-language bytes, wall and processor time, peak
// memory, and the ratios.
//
//   bench_SideBySide [--ppd FILE] [--filter PROGRAM] [--runs N]
// The PPD comes from $QV_BENCH_PPD when --ppd is not given (./run bench compiles it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "modules/grx/LabelDescription.h"
#include "tests/bench/CupsRaster.h"
#include "tests/bench/WholeRoot.h"

namespace {

using namespace benchlabels;

struct SSide {
  double bytesPerLabel = 0;
  double msPerLabel = 0;     // wall time
  double cpuMsPerLabel = 0;  // user and system time
  double peakMiB = 0;
  bool ok = false;
};

struct SCase {
  const char* name;
  int64_t kind;
  int copies;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One program of the comparison: how to run it once and what the run printed.
struct SProgram {
  std::function<qvtest::SProgramRun()> run;
  std::function<off_t()> bytes;
};

// Runs the two programs in turn, A B A B ..., `runs` times each after one warm-up each, so that
// a machine whose speed drifts weighs on both alike.
std::pair<SSide, SSide> MeasurePair(int runs, int copies, const SProgram& a, const SProgram& b) {
  SSide sides[2];
  std::vector<double> ms[2], cpu[2], peak[2];
  off_t printed[2] = {0, 0};
  bool ok[2] = {true, true};
  for (int i = 0; i <= runs; ++i)
    for (int k = 0; k < 2; ++k) {
      const SProgram& p = k == 0 ? a : b;
      if (!ok[k]) continue;
      const auto start = std::chrono::steady_clock::now();
      const qvtest::SProgramRun r = p.run();
      const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (r.ExitCode() != 0) {
        ok[k] = false;
        continue;
      }
      printed[k] = p.bytes();
      if (i == 0) continue;  // the warm-up
      ms[k].push_back(elapsed);
      cpu[k].push_back(r.cpuSeconds * 1000.0);
      peak[k].push_back(static_cast<double>(r.peakKiB) / 1024.0);
    }
  for (int k = 0; k < 2; ++k) {
    sides[k].ok = ok[k] && printed[k] > 0;
    sides[k].bytesPerLabel = static_cast<double>(printed[k]) / copies;
    sides[k].msPerLabel = Median(ms[k]) / copies;
    sides[k].cpuMsPerLabel = Median(cpu[k]) / copies;
    sides[k].peakMiB = Median(peak[k]);
  }
  return {sides[0], sides[1]};
}

// The page the graphics stand-in draws for the label at 203 dpi, 1 = black, as a raster file.
bool WriteLabelRaster(const std::string& labelPath, const std::string& rasterPath, int copies) {
  const grx::CLabelDescription label = grx::CLabelDescription::LoadFile(labelPath);
  grx::SRenderOptions options;
  const grx::CPageGeometry page = label.GetPageGeometry(options);
  const size_t stride = static_cast<size_t>(page.GetWidth() + 7) / 8;
  std::vector<uint8_t> rows;
  rows.reserve(stride * static_cast<size_t>(page.GetHeight()));
  label.DrawBands(options, [&](const grx::CBandRaster& band) {
    for (int y = band.GetTop(); y < band.GetBottom(); ++y)
      for (size_t i = 0; i < stride; ++i) {
        uint8_t b = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (band.IsBlack(static_cast<int>(i * 8) + bit, y)) b |= static_cast<uint8_t>(0x80 >> bit);
        rows.push_back(b);
      }
  });
  return benchraster::WriteCupsRaster(rasterPath, static_cast<uint32_t>(page.GetWidth()),
                                      static_cast<uint32_t>(page.GetHeight()), 203, static_cast<uint32_t>(copies), rows);
}

std::string Ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", b > 0 ? a / b : 0.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ppd = std::getenv("QV_BENCH_PPD") ? std::getenv("QV_BENCH_PPD") : "";
  std::string filter = "/usr/lib/cups/filter/rastertolabel";
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--ppd") ppd = argv[i + 1];
    else if (key == "--filter") filter = argv[i + 1];
    else if (key == "--runs") runs = std::clamp(std::atoi(argv[i + 1]), 1, 100);
    else {
      std::fprintf(stderr, "usage: bench_SideBySide [--ppd FILE] [--filter PROGRAM] [--runs N]\n");
      return 2;
    }
  }
  if (ppd.empty() || access(ppd.c_str(), R_OK) != 0 || access(filter.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "side by side: needs the raster label filter %s and the label PPD (--ppd or QV_BENCH_PPD)\n",
                 filter.c_str());
    return 2;
  }
  CWholeRoot& root = CWholeRoot::Get();
  if (!root.Ready()) {
    std::fprintf(stderr, "side by side: the built driver cannot be installed with qvprint\n");
    return 1;
  }
  const SCase cases[] = {{"photo", kPhoto, 1}, {"photo", kPhoto, 100}, {"sparse", kSparse, 1}, {"sparse", kSparse, 100}};
  std::printf("4 x 6 inch labels at 203 dpi, medians of %d runs each, taken in turn; ratio = qvprint / rastertolabel\n",
              runs);
  std::printf("%-6s %6s | %9s %9s %5s | %8s %8s %5s | %8s %8s %5s | %7s %7s %5s\n", "label", "copies", "bytes/lbl",
              "raster", "ratio", "ms/lbl", "raster", "ratio", "cpu ms", "raster", "ratio", "peakMiB", "raster", "ratio");
  int failed = 0;
  for (const SCase& c : cases) {
    const std::string stem = root.Dir() + "/side-" + c.name + "-" + std::to_string(c.copies);
    std::ofstream(stem + ".json") << LabelJson(c.kind, c.copies);
    const std::string port = root.Port(203);
    const SProgram ourProgram = {
        [&] {
          std::ofstream(port, std::ios::trunc).flush();
          return RunQvprint({"--root", root.Root(), "--driver-dir", QV_DRIVER_DIR, "label", root.Printer(203),
                             stem + ".json"});
        },
        [&] { return FileSize(port); }};
    const SProgram rasterProgram = {
        [&] {
          return qvtest::RunProgram({filter, "1", "bench", c.name, "1", "", stem + ".ras"}, stem + ".zpl", stem + ".log",
                                    {"PPD=" + ppd});
        },
        [&] { return FileSize(stem + ".zpl"); }};
    if (!WriteLabelRaster(stem + ".json", stem + ".ras", c.copies)) {
      std::printf("%-6s %6d | the raster cannot be written\n", c.name, c.copies);
      ++failed;
      continue;
    }
    const auto [ours, theirs] = MeasurePair(runs, c.copies, ourProgram, rasterProgram);
    if (!ours.ok || !theirs.ok) {
      std::printf("%-6s %6d | %s\n", c.name, c.copies, !ours.ok ? "qvprint failed" : "the raster filter failed");
      ++failed;
      continue;
    }
    std::printf("%-6s %6d | %9.0f %9.0f %5s | %8.2f %8.2f %5s | %8.2f %8.2f %5s | %7.1f %7.1f %5s\n", c.name, c.copies,
                ours.bytesPerLabel, theirs.bytesPerLabel, Ratio(ours.bytesPerLabel, theirs.bytesPerLabel).c_str(),
                ours.msPerLabel, theirs.msPerLabel, Ratio(ours.msPerLabel, theirs.msPerLabel).c_str(),
                ours.cpuMsPerLabel, theirs.cpuMsPerLabel, Ratio(ours.cpuMsPerLabel, theirs.cpuMsPerLabel).c_str(),
                ours.peakMiB, theirs.peakMiB, Ratio(ours.peakMiB, theirs.peakMiB).c_str());
  }
  return failed ? 1 : 0;
}
