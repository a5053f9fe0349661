// A print on a store that has seen many jobs against one on an empty store: two system roots with
// the built driver and one printer each; one holds 200,000 ended job records of its printer (kept,
// the printer's bound set above them), the other none. qvprint prints the sparse label on each in
// turn, A B A B ..., as whole processes after a warm-up each; the medians of time and page
// faults, the instructions of one print on each (under callgrind, where valgrind is installed)
// and their ratios are printed, with the machine's load beside them.
//
//   bench_StoreGrowth [--runs N] [--records N]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/Paths.h"
#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "tests/bench/WholeRoot.h"

namespace {

using namespace benchlabels;
namespace fs = std::filesystem;

// A root with the driver and the printer "Bench" on a file port in dir; false when qvprint fails.
bool MakeRoot(const std::string& dir) {
  const std::vector<std::string> base = {"--root", dir + "/root", "--driver-dir", QV_DRIVER_DIR};
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return RunQvprint(args).ExitCode() == 0;
  };
  return run({"install"}) && run({"add-printer", "Bench", "--port", "file:" + dir + "/port.prn", "--model",
                                  "QVLM11XX_ZPL_TL203.LMD"});
}

// Fills the root's store with `records` ended (printed) jobs of its printer, which keeps them.
bool FillJobs(const std::string& dir, int records) {
  QvSetSystemRoot(dir + "/root");
  QvStore::Instance().Close();
  if (!QvSetJobHistory(u"Bench", kQvMaxJobHistory)) return false;
  QvStore::Instance().Write([&](QvStore& s) {
    auto q = s.Prepare(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO jobs(printer, document, user, datatype, output, status, pages, bytes, submitted) "
        "SELECT (SELECT id FROM printers WHERE name=?2), ?2, ?2, ?2, ?2, 128, 1, 1234, 1700000000 + i FROM n");
    q.Bind(1, records).Bind(2, std::u16string_view(u"Bench"));
    q.Run();
  });
  QvStore::Instance().Close();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21, records = 200000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--runs") runs = std::clamp(std::atoi(argv[i + 1]), 1, 1000);
    else if (key == "--records") records = std::clamp(std::atoi(argv[i + 1]), 1, 10000000);
    else {
      std::fprintf(stderr, "usage: bench_StoreGrowth [--runs N] [--records N]\n");
      return 2;
    }
  }
  char tmp[] = "/tmp/qv_bench_store_XXXXXX";
  if (!mkdtemp(tmp)) return 1;
  const std::string dir = tmp, empty = dir + "/empty", full = dir + "/full";
  fs::create_directories(empty);
  fs::create_directories(full);
  std::ofstream(dir + "/sparse.json") << LabelJson(kSparse, 1);
  int failed = 0;
  if (!MakeRoot(empty) || !MakeRoot(full) || !FillJobs(full, records)) {
    std::fprintf(stderr, "store growth: the roots cannot be made\n");
    failed = 1;
  }
  std::vector<double> ms[2], cpu[2], faults[2];
  const std::string load = LoadAverage();
  for (int i = 0; i <= runs && !failed; ++i)
    for (int k = 0; k < 2; ++k) {
      const std::string& d = k == 0 ? empty : full;
      std::ofstream(d + "/port.prn", std::ios::trunc).flush();
      const auto start = std::chrono::steady_clock::now();
      const qvtest::SProgramRun r =
          RunQvprint({"--root", d + "/root", "--driver-dir", QV_DRIVER_DIR, "label", "Bench", dir + "/sparse.json"});
      const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (r.ExitCode() != 0) {
        std::fprintf(stderr, "store growth: qvprint failed on the %s store\n", k == 0 ? "empty" : "full");
        failed = 1;
        break;
      }
      if (i == 0) continue;
      ms[k].push_back(elapsed);
      cpu[k].push_back(r.cpuSeconds * 1000.0);
      faults[k].push_back(static_cast<double>(r.pageFaults));
    }
  // Instructions of one print on each, which the machine's load does not move (one run under
  // callgrind each, where valgrind is installed).
  double ins[2] = {-1, -1};
  for (int k = 0; k < 2 && !failed && HasValgrind(); ++k) {
    const std::string& d = k == 0 ? empty : full;
    ins[k] = CountInstructions({ProgramDir() + "/qvprint", "--root", d + "/root", "--driver-dir", QV_DRIVER_DIR, "label",
                                "Bench", dir + "/sparse.json"},
                               {}, "/dev/null", dir + "/callgrind.log");
  }
  if (!failed) {
    std::printf("a sparse label printed on a store with %d ended job records and on an empty one, medians of %d runs "
                "each, taken in turn (load %s at the start, %s at the end)\n",
                records, runs, load.c_str(), LoadAverage().c_str());
    std::printf("%-8s | %8s %8s %8s %12s\n", "records", "ms", "cpu ms", "faults", "instructions");
    std::printf("%-8s | %8.2f %8.2f %8.0f %12.0f\n", "empty", Median(ms[0]), Median(cpu[0]), Median(faults[0]), ins[0]);
    std::printf("%-8d | %8.2f %8.2f %8.0f %12.0f\n", records, Median(ms[1]), Median(cpu[1]), Median(faults[1]), ins[1]);
    std::printf("%-8s | %8.3f %8.3f %8.3f %12.4f\n", "ratio", Median(ms[1]) / Median(ms[0]), Median(cpu[1]) / Median(cpu[0]),
                Median(faults[1]) / Median(faults[0]), ins[0] > 0 ? ins[1] / ins[0] : 0.0);
  }
  std::error_code ec;
  if (std::getenv("QV_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", dir.c_str());
  else fs::remove_all(dir, ec);
  return failed;
}
