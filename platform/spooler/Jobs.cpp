// Jobs: documents on a printer handle. RAW documents go straight to the printer's port; spooled
// documents are kept in the store for the printer's driver (the despooler seam). Closing a
// printer handle also lives here, since it ends the handle's open document.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/spooler/Despooler.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/Spooler.h"

namespace {

std::atomic<DWORD> g_connectMs{10000};
std::atomic<DWORD> g_writeMs{60000};
std::atomic<DWORD> g_closeMs{10000};
std::atomic<DWORD> g_lockMs{300000};
std::atomic<QvPortWaitFunction> g_waitNotice{nullptr};
std::atomic<QvDespoolFunction> g_despooler{nullptr};

constexpr DWORD kJobEnded = JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED;

// The spool data of ended jobs that should not keep it: failed and deleted jobs, and printed
// ones unless their printer keeps printed jobs. Both queries start from the job's own key or from
// the stored data, never from the whole table of job records.
#define QV_DROPS_ITS_DATA "((j.status & 258) != 0 OR ((j.status & 128) != 0 AND (p.attributes & 256) = 0))"
#define QV_ENDED_JOB_DATA                                                                         \
  "job_data WHERE job IN (SELECT d.job FROM job_data d JOIN jobs j ON j.id=d.job "                \
  "JOIN printers p ON p.id=j.printer WHERE " QV_DROPS_ITS_DATA ")"
const char* const kDropEndedData = "DELETE FROM " QV_ENDED_JOB_DATA;
const char* const kAnyEndedData = "SELECT EXISTS(SELECT 1 FROM " QV_ENDED_JOB_DATA ")";
const char* const kDropJobData =
    "DELETE FROM job_data WHERE job=?1 AND EXISTS(SELECT 1 FROM jobs j JOIN printers p ON p.id=j.printer "
    "WHERE j.id=?1 AND " QV_DROPS_ITS_DATA ")";
#undef QV_ENDED_JOB_DATA
#undef QV_DROPS_ITS_DATA
static_assert((JOB_STATUS_ERROR | JOB_STATUS_DELETED) == 258 && JOB_STATUS_PRINTED == 128 &&
              PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS == 256);

void DropEndedData(QvStore& s, DWORD jobId) { s.Prepare(kDropJobData).Bind(1, jobId).Run(); }

// When a process started (clock ticks after boot), so that a reused process id is not taken
// for the owner of a job; 0 when it cannot be read.
int64_t ProcessStart(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // The fields after the name: state is the 3rd of the line, starttime the 22nd.
  for (int i = 3; i <= 22 && (fields >> field); ++i)
    if (i == 22) return std::strtoll(field.c_str(), nullptr, 10);
  return 0;
}

bool OwnerAlive(long pid, int64_t start) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(getpid())) return true;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  return start == 0 || ProcessStart(pid) == start;
}

// Sets a job's status and error; a job cancelled meanwhile stays cancelled, with no error of the
// run it interrupted. A job that has ended loses the spool data it does not keep. False when
// there is no such job.
bool SetJobStatus(QvStore& s, DWORD jobId, DWORD status, DWORD error) {
  s.Prepare("UPDATE jobs SET error=CASE WHEN status & 256 THEN error ELSE ?3 END, "
            "status=CASE WHEN status & 256 THEN status ELSE ?2 END WHERE id=?1")
      .Bind(1, jobId)
      .Bind(2, status)
      .Bind(3, error)
      .Run();
  if (s.Changes() == 0) return false;
  if (status & kJobEnded) DropEndedData(s, jobId);
  return true;
}

// Returns the status the record has now. A job that printed is on the disk before its printing
// is told (the one commit of a job that syncs), and with it the spooled job it was despooled
// from (`despooled`, 0 for none), which printed with it unless the port job was cancelled.
DWORD UpdateJob(DWORD id, DWORD status, const QvOpenJob& job, DWORD despooled = 0) {
  return QvStore::Instance().Write([&](QvStore& s) {
    // A job cancelled meanwhile stays cancelled.
    // The port document of a despooled job counts its bytes as the record's bytes sent.
    s.Prepare(job.despooled ? "UPDATE jobs SET status=CASE WHEN status & 256 THEN status ELSE ?2 END, pages=MAX(pages, ?3), "
                              "sent=?4, error=?5 WHERE id=?1"
                            : "UPDATE jobs SET status=CASE WHEN status & 256 THEN status ELSE ?2 END, pages=?3, bytes=?4, "
                              "error=?5 WHERE id=?1")
        .Bind(1, id)
        .Bind(2, status)
        .Bind(3, job.pages)
        .Bind(4, static_cast<int64_t>(job.bytes))
        .Bind(5, job.error)
        .Run();
    if (status & kJobEnded) DropEndedData(s, id);
    auto q = s.Prepare("SELECT status FROM jobs WHERE id=?1");
    q.Bind(1, id);
    const DWORD now = q.Step() ? static_cast<DWORD>(q.Int(0)) : DWORD{0};
    if (now & JOB_STATUS_PRINTED) {
      s.MarkDurable();
      if (despooled) SetJobStatus(s, despooled, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, 0);
    }
    return now;
  });
}

