// The despooler: a spooled job's data through the spooler-side entry points of its driver.
#include "platform/spooler/Despooler.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/modules/Modules.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/PrinterHandle.h"

namespace {

std::atomic<DWORD> g_pieceSize{4096};
thread_local int t_despooling = 0;
thread_local DWORD t_despooledJob = 0;

// Marks the thread as despooling the job for one run; runs may nest (a driver that prints as it
// despools).
class CDespoolingMark {
 public:
  explicit CDespoolingMark(DWORD jobId) : m_outer(t_despooledJob) {
    ++t_despooling;
    t_despooledJob = jobId;
  }
  ~CDespoolingMark() {
    --t_despooling;
    t_despooledJob = m_outer;
  }
  CDespoolingMark(const CDespoolingMark&) = delete;
  CDespoolingMark& operator=(const CDespoolingMark&) = delete;

 private:
  DWORD m_outer;
};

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

// Ends the job as failed, or as cancelled when a cancel stopped it.
BOOL Fail(DWORD jobId, DWORD error) {
  QvSetJobStatus(jobId, error == ERROR_PRINT_CANCELLED ? JOB_STATUS_DELETED : JOB_STATUS_ERROR, error);
  SetLastError(error);
  return FALSE;
}

bool Cancelled(DWORD jobId) {
  QvJobInfo j;
  return QvGetJob(jobId, j) && (j.status & JOB_STATUS_DELETED);
}

// The value names a file of the driver's own folder; a name with a folder in it is refused, so
// printer data can never make the spooler load a module from elsewhere.
bool DespoolModule(HANDLE printer, const QvDriverModule& config, std::u16string& path) {
  WCHAR value[] = u"SPLUserModePrinterDriver";
  DWORD type = 0, needed = 0;
  DWORD error = GetPrinterDataW(printer, value, &type, nullptr, 0, &needed);
  if (error == ERROR_FILE_NOT_FOUND) {
    path = config.Path();
    return true;
  }
  std::vector<BYTE> data(needed + 2, 0);
  if (error == ERROR_MORE_DATA) error = GetPrinterDataW(printer, value, &type, data.data(), needed, &needed);
  if (error != ERROR_SUCCESS || type != REG_SZ) {
    SetLastError(error ? error : ERROR_INVALID_DATA);
    return false;
  }
  std::u16string name;
  for (size_t i = 0; i + 1 < needed; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (!c) break;
    name += c;
  }
  if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"\\/:") != std::u16string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  path = config.Folder() + name;
  return true;
}

}  // namespace

void QvSetDespoolPieceSize(DWORD bytes) { g_pieceSize = bytes ? bytes : 4096; }

void QvInstallDriverDespooler() { QvSetDespooler(&QvDespoolToDriver); }

bool QvIsDespooling() { return t_despooling > 0; }

DWORD QvDespoolingJob() { return t_despooledJob; }

BOOL QvDespoolToDriver(DWORD jobId) {
  const CDespoolingMark despooling(jobId);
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

  // The driver is asked first whether the job may print at all.
  QvDriverModule config(h);
  if (!config.Loaded()) return Fail(jobId, GetLastError() ? GetLastError() : ERROR_UNKNOWN_PRINTER_DRIVER);
  if (auto query = config.Proc<PFN_DevQueryPrintEx>("DevQueryPrintEx")) {
    WCHAR reason[256] = {};
    DEVQUERYPRINT_INFO info = {sizeof(DEVQUERYPRINT_INFO), 1, h, nullptr, reason, 256, 0};
    SetLastError(ERROR_SUCCESS);
    if (!query(&info)) return Fail(jobId, GetLastError() ? GetLastError() : ERROR_NOT_SUPPORTED);
  }
  // The module that takes the job: the one "SPLUserModePrinterDriver" names in the driver's
  // folder, else the driver's configuration file.
  std::u16string modulePath;
  if (!DespoolModule(h, config, modulePath)) return Fail(jobId, GetLastError());
  CModuleHolder module(LoadLibraryW(modulePath.c_str()));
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
    QvFailDocPrinter(h, error);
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
  // A cancel of the job, wherever it met the run (a write the port stopped, spool data dropped
  // under the driver), ends it as cancelled. The port document opened on the job's printer while
  // it despools is the job's own record, so a cancel of one is a cancel of the other.
  if (error == ERROR_PRINT_CANCELLED || Cancelled(jobId)) error = ERROR_PRINT_CANCELLED;
  // A stream that gave the printer nothing (empty, or no record the driver could use) printed
  // nothing.
  uint64_t sent = 0;
  if (!error && QvGetDocPrinterBytes(h, &sent) && sent == 0) error = ERROR_INVALID_DATA;
  if (error) {
    // The document on the port ends as this job does, never as printed.
    if (error == ERROR_PRINT_CANCELLED)
      AbortPrinter(h);
    else
      QvFailDocPrinter(h, error);
    return Fail(jobId, error);
  }
  SetLastError(ERROR_SUCCESS);
  DWORD unrecorded = 0;
  // The port job and this one end printed in one commit.
  if (!QvEndDespooledDocPrinter(h, jobId)) {
    error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    // The printer has the job; only the records failed.
    if (error == QV_ERROR_PRINTED_NOT_RECORDED && QvJobPrintedUnrecorded(portJob, &unrecorded)) error = ERROR_SUCCESS;
  }
  if (error) return Fail(jobId, error);
  if (unrecorded) {
    // This job's record is ended on its own where the store takes it now; what the user is told
    // must keep them from printing it twice.
    QvSetJobStatus(jobId, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, 0);
    QvRememberPrintedUnrecorded(jobId, unrecorded);
    SetLastError(QV_ERROR_PRINTED_NOT_RECORDED);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
