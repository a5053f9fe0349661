// qvprint info: asks the printer's installed driver module for the description of the printer's
// device (its diagnostic entry point opens the device as the module does for applications) and
// prints it: family and model, engine module, resolution, paper limits and default,
// paper-support codes, capability words, the engine's text, the barcode types and the fonts.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/qvprint/LoadedModule.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace {

typedef BOOL (*DescribePrinterProc)(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);

}  // namespace

std::string DescribePrinter(const std::string& name) {
  CStringW modulePath;
  {
    CQvprintPrinter printer(Wide(name), PRINTER_READ);  // a missing printer throws here
    modulePath = DriverModulePath(printer.Get());
  }
  CLoadedModule module(modulePath);
  if (!module.Get())
    throw CQvprintError(kExitModule, "cannot load " + Utf8(modulePath) + ": " + ErrorText(GetLastError()));
  auto describe = reinterpret_cast<DescribePrinterProc>(GetProcAddress(module.Get(), "QvDrvDescribePrinter"));
  if (!describe) throw CQvprintError(kExitNoDriver, "the driver module of '" + name + "' gives no description");
  CStringW wide = Wide(name);
  std::vector<char> text(16384);
  DWORD needed = 0;
  BOOL ok = describe(const_cast<LPWSTR>(wide.GetString()), text.data(), static_cast<DWORD>(text.size()), &needed);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > text.size()) {
    text.resize(needed);
    ok = describe(const_cast<LPWSTR>(wide.GetString()), text.data(), static_cast<DWORD>(text.size()), &needed);
  }
  if (!ok)
    throw CQvprintError(kExitNoDriver, "cannot open a device on '" + name +
                                           "': its driver has no usable model file (..LM11XX_FAMILY_MODEL.LMD)");
  return std::string(text.data());
}

int CmdInfo(const SQvprintArgs& args) {
  std::fputs(DescribePrinter(args.words[0]).c_str(), stdout);
  return kExitOk;
}
