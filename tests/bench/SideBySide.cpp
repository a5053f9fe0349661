// Side by side with a raster label filter on the same labels, measured in one run: qvprint
// renders a label description and despools it through the driver onto a file port; the print
// system's raster label filter (rastertolabel, with the ZPL label model's PPD) is fed the very
// page bitmap the graphics stand-in draws for that label, as a one-page raster with the label's
// copy count. The labels are pictures, one pixel per dot: a dithered 8-bit grey photo and a
// sparse 1-bit picture, at 2 x 1, 4 x 6 and 4 x 24 inch and 203 and 300 dpi, and at 4 x 6 inch
// 203 dpi also 100 copies of each. Each side runs as a whole process, the two in turn, a few times
// after one warm-up; the table gives the medians per label: printer-language bytes, wall and
// processor time, instructions per dot (one run of each under callgrind, where valgrind is
// installed; ours without the deflate of its graphic fields, which is shown on its own, as is
// the SHA-256 check of the driver's files, which valgrind runs without the processor's SHA
// instructions), peak
// memory (each process's own high-water mark, read as it exits), and the ratios, and the
// processes' page faults, with the machine's load beside them.
//
//   bench_SideBySide [--ppd FILE] [--filter PROGRAM] [--runs N] [--instructions 0|1]
// The PPD comes from $QV_BENCH_PPD when --ppd is not given (./run bench compiles it).
#include <sched.h>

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
#include "tests/bench/BenchPictures.h"
#include "tests/bench/CupsRaster.h"
#include "tests/bench/WholeRoot.h"

namespace {

using namespace benchlabels;

struct SSide {
  double bytesPerLabel = 0;
  double msPerLabel = 0;     // wall time
  double cpuMsPerLabel = 0;  // user and system time
  double faults = 0;         // page faults of the process
  double peakMiB = 0;        // the process's own high-water mark (VmHWM at its exit)
  bool ownPeak = true;       // false where tracing was refused and the rusage figure stands
  bool ok = false;
};

struct SCase {
  const char* picture;  // "photo" or "sparse"
  const char* size;     // as the table names it
  double widthMm, heightMm;
  int dpi;
  int copies;
};

// One program of the comparison: how to run it once and what the run printed.
struct SProgram {
  std::function<qvtest::SProgramRun()> run;
  std::function<off_t()> bytes;
};

// Runs the two programs in turn, A B A B ..., `runs` times each after one warm-up each, so that
// a machine whose speed drifts weighs on both alike.
std::pair<SSide, SSide> MeasurePair(int runs, int copies, const SProgram& a, const SProgram& b) {
  SSide sides[2];
  std::vector<double> ms[2], cpu[2], peak[2], faults[2];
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
      sides[k].ownPeak = sides[k].ownPeak && r.ownPeak;
      faults[k].push_back(static_cast<double>(r.pageFaults));
    }
  for (int k = 0; k < 2; ++k) {
    sides[k].ok = ok[k] && printed[k] > 0;
    sides[k].bytesPerLabel = static_cast<double>(printed[k]) / copies;
    sides[k].msPerLabel = Median(ms[k]) / copies;
    sides[k].cpuMsPerLabel = Median(cpu[k]) / copies;
    sides[k].peakMiB = Median(peak[k]);
    sides[k].faults = Median(faults[k]);
  }
  return {sides[0], sides[1]};
}

// The page the graphics stand-in draws for the label, 1 = black, as a raster file.
bool WriteLabelRaster(const std::string& labelPath, const std::string& rasterPath, int dpi, int copies) {
  const grx::CLabelDescription label = grx::CLabelDescription::LoadFile(labelPath);
  grx::SRenderOptions options;
  options.nDpiX = options.nDpiY = dpi;
  const grx::CPageGeometry page = label.GetPageGeometry(options);
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(page.GetWidth() + 7) / 8 * static_cast<size_t>(page.GetHeight()));
  label.DrawBands(options, [&](const grx::CBandRaster& band) {
    for (uint8_t b : band.GetRows({0, band.GetTop(), page.GetWidth(), band.GetBottom()}))
      rows.push_back(static_cast<uint8_t>(~b));
  });
  return benchraster::WriteCupsRaster(rasterPath, static_cast<uint32_t>(page.GetWidth()),
                                      static_cast<uint32_t>(page.GetHeight()), static_cast<uint32_t>(dpi),
                                      static_cast<uint32_t>(copies), rows);
}

