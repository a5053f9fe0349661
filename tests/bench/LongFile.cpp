// `qvprint print` of a long file that is no sound record stream: a sparse file of zeros (1 GiB by
// default) printed on a printer of a fresh root, as a whole process. Prints the exit code, the
// wall time, the process's own peak memory and the store's size (with its write-ahead log)
// before and after; the print checks the stream as it spools it, so it ends at the first record
// without reading or storing the rest.
//
//   bench_LongFile [--mib N] [--runs N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/bench/WholeRoot.h"

namespace {

namespace fs = std::filesystem;

uintmax_t StoreSize(const std::string& root) {
  uintmax_t size = 0;
  for (const char* name : {"/system.db", "/system.db-wal"}) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(root + name, ec);
    if (!ec) size += n;
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  long long mib = 1024;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--mib") mib = std::clamp(std::atoll(argv[i + 1]), 1LL, 1LL << 20);
    else if (key == "--runs") runs = std::clamp(std::atoi(argv[i + 1]), 1, 100);
    else {
      std::fprintf(stderr, "usage: bench_LongFile [--mib N] [--runs N]\n");
      return 2;
    }
  }
  char tmp[] = "/tmp/qv_bench_long_XXXXXX";
  if (!mkdtemp(tmp)) return 1;
  const std::string dir = tmp, root = dir + "/root", file = dir + "/zeros.spl";
  const std::vector<std::string> base = {"--root", root, "--driver-dir", QV_DRIVER_DIR};
  auto qvprint = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return benchlabels::RunQvprint(args);
  };
  int failed = 0;
  if (qvprint({"install"}).ExitCode() != 0 ||
      qvprint({"add-printer", "Bench", "--port", "file:" + dir + "/port.prn", "--model", "QVLM11XX_ZPL_TL203.LMD"}).ExitCode() != 0) {
    std::fprintf(stderr, "bench_LongFile: cannot make the root\n");
    failed = 1;
  } else {
    { std::FILE* f = std::fopen(file.c_str(), "wb"); if (f) std::fclose(f); }
    fs::resize_file(file, static_cast<uintmax_t>(mib) << 20);
    std::printf("qvprint print of %lld MiB of zeros (sparse), %d runs\n", mib, runs);
    std::printf("  run  exit  seconds  peak MiB  store before  store after\n");
    for (int r = 0; r < runs; ++r) {
      const uintmax_t before = StoreSize(root);
      const auto start = std::chrono::steady_clock::now();
      const qvtest::SProgramRun run = qvprint({"print", "Bench", file});
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("  %3d  %4d  %7.3f  %8.1f%s  %12ju  %11ju\n", r + 1, run.ExitCode(), seconds, run.peakKiB / 1024.0,
                  run.ownPeak ? "" : "*", before, StoreSize(root));
    }
    std::printf("  (* the peak of the process tree: this machine does not let a process trace its child)\n");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return failed;
}
