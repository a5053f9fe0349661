// The device's write path to the printer with the job statistics, the success report, and raw
// jobs: printer commands sent outside any spooled document through the printer-data handle.
#include "driver/Dev.h"
#include "driver/EventLog.h"
#include "driver/PrinterApi.h"

#include "spool/DstBuffer.h"

namespace {

// A raw job opens and closes the job's output (buffer, diagnostic copy) as a document does.
void CallOpenOutput(CDev& dev) { dev.OpenOutput(FALSE); }
void CallCloseOutput(CDev& dev) { dev.CloseOutput(); }
void FlushOutput(CDev& dev) {
  if (dev.pOutBuffer) dev.pOutBuffer->Flush();
}
CStringW DocumentName(CDev& dev) { return dev.strDocumentName; }
int PageCount(CDev& dev) { return dev.nPageCount; }

}  // namespace

BOOL CDev::BeginJobStatistics() {
  nBytesWritten = 0;
  dwStartTick = GetTickCount();
  nWriteMs = 0;
  bWriteFailed = 0;
  dwWriteError = 0;
  return TRUE;
}

int CDev::WriteToPrinter(const BYTE* bytes, int count) {
  if (bAborted) return count;
  if (count <= 0 || !bytes) return 0;
  HANDLE printer = IsRawJobOpen() ? hDataPrinter : hJobPrinter;
  const DWORD before = GetTickCount();
  DWORD written = 0;
  SetLastError(ERROR_SUCCESS);
  if (!GetPrinterApi(nSpoolerTable).WritePrinter(printer, const_cast<BYTE*>(bytes), static_cast<DWORD>(count), &written)) {
    written = 0;
    if (!dwWriteError) dwWriteError = GetLastError();
  }
  // The spooler never reports more than it was given; a larger answer would count bytes twice.
  if (written > static_cast<DWORD>(count)) written = static_cast<DWORD>(count);
  nBytesWritten += static_cast<int>(written);
  nWriteMs += static_cast<int>(GetTickCount() - before);
  if (written != static_cast<DWORD>(count)) {
    bWriteFailed = 1;
    if (!dwWriteError) dwWriteError = ERROR_WRITE_FAULT;
  }
  return static_cast<int>(written);
}

BOOL CDev::LogJobResult() {
  // Success is reported only for a document whose output reached the printer whole.
  if (pPrnProp->bEventLogPrintSuccess && !bWriteFailed && !bOutputFailed) ReportPrintSuccess();
  return TRUE;
}

void CDev::ReportPrintSuccess() {
  const DWORD now = GetTickCount();
  const int gross = static_cast<int>(now - dwStartTick);
  const int nett = gross - nWriteMs;
  const CStringW document = DocumentName(*this);
  LogPrintSuccess(strPrinterName.GetString(), document.GetString(), PageCount(*this), nBytesWritten, gross, nett);
}

BOOL CDev::StartRawJob(LPCWSTR documentName) {
  // The data handle opened with all access serves as the raw job's printer handle.
  WinBeginAccessRegistry(TRUE);
  const CPrinterApi& api = GetPrinterApi(nSpoolerTable);
  // The document goes to the printer's own port: no output file is named, so the port name
  // cannot be taken for a file to write.
  CStringW name(documentName ? documentName : u"");
  WCHAR datatype[] = u"raw";
  DOC_INFO_1W doc = {const_cast<LPWSTR>(name.GetString()), nullptr, datatype};
  nRawJobId = hDataPrinter ? api.StartDocPrinterW(hDataPrinter, 1, reinterpret_cast<LPBYTE>(&doc)) : 0;
  if (!nRawJobId) {
    // Nothing is sent without a document; the end still closes the data handle.
    return FALSE;
  }
  api.StartPagePrinter(hDataPrinter);
  // The job's writes are judged on their own: a failure of an earlier job is not this one's.
  bWriteFailed = 0;
  dwWriteError = 0;
  CallOpenOutput(*this);
  return TRUE;
}

BOOL CDev::EndRawJob() {
  BOOL ok = TRUE;
  if (nRawJobId) {
    FlushOutput(*this);
    CallCloseOutput(*this);
    const CPrinterApi& api = GetPrinterApi(nSpoolerTable);
    if (!api.EndPagePrinter(hDataPrinter)) ok = FALSE;
    if (!api.EndDocPrinter(hDataPrinter)) ok = FALSE;
    // Bytes the printer did not take (a write that failed or took only part) did not reach it.
    if (bWriteFailed) ok = FALSE;
    nRawJobId = 0;
  } else {
    ok = FALSE;
  }
  WinEndAccessRegistry();
  return ok;
}

BOOL CDev::AbortRawJob() {
  BOOL ok = FALSE;
  if (nRawJobId) {
    // No flush: the commands still buffered never reach the printer.
    CallCloseOutput(*this);
    ok = GetPrinterApi(nSpoolerTable).AbortPrinter(hDataPrinter);
    nRawJobId = 0;
  }
  WinEndAccessRegistry();
  return ok;
}

BOOL CDev::IsRawJobOpen() { return nRawJobId != 0; }

int CDev::WriteRawJobBody(int) { return 1; }
