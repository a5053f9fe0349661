// What the whole-process benchmarks share: the photo and sparse label descriptions, qvprint run
// as a separate process, a system root with the built driver and one printer per resolution on
// a file port, and the figures of their tables (medians, the load, instruction counts).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/bench/BenchLabels.h"
#include "tests/support/RunProgram.h"

namespace benchlabels {

namespace fs = std::filesystem;

inline std::string LabelJson(int64_t kind, int64_t copies) {
  const std::string n = std::to_string(copies);
  if (kind == kPhoto || kind == kPhotoHalftone)
    return R"({ "document": "Photo label", "width_mm": 101.6, "height_mm": 152.4, "copies": )" + n +
           R"(, "items": [ { "kind": "image", "file": "photo.bmp", "x_mm": 0, "y_mm": 0,
               "width_mm": 101.6, "height_mm": 152.4, "render": ")" +
           (kind == kPhoto ? "dither" : "halftone") + R"(" } ] })";
  return R"({ "document": "Sparse label", "width_mm": 101.6, "height_mm": 152.4, "copies": )" + n +
         R"(, "items": [ { "kind": "fill", "x_mm": 10, "y_mm": 10, "width_mm": 20, "height_mm": 5 },
             { "kind": "fill", "x_mm": 60, "y_mm": 130, "width_mm": 30, "height_mm": 3 } ] })";
}

inline std::string ProgramDir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Runs qvprint with the arguments, without a shell, its output thrown away; its peak memory is
// its own.
inline qvtest::SProgramRun RunQvprint(const std::vector<std::string>& args) {
  std::vector<std::string> all = {ProgramDir() + "/qvprint"};
  all.insert(all.end(), args.begin(), args.end());
  return qvtest::RunProgramOwnPeak(all, "/dev/null", "/dev/null");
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

  // QV_BENCH_KEEP=1 keeps the folder (its root, labels and rasters) for profiling runs by hand.
  ~CWholeRoot() {
    std::error_code ec;
    if (std::getenv("QV_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", m_dir.c_str());
    else if (!m_dir.empty()) fs::remove_all(m_dir, ec);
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
    // A process hashes an installed file once only when its last change is two seconds old;
    // before that the driver check and the loader would each read it, and the first cases
    // would measure that.
    timespec settled{};
    clock_gettime(CLOCK_REALTIME, &settled);
    settled.tv_sec += 3;
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &settled, nullptr) != 0) {
    }
    m_bReady = true;
  }

  std::string m_dir;
  bool m_bReady = false;
};

inline off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The machine's load averages over 1, 5 and 15 minutes.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Valgrind counts instructions, except of a sanitizer build's programs, which it cannot run.
inline bool HasValgrind() {
#ifdef QV_BENCH_SANITIZED
  return false;
#else
  return access("/usr/bin/valgrind", X_OK) == 0;
#endif
}

// The instructions a program runs, counted by callgrind (with `toggles`, only those inside the
// functions named); -1 when it cannot be counted.
inline double CountInstructions(std::vector<std::string> args, const std::vector<std::string>& toggles,
                                const std::string& out, const std::string& log, const std::vector<std::string>& env = {}) {
  std::vector<std::string> all = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
  for (const std::string& t : toggles) all.push_back("--toggle-collect=" + t);
  all.insert(all.end(), args.begin(), args.end());
  if (qvtest::RunProgram(all, out, log, env).ExitCode() != 0) return -1;
  std::ifstream in(log);
  std::string line;
  double collected = -1;
  while (std::getline(in, line))
    if (const size_t at = line.find("Collected : "); at != std::string::npos) collected = std::atof(line.c_str() + at + 12);
  return collected;
}

}  // namespace benchlabels
