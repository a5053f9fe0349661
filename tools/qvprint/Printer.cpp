// Opening a printer for qvprint, and the module of its driver.
#include "tools/qvprint/Printer.h"

#include <vector>

#include "tools/qvprint/Qvprint.h"

namespace {

// The print API takes non-const strings, so the const is cast away. The pointer belongs to `s` and
// is good only while `s` lives unchanged.
LPWSTR W(const CStringW& s) { return const_cast<LPWSTR>(s.GetString()); }

}  // namespace

CQvprintPrinter::CQvprintPrinter(const CStringW& name, DWORD access) {
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
  if (OpenPrinterW(W(name), &m_h, &defaults)) return;
  // The error code is read first, since a later call may overwrite it. A constructor that throws
  // never runs the destructor, so nothing is closed here.
  const DWORD error = GetLastError();
  m_h = nullptr;
  if (error == ERROR_INVALID_PRINTER_NAME) throw CQvprintError(kExitNotFound, "no printer '" + Utf8(name) + "'");
  throw CQvprintError(kExitFailed, "cannot open the printer '" + Utf8(name) + "': " + ErrorText(error));
}

CQvprintPrinter::~CQvprintPrinter() {
  if (m_h) ClosePrinter(m_h);
}

CStringW DriverModulePath(HANDLE printer) {
  DWORD needed = 0;
  // This call only asks for the size, so its failure is expected and its result is ignored;
  // `needed` stays 0 when nothing can be told.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W))
    throw CQvprintError(kExitNoDriver, "cannot read the printer's driver: " + ErrorText(GetLastError()));
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
    throw CQvprintError(kExitNoDriver, "cannot read the printer's driver: " + ErrorText(GetLastError()));
  const DRIVER_INFO_2W* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (!info->pConfigFile || !*info->pConfigFile) throw CQvprintError(kExitNoDriver, "the printer's driver names no module");
  // The name points into `buffer`, which ends with this function, so the caller gets a copy.
  return CStringW(info->pConfigFile);
}
