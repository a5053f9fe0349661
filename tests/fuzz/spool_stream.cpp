// Fuzzes the spool record stream: arbitrary bytes through DrvSplWritePrinter on a job of a
// printer (in a temporary system root, port on /dev/null), split into pieces whose size the
// first input byte chooses, then the job's end and close. Every record kind's body checks are
// reached; any read or write outside a record, leak or crash is the finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/SpoolerSide.h"
#include "tests/fuzz/BuiltPrinter.h"
#include "platform/Win.h"
#include "platform/spooler/Spooler.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"

namespace {

HANDLE g_printer = nullptr;

bool Setup() {
  // The built driver with its model files, so the job's engine-bound device opens.
  if (!MakeBuiltPrinter(u"Fuzz")) return false;
  WCHAR name[] = u"Fuzz";
  if (!OpenPrinterW(name, &g_printer, nullptr)) return false;
  // The driver module bound as this program's own module, so that the job's device runs the
  // real engine (a statically linked device would fall back to the stand-in engine).
  try {
    static CDriverModuleBinding binding(DriverModulePath(g_printer));
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

// The root, the printer and the module's binding are made before the first input, so that the
// per-input timeout counts the inputs alone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!Setup()) abort();  // a harness that cannot set up must say so
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64 * (data[0] & 0x80 ? 64 : 1);
  ++data;
  --size;
  HANDLE job = SplStartDoc(g_printer, 1);
  if (!job) abort();
  for (size_t at = 0; at < size; at += piece) {
    DWORD n = static_cast<DWORD>(size - at < piece ? size - at : piece), written = 0;
    SplWritePrinter(job, const_cast<uint8_t*>(data + at), n, &written);
  }
  SplEndDoc(job);
  SplClose(job);
  return 0;
}
