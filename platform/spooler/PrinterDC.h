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

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/spooler/DevMode.h"
#include "platform/types/WinTypes.h"

#define SP_ERROR (-1)

// pwszDevice is the printer's name; the driver and port names are ignored. With a null device
// mode the driver builds the block from the printer's own settings. Null with the last error when
// the printer, its driver or the driver's CREATEDCPRE fails.
[[nodiscard]] HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// The context with the new device mode, or null (the old one stays) when the driver refuses it
// or a document page is open.
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);
// The job's id, or SP_ERROR.
int StartDocW(HDC hdc, const DOCINFOW* lpdi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
// Ends the open document as failed with `error`, where AbortDoc ends it cancelled: for a program
// that refused what it was printing (an item the printer cannot print as given), so that the
// job's record tells why. 1, or SP_ERROR outside a document.
int QvFailDoc(HDC hdc, DWORD error);

// The device-mode block the context's driver built (a copy, held as long as the context or
// until the next ResetDCW); FALSE (ERROR_INVALID_HANDLE) for anything but a printer context.
BOOL QvGetPrinterDCDevMode(HDC hdc, std::vector<BYTE>& block);
// The graphics module's spool output: bytes of the open document's records. FALSE outside a
// document (ERROR_INVALID_PARAMETER) or when the spooler does not take them.
BOOL QvWritePrinterDC(HDC hdc, const void* bytes, DWORD size);
// The device mode the context was made or last reset with (the application's, whole; empty when
// it was made without one).
BOOL QvGetPrinterDCAppDevMode(HDC hdc, std::vector<BYTE>& devMode);

// The graphics module behind printer contexts for the drawing calls, as the platform's graphics
// driver stands behind them. With one set, every page of a document is a white surface of the
// size the module gives for the context's block, which the drawing calls draw on; at EndDoc a
// document of drawn pages whose records nobody wrote (QvWritePrinterDC) is handed to it, and it
// writes the records before the job ends (FALSE with the last error fails EndDoc). Without one,
// drawing on a printer context draws on nothing.
struct QvPrinterPage {
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> gray;  // rows top to bottom, 0 black to 255 white
};
struct QvPrinterGraphics {
  // The page to draw on for a block (no page when a side is not positive).
  std::function<QvPrinterPage(const std::vector<BYTE>& block)> page;
  std::function<BOOL(HDC hdc, const std::vector<BYTE>& block, const std::vector<QvPrinterPage>& pages)> write;
};
// An empty module (no write) removes the one set.
void QvSetPrinterGraphics(QvPrinterGraphics graphics);
