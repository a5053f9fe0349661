// Side by side with a raster label filter on the same labels, measured in one run: qvprint
// renders a label description and despools it through the driver onto a file port; the print
// system's raster label filter (rastertolabel, with the ZPL label model's PPD) is fed the very
// page bitmap the graphics stand-in draws for that label, as a raster with the label's copy
// count; and the pipeline a user would run instead, the print system's image filter feeding the
// raster label filter (imagetoraster | rastertolabel), is given the same PNG at one pixel a dot.
// The labels, at 2 x 1, 4 x 1.5, 4 x 6 and 4 x 24 inch and 203 and 300 dpi: pictures one pixel per
// dot (an 8-bit grey photo the driver dithers, that photo dithered to one bit before, a sparse
// 1-bit picture: line art of two bars, and the line art of a form), and 10 texts and 3 barcodes
// the printer draws, whose picture the other sides are given; at 4 x 6 inch 203 dpi also 100
// copies of the photo and the sparse line art; the form also at 4 x 8 to 4 x 38 inch, 300 dpi, for
// its growth with the area; sparse lines (rules scattered over a small label, which the page's
// split cuts into many pieces) at 2 x 1, 4 x 2 and 4 x 6 inch; line art in a frame; and a job of
// 100 labels of a serial the driver steps a page a copy (on the line art), against the raster
// label filter printing 100 pages of that label's page.
// Each side runs as a whole process, the three in turn, a few times after one warm-up; the table
// gives the medians per label: printer-language bytes, wall and processor time, instructions per
// dot (one run of each under callgrind, where valgrind is installed; ours without the deflate of
// its graphic fields, which is shown on its own, as is the SHA-256 check of the driver's files,
// which valgrind runs without the processor's SHA instructions), peak memory (each process's own
// high-water mark, read as it exits; the pipeline's two processes added, as they run at once),
// and the processes' page faults, with the machine's load beside them. A ratio is the median of
// the ratios of the runs taken together, with their least and largest in brackets. Below the
// table, the growth of peak memory from 4 x 1.5 to 4 x 24 inch (16 times the area) beside the
// growth of the page bitmap.
//
//   bench_SideBySide [--ppd FILE] [--filter PROGRAM] [--image-filter PROGRAM] [--runs N] [--instructions 0|1]
//                    [--only photo|photo1|sparse|form|lines|text|frame|serial] [--sizes 2x1,4x6,...] [--smallest 0|1]
// The PPD comes from $QV_BENCH_PPD when --ppd is not given, else it is compiled from the print
// system's sample driver file. Where the raster filter or the PPD is missing, qvprint's figures
// are given alone, and the first line says what is missing. --smallest 1 runs the first (the
// smallest) case of each kind only, as the tests run it; --sizes keeps the labels of the sizes
// named (as the table names them).
#include <pwd.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "modules/grx/LabelDescription.h"
#include "tests/bench/BenchPictures.h"
#include "tests/bench/CupsRaster.h"
#include "tests/bench/WholeRoot.h"