// Spool data waits in the open job until this much has come and then goes into the store in one
// transaction: a stream written record by record costs a few transactions, not one a record, and
// the spooling process holds no more than about this much of it, whatever the job's size.
constexpr size_t kSpoolChunkBytes = size_t{1} << 16;
// Within the transaction the chunk is stored as rows of at most this many bytes, all of about one
// size, which the despooling process reads one at a time: what it holds of the job (the row, the
// store's value of it and the cache's pages it read) stays that small while the driver prints it.
constexpr size_t kSpoolRowBytes = size_t{1} << 14;

// Stores the job's pending spool data as its next rows, with what else `also` writes in the same
// transaction; a store failure throws and keeps the data pending.
template <class F>
void StorePendingData(QvOpenJob& job, F&& also) {
  const size_t size = job.pending.size();
  const size_t rows = (size + kSpoolRowBytes - 1) / kSpoolRowBytes;
  QvStore::Instance().Write([&](QvStore& s) {
    for (size_t i = 0, at = 0; i < rows; ++i) {
      const size_t end = size * (i + 1) / rows;
      s.Prepare("INSERT INTO job_data(job, seq, bytes) VALUES(?1,?2,?3)")
          .Bind(1, job.id)
          .Bind(2, job.chunks + static_cast<int64_t>(i))
          .BindBlob(3, job.pending.data() + at, end - at)
          .Run();
      at = end;
    }
    also();
  });
  if (rows == 0) return;
  job.chunks += static_cast<int64_t>(rows);
  job.pending.clear();
  QvStore::Instance().ReleaseCache();
}
void StorePendingData(QvOpenJob& job) {
  if (!job.pending.empty()) StorePendingData(job, [] {});
}

void NoteUnrecordedFailure(DWORD jobId, DWORD error);

// How a document ends: delivered (EndDocPrinter), dropped (AbortPrinter) or failed by its writer
// (QvFailDocPrinter).
enum class EJobEnd { Deliver, Abort, Fail };

// The status a raw job ends with when it did not print: cancelled when a cancel stopped it.
DWORD UnprintedStatus(DWORD error) { return error == ERROR_PRINT_CANCELLED ? JOB_STATUS_DELETED : JOB_STATUS_ERROR; }

// Ends the handle's document; the caller holds the handle's lock. Returns the error of a raw
// job's port (0 when every byte was delivered); *spooled receives the id of a job left for the
// driver. A failed document ends with `failure` unless its port failed first. A raw job that
// prints ends the spooled job it was despooled from (`despooled`) in the same commit.
DWORD FinishJob(QvPrinterHandle& h, EJobEnd how, DWORD failure, DWORD* spooled, DWORD despooled = 0) {
  *spooled = 0;
  if (how == EJobEnd::Deliver && !h.job->raw) {
    // The last of the data and the job's end, waiting for its driver, in one transaction; a
    // failure to store them leaves the document open.
    QvOpenJob& open = *h.job;
    StorePendingData(open, [&] { UpdateJob(open.id, 0, open); });
    *spooled = open.id;
    h.job.reset();
    return ERROR_SUCCESS;
  }
  std::unique_ptr<QvOpenJob> job = std::move(h.job);
  DWORD error = ERROR_SUCCESS;
  if (job->port) {
    DWORD closeError = ERROR_SUCCESS;
    // Only a delivered job waits for its printer; the others' connections are reset.
    if (how != EJobEnd::Deliver)
      job->port->Abort();
    else if (!job->port->Close(&closeError))
      // The close waits only for the printer to end the connection: a wait that runs out there
      // is a printer that kept it open after the job's last byte, not one that stopped reading.
      error = closeError == ERROR_SEM_TIMEOUT ? QV_ERROR_PRINTER_KEPT_OPEN : closeError;
    job->port.reset();
  }
  if (how == EJobEnd::Fail && !job->error) job->error = failure ? failure : ERROR_WRITE_FAULT;
  if (error && !job->error) job->error = error;
  // A raw job that failed on its port ends failed, with the port's error.
  if (how == EJobEnd::Deliver && job->raw) error = job->error;
  if (how == EJobEnd::Deliver && job->raw && !job->error) {
    // The printer has the job: a store that fails now loses its record, not the job.
    try {
      DWORD fault;
      if (QvFaultTake("UpdateJobRecord", &fault)) throw QvStoreError(fault, "scripted store failure");
      // A cancel that came as the printer ended the connection wins: the job and the
      // document it was despooled from are told as cancelled alike.
      if (UpdateJob(job->id, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, *job, despooled) & JOB_STATUS_DELETED)
        return ERROR_PRINT_CANCELLED;
    } catch (const QvStoreError& e) {
      // A despooled job's bytes are those it spooled: its note keeps them as they are.
      QvRememberPrintedUnrecorded(job->id, e.Code(), job->pages, job->despooled ? 0 : job->bytes);
      return QV_ERROR_PRINTED_NOT_RECORDED;
    }
    return ERROR_SUCCESS;
  }
  DWORD status;
  try {
    if (how == EJobEnd::Abort) {
      status = JOB_STATUS_DELETED;
      QvStore::Instance().Write([&](QvStore& s) { s.Prepare("DELETE FROM job_data WHERE job=?1").Bind(1, job->id).Run(); });
    } else {
      status = UnprintedStatus(job->error);
    }
    UpdateJob(job->id, status, *job);
  } catch (const QvStoreError& e) {
    // The record cannot say how the job ended: a note does, for the next start.
    if (how != EJobEnd::Deliver || job->raw)
      NoteUnrecordedFailure(job->id, how == EJobEnd::Abort ? ERROR_PRINT_CANCELLED : job->error ? job->error : e.Code());
    throw;
  }
  return error;
}

