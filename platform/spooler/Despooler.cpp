// The despooler: a spooled job's data through the spooler-side entry points of its driver.
#include "platform/spooler/Despooler.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/modules/Modules.h"
#include "platform/spooler/PrinterHandle.h"

namespace {

std::atomic<DWORD> g_pieceSize{4096};

typedef HANDLE (*PFN_DrvSplStartDoc)(HANDLE, DWORD);
typedef BOOL (*PFN_DrvSplWritePrinter)(HANDLE, LPVOID, DWORD, LPDWORD);
typedef BOOL (*PFN_DrvSplJob)(HANDLE);

// The handles of one despooling run, given back on every path.
struct SPrinterCloser {
  void operator()(HANDLE h) const { ClosePrinter(h); }
};
struct SModuleFreer {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using CPrinterHolder = std::unique_ptr<std::remove_pointer_t<HANDLE>, SPrinterCloser>;
using CModuleHolder = std::unique_ptr<std::remove_pointer_t<HMODULE>, SModuleFreer>;

BOOL Fail(DWORD jobId, DWORD error) {
  QvSetJobStatus(jobId, JOB_STATUS_ERROR, error);
  SetLastError(error);
  return FALSE;
}

uint64_t PortBytes(DWORD portJob) {
  QvJobInfo j;
  return QvGetJob(portJob, j) ? j.bytes : 0;
}

}  // namespace

void QvSetDespoolPieceSize(DWORD bytes) { g_pieceSize = bytes ? bytes : 4096; }

void QvInstallDriverDespooler() { QvSetDespooler(&QvDespoolToDriver); }

BOOL QvDespoolToDriver(DWORD jobId) {
  QvJobInfo job;
  if (!QvGetJob(jobId, job)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (QvClassifyDatatype(job.datatype) != QvDatatype::Emf) return Fail(jobId, ERROR_INVALID_DATATYPE);

  // The driver runs for the job's user, as on a spooler thread serving that client.
  QvSpoolerClientScope client(job.user.c_str());
  HANDLE h = nullptr;
  if (!OpenPrinterW(job.printer.data(), &h, nullptr)) return Fail(jobId, GetLastError());
  CPrinterHolder printer(h);

  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(std::max<DWORD>(needed, sizeof(DRIVER_INFO_2W)));
  if (!GetPrinterDriverW(h, nullptr, 2, info.data(), static_cast<DWORD>(info.size()), &needed))
    return Fail(jobId, GetLastError());
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  if (!driver->pConfigFile || !*driver->pConfigFile) return Fail(jobId, ERROR_UNKNOWN_PRINTER_DRIVER);

  CModuleHolder module(LoadLibraryW(driver->pConfigFile));
  if (!module) return Fail(jobId, GetLastError());
  auto startDoc = reinterpret_cast<PFN_DrvSplStartDoc>(GetProcAddress(module.get(), "DrvSplStartDoc"));
  auto write = reinterpret_cast<PFN_DrvSplWritePrinter>(GetProcAddress(module.get(), "DrvSplWritePrinter"));
  auto endDoc = reinterpret_cast<PFN_DrvSplJob>(GetProcAddress(module.get(), "DrvSplEndDoc"));
  auto close = reinterpret_cast<PFN_DrvSplJob>(GetProcAddress(module.get(), "DrvSplClose"));
  if (!startDoc || !write || !endDoc || !close) return Fail(jobId, ERROR_PROC_NOT_FOUND);

  // The driver's printer writes on this handle go straight to the port.
  std::u16string name = job.document;
  WCHAR raw[] = u"RAW";
  DOC_INFO_1W doc = {name.data(), nullptr, raw};
  const DWORD portJob = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!portJob) return Fail(jobId, GetLastError());

  DWORD error = ERROR_SUCCESS;
  SetLastError(ERROR_SUCCESS);
  HANDLE driverJob = startDoc(h, jobId);
  if (!driverJob) {
    error = GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
    AbortPrinter(h);
    return Fail(jobId, error);
  }
  // The spool data is read one stored piece at a time, so a long job is never held whole.
  const size_t piece = g_pieceSize.load();
  std::vector<BYTE> data;
  for (DWORD index = 0; !error; ++index) {
    if (!QvReadJobDataPiece(jobId, index, data)) {
      if (GetLastError() != ERROR_NO_MORE_ITEMS) error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
      break;
    }
    for (size_t at = 0; at < data.size(); at += piece) {
      const DWORD n = static_cast<DWORD>(std::min(piece, data.size() - at));
      DWORD written = 0;
      SetLastError(ERROR_SUCCESS);
      if (!write(driverJob, data.data() + at, n, &written) || written != n) {
        error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        break;
      }
    }
  }
  SetLastError(ERROR_SUCCESS);
  if (!endDoc(driverJob) && !error) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  SetLastError(ERROR_SUCCESS);
  if (!close(driverJob) && !error) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  SetLastError(ERROR_SUCCESS);
  if (!EndDocPrinter(h) && !error) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  // A stream that gave the printer nothing (empty, or no record the driver could use) printed
  // nothing.
  if (!error && PortBytes(portJob) == 0) error = ERROR_INVALID_DATA;
  if (error) return Fail(jobId, error);
  QvSetJobStatus(jobId, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, 0);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
