// The module's exported spooler-side entry points; each forwards to its body in the core.
#include "driver/SpoolerSide.h"

extern "C" {

DWORD DrvSplSetGrxDrvType(DWORD type) { return SplSetGrxDrvType(type); }
HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) { return SplStartDoc(printer, jobId); }
BOOL DrvSplStartPage(HANDLE job) { return SplStartPage(job); }
BOOL DrvSplWritePrinter(HANDLE job, LPVOID bytes, DWORD count, LPDWORD written) {
  return SplWritePrinter(job, bytes, count, written);
}
BOOL DrvSplEndPage(HANDLE job) { return SplEndPage(job); }
BOOL DrvSplEndDoc(HANDLE job) { return SplEndDoc(job); }
BOOL DrvSplAbort(HANDLE job) { return SplAbort(job); }
BOOL DrvSplClose(HANDLE job) { return SplClose(job); }

}  // extern "C"
