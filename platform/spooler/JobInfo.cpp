// GetJobW: a job's record as the platform's level 1 gives it.
#include <ctime>

#include "platform/base/Clock.h"
#include "platform/base/ErrorText.h"
#include "platform/spooler/InfoPacker.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/Spooler.h"
#include "platform/text/String.h"

// Answers a job's level 1 record to a caller holding a handle of the job's printer. It checks the
// arguments, loads the job and the handle's printer row, converts the submission time and error
// text, and packs everything into the caller's buffer.
BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = QvPrinterFromHandle(hPrinter, false);
  if (!h) return FALSE;
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  QvJobInfo job;
  QvPrinterRow row;
  // An unknown job and a job of another printer end in the same error.
  const bool ours = QvGetJob(JobId, job) && QvStore::Instance().Read([&](QvStore& s) {
    return QvLoadPrinter(s, h->printerId, row);
  }) && row.name == job.printer;
  if (!ours) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SYSTEMTIME submitted{};
  struct tm t{};
  const time_t when = static_cast<time_t>(job.submitted);
  // The time is given in UTC. C counts years from 1900 and months from 0, so tm_year 124 and
  // tm_mon 1 become 2024 and 2. If the conversion fails, the fields stay zero.
  if (gmtime_r(&when, &t)) {
    submitted.wYear = static_cast<WORD>(t.tm_year + 1900);
    submitted.wMonth = static_cast<WORD>(t.tm_mon + 1);
    submitted.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    submitted.wDay = static_cast<WORD>(t.tm_mday);
    submitted.wHour = static_cast<WORD>(t.tm_hour);
    submitted.wMinute = static_cast<WORD>(t.tm_min);
    submitted.wSecond = static_cast<WORD>(t.tm_sec);
  }
  const std::string status = (job.status & JOB_STATUS_ERROR) ? QvErrorText(job.error) : std::string();
  return QvPackInfo(sizeof(JOB_INFO_1W), pJob, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
    JOB_INFO_1W r{};
    r.JobId = job.id;
    r.pPrinterName = p.String(job.printer);
    r.pMachineName = nullptr;
    r.pUserName = p.String(job.user);
    r.pDocument = p.String(job.document);
    r.pDatatype = p.String(job.datatype);
    r.pStatus = status.empty() ? nullptr : p.String(CStringW::FromUtf8(status).GetString());
    r.Status = job.status;
    r.Priority = 1;
    r.TotalPages = job.pages;
    // Pages count as printed only once the whole job has.
    r.PagesPrinted = (job.status & JOB_STATUS_PRINTED) ? job.pages : 0;
    r.Submitted = submitted;
    p.Record(0, r);
  });
}