// True when the job, or the spooled job whose despooling opened it, was cancelled. A store that
// cannot be read stops nothing.
bool JobCancelled(DWORD id, DWORD despooled) {
  try {
    return QvStore::Instance().ReadOne([&](QvStore& s) {
      auto q = s.Prepare("SELECT EXISTS(SELECT 1 FROM jobs WHERE id IN (?1, ?2) AND (status & 256) != 0)");
      q.Bind(1, id).Bind(2, despooled);
      return q.Step() && q.Int(0) != 0;
    });
  } catch (const QvStoreError&) {
    return false;
  }
}

std::shared_ptr<QvPrinterHandle> JobHandle(HANDLE hPrinter) { return QvPrinterFromHandle(hPrinter, false); }

// Runs a spooler function on the handle's open document, under the handle's lock; FALSE with
// ERROR_SPL_NO_STARTDOC when the handle has none.
template <class F>
BOOL OnOpenJob(const char* function, HANDLE hPrinter, F&& body) {
  return QvGuardedCall(function, FALSE, [&]() -> BOOL {
    auto h = JobHandle(hPrinter);
    if (!h) return FALSE;
    std::lock_guard<std::mutex> g(h->lock);
    if (!h->job) {
      SetLastError(ERROR_SPL_NO_STARTDOC);
      return FALSE;
    }
    return body(*h);
  });
}

}  // namespace

void QvSpoolerSetPortTimeouts(DWORD connectMs, DWORD writeMs) {
  if (connectMs) g_connectMs = connectMs;
  if (writeMs) g_writeMs = writeMs;
}

void QvSpoolerSetDeliveryTimeouts(DWORD closeMs, DWORD lockMs) {
  if (closeMs) g_closeMs = closeMs;
  if (lockMs) g_lockMs = lockMs;
}