namespace {

using namespace benchlabels;

// What one program did over the runs: the figures of each run, in the order taken.
struct SRuns {
  std::vector<double> ms;   // wall time
  std::vector<double> cpu;  // user and system time, ms
  std::vector<double> peak; // MiB: the process's own high-water mark (VmHWM at its exit)
  std::vector<double> faults;
  off_t printed = 0;
  bool ownPeak = true;  // false where tracing was refused and the rusage figure stands
  bool ok = true;
};

struct SCase {
  const char* picture;  // "photo", "photo1", "sparse", "form", "lines", "text", "frame" or "serial" (the sparse picture with a serial)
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

// Runs the programs in turn, A B C A B C ..., `runs` times each after one warm-up each, so that
// a machine whose speed drifts weighs on all alike.
std::vector<SRuns> MeasureInTurn(int runs, const std::vector<SProgram>& programs) {
  std::vector<SRuns> out(programs.size());
  for (int i = 0; i <= runs; ++i)
    for (size_t k = 0; k < programs.size(); ++k) {
      SRuns& r = out[k];
      if (!r.ok) continue;
      const auto start = std::chrono::steady_clock::now();
      const qvtest::SProgramRun run = programs[k].run();
      const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (run.ExitCode() != 0) {
        r.ok = false;
        continue;
      }
      r.printed = programs[k].bytes();
      if (i == 0) continue;  // the warm-up
      r.ms.push_back(elapsed);
      r.cpu.push_back(run.cpuSeconds * 1000.0);
      r.peak.push_back(static_cast<double>(run.peakKiB) / 1024.0);
      r.ownPeak = r.ownPeak && run.ownPeak;
      r.faults.push_back(static_cast<double>(run.pageFaults));
    }
  for (SRuns& r : out) r.ok = r.ok && r.printed > 0 && !r.ms.empty();
  return out;
}

// The median of the ratios a[i] / b[i] of runs taken together, with the least and the largest:
// "0.84 (0.80-0.91)".
std::string PairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  if (ratios.empty()) return "-";
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  char text[48];
  std::snprintf(text, sizeof(text), "%.2f (%.2f-%.2f)", Median(ratios), *low, *high);
  return text;
}

// The pipeline from a PNG: the image filter writes its raster into a named pipe that the raster
// label filter reads, the two running at once; each is traced to its exit for its own peak. The
// reader starts first (it waits in its own open of the pipe), so that the writer's open, made as
// it starts, finds it. The run's processor time and peak are the two processes' together; it
// succeeded when both did.
qvtest::SProgramRun RunPipeline(const std::vector<std::string>& imageArgs, const std::vector<std::string>& labelArgs,
                                const std::string& fifo, const std::string& out, const std::string& log,
                                const std::vector<std::string>& env) {
  qvtest::SProgramRun run;
  int error = 0;
  std::vector<std::string> label = labelArgs;
  label.push_back(fifo);
  const pid_t raster = qvtest::StartProgram(label, out, log, &error, env);
  if (!raster) {
    run.startError = error;
    return run;
  }
  const bool rasterTraced = ptrace(PTRACE_SEIZE, raster, nullptr, PTRACE_O_TRACEEXIT) == 0;
  const pid_t image = qvtest::StartProgram(imageArgs, fifo, log + ".image", &error, env);
  const bool imageTraced = image && ptrace(PTRACE_SEIZE, image, nullptr, PTRACE_O_TRACEEXIT) == 0;
  // The writer first: the reader ends once it has gone.
  const qvtest::SProgramRun a = image ? qvtest::WaitProgram(image, imageTraced) : qvtest::SProgramRun{};
  if (!image) kill(raster, SIGKILL);
  const qvtest::SProgramRun b = qvtest::WaitProgram(raster, rasterTraced);
  run.startError = image ? 0 : error;
  run.status = a.ExitCode() == 0 ? b.status : a.status;
  run.peakKiB = a.peakKiB + b.peakKiB;
  run.ownPeak = a.ownPeak && b.ownPeak;
  run.cpuSeconds = a.cpuSeconds + b.cpuSeconds;
  run.pageFaults = a.pageFaults + b.pageFaults;
  return run;
}

// The page the graphics stand-in draws for the label, 1 = black, as a raster file of `pages`
// pages; answers the bytes of the label's records (1 for a label of copies or pages, or where
// `records` is false, where they are not counted), 0 when the raster cannot be written.
size_t WriteLabelRaster(const std::string& labelPath, const std::string& rasterPath, int dpi, int copies, int pages,
                        bool records) {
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
  if (!benchraster::WriteCupsRaster(rasterPath, static_cast<uint32_t>(page.GetWidth()),
                                    static_cast<uint32_t>(page.GetHeight()), static_cast<uint32_t>(dpi),
                                    static_cast<uint32_t>(copies), rows, pages))
    return 0;
  return records && copies == 1 && pages == 1 ? label.Render(options).size() : 1;
}

// The text label at its size: 10 texts in the printer's font and 3 barcodes (Code 39, Code 128,
// EAN-13), laid out on 2 x 1 inch and scaled with the label (by the lesser of its sides' ratios to
// 2 x 1 inch), each lying whole on it. `drawn` gives its picture for the other side: the texts in a
// TrueType face the graphics stand-in draws, each barcode as bars of its narrow module over its
// box (the printer draws the real symbols, which no picture of the stand-in holds).
std::string TextItems(const SCase& c, bool drawn) {
  const double s = std::min(c.widthMm / 50.8, c.heightMm / 25.4);
  auto mm = [&](double v) { return std::to_string(v * s); };
  std::string items;
  auto add = [&](const std::string& item) { items += (items.empty() ? "" : ", ") + item; };
  for (int i = 0; i < 10; ++i)
    add(std::string(R"({ "kind": "text", "font": ")") + (drawn ? "DejaVu Sans" : "ZPL 0") + R"(", "x_mm": )" +
        mm(1.5 + i % 2 * 24.5) + R"(, "y_mm": )" + mm(1.0 + i / 2 * 2.4) + R"(, "height_mm": )" + mm(1.8) +
        R"(, "text": "Lot 47)" + std::to_string(11 + i) + R"(" })");
  // Code 39, Code 128 and EAN-13, 5 mm tall with their human-readable lines below.
  const struct {
    int type;
    const char* data;
    double x, modules;
  } codes[] = {{4, "C39", 1.5, 80}, {9, "QV123", 19.0, 90}, {23, "400638133393", 34.0, 95}};
  const double narrow = 0.125 * s;
  for (const auto& code : codes) {
    if (!drawn) {
      char item[256];
      std::snprintf(item, sizeof(item),
                    R"({ "kind": "barcode", "type": %d, "data": "%s", "x_mm": %s, "y_mm": %s, "narrow_mm": %.4f,)"
                    R"( "height_mm": %s, "human_readable": true })",
                    code.type, code.data, mm(code.x).c_str(), mm(13.5).c_str(), narrow, mm(5).c_str());
      add(item);
      continue;
    }
    for (int m = 0; m < code.modules; m += 2) {
      char item[160];
      std::snprintf(item, sizeof(item), R"({ "kind": "fill", "x_mm": %.4f, "y_mm": %s, "width_mm": %.4f, "height_mm": %s })",
                    code.x * s + m * narrow, mm(13.5).c_str(), narrow, mm(5).c_str());
      add(item);
    }
  }
  return items;
}

// The label of a case: its picture, one pixel per dot, over the whole label (written once per
// picture, size and resolution); the serial case adds a counter the driver steps in the file
// "Bench", in the printer's device font; the frame case (line art with a frame) has the sparse
// picture in a frame; the one-bit photo is the photo dithered before it is handed over; the text
// label is texts and barcodes the printer draws, its PNG their picture (TextItems).
std::string WritePictureLabel(const std::string& stem, const SCase& c) {
  const int w = grx::CPageGeometry::ToDots(static_cast<int64_t>(c.widthMm * 100 + 0.5), c.dpi);
  const int h = grx::CPageGeometry::ToDots(static_cast<int64_t>(c.heightMm * 100 + 0.5), c.dpi);
  const std::string kind = c.picture;
  const bool photo = kind == "photo";
  const bool serial = kind == "serial";
  const std::string png = stem + ".png";
  char json[1024];
  if (kind == "text") {
    if (access(png.c_str(), R_OK) != 0) {
      // The picture: the drawn twin's page, 0 = black as the PNG's grey.
      const grx::CLabelDescription twin = grx::CLabelDescription::Parse(
          R"({ "width_mm": )" + std::to_string(c.widthMm) + R"(, "height_mm": )" + std::to_string(c.heightMm) +
              R"(, "items": [ )" + TextItems(c, true) + " ] }",
          std::string("."));
      grx::SRenderOptions options;
      options.nDpiX = options.nDpiY = c.dpi;
      const int width = twin.GetPageGeometry(options).GetWidth();
      std::vector<uint8_t> rows;
      twin.DrawBands(options, [&](const grx::CBandRaster& band) {
        const std::vector<uint8_t> b = band.GetRows({0, band.GetTop(), width, band.GetBottom()});
        rows.insert(rows.end(), b.begin(), b.end());
      });
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, rows);
    }
    std::snprintf(json, sizeof(json), R"({ "document": "text label", "width_mm": %.1f, "height_mm": %.1f, "copies": %d, "items": [ )",
                  c.widthMm, c.heightMm, c.copies);
    return json + TextItems(c, false) + " ] }";
  }
  if (access(png.c_str(), R_OK) != 0) {
    // The frame: a line of 0.5 mm, 1 mm inside the edges.
    const int mm = c.dpi * 10 / 254;
    if (photo)
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, benchpictures::PhotoRows(w, h));
    else if (kind == "photo1")
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1,
                              benchpictures::OneBitPhotoRows(w, h));
    else if (kind == "form")
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, benchpictures::FormRows(w, h, c.dpi));
    else if (kind == "lines")
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, benchpictures::LinesRows(w, h, c.dpi));
    else if (kind == "frame")
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1,
                              benchpictures::FramedRows(w, h, mm, mm / 2));
    else
      benchpictures::WritePng(png, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, benchpictures::SparseRows(w, h));
  }
  std::string more;
  if (serial)
    // A fill the printer's serial field cannot show: the driver prints a page a copy, each
    // with its own number, as it does for any serial the printer cannot step.
    more = R"(, { "kind": "counter", "font": "ZPL 0", "x_mm": 40, "y_mm": 40, "height_mm": 6, "digits": 6, "fill": "*",)"
           R"( "stepped_by": "driver", "file": "Bench", "key": "Serial" })";
  std::snprintf(json, sizeof(json),
                R"({ "document": "%s label", "width_mm": %.1f, "height_mm": %.1f, "copies": %d, "items": [ )"
                R"({ "kind": "image", "file": "%s", "x_mm": 0, "y_mm": 0, "render": "%s" }%s ] })",
                c.picture, c.widthMm, c.heightMm, c.copies, png.c_str(), photo ? "dither" : "threshold", more.c_str());
  return json;
}

