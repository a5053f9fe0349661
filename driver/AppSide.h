// The application-side entry points behind the module's exports: the print query, device-mode
// conversion, document events around a device context, printer events, the driver upgrade and
// the document property query without a sheet. Each makes a device for the call, runs its fixed
// sequence and deletes it; each catches every exception, reports it to the event log with the
// exported name and answers failure.
#pragma once

#include "platform/Win.h"
#include "platform/spooler/DriverInterface.h"
#include "platform/framework/PropertyPage.h"
#include "platform/spooler/SheetInterface.h"

BOOL AppDevQueryPrintEx(PDEVQUERYPRINT_INFO info);
// CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT. FALSE with the open's error when the printer
// cannot be opened; with ERROR_INSUFFICIENT_BUFFER and the model's size in *needed when the
// output is too small.
BOOL AppConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode);
// 1 or -1. Event 1 / 3 store the address of a new device-mode block in the output (which must
// hold a pointer); event 2 / 4 free the block the input points to when it is one of ours.
int AppDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
BOOL AppPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM param);
BOOL AppUpgradePrinter(DWORD level, LPBYTE info);
// The query of the device-mode functions, without a sheet: the size, or 1 after a copy or
// modification, -1 for anything else.
LONG AppDocumentPropertyQuery(DOCUMENTPROPERTYHEADER* header);
// The sheets: DrvDevicePropertySheets and DrvDocumentPropertySheets with a sheet (the document
// entry point without one is the query above). INIT makes the sheet's device, loads the
// printer's settings and device mode into it and adds one page per driver page; DESTROY saves
// the changed printer settings (printer sheet, unless read-only) or copies the changed device
// mode to the caller's output and sets the sheet's result (document sheet), then deletes the
// device. The header is the sheet's lParamInit.
LONG AppDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG AppDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
// The demo's sample sheet (qvprint demo): a document sheet of one page, page 600 with the
// setting panels no page of the sheets shows. Without a sheet the answer is -1.
LONG AppSamplePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
// The page procedure and the page callback of every driver page.
INT_PTR CALLBACK PropPageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
UINT CALLBACK PropPageCallback(HWND hWnd, UINT message, PROPSHEETPAGEW* page);
// Forgets the cached device-mode size, as a new process starts.
void ResetDocumentPropertyCache();

// Whether the graphics module beside the module path is a user-mode driver: its version
// information carries "kvoDriverType" = "UserMode" under one of its translations.
bool IsUserModeGraphicsModule(const CStringW& modulePath);
// The graphics module's path for a module path: the 10th and 9th characters from the end, when
// they are 'P' and 'D' in either case, become 'K' and 'M'; empty for any other path.
CStringW GraphicsModulePath(const CStringW& modulePath);
// The longest profile path escape 8150 accepts, in characters.
inline constexpr int kMaxProfilePath = 259;
// The profile path of an escape 8150: its ANSI bytes up to the first NUL, read no further than
// its input size, in wide characters. FALSE (path empty) for no input or a path longer than
// kMaxProfilePath, which would name another file when cut.
BOOL ProfileEscapePath(const DOCEVENT_ESCAPE& escape, WCHAR (&path)[kMaxProfilePath + 1]);
