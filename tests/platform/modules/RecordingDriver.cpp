// A printer driver that only the tests load: it records the entry points the layer calls and
// answers as a test sets it to, so the order of the document events and the spooler's calls can
// be checked without a real device.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Win.h"
#include "platform/spooler/DriverInterface.h"
#include "platform/spooler/SheetInterface.h"
#include "platform/ui/Desktop.h"

namespace {

std::string g_calls;
BOOL g_refuse = FALSE;
BOOL (*g_atEndDoc)() = nullptr;

void Record(const std::string& call) {
  if (!g_calls.empty()) g_calls += ' ';
  g_calls += call;
}

// The block this driver hands a device context: a device mode with 4 private bytes.
DEVMODEW* NewBlock(const DEVMODEW* from) {
  auto* block = static_cast<DEVMODEW*>(std::calloc(1, sizeof(DEVMODEW) + 4));
  if (from) std::memcpy(block, from, sizeof(DEVMODEW));
  block->dmSize = sizeof(DEVMODEW);
  block->dmDriverExtra = 4;
  std::memcpy(reinterpret_cast<BYTE*>(block) + sizeof(DEVMODEW), "BLK1", 4);
  return block;
}

}  // namespace

extern "C" {

// "event:N", "query", "init", "upgrade", "props:MODE", "sheet:REASON", "spl:start" (with
// ":desktop" where the driver sees a desktop) ... separated by spaces.
const char* RecordingDriverCalls() { return g_calls.c_str(); }
void RecordingDriverReset(BOOL refuse) {
  g_calls.clear();
  g_refuse = refuse;
  g_atEndDoc = nullptr;
}
// Runs in DrvSplEndDoc, whose answer it gives (until the next reset).
void RecordingDriverAtEndDoc(BOOL (*atEndDoc)()) { g_atEndDoc = atEndDoc; }

int DrvDocumentEvent(HANDLE, HDC, int event, ULONG, PVOID in, ULONG outSize, PVOID out) {
  Record("event:" + std::to_string(event));
  if (g_refuse && event == DOCUMENTEVENT_STARTDOC) return DOCUMENTEVENT_FAILURE;
  if (event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_RESETDCPRE) {
    if (outSize < sizeof(void*) || !in) return DOCUMENTEVENT_FAILURE;
    const DEVMODEW* dm = event == DOCUMENTEVENT_CREATEDCPRE ? static_cast<DOCEVENT_CREATEDCPRE*>(in)->pdm
                                                            : *static_cast<DEVMODEW**>(in);
    *static_cast<DEVMODEW**>(out) = NewBlock(dm);
  } else if (event == DOCUMENTEVENT_CREATEDCPOST || event == DOCUMENTEVENT_RESETDCPOST) {
    std::free(*static_cast<DEVMODEW**>(in));
  }
  return DOCUMENTEVENT_SUCCESS;
}

BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  Record("query");
  if (g_refuse) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  info->cchNeeded = 0;
  return TRUE;
}

BOOL DrvPrinterEvent(LPWSTR, int event, DWORD, LPARAM) {
  Record("printer:" + std::to_string(event));
  if (g_refuse) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL DrvUpgradePrinter(DWORD level, LPBYTE) {
  Record("upgrade:" + std::to_string(level));
  return TRUE;
}

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* sheet, LPARAM param) {
  // A sheet hears its reasons; this driver gives it no page.
  if (sheet) {
    Record("sheet:" + std::to_string(sheet->Reason));
    return 1;
  }
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
  Record("props:" + std::to_string(header->fMode));
  if (header->fMode == 0 || !header->pdmOut) return sizeof(DEVMODEW) + 4;
  DEVMODEW* block = NewBlock(header->pdmIn);
  std::memcpy(header->pdmOut, block, std::min<size_t>(header->cbOut, sizeof(DEVMODEW) + 4));
  std::free(block);
  return 1;
}

// The spooler side: every piece goes to the printer as it is.
HANDLE DrvSplStartDoc(HANDLE printer, DWORD) {
  Record(QvIsDesktopPresent() ? "spl:start:desktop" : "spl:start");
  return printer;
}
BOOL DrvSplWritePrinter(HANDLE job, LPVOID bytes, DWORD size, LPDWORD written) {
  return WritePrinter(job, bytes, size, written);
}
BOOL DrvSplEndDoc(HANDLE) {
  Record("spl:end");
  return g_atEndDoc ? g_atEndDoc() : TRUE;
}
BOOL DrvSplClose(HANDLE) { return TRUE; }

}  // extern "C"
