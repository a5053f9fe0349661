// The module's exported application-side entry points; each forwards to its body in the core.
#include "driver/AppSide.h"
#include "driver/DevCapabilities.h"
#include "driver/DiagnosticEntry.h"

extern "C" {

BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) { return AppDevQueryPrintEx(info); }
BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) {
  return AppConvertDevMode(printerName, in, out, needed, mode);
}
int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  return AppDocumentEvent(printer, dc, event, inSize, in, outSize, out);
}
BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM param) {
  return AppPrinterEvent(printerName, event, flags, param);
}
BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) { return AppUpgradePrinter(level, info); }
// Only the query of the device-mode functions (no sheet) is served; the document sheet comes with
// the property pages.
LONG DrvDocumentPropertySheets(void* sheetInfo, LPARAM header) {
  if (sheetInfo) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  return AppDocumentPropertyQuery(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(header));
}
DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD code, PVOID output, DEVMODEW* devMode) {
  return DeviceCapabilitiesEntry(printer, deviceName, code, output, devMode);
}

// The diagnostic description of a printer's device (qvprint info), as UTF-8 text.
BOOL QvDrvDescribePrinter(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed) {
  return DescribePrinterEntry(printerName, text, size, needed);
}

}  // extern "C"
