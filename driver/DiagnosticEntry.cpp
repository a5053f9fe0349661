// The diagnostic description entry point of the module.
#include "driver/DiagnosticEntry.h"

#include <cstring>
#include <memory>
#include <string>

#include "driver/DevType.h"
#include "driver/EventLog.h"
#include "driver/PrinterApi.h"
#include "engine/DevDescription.h"
#include "engine/DevVX.h"

BOOL DescribePrinterEntry(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed) {
  return GuardedEntryPoint<BOOL>("QvDrvDescribePrinter", FALSE, [&]() -> BOOL {
    if (!printerName || !needed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
    if (!GetPrinterApi(1).OpenPrinterW(printerName, &printer, &defaults)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    std::string description;
    {
      std::unique_ptr<CDev> dev = GetDevType(printer, 1).CreateDevice();
      auto* vx = dynamic_cast<CDevVX*>(dev.get());
      if (vx && vx->Open(printer, 1, 0) && vx->pEngine) description = DescribeDevice(CStringW(printerName), *vx);
    }
    GetPrinterApi(1).ClosePrinter(printer);
    if (description.empty()) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return FALSE;
    }
    *needed = static_cast<DWORD>(description.size() + 1);
    if (!text || size < *needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(text, description.c_str(), description.size() + 1);
    return TRUE;
  });
}