void QvSpoolerSetPortWaitNotice(QvPortWaitFunction notice) { g_waitNotice = notice; }

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return QvGuardedCall("StartDocPrinterW", DWORD{0}, [&]() -> DWORD {
    auto h = JobHandle(hPrinter);
    if (!h) return 0;
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return 0;
    }
    if (!pDocInfo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (!(h->access & PRINTER_ACCESS_USE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    DOC_INFO_1W doc;
    std::memcpy(&doc, pDocInfo, sizeof(doc));
    for (LPWSTR t : {doc.pDocName, doc.pOutputFile, doc.pDatatype})
      if (qv_wcsnlen(t, kQvMaxSpoolerText + 1) > kQvMaxSpoolerText) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
    std::lock_guard<std::mutex> g(h->lock);
    if (h->job) {
      SetLastError(ERROR_INVALID_PRINTER_STATE);
      return 0;
    }
    QvPrinterRow row;
    if (!QvStore::Instance().ReadOne([&](QvStore& s) { return QvLoadPrinter(s, h->printerId, row); })) {
      SetLastError(ERROR_PRINTER_DELETED);
      return 0;
    }
    std::u16string datatype = doc.pDatatype && *doc.pDatatype ? std::u16string(doc.pDatatype)
                              : !h->datatype.empty()          ? h->datatype
                              : !row.datatype.empty()         ? row.datatype
                                                              : std::u16string(u"RAW");
    QvDatatype kind = QvClassifyDatatype(datatype);
    if (kind == QvDatatype::Unknown) {
      SetLastError(ERROR_INVALID_DATATYPE);
      return 0;
    }
    // A document's output file that names the printer's own port is that port.
    std::u16string output = row.port;
    if (doc.pOutputFile && *doc.pOutputFile && QvStoreFold(doc.pOutputFile) != QvStoreFold(row.port))
      output = doc.pOutputFile;

    auto job = std::make_unique<QvOpenJob>();
    job->raw = kind == QvDatatype::Raw;
    if (job->raw) {
      QvPort::Address address;
      if (!QvPort::Parse(output, address)) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return 0;
      }
      DWORD error = ERROR_SUCCESS;
      QvPort::Timeouts timeouts;
      timeouts.connectMs = g_connectMs;
      timeouts.writeMs = g_writeMs;
      timeouts.closeMs = g_closeMs;
      timeouts.lockMs = g_lockMs;
      QvPortWaitFunction notice = g_waitNotice.load();
      job->port = QvPort::Open(
          address, timeouts, [&] { if (notice) notice(output.c_str()); }, &error);
      if (!job->port) {
        SetLastError(error);
        return 0;
      }
    }
    std::u16string user = QvThreadUser();
    std::u16string name = QvText(doc.pDocName);
    // The RAW document the despooler opens on the printer of the job it despools is that job's
    // delivery: it takes the job's record (printing, owned by this process) instead of a new one.
    const DWORD despooling = job->raw ? QvDespoolingJob() : 0;
    if (despooling && QvStore::Instance().Write([&](QvStore& s) {
          // A job that ended meanwhile (a cancel) keeps its status; the port document then ends as it did.
          s.Prepare("UPDATE jobs SET status=CASE WHEN status & 386 THEN status ELSE status | ?3 END, output=?4, "
                    "owner_pid=?5, owner_start=?6 WHERE id=?1 AND printer=?2")
              .Bind(1, despooling)
              .Bind(2, row.id)
              .Bind(3, JOB_STATUS_PRINTING)
              .Bind(4, output)
              .Bind(5, static_cast<int64_t>(getpid()))
              .Bind(6, ProcessStart(getpid()))
              .Run();
          return s.Changes() > 0;
        })) {
      job->id = despooling;
      job->despooled = true;
    } else job->id = QvStore::Instance().Write([&](QvStore& s) {
      auto q = s.Prepare(
          "INSERT INTO jobs(printer, document, user, datatype, output, status, submitted, owner_pid, owner_start) "
          "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
      q.Bind(1, row.id).Bind(2, name).Bind(3, user).Bind(4, datatype).Bind(5, output);
      q.Bind(6, JOB_STATUS_SPOOLING | (job->raw ? JOB_STATUS_PRINTING : 0)).Bind(7, static_cast<int64_t>(time(nullptr)));
      q.Bind(8, static_cast<int64_t>(getpid())).Bind(9, ProcessStart(getpid()));
      q.Run();
      return static_cast<DWORD>(s.LastInsertId());
    });
    DWORD id = job->id;
    // A cancel of this job, or of the spooled job being despooled into it, stops its port.
    if (job->port) job->port->SetStopCheck([id, despooled = QvDespoolingJob()] { return JobCancelled(id, despooled); });
    h->job = std::move(job);
    return id;
  });
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  return OnOpenJob("StartPagePrinter", hPrinter, [](QvPrinterHandle& h) -> BOOL {
    ++h.job->pages;
    return TRUE;
  });
}

BOOL EndPagePrinter(HANDLE hPrinter) {
  return OnOpenJob("EndPagePrinter", hPrinter, [](QvPrinterHandle&) -> BOOL { return TRUE; });
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten) *pcWritten = 0;
  return QvGuardedCall("WritePrinter", FALSE, [&]() -> BOOL {
    auto h = JobHandle(hPrinter);
    if (!h) return FALSE;
    if (!pcWritten || (!pBuf && cbBuf)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::lock_guard<std::mutex> g(h->lock);
    QvOpenJob* job = h->job.get();
    if (!job) {
      SetLastError(ERROR_SPL_NO_STARTDOC);
      return FALSE;
    }
    if (cbBuf == 0) return TRUE;
    const BYTE* bytes = static_cast<const BYTE*>(pBuf);
    if (!job->raw) {
      const size_t before = job->pending.size();
      job->pending.insert(job->pending.end(), bytes, bytes + cbBuf);
      if (job->pending.size() >= kSpoolChunkBytes) {
        try {
          StorePendingData(*job);
        } catch (...) {
          job->pending.resize(before);  // the call fails and takes none of its bytes
          throw;
        }
      }
      job->bytes += cbBuf;
      *pcWritten = cbBuf;
      return TRUE;
    }
    size_t limit = QvFaultShortWriteLimit();
    size_t size = limit && limit < cbBuf ? limit : cbBuf;
    DWORD error = ERROR_SUCCESS;
    size_t taken = job->port->Write(bytes, size, &error);
    job->bytes += taken;
    *pcWritten = static_cast<DWORD>(taken);
    if (taken < size && !job->error) {
      // The port failed: the job is failed (or cancelled) whatever its writer does next.
      job->error = error ? error : ERROR_WRITE_FAULT;
      UpdateJob(job->id, JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING | UnprintedStatus(job->error), *job);
    }
    if (taken == 0) {
      // Nothing reached the port: the call fails.
      SetLastError(job->error);
      return FALSE;
    }
    return TRUE;  // a part that the port took counts; the next call meets the port's failure
  });
}

BOOL QvEndDespooledDocPrinter(HANDLE hPrinter, DWORD despooled) {
  return OnOpenJob("QvEndDespooledDocPrinter", hPrinter, [&](QvPrinterHandle& h) -> BOOL {
    DWORD spooled = 0;
    if (DWORD error = FinishJob(h, EJobEnd::Deliver, 0, &spooled, h.job->raw ? despooled : 0)) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL EndDocPrinter(HANDLE hPrinter) {
  DWORD spooled = 0;
  BOOL ok = OnOpenJob("EndDocPrinter", hPrinter, [&](QvPrinterHandle& h) -> BOOL {
    if (DWORD error = FinishJob(h, EJobEnd::Deliver, 0, &spooled)) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
  // A finished spooled document goes on to the driver, outside the handle's lock.
  if (spooled && g_despooler.load()) {
    DWORD keep = GetLastError();
    QvDespoolJob(spooled);
    SetLastError(keep);
  }
  return ok;
}

BOOL AbortPrinter(HANDLE hPrinter) {
  return OnOpenJob("AbortPrinter", hPrinter, [](QvPrinterHandle& h) -> BOOL {
    DWORD spooled;
    FinishJob(h, EJobEnd::Abort, 0, &spooled);
    return TRUE;
  });
}

BOOL QvFailDocPrinter(HANDLE hPrinter, DWORD error) {
  return OnOpenJob("QvFailDocPrinter", hPrinter, [&](QvPrinterHandle& h) -> BOOL {
    DWORD spooled;
    FinishJob(h, EJobEnd::Fail, error, &spooled);
    return TRUE;
  });
}

BOOL QvGetDocPrinterBytes(HANDLE hPrinter, uint64_t* bytes) {
  return OnOpenJob("QvGetDocPrinterBytes", hPrinter, [&](QvPrinterHandle& h) -> BOOL {
    *bytes = h.job->bytes;
    return TRUE;
  });
}

BOOL ClosePrinter(HANDLE hPrinter) {
  DWORD spooled = 0;
  BOOL ok = QvGuardedCall("ClosePrinter", FALSE, [&]() -> BOOL {
    auto h = QvPrinterFromHandle(hPrinter, true);
    if (!h) return FALSE;
    {
      std::lock_guard<std::mutex> g(h->lock);
      if (h->job) {
        try {
          FinishJob(*h, EJobEnd::Deliver, 0, &spooled);
        } catch (const QvStoreError& e) {
          // A document whose end could not be stored failed with the store's error; when its
          // record cannot say so either, a note tells the next start.
          if (h->job) NoteUnrecordedFailure(h->job->id, h->job->error ? h->job->error : e.Code());
          h->job.reset();  // the handle closes whatever the store says
        } catch (...) {
          h->job.reset();
        }
      }
    }
    return QvReleaseHandle(hPrinter);
  });
  if (spooled && g_despooler.load()) {
    DWORD keep = GetLastError();
    QvDespoolJob(spooled);
    SetLastError(keep);
  }
  return ok;
}

// ---- Job records and the despooler seam ------------------------------------------------------

namespace {

constexpr const char* kJobColumns =
    "SELECT j.id, p.name, j.document, j.user, j.datatype, j.output, j.status, j.pages, j.bytes, j.submitted, "
    "j.error, j.sent FROM jobs j JOIN printers p ON p.id=j.printer ";

QvJobInfo JobRow(const QvStatement& q) {
  QvJobInfo j;
  j.id = static_cast<DWORD>(q.Int(0));
  j.printer = q.Text(1);
  j.document = q.Text(2);
  j.user = q.Text(3);
  j.datatype = q.Text(4);
  j.output = q.Text(5);
  j.status = static_cast<DWORD>(q.Int(6));
  j.pages = static_cast<DWORD>(q.Int(7));
  j.bytes = static_cast<uint64_t>(q.Int(8));
  j.submitted = q.Int(9);
  j.error = static_cast<DWORD>(q.Int(10));
  j.sent = static_cast<uint64_t>(q.Int(11));
  return j;
}

}  // namespace

std::vector<QvJobInfo> QvEnumJobs(LPCWSTR printer) {
  std::vector<QvJobInfo> jobs;
  QvGuardedCall("QvEnumJobs", FALSE, [&]() -> BOOL {
    QvRecoverJobs();
    QvStore::Instance().Read([&](QvStore& s) {
      // One printer's jobs are found through its name and the index of jobs by printer.
      auto q = s.Prepare(printer ? (std::string(kJobColumns) + "WHERE p.folded=?1 ORDER BY j.printer, j.id").c_str()
                                 : (std::string(kJobColumns) + "ORDER BY j.id").c_str());
      if (printer) q.Bind(1, QvStoreFold(printer));
      while (q.Step()) jobs.push_back(JobRow(q));
    });
    return TRUE;
  });
  return jobs;
}

BOOL QvGetJob(DWORD jobId, QvJobInfo& job) {
  return QvGuardedCall("QvGetJob", FALSE, [&]() -> BOOL {
    QvRecoverJobs();
    const bool found = QvStore::Instance().ReadOne([&](QvStore& s) {
      auto q = s.Prepare((std::string(kJobColumns) + "WHERE j.id=?1").c_str());
      q.Bind(1, jobId);
      if (!q.Step()) return false;
      job = JobRow(q);
      return true;
    });
    if (!found) SetLastError(ERROR_INVALID_PARAMETER);
    return found ? TRUE : FALSE;
  });
}

BOOL QvReadJobData(DWORD jobId, std::vector<BYTE>& data) {
  data.clear();
  return QvGuardedCall("QvReadJobData", FALSE, [&]() -> BOOL {
    bool found = QvStore::Instance().Read([&](QvStore& s) {
      auto j = s.Prepare("SELECT 1 FROM jobs WHERE id=?1");
      j.Bind(1, jobId);
      if (!j.Step()) return false;
      auto q = s.Prepare("SELECT bytes FROM job_data WHERE job=?1 ORDER BY seq");
      q.Bind(1, jobId);
      while (q.Step()) {
        std::vector<BYTE> chunk = q.Blob(0);
        data.insert(data.end(), chunk.begin(), chunk.end());
      }
      return true;
    });
    if (!found) SetLastError(ERROR_INVALID_PARAMETER);
    return found ? TRUE : FALSE;
  });
}

BOOL QvReadJobDataPiece(DWORD jobId, DWORD index, std::vector<BYTE>& piece) {
  piece.clear();
  return QvGuardedCall("QvReadJobDataPiece", FALSE, [&]() -> BOOL {
    DWORD error = ERROR_SUCCESS;
    // One statement tells the piece, a piece past the last and a job that is gone apart.
    QvStore::Instance().ReadOne([&](QvStore& s) {
      auto q = s.Prepare("SELECT d.bytes FROM jobs j LEFT JOIN job_data d ON d.job=j.id AND d.seq=?2 WHERE j.id=?1");
      q.Bind(1, jobId).Bind(2, index);
      if (!q.Step()) {
        error = ERROR_INVALID_PARAMETER;
        return false;
      }
      if (q.IsNull(0)) {
        error = ERROR_NO_MORE_ITEMS;
        return false;
      }
      piece = q.Blob(0);
      return true;
    });
    QvStore::Instance().ReleaseCache();
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

void QvSetDespooler(QvDespoolFunction despooler) { g_despooler = despooler; }

BOOL QvDespoolJob(DWORD jobId) {
  QvDespoolFunction despooler = g_despooler.load();
  bool known = QvGuardedCall("QvDespoolJob", false, [&]() {
    return QvStore::Instance().ReadOne([&](QvStore& s) {
      auto q = s.Prepare("SELECT 1 FROM jobs WHERE id=?1");
      q.Bind(1, jobId);
      return q.Step();
    });
  });
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!despooler) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  return despooler(jobId);
}

namespace {
std::mutex g_unrecordedLock;
std::map<DWORD, DWORD> g_unrecorded;  // job id -> the store's error
}  // namespace

namespace {

constexpr char kPrintedNote[] = "system.db-printed-";
// A job that failed while its record could not be written leaves a note of the error it failed
// with, so that the next start records that error instead of the end of its process: the job's
// id, its submission time and the error.
constexpr char kFailedNote[] = "system.db-failed-";

// The files of the root's folder whose names begin with the prefix: each name after the prefix,
// with the file's path.
std::vector<std::pair<std::string, std::string>> NotesOf(const char* prefix) {
  std::vector<std::pair<std::string, std::string>> found;
  const std::string folder = QvStore::RootFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  const size_t length = std::strlen(prefix);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, length, prefix) == 0) found.emplace_back(name.substr(length), folder + "/" + name);
  }
  closedir(dir);
  return found;
}

struct SFailedNote {
  std::string path;
  int64_t submitted = 0;
  DWORD error = 0;
};
std::map<DWORD, SFailedNote> FailedNotes() {
  std::map<DWORD, SFailedNote> notes;
  for (const auto& [rest, path] : NotesOf(kFailedNote)) {
    unsigned long id = 0, error = 0;
    long long submitted = 0;
    char end = 0;
    if (std::sscanf(rest.c_str(), "%lu-%lld-%lu%c", &id, &submitted, &error, &end) != 3 || id == 0 ||
        id > 0xFFFFFFFFul || error == 0 || error > 0xFFFFFFFFul)
      continue;
    notes[static_cast<DWORD>(id)] = {path, submitted, static_cast<DWORD>(error)};
  }
  return notes;
}

// The notes of printed jobs whose records could not say so, by job id: the job's submission
// time (so that a note never stands for another store's job of the same id), its pages and bytes.
struct SPrintedNote {
  std::string path;
  int64_t submitted = 0;
  DWORD pages = 0;
  uint64_t bytes = 0;
};
std::map<DWORD, SPrintedNote> PrintedNotes() {
  std::map<DWORD, SPrintedNote> notes;
  for (const auto& [rest, path] : NotesOf(kPrintedNote)) {
    unsigned long id = 0, pages = 0;
    long long submitted = 0;
    unsigned long long bytes = 0;
    char end = 0;
    if (std::sscanf(rest.c_str(), "%lu-%lld-%lu-%llu%c", &id, &submitted, &pages, &bytes, &end) != 4 || id == 0 ||
        id > 0xFFFFFFFFul || pages > 0xFFFFFFFFul)
      continue;
    notes[static_cast<DWORD>(id)] = {path, submitted, static_cast<DWORD>(pages), bytes};
  }
  return notes;
}

}  // namespace

void QvRememberPrintedUnrecorded(DWORD jobId, DWORD cause, DWORD pages, uint64_t bytes) {
  {
    std::lock_guard<std::mutex> g(g_unrecordedLock);
    g_unrecorded[jobId] = cause ? cause : ERROR_CANTWRITE;
  }
  // A store that cannot be written can still be read.
  QvJobInfo job;
  if (!QvGetJob(jobId, job)) return;
  const std::string note = QvStore::RootFolder() + "/" + kPrintedNote + std::to_string(jobId) + "-" +
                           std::to_string(job.submitted) + "-" + std::to_string(pages) + "-" + std::to_string(bytes);
  const int fd = open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

namespace {

// An empty file, so that a store on a full disk (or a process that may grow no file) still
// takes it; a store that cannot be written can still be read for the job's submission time.
void NoteUnrecordedFailure(DWORD jobId, DWORD error) {
  try {
    QvJobInfo job;
    if (!error || !QvGetJob(jobId, job)) return;
    const std::string note = QvStore::RootFolder() + "/" + kFailedNote + std::to_string(jobId) + "-" +
                             std::to_string(job.submitted) + "-" + std::to_string(error);
    const int fd = open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  } catch (const QvStoreError&) {
  }
}

}  // namespace

BOOL QvJobPrintedUnrecorded(DWORD jobId, DWORD* cause) {
  std::lock_guard<std::mutex> g(g_unrecordedLock);
  const auto it = g_unrecorded.find(jobId);
  if (it == g_unrecorded.end()) return FALSE;
  if (cause) *cause = it->second;
  return TRUE;
}

BOOL QvSetJobStatus(DWORD jobId, DWORD status, DWORD error) {
  return QvGuardedCall("QvSetJobStatus", FALSE, [&]() -> BOOL {
    // A failure the record cannot take is noted for the next start.
    struct SNoteUnstored {
      DWORD jobId, status, error;
      bool stored = false;
      ~SNoteUnstored() {
        if (!stored && (status & (JOB_STATUS_ERROR | JOB_STATUS_DELETED)))
          NoteUnrecordedFailure(jobId, status & JOB_STATUS_DELETED ? ERROR_PRINT_CANCELLED : error ? error : ERROR_CANTWRITE);
      }
    } note{jobId, status, error};
    bool done = QvStore::Instance().Write([&](QvStore& s) { return SetJobStatus(s, jobId, status, error); });
    note.stored = true;
    if (!done) SetLastError(ERROR_INVALID_PARAMETER);
    return done ? TRUE : FALSE;
  });
}

BOOL QvCancelJob(LPCWSTR printer, DWORD jobId) {
  return QvGuardedCall("QvCancelJob", FALSE, [&]() -> BOOL {
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      auto q = s.Prepare("SELECT j.printer, j.user, j.status FROM jobs j JOIN printers p ON p.id=j.printer "
                         "WHERE j.id=?1 AND p.folded=?2");
      q.Bind(1, jobId).Bind(2, QvStoreFold(QvText(printer)));
      if (!q.Step()) return ERROR_INVALID_PARAMETER;
      const int64_t printerId = q.Int(0);
      const std::u16string owner = q.Text(1);
      const DWORD status = static_cast<DWORD>(q.Int(2));
      if (status & kJobEnded) return ERROR_INVALID_PARAMETER;
      if (owner != QvThreadUser() && !QvIsPrinterAdministrator(s, printerId)) return ERROR_ACCESS_DENIED;
      s.Prepare("UPDATE jobs SET status=?2 WHERE id=?1").Bind(1, jobId).Bind(2, status | JOB_STATUS_DELETED).Run();
      DropEndedData(s, jobId);
      return ERROR_SUCCESS;
    });
    if (error) SetLastError(error);
    return error ? FALSE : TRUE;
  });
}

void QvRecoverJobs() {
  static std::mutex lock;
  static std::string done;
  static long donePid = 0;
  const std::string root = QvStore::RootFolder();
  {
    std::lock_guard<std::mutex> g(lock);
    if (done == root && donePid == static_cast<long>(getpid())) return;
  }
  // The notes of printed jobs are read only when there are jobs to end.
  auto endedOrGone = [](QvStore& s, DWORD id, int64_t submitted) {
    auto q = s.Prepare("SELECT status, submitted FROM jobs WHERE id=?1");
    q.Bind(1, id);
    return !q.Step() || (q.Int(0) & kJobEnded) != 0 || q.Int(1) != submitted;
  };
  auto staleJobs = [](QvStore& s) {
    std::vector<DWORD> stale;
    static_assert(kJobEnded == 386);  // written out so that the index of jobs not ended serves
    auto q = s.Prepare("SELECT id, owner_pid, owner_start FROM jobs WHERE (status & 386)=0");
    while (q.Step())
      if (!OwnerAlive(static_cast<long>(q.Int(1)), q.Int(2))) stale.push_back(static_cast<DWORD>(q.Int(0)));
    return stale;
  };
  // Most starts find nothing to do: a read says so without taking the write lock.
  const bool work = QvStore::Instance().Read([&](QvStore& s) {
    if (!staleJobs(s).empty()) return true;
    auto q = s.Prepare(kAnyEndedData);
    return q.Step() && q.Int(0) != 0;
  });
  std::vector<std::string> recorded;  // notes whose jobs have ended
  if (work) QvStore::Instance().Write([&](QvStore& s) {
    recorded.clear();
    const std::vector<DWORD> stale = staleJobs(s);
    // A job its process printed but could not record as printed left a note saying so.
    const std::map<DWORD, SPrintedNote> notes = stale.empty() ? std::map<DWORD, SPrintedNote>() : PrintedNotes();
    const std::map<DWORD, SFailedNote> failed = stale.empty() ? std::map<DWORD, SFailedNote>() : FailedNotes();
    for (DWORD id : stale) {
      const auto note = notes.find(id);
      if (note != notes.end() && !endedOrGone(s, id, note->second.submitted)) {
        s.Prepare("UPDATE jobs SET status=?2, error=0, pages=MAX(pages, ?3), bytes=MAX(bytes, ?4) WHERE id=?1")
            .Bind(1, id)
            .Bind(2, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)
            .Bind(3, note->second.pages)
            .Bind(4, static_cast<int64_t>(note->second.bytes))
            .Run();
        continue;
      }
      // One that failed where its record could not say so left a note of its error.
      const auto why = failed.find(id);
      const DWORD error =
          why != failed.end() && !endedOrGone(s, id, why->second.submitted) ? why->second.error : ERROR_PROCESS_ABORTED;
      s.Prepare("UPDATE jobs SET status=?2, error=?3 WHERE id=?1")
          .Bind(1, id)
          .Bind(2, UnprintedStatus(error))
          .Bind(3, error == ERROR_PRINT_CANCELLED ? 0 : error)
          .Run();
    }
    // The notes are done with once their jobs have ended, here or otherwise; a note of no job
    // of this store is left over.
    for (const auto& [id, note] : notes)
      if (endedOrGone(s, id, note.submitted)) recorded.push_back(note.path);
    for (const auto& [id, note] : failed)
      if (endedOrGone(s, id, note.submitted)) recorded.push_back(note.path);
    s.Exec(kDropEndedData);
  });
  for (const std::string& note : recorded) unlink(note.c_str());
  std::lock_guard<std::mutex> g(lock);
  done = root;
  donePid = static_cast<long>(getpid());
}
