// The fuzz targets' one program: the name it was started by, fuzz_<target>, picks the target whose
// renamed entry points libFuzzer's calls are passed to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// FuzzTargets.inc is included twice under different definitions of this macro. This pass declares
// the entry points; the init one is weak, so a target without it still links and its address is
// null.
#define QV_FUZZ_TARGET(name)                                        \
  extern "C" int QvFuzzOne_##name(const uint8_t* data, size_t size); \
  extern "C" __attribute__((weak)) int QvFuzzInit_##name(int* argc, char*** argv);
#include "FuzzTargets.inc"
#undef QV_FUZZ_TARGET

namespace {

struct STarget {
  std::string_view name;
  int (*one)(const uint8_t*, size_t);
  int (*init)(int*, char***);  // null where the target has no initialization
};

#define QV_FUZZ_TARGET(name) {#name, &QvFuzzOne_##name, &QvFuzzInit_##name},
const STarget kTargets[] = {
#include "FuzzTargets.inc"
};
#undef QV_FUZZ_TARGET

const STarget* g_target = nullptr;

// Drops the directory, then the prefix, and needs an exact match on the rest: "out/fuzz_devmode"
// becomes "devmode". A name without the prefix, or with anything after the target's name, gives
// null.
const STarget* FindTarget(std::string_view program) {
  const size_t slash = program.rfind('/');
  if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
  constexpr std::string_view kPrefix = "fuzz_";
  if (program.substr(0, kPrefix.size()) != kPrefix) return nullptr;
  program.remove_prefix(kPrefix.size());
  for (const STarget& t : kTargets)
    if (t.name == program) return &t;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // argv[0] is read only when argc is positive; an empty argument list ends in the usage message
  // below.
  g_target = *argc > 0 ? FindTarget((*argv)[0]) : nullptr;
  if (!g_target) {
    std::fprintf(stderr, "qvfuzz: start it by the name fuzz_<target>, one of:");
    for (const STarget& t : kTargets) std::fprintf(stderr, " %.*s", int(t.name.size()), t.name.data());
    std::fprintf(stderr, "\n");
    // Exiting here is what lets LLVMFuzzerTestOneInput use g_target without a null check.
    std::exit(2);
  }
  return g_target->init ? g_target->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return g_target->one(data, size);
}