// The counter folder of the user running the bench in the root, made as the driver makes it.
void MakeCounterFolder(const std::string& root) {
  const std::string shared = root + "/ProgramData/qvdriver/Counters";
  std::error_code ec;
  std::filesystem::create_directories(shared, ec);
  chmod(shared.c_str(), 01777);
  const passwd* user = getpwuid(geteuid());
  const std::string folder = shared + "/" + (user ? user->pw_name : "user");
  mkdir(folder.c_str(), 0700);
}

// The page bitmap of a label, MiB: rows of whole 32-dot words.
double PageBitmapMiB(const SCase& c) {
  const int64_t w = grx::CPageGeometry::ToDots(static_cast<int64_t>(c.widthMm * 100 + 0.5), c.dpi);
  const int64_t h = grx::CPageGeometry::ToDots(static_cast<int64_t>(c.heightMm * 100 + 0.5), c.dpi);
  return static_cast<double>((w + 31) / 32 * 4 * h) / (1024.0 * 1024.0);
}

std::string Ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", b > 0 ? a / b : 0.0);
  return text;
}

// The ZPL label model's PPD, compiled from the print system's sample driver file into `dir` and
// found by the language its model name gives; empty where the compiler or the file is missing.
std::string CompileLabelPpd(const std::string& dir) {
  const std::string drv = "/usr/share/cups/drv/sample.drv";
  if (access("/usr/bin/ppdc", X_OK) != 0 || access(drv.c_str(), R_OK) != 0) return "";
  const std::string out = dir + "/ppd";
  if (qvtest::RunProgram({"/usr/bin/ppdc", "-d", out, drv}, "/dev/null", dir + "/ppdc.log").ExitCode() != 0) return "";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(out, ec)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("*ModelName:", 0) == 0 && line.find("ZPL") != std::string::npos) return entry.path().string();
  }
  return "";
}

}  // namespace


