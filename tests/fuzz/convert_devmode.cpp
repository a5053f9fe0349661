// Fuzzes device modes from applications through the module's exported DrvConvertDevMode, on a
// printer of the built driver (in a temporary system root): the first byte chooses the mode and
// whether the needed size falls one byte short; the rest is the input device mode, handed over
// in a buffer of exactly the size its header declares. A conversion that succeeds must give a
// whole, validated device mode; one that fails must say why.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/spooler/DriverInterface.h"
#include "platform/spooler/Spooler.h"
#include "tests/fuzz/BuiltPrinter.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"

namespace {

WCHAR g_name[] = u"Fuzz";
PFN_DrvConvertDevMode g_convert = nullptr;
LONG g_modelSize = 0;

bool Setup() {
  if (!MakeBuiltPrinter(g_name)) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(g_name, &printer, nullptr)) return false;
  CStringW module;
  try {
    module = DriverModulePath(printer);
  } catch (...) {
    return false;
  }
  ClosePrinter(printer);
  // Bound once, for the whole run: only the module's export is called.
  HMODULE m = LoadLibraryW(module);
  g_convert = m ? reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(m, "DrvConvertDevMode")) : nullptr;
  if (!g_convert) return false;
  DEVMODEW probe = {};
  probe.dmSize = sizeof(DEVMODEW);
  g_convert(g_name, &probe, &probe, &g_modelSize, CDM_CONVERT);
  return g_modelSize > static_cast<LONG>(sizeof(DEVMODEW));
}

}  // namespace

// The root, the printer and the module are made and bound before the first input, so that the
// per-input timeout counts the inputs alone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!Setup()) abort();  // a harness that cannot set up must say so
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  static const DWORD kModes[] = {CDM_CONVERT, CDM_DRIVER_DEFAULT, CDM_CONVERT351, 8};
  const DWORD mode = kModes[control & 3];
  LONG needed = (control & 4) ? g_modelSize - 1 : g_modelSize;

  // The input's header says how long it is; the buffer is exactly that long.
  uint8_t header[sizeof(DEVMODEW)] = {};
  std::memcpy(header, data, size < sizeof(header) ? size : sizeof(header));
  WORD dmSize = 0, dmExtra = 0;
  std::memcpy(&dmSize, header + offsetof(DEVMODEW, dmSize), 2);
  std::memcpy(&dmExtra, header + offsetof(DEVMODEW, dmDriverExtra), 2);
  size_t declared = size_t{dmSize} + dmExtra;
  if (declared < offsetof(DEVMODEW, dmFields)) declared = offsetof(DEVMODEW, dmFields);
  std::vector<uint8_t> in(declared, 0);
  std::memcpy(in.data(), data, size < declared ? size : declared);
  std::memcpy(in.data() + offsetof(DEVMODEW, dmSize), &dmSize, 2);
  std::memcpy(in.data() + offsetof(DEVMODEW, dmDriverExtra), &dmExtra, 2);

  std::vector<uint8_t> out(static_cast<size_t>(g_modelSize), 0xA5);
  SetLastError(ERROR_SUCCESS);
  const BOOL ok = g_convert(g_name, reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()), &needed, mode);
  if (!ok) {
    if (GetLastError() == ERROR_SUCCESS) abort();  // a failure names its cause
    return 0;
  }
  if (mode == CDM_CONVERT351) return 0;
  DEVMODEW result;
  std::memcpy(&result, out.data(), sizeof(result));
  if (result.dmSize != sizeof(DEVMODEW) || size_t{result.dmSize} + result.dmDriverExtra != out.size()) abort();
  if (result.dmOrientation != DMORIENT_PORTRAIT && result.dmOrientation != DMORIENT_LANDSCAPE) abort();
  if (result.dmCopies < 1 || result.dmDeviceName[31] != 0) abort();
  return 0;
}