// The label of a case: its picture, one pixel per dot, over the whole label (written once per
// picture, size and resolution).
std::string WritePictureLabel(const std::string& stem, const SCase& c) {
  const int w = grx::CPageGeometry::ToDots(static_cast<int64_t>(c.widthMm * 100 + 0.5), c.dpi);
  const int h = grx::CPageGeometry::ToDots(static_cast<int64_t>(c.heightMm * 100 + 0.5), c.dpi);
  const bool photo = std::string(c.picture) == "photo";
  const std::string png = stem + ".png";
  if (access(png.c_str(), R_OK) != 0) {
    if (photo)
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, benchpictures::PhotoRows(w, h));
    else
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, benchpictures::SparseRows(w, h));
  }
  char json[512];
  std::snprintf(json, sizeof(json),
                R"({ "document": "%s label", "width_mm": %.1f, "height_mm": %.1f, "copies": %d, "items": [ )"
                R"({ "kind": "image", "file": "%s", "x_mm": 0, "y_mm": 0, "render": "%s" } ] })",
                c.picture, c.widthMm, c.heightMm, c.copies, png.c_str(), photo ? "dither" : "threshold");
  return json;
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
  bool instructions = HasValgrind();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--ppd") ppd = argv[i + 1];
    else if (key == "--filter") filter = argv[i + 1];
    else if (key == "--runs") runs = std::clamp(std::atoi(argv[i + 1]), 1, 100);
    else if (key == "--instructions") instructions = instructions && std::atoi(argv[i + 1]) != 0;
    else {
      std::fprintf(stderr, "usage: bench_SideBySide [--ppd FILE] [--filter PROGRAM] [--runs N] [--instructions 0|1]\n");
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
  std::vector<SCase> cases;
  struct SSize {
    const char* name;
    double w, h;
  } sizes[] = {{"2x1", 50.8, 25.4}, {"4x6", 101.6, 152.4}, {"4x24", 101.6, 609.6}};
  for (const char* picture : {"photo", "sparse"}) {
    for (const SSize& size : sizes)
      for (int dpi : {203, 300}) cases.push_back({picture, size.name, size.w, size.h, dpi, 1});
    cases.push_back({picture, "4x6", 101.6, 152.4, 203, 100});
  }
  std::printf("picture labels, one pixel per dot, medians of %d runs each, taken in turn; ratio = qvprint / rastertolabel;"
              " load %s\n",
              runs, LoadAverage().c_str());
  std::printf("instructions per dot: one run under callgrind; ours without the graphic fields' deflate (its own column);"
              " sha: the driver files' SHA-256 check, within ins/dt\n");
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  std::printf("processors this run may use: %d (qvprint deflates a picture's large fields on up to %s threads)\n", processors,
              std::getenv("QV_ZPL_THREADS") ? std::getenv("QV_ZPL_THREADS") : "4 of them");
  std::printf("%-6s %-4s %3s %6s | %9s %9s %5s | %8s %8s %5s | %8s %8s %5s | %6s %6s %6s %5s %6s | %7s %7s %5s | %6s %6s\n",
              "label", "size", "dpi", "copies", "bytes/lbl", "raster", "ratio", "ms/lbl", "raster", "ratio", "cpu ms",
              "raster", "ratio", "ins/dt", "raster", "ratio", "defl", "sha", "peakMiB", "raster", "ratio", "faults", "raster");
  int failed = 0;
  for (const SCase& c : cases) {
    const std::string name = std::string(c.picture) + "-" + c.size + "-" + std::to_string(c.dpi);
    const std::string stem = root.Dir() + "/side-" + name;
    const std::string labelPath = stem + "-" + std::to_string(c.copies) + ".json";
    std::ofstream(labelPath) << WritePictureLabel(stem, c);
    const std::string rasterPath = stem + "-" + std::to_string(c.copies) + ".ras";
    const std::string port = root.Port(c.dpi);
    const SProgram ourProgram = {
        [&] {
          std::ofstream(port, std::ios::trunc).flush();
          return RunQvprint({"--root", root.Root(), "--driver-dir", QV_DRIVER_DIR, "label", root.Printer(c.dpi), labelPath});
        },
        [&] { return FileSize(port); }};
    const std::vector<std::string> filterArgs = {filter, "1", "bench", c.picture, "1", "", rasterPath};
    const SProgram rasterProgram = {
        [&] { return qvtest::RunProgramOwnPeak(filterArgs, stem + ".zpl", stem + ".log", {"PPD=" + ppd}); },
        [&] { return FileSize(stem + ".zpl"); }};
    if (!WriteLabelRaster(labelPath, rasterPath, c.dpi, c.copies)) {
      std::printf("%-6s %-4s %3d %6d | the raster cannot be written\n", c.picture, c.size, c.dpi, c.copies);
      ++failed;
      continue;
    }
    const auto [ours, theirs] = MeasurePair(runs, c.copies, ourProgram, rasterProgram);
    if (!ours.ok || !theirs.ok) {
      std::printf("%-6s %-4s %3d %6d | %s\n", c.picture, c.size, c.dpi, c.copies,
                  !ours.ok ? "qvprint failed" : "the raster filter failed");
      ++failed;
      continue;
    }
    // Instructions per dot of one label: the label's dots, from its raster's size.
    double ourIns = -1, deflateIns = -1, digestIns = -1, theirIns = -1;
    const double dots = static_cast<double>(grx::CPageGeometry::ToDots(static_cast<int64_t>(c.widthMm * 100 + 0.5), c.dpi)) *
                        grx::CPageGeometry::ToDots(static_cast<int64_t>(c.heightMm * 100 + 0.5), c.dpi);
    if (instructions && c.copies == 1) {
      std::vector<std::string> qv = {ProgramDir() + "/qvprint", "--root", root.Root(), "--driver-dir", QV_DRIVER_DIR,
                                     "label", root.Printer(c.dpi), labelPath};
      std::ofstream(port, std::ios::trunc).flush();
      ourIns = CountInstructions(qv, {}, "/dev/null", stem + ".cg.log");
      std::ofstream(port, std::ios::trunc).flush();
      deflateIns = CountInstructions(qv, {"deflate", "libdeflate_deflate_compress"}, "/dev/null", stem + ".cg.log");
      std::ofstream(port, std::ios::trunc).flush();
      digestIns = CountInstructions(qv, {"nettle_sha256_update"}, "/dev/null", stem + ".cg.log");
      theirIns = CountInstructions(filterArgs, {}, stem + ".zpl", stem + ".cg.log", {"PPD=" + ppd});
    }
    char ins[80] = "     -      -      -     -      -";
    if (ourIns > 0 && deflateIns >= 0 && digestIns >= 0 && theirIns > 0)
      std::snprintf(ins, sizeof(ins), "%6.1f %6.1f %6s %5.1f %6.1f", (ourIns - deflateIns) / dots, theirIns / dots,
                    Ratio(ourIns - deflateIns, theirIns).c_str(), deflateIns / dots, digestIns / dots);
    std::printf("%-6s %-4s %3d %6d | %9.0f %9.0f %5s | %8.2f %8.2f %5s | %8.2f %8.2f %5s | %s | %7.1f %7.1f %5s | %6.0f %6.0f%s\n",
                c.picture, c.size, c.dpi, c.copies, ours.bytesPerLabel, theirs.bytesPerLabel,
                Ratio(ours.bytesPerLabel, theirs.bytesPerLabel).c_str(), ours.msPerLabel, theirs.msPerLabel,
                Ratio(ours.msPerLabel, theirs.msPerLabel).c_str(), ours.cpuMsPerLabel, theirs.cpuMsPerLabel,
                Ratio(ours.cpuMsPerLabel, theirs.cpuMsPerLabel).c_str(), ins, ours.peakMiB, theirs.peakMiB,
                Ratio(ours.peakMiB, theirs.peakMiB).c_str(), ours.faults, theirs.faults,
                ours.ownPeak && theirs.ownPeak ? "" : " (peak from rusage: with this bench's own)");
    std::fflush(stdout);
  }
  std::printf("load at the end %s\n", LoadAverage().c_str());
  return failed ? 1 : 0;
}
