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
// With a sheet the document pages; without one the query of the device-mode functions.
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) { return AppDocumentPropertySheets(info, lParam); }
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) { return AppDevicePropertySheets(info, lParam); }
// The sample sheet of qvprint demo: page 600 and the panels that no page shows.
LONG QvDrvSamplePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) { return AppSamplePropertySheets(info, lParam); }
DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD code, PVOID output, DEVMODEW* devMode) {
  return DeviceCapabilitiesEntry(printer, deviceName, code, output, devMode);
}

// The diagnostic description of a printer's device (qvprint info), as UTF-8 text.
BOOL QvDrvDescribePrinter(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed) {
  return DescribePrinterEntry(printerName, text, size, needed);
}
// The module's version stamps and the device a data file names (qvprint demo), as UTF-8 text.
BOOL QvDrvDescribeModule(LPCWSTR dataFile, LPSTR text, DWORD size, LPDWORD needed) {
  return DescribeModuleEntry(dataFile, text, size, needed);
}
// The settings a printer's device loads (qvprint demo), as UTF-8 text.
BOOL QvDrvDescribeSettings(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed) {
  return DescribeSettingsEntry(printerName, text, size, needed);
}
// What a job made from a device mode prints with (qvprint defaults), as UTF-8 text.
BOOL QvDrvDescribeDevMode(LPWSTR printerName, const DEVMODEW* devMode, LPSTR text, DWORD size, LPDWORD needed) {
  return DescribeDevModeEntry(printerName, devMode, text, size, needed);
}
// The document's halftoning written into a device mode (qvprint label).
BOOL QvDrvSetHalftoning(DEVMODEW* devMode, DWORD size, const LONG* brightness, const LONG* pattern) {
  return SetHalftoningEntry(devMode, size, brightness, pattern);
}
// A date font added to a printer's stored date fonts (qvprint demo).
BOOL QvDrvAddDateFont(LPWSTR printerName, LPCWSTR name, LPCWSTR format, LONG offset, LONG unit) {
  return AddDateFontEntry(printerName, name, format, offset, unit);
}
// Whether a model file reads as the device reads it (qvprint install).
BOOL QvDrvCheckModelFile(LPCWSTR path) { return CheckModelFileEntry(path); }

}  // extern "C"
