// Device contexts for printers. Each one binds the printer's driver module for its lifetime and
// sends it the document events in the order the platform's printing system sends them:
//   CreateDCW   CREATEDCPRE (the driver builds the device mode handed to the graphics module),
//               the context is made with a copy of that block, CREATEDCPOST (the driver frees it)
//   ResetDCW    RESETDCPRE and RESETDCPOST, the same for a new device mode
//   StartDocW   STARTDOC, StartDocPrinterW (an "NT EMF 1.008" job), STARTDOCPOST
//   StartPage   STARTPAGE, StartPagePrinter;  EndPage  ENDPAGE, EndPagePrinter
//   EndDoc      ENDDOC, EndDocPrinter (the spooler hands the job to the driver), ENDDOCPOST
//   AbortDoc    ABORTDOC, AbortPrinter
//   DeleteDC    a document still open is aborted, then DELETEDC; the printer is closed
// A driver that answers -1 to a pre-event fails the call. The graphics module behind a printer
// context reads the block (QvGetPrinterDCDevMode) and writes the job's spool records
// (QvWritePrinterDC) between StartDocW and EndDoc.
#pragma once

#include <vector>

#include "platform/spooler/DevMode.h"
#include "platform/types/WinTypes.h"

#define SP_ERROR (-1)

// pwszDevice is the printer's name; the driver and port names are ignored. A null device mode
// takes the printer's through DocumentPropertiesW. Null with the last error when the printer,
// its driver or the driver's CREATEDCPRE fails.
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// The context with the new device mode, or null (the old one stays) when the driver refuses it
// or a document page is open.
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);
// The job's id, or SP_ERROR.
int StartDocW(HDC hdc, const DOCINFOW* lpdi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

// The device-mode block the context's driver built (a copy, held as long as the context or
// until the next ResetDCW); FALSE (ERROR_INVALID_HANDLE) for anything but a printer context.
BOOL QvGetPrinterDCDevMode(HDC hdc, std::vector<BYTE>& block);
// The graphics module's spool output: bytes of the open document's records. FALSE outside a
// document (ERROR_INVALID_PARAMETER) or when the spooler does not take them.
BOOL QvWritePrinterDC(HDC hdc, const void* bytes, DWORD size);
// The device mode the context was made or last reset with (the application's, whole).
BOOL QvGetPrinterDCAppDevMode(HDC hdc, std::vector<BYTE>& devMode);
