// Inside the spooler: the object behind a printer handle, the printer record as stored, and the
// small rules the spooler's functions share (access, data types, names; their call guard is
// platform/store/GuardedCall.h).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/spooler/Port.h"
#include "platform/spooler/PrinterInfo.h"
#include "platform/store/GuardedCall.h"
#include "platform/store/Store.h"
#include "platform/text/String.h"

// The document open on a handle between StartDocPrinterW and EndDocPrinter/AbortPrinter.
struct QvOpenJob {
  DWORD id = 0;
  bool raw = true;                // RAW: bytes go to the port; else kept as spool data
  std::unique_ptr<QvPort> port;   // RAW only
  uint64_t bytes = 0;
  DWORD pages = 0;
  int64_t chunks = 0;             // spool data chunks written
  std::vector<BYTE> pending;      // spool data not yet in the store (less than one chunk)
  DWORD error = 0;                // the first port error
  // A RAW document that the despooler opened for the spooled job it despools: it keeps that
  // job's record (its bytes are the record's bytes sent), so one document is one job.
  bool despooled = false;
};

class QvPrinterHandle : public QvKernelObject {
 public:
  const char* Kind() const override { return "printer"; }

  bool server = false;   // the local server (forms only)
  int64_t printerId = 0;
  DWORD access = 0;      // the rights granted at open
  std::u16string datatype;        // the open defaults' data type, or empty
  std::vector<BYTE> devMode;      // the open defaults' device mode, or empty
  std::mutex lock;                // one call at a time on one handle
  std::unique_ptr<QvOpenJob> job;
};

// A printer as stored.
struct QvPrinterRow {
  int64_t id = 0;
  std::u16string name, share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
  std::vector<BYTE> devMode;  // empty when the printer has none (or the stored one is unusable)
  DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
};

// Reads a printer by id; false when it is gone.
bool QvLoadPrinter(QvStore& store, int64_t id, QvPrinterRow& row);
// The id of a printer by name (ignoring case), 0 when there is none.
int64_t QvFindPrinter(QvStore& store, std::u16string_view name);
// TRUE when the calling thread's user administers the printer (names compare exactly).
bool QvIsPrinterAdministrator(QvStore& store, int64_t printerId);
// TRUE when the calling thread's user administers the server: adds and deletes printers and
// installs drivers.
bool QvIsServerAdministrator(QvStore& store);

// The printer object behind a handle; null with ERROR_INVALID_HANDLE. Server handles only when
// allowed.
std::shared_ptr<QvPrinterHandle> QvPrinterFromHandle(HANDLE handle, bool allowServer);

// Data types: RAW (to the port), EMF (kept for the driver), or none that the spooler knows.
enum class QvDatatype { Raw, Emf, Unknown };
QvDatatype QvClassifyDatatype(std::u16string_view name);

// A device mode the spooler can keep: long enough to hold dmSize and dmFields, and its
// dmSize + dmDriverExtra within the given size. Returns its whole size, 0 when unusable.
DWORD QvUsableDevModeSize(const BYTE* data, size_t available);

// Texts the spooler stores are bounded so that no record grows without limit.
constexpr size_t kQvMaxSpoolerText = 4096;
constexpr DWORD kQvMaxPrinterDataSize = 64u << 20;

std::u16string QvText(LPCWSTR text);

// The names of a stored name list (each ended by a NUL): stops at an empty name and ignores a
// last part without its NUL.
std::vector<std::u16string> QvDecodeNameList(const std::u16string& joined);

