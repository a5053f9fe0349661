// The spooler-side entry points: one device per despooled job, fed the job's record stream.
#include "driver/SpoolerSide.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/EventLog.h"
#include "driver/PrinterApi.h"

namespace {

std::atomic<DWORD> g_grxDrvType{0};

// The devices that are live job handles, so that a stale or foreign handle is refused instead
// of being used as a device.
std::mutex g_jobsLock;
std::unordered_set<CDev*>& LiveJobs() {
  static std::unordered_set<CDev*> jobs;
  return jobs;
}

CDev* FindJob(HANDLE job) {
  std::lock_guard<std::mutex> g(g_jobsLock);
  CDev* dev = SplJobDevice(job);
  if (!dev || !LiveJobs().count(dev)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dev;
}

}  // namespace

DWORD SplSetGrxDrvType(DWORD type) {
  g_grxDrvType.store(type);
  return type;
}

DWORD SplGetGrxDrvType() { return g_grxDrvType.load(); }

HANDLE SplStartDoc(HANDLE printer, DWORD) {
  return GuardedEntryPoint<HANDLE>("DrvSplStartDoc", nullptr, [&]() -> HANDLE {
    const int selector = g_grxDrvType.load() ? 1 : 0;
    GetPrinterApi(selector).Bind();
    std::unique_ptr<CDev> dev = GetDevType(printer, selector).CreateDevice();
    if (!dev) return nullptr;
    // A device that cannot open has no port or settings to print with.
    if (!dev->Open(printer, selector, 1)) return nullptr;
    dev->BeginRecordStream();
    std::lock_guard<std::mutex> g(g_jobsLock);
    LiveJobs().insert(dev.get());
    return static_cast<HANDLE>(dev.release());
  });
}

BOOL SplStartPage(HANDLE job) {
  return GuardedEntryPoint<BOOL>("DrvSplStartPage", FALSE, [&]() -> BOOL { return FindJob(job) ? TRUE : FALSE; });
}

BOOL SplWritePrinter(HANDLE job, LPVOID bytes, DWORD count, LPDWORD written) {
  return GuardedEntryPoint<BOOL>("DrvSplWritePrinter", FALSE, [&]() -> BOOL {
    if (written) *written = count;
    CDev* dev = FindJob(job);
    if (!dev) {
      if (written) *written = 0;
      return FALSE;
    }
    if (dev->bAborted) return TRUE;
    if (count > 0 && !bytes) {
      if (written) *written = 0;
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const BYTE* p = static_cast<const BYTE*>(bytes);
    DWORD left = count;
    do {
      DWORD consumed = 0;
      dev->WriteRecordData(p, left, consumed);
      if (consumed > left) consumed = left;
      if (dev->dwJobError) {
        // The job failed for a reason of its own: nothing more of it is printed.
        if (written) *written = count - left + consumed;
        SetLastError(dev->dwJobError);
        return FALSE;
      }
      if (consumed == 0 && left > 0) {
        // The reader took nothing of what remains: those bytes are not written.
        if (written) *written = count - left;
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      p += consumed;
      left -= consumed;
    } while (left > 0);
    return TRUE;
  });
}

BOOL SplEndPage(HANDLE job) {
  return GuardedEntryPoint<BOOL>("DrvSplEndPage", FALSE, [&]() -> BOOL { return FindJob(job) ? TRUE : FALSE; });
}

BOOL SplEndDoc(HANDLE job) {
  return GuardedEntryPoint<BOOL>("DrvSplEndDoc", FALSE, [&]() -> BOOL {
    CDev* dev = FindJob(job);
    if (!dev) return FALSE;
    // A stream cut short, inside a record or before its end of document, did not print whole.
    if (!dev->bAborted && (dev->nHeaderBytes > 0 || dev->bDocumentOpen)) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
    // The document's end waited for the stream's: its printer output goes to the port now.
    if (!dev->bAborted) dev->FinishRecordStream();
    if (dev->bWriteFailed) {
      SetLastError(dev->dwWriteError ? dev->dwWriteError : ERROR_WRITE_FAULT);
      return FALSE;
    }
    if (dev->bOutputFailed) {
      SetLastError(dev->dwJobError ? dev->dwJobError : ERROR_GEN_FAILURE);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL SplAbort(HANDLE job) {
  return GuardedEntryPoint<BOOL>("DrvSplAbort", FALSE, [&]() -> BOOL {
    CDev* dev = FindJob(job);
    if (!dev) return FALSE;
    dev->bAborted = 1;
    return TRUE;
  });
}

BOOL SplClose(HANDLE job) {
  return GuardedEntryPoint<BOOL>("DrvSplClose", FALSE, [&]() -> BOOL {
    CDev* found = FindJob(job);
    if (!found) return FALSE;
    {
      std::lock_guard<std::mutex> g(g_jobsLock);
      LiveJobs().erase(found);
    }
    std::unique_ptr<CDev> dev(found);
    dev->EndRecordStream();
    const bool writeFailed = dev->bWriteFailed && !dev->bAborted;
    const bool outputFailed = dev->bOutputFailed && !dev->bAborted;
    const DWORD reason = dev->dwJobError ? dev->dwJobError : ERROR_GEN_FAILURE;
    const DWORD writeError = dev->dwWriteError ? dev->dwWriteError : ERROR_WRITE_FAULT;
    dev.reset();
    if (writeFailed || outputFailed) {
      SetLastError(writeFailed ? writeError : reason);
      return FALSE;
    }
    return TRUE;
  });
}