int main(int argc, char** argv) {
  std::string ppd = std::getenv("QV_BENCH_PPD") ? std::getenv("QV_BENCH_PPD") : "";
  std::string filter = "/usr/lib/cups/filter/rastertolabel";
  std::string imageFilter = "/usr/lib/cups/filter/imagetoraster";
  int runs = 5;
  bool instructions = HasValgrind();
  bool smallest = false;
  std::string only;  // the cases of one label kind
  std::string sizesWanted;  // ",2x1,4x6,": the sizes kept; empty keeps every size
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--ppd") ppd = argv[i + 1];
    else if (key == "--filter") filter = argv[i + 1];
    else if (key == "--image-filter") imageFilter = argv[i + 1];
    else if (key == "--runs") runs = std::clamp(std::atoi(argv[i + 1]), 1, 100);
    else if (key == "--instructions") instructions = instructions && std::atoi(argv[i + 1]) != 0;
    else if (key == "--only") only = argv[i + 1];
    else if (key == "--smallest") smallest = std::atoi(argv[i + 1]) != 0;
    else if (key == "--sizes") sizesWanted = std::string(",") + argv[i + 1] + ",";
    else {
      std::fprintf(stderr,
                   "usage: bench_SideBySide [--ppd FILE] [--filter PROGRAM] [--image-filter PROGRAM] [--runs N]"
                   " [--instructions 0|1] [--only photo|photo1|sparse|form|lines|text|frame|serial] [--sizes 2x1,4x6,...]"
                   " [--smallest 0|1]\n");
      return 2;
    }
  }
  CWholeRoot& root = CWholeRoot::Get();
  if (!root.Ready()) {
    std::fprintf(stderr, "side by side: the built driver cannot be installed with qvprint\n");
    return 1;
  }
  MakeCounterFolder(root.Root());
  if (ppd.empty()) ppd = CompileLabelPpd(root.Dir());
  // Where the print system's filters are missing, qvprint's figures stand alone and say why.
  std::string missing;
  if (access(filter.c_str(), X_OK) != 0) missing = "no raster label filter " + filter;
  else if (ppd.empty() || access(ppd.c_str(), R_OK) != 0) missing = "no label PPD (--ppd, QV_BENCH_PPD, or ppdc and its sample file)";
  const bool raster = missing.empty();
  const bool pipeline = raster && access(imageFilter.c_str(), X_OK) == 0;
  std::vector<SCase> cases;
  struct SSize {
    const char* name;
    double w, h;
  } sizes[] = {{"2x1", 50.8, 25.4}, {"4x1.5", 101.6, 38.1}, {"4x6", 101.6, 152.4}, {"4x24", 101.6, 609.6}};
  for (const char* picture : {"photo", "photo1", "sparse", "form", "text"}) {
    for (const SSize& size : sizes)
      for (int dpi : {203, 300}) cases.push_back({picture, size.name, size.w, size.h, dpi, 1});
    if (std::string(picture) == "photo" || std::string(picture) == "sparse")
      cases.push_back({picture, "4x6", 101.6, 152.4, 203, 100});
  }
  // The form's line art from 4 x 8 to 4 x 38 inch at 300 dpi, for its growth with the area (4 x 24
  // is above).
  for (const SSize& size : {SSize{"4x8", 101.6, 203.2}, SSize{"4x16", 101.6, 406.4}, SSize{"4x32", 101.6, 812.8},
                            SSize{"4x38", 101.6, 965.2}})
    cases.push_back({"form", size.name, size.w, size.h, 300, 1});
  for (int dpi : {203, 300}) {
    for (const SSize& size : {sizes[0], SSize{"4x2", 101.6, 50.8}, sizes[2]})
      cases.push_back({"lines", size.name, size.w, size.h, dpi, 1});
    cases.push_back({"frame", "4x2", 101.6, 50.8, dpi, 1});
    cases.push_back({"frame", "4x6", 101.6, 152.4, dpi, 1});
  }
  cases.push_back({"serial", "4x6", 101.6, 152.4, 203, 100});
  if (!only.empty()) std::erase_if(cases, [&](const SCase& c) { return only != c.picture; });
  if (!sizesWanted.empty())
    std::erase_if(cases, [&](const SCase& c) { return sizesWanted.find(std::string(",") + c.size + ",") == std::string::npos; });
  if (smallest) {
    // The first case of each kind, its smallest: a run that shows every kind still prints.
    std::vector<std::string> seen;
    std::erase_if(cases, [&](const SCase& c) {
      if (std::find(seen.begin(), seen.end(), c.picture) != seen.end()) return true;
      seen.push_back(c.picture);
      return false;
    });
  }
  std::printf("labels, one pixel per dot, medians of %d runs each, taken in turn; ratio = qvprint / raster:"
              " rastertolabel alone from the label's raster; / pipe: %s from the label's PNG; load %s\n",
              runs, !raster ? missing.c_str() : pipeline ? "imagetoraster | rastertolabel" : "(no imagetoraster here)",
              LoadAverage().c_str());
  std::printf("photo: an 8-bit grey photo the driver dithers; photo1: that photo dithered to one bit before; sparse:"
              " line art of two bars; form: the line art of a form (rules, boxes, strokes); text: 10 texts and 3"
              " barcodes the printer draws (the other sides get their picture, the barcodes as bars); lines: rules scattered"
              " over the label\n");
  std::printf("a ratio is the median of the runs' paired ratios (least-largest); serial: 100 labels of a serial the"
              " driver steps a page a copy, the raster filter given 100 pages of its page\n");
  std::printf("instructions per dot: one run under callgrind; ours without the graphic fields' deflate (its own column);"
              " sha: the driver files' SHA-256 check, within ins/dt\n");
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  std::printf("processors this run may use: %d (qvprint deflates a picture's large fields on up to %s threads)\n", processors,
              std::getenv("QV_ZPL_THREADS") ? std::getenv("QV_ZPL_THREADS") : "4 of them");
  std::printf("%-6s %-5s %3s %6s | %9s | %9s %9s %9s | %8s %8s %-17s %8s %-17s | %8s %8s %-17s %8s %-17s | %6s %6s %6s %5s %6s |"
              " %7s %7s %-17s %7s %-17s | %6s %6s\n",
              "label", "size", "dpi", "copies", "records", "bytes/lbl", "raster", "pipe", "ms/lbl", "raster", "ratio", "pipe", "ratio",
              "cpu ms", "raster", "ratio", "pipe", "ratio", "ins/dt", "raster", "ratio", "defl", "sha", "peakMiB", "raster",
              "ratio", "pipe", "ratio", "faults", "raster");
  // Peak memory per picture and resolution at 4 x 1.5 and 4 x 24 inch, for the growth below.
  std::map<std::string, std::pair<double, double>> peaks[3];  // ours, raster, pipeline: {1x, 16x}
  // Line art at 300 dpi by its length in inches: processor ms and instructions of one label.
  std::map<int, std::pair<double, double>> lineArt;
  // The labels whose bytes break the rules: a picture's (the photos) above 0.6 of the pipeline's,
  // line art's above the raster filter's.
  std::vector<std::string> overBytes;
  size_t bytesChecked = 0;
  int failed = 0;
  for (const SCase& c : cases) {
    const std::string name = std::string(c.picture) + "-" + c.size + "-" + std::to_string(c.dpi);
    const std::string stem = root.Dir() + "/side-" + name;
    const std::string labelPath = stem + "-" + std::to_string(c.copies) + ".json";
    std::ofstream(labelPath) << WritePictureLabel(stem, c);
    const std::string rasterPath = stem + "-" + std::to_string(c.copies) + ".ras";
    const std::string port = root.Port(c.dpi);
    const bool serial = std::string(c.picture) == "serial";
    const bool text = std::string(c.picture) == "text";
    const SProgram ourProgram = {
        [&] {
          std::ofstream(port, std::ios::trunc).flush();
          return RunQvprint({"--root", root.Root(), "--driver-dir", QV_DRIVER_DIR, "label", root.Printer(c.dpi), labelPath});
        },
        [&] { return FileSize(port); }};
    // The serial's pages are 100 pages of one copy; the others one page of the label's copies.
    const int pages = serial ? c.copies : 1;
    const std::vector<std::string> filterArgs = {filter, "1", "bench", c.picture, "1", "", rasterPath};
    const SProgram rasterProgram = {
        [&] { return qvtest::RunProgramOwnPeak(filterArgs, stem + ".zpl", stem + ".log", {"PPD=" + ppd}); },
        [&] { return FileSize(stem + ".zpl"); }};
    const std::string png = stem + ".png";
    char options[160];
    std::snprintf(options, sizeof(options), "PageSize=Custom.%.2fx%.2fin Resolution=%ddpi ppi=%d", c.widthMm / 25.4,
                  c.heightMm / 25.4, c.dpi, c.dpi);
    const std::string fifo = stem + ".fifo";
    unlink(fifo.c_str());
    mkfifo(fifo.c_str(), 0600);
    const std::vector<std::string> imageArgs = {imageFilter, "1", "bench", c.picture, std::to_string(c.copies), options,
                                                png};
    const std::vector<std::string> labelArgs = {filter, "1", "bench", c.picture, "1", ""};
    const SProgram pipeProgram = {
        [&] { return RunPipeline(imageArgs, labelArgs, fifo, stem + ".pipe.zpl", stem + ".pipe.log", {"PPD=" + ppd}); },
        [&] { return FileSize(stem + ".pipe.zpl"); }};
    // The serial's page is drawn without its counter, which only the printer's device font prints;
    // the text label's is its picture.
    std::string drawnPath = labelPath;
    if (serial || text) {
      drawnPath = stem + "-drawn.json";
      if (serial) {
        SCase drawn = c;
        drawn.picture = "sparse";
        drawn.copies = 1;
        std::ofstream(drawnPath) << WritePictureLabel(stem, drawn);
      } else {
        std::ofstream(drawnPath) << R"({ "width_mm": )" << c.widthMm << R"(, "height_mm": )" << c.heightMm
                                 << R"(, "copies": )" << c.copies << R"(, "items": [ )" << TextItems(c, true) << " ] }";
      }
    }
    const size_t records =
        raster ? WriteLabelRaster(drawnPath, rasterPath, c.dpi, serial ? 1 : c.copies, pages, !text) : 1;
    if (records == 0) {
      std::printf("%-6s %-5s %3d %6d | the raster cannot be written\n", c.picture, c.size, c.dpi, c.copies);
      ++failed;
      continue;
    }
    std::vector<SProgram> programs = {ourProgram};
    if (raster) programs.push_back(rasterProgram);
    if (pipeline) programs.push_back(pipeProgram);
    const std::vector<SRuns> measured = MeasureInTurn(runs, programs);
    SRuns none;
    none.ok = false;  // a side that did not run
    const SRuns& ours = measured[0];
    const SRuns& theirs = raster ? measured[1] : none;
    const SRuns& pipe = pipeline ? measured[2] : none;
    if (!ours.ok || (raster && !theirs.ok)) {
      std::printf("%-6s %-5s %3d %6d | %s\n", c.picture, c.size, c.dpi, c.copies,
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
      if (raster) theirIns = CountInstructions(filterArgs, {}, stem + ".zpl", stem + ".cg.log", {"PPD=" + ppd});
    }
    char ins[80] = "     -      -      -     -      -";
    if (ourIns > 0 && deflateIns >= 0 && digestIns >= 0) {
      char theirsPerDot[16] = "-";
      if (theirIns > 0) std::snprintf(theirsPerDot, sizeof(theirsPerDot), "%.1f", theirIns / dots);
      std::snprintf(ins, sizeof(ins), "%6.1f %6s %6s %5.1f %6.1f", (ourIns - deflateIns) / dots, theirsPerDot,
                    theirIns > 0 ? Ratio(ourIns - deflateIns, theirIns).c_str() : "-", deflateIns / dots, digestIns / dots);
    }
    const double n = c.copies;
    auto perLabel = [n](const std::vector<double>& v) { return Median(v) / n; };
    // A figure of a side that ran, "-" for one that did not.
    auto figure = [](const SRuns& side, double v, const char* format) {
      char textOut[32];
      if (!side.ok) return std::string("-");
      std::snprintf(textOut, sizeof(textOut), format, v);
      return std::string(textOut);
    };
    auto ratio = [](const SRuns& side, const std::vector<double>& a, const std::vector<double>& b) {
      return side.ok ? PairedRatio(a, b) : std::string("-");
    };
    const std::string recordText = records > 1 ? std::to_string(records) : "-";
    std::printf("%-6s %-5s %3d %6d | %9s | %9.0f %9s %9s | %8.2f %8s %-17s %8s %-17s | %8.2f %8s %-17s %8s %-17s | %s |"
                " %7.1f %7s %-17s %7s %-17s | %6.0f %6s%s\n",
                c.picture, c.size, c.dpi, c.copies, recordText.c_str(), static_cast<double>(ours.printed) / n,
                figure(theirs, static_cast<double>(theirs.printed) / n, "%.0f").c_str(),
                figure(pipe, static_cast<double>(pipe.printed) / n, "%.0f").c_str(), perLabel(ours.ms),
                figure(theirs, perLabel(theirs.ms), "%.2f").c_str(), ratio(theirs, ours.ms, theirs.ms).c_str(),
                figure(pipe, perLabel(pipe.ms), "%.2f").c_str(), ratio(pipe, ours.ms, pipe.ms).c_str(), perLabel(ours.cpu),
                figure(theirs, perLabel(theirs.cpu), "%.2f").c_str(), ratio(theirs, ours.cpu, theirs.cpu).c_str(),
                figure(pipe, perLabel(pipe.cpu), "%.2f").c_str(), ratio(pipe, ours.cpu, pipe.cpu).c_str(), ins,
                Median(ours.peak), figure(theirs, Median(theirs.peak), "%.1f").c_str(),
                ratio(theirs, ours.peak, theirs.peak).c_str(), figure(pipe, Median(pipe.peak), "%.1f").c_str(),
                ratio(pipe, ours.peak, pipe.peak).c_str(), Median(ours.faults),
                figure(theirs, Median(theirs.faults), "%.0f").c_str(),
                ours.ownPeak && (!theirs.ok || theirs.ownPeak) ? "" : " (peak from rusage: with this bench's own)");
    std::fflush(stdout);
    if (c.copies == 1 && (std::string(c.size) == "4x1.5" || std::string(c.size) == "4x24")) {
      const std::string key = std::string(c.picture) + " " + std::to_string(c.dpi);
      const SRuns* sides[3] = {&ours, &theirs, &pipe};
      for (int k = 0; k < 3; ++k) {
        auto& entry = peaks[k][key];
        (std::string(c.size) == "4x24" ? entry.second : entry.first) = sides[k]->ok ? Median(sides[k]->peak) : 0;
      }
    }
    if (std::string(c.picture) == "form" && c.dpi == 300 && c.copies == 1 && c.widthMm == 101.6 && c.heightMm >= 200)
      lineArt[static_cast<int>(c.heightMm / 25.4 + 0.5)] = {Median(ours.cpu), ourIns};
    const std::string kind = c.picture;
    const bool photoKind = kind == "photo" || kind == "photo1";
    const bool lineKind = kind == "sparse" || kind == "form" || kind == "lines" || kind == "frame";
    const SRuns& against = photoKind ? pipe : theirs;
    if ((photoKind || lineKind) && against.ok) {
      ++bytesChecked;
      const double limit = static_cast<double>(against.printed) * (photoKind ? 0.6 : 1.0);
      if (static_cast<double>(ours.printed) > limit) {
        char entry[96];
        std::snprintf(entry, sizeof(entry), "%s %s %d dpi x%d (%.3f)", c.picture, c.size, c.dpi, c.copies,
                      static_cast<double>(ours.printed) / static_cast<double>(against.printed));
        overBytes.push_back(entry);
      }
    }
  }
  std::printf("bytes: pictures at most 0.6x the pipeline's, line art at most the raster filter's; %zu labels checked, %s\n",
              bytesChecked, overBytes.empty() ? "none over" : "over:");
  for (const std::string& entry : overBytes) std::printf("  %s\n", entry.c_str());
  // 4 x 24 inch is 16 times the area of 4 x 1.5 inch.
  std::printf("peak memory growth from 4x1.5 to 4x24 in (16x the area), MiB: the page bitmap's, each side's, and ours over"
              " the bitmap's\n");
  for (const auto& [key, ours] : peaks[0]) {
    const SCase small{"", "", 101.6, 38.1, std::atoi(key.c_str() + key.find(' ') + 1), 1};
    const SCase large{"", "", 101.6, 609.6, small.dpi, 1};
    const double bitmap = PageBitmapMiB(large) - PageBitmapMiB(small);
    const double growth = ours.second - ours.first;
    const auto& rasterPeak = peaks[1][key];
    const auto& pipePeak = peaks[2][key];
    std::printf("  %-10s bitmap %6.2f | qvprint %6.2f -> %6.2f: %6.2f (%.2fx the bitmap's) | raster %6.2f -> %6.2f: %6.2f |"
                " pipe %6.2f -> %6.2f: %6.2f\n",
                key.c_str(), bitmap, ours.first, ours.second, growth, bitmap > 0 ? growth / bitmap : 0.0, rasterPeak.first,
                rasterPeak.second, rasterPeak.second - rasterPeak.first, pipePeak.first, pipePeak.second,
                pipePeak.second - pipePeak.first);
  }
  // Each length's growth over 4 x 8 inch beside its area's: at most 1.0x where the cost is in
  // proportion to the area (a process's fixed start makes it less).
  if (lineArt.size() > 1) {
    std::printf("the form's line art at 300 dpi by length: processor ms and instructions of one label, and their growth from 4x8 in"
                " over the area's\n");
    const auto& [firstInches, first] = *lineArt.begin();
    for (const auto& [inches, figures] : lineArt) {
      const double area = static_cast<double>(inches) / firstInches;
      std::printf("  4x%-3d cpu %8.2f ms (%.2fx the area's growth) | instructions %12.0f (%s)\n", inches, figures.first,
                  first.first > 0 ? figures.first / first.first / area : 0.0, figures.second,
                  figures.second > 0 && first.second > 0 ? (Ratio(figures.second / first.second, area) + "x the area's growth").c_str()
                                                          : "-");
    }
  }
  std::printf("load at the end %s\n", LoadAverage().c_str());
  return failed ? 1 : 0;
}
