// Printers: opening with access rules, printer information, changing a printer, and the
// installation functions of tools and tests.
#include "platform/spooler/Spooler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/base/UserDatabase.h"
#include "platform/spooler/InfoPacker.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/text/String.h"

namespace {

// Serves the printer calls from the store's tables: a call runs inside QvGuardedCall, checks its
// arguments, does its work in a Read or Write callback on the store, and turns the error it gets
// into the last error and FALSE. OpenPrinterW decides the rights once and keeps them in the
// handle, so GetPrinterW and SetPrinterW test those bits, while the installation functions take
// names and look the user up again at each call. Printers and drivers are found by folded name,
// but users are compared exactly. Changes test rights and existence inside the same Write callback
// that makes the change.
constexpr size_t kMaxPrinterName = 220;

// The platform's generic rights. They sit in the top byte, which MapPrinterAccess strips after
// turning them into printer or server rights.
constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kGenericExecute = 0x20000000u;
constexpr DWORD kGenericAll = 0x10000000u;
constexpr DWORD kMaximumAllowed = 0x02000000u;
// Rights beyond use that only administrators get: administer, delete, write permissions,
// take ownership, system security.
constexpr DWORD kAdminRights = PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_MANAGE_LIMITED | 0x00010000u |
                               0x00040000u | 0x00080000u | 0x01000000u;
// The server's counterpart of kAdminRights. SERVER_ACCESS_ENUMERATE is left out, so users who are
// no administrators can still open the server for reading.
constexpr DWORD kServerAdminRights = SERVER_ACCESS_ADMINISTER | 0x00010000u | 0x00040000u | 0x00080000u | 0x01000000u;

// The characters refused have a meaning around a name: GetPrinterW joins name, driver and location
// with commas, and backslashes separate a server from a printer in the platform's names. The
// length counts UTF-16 units, so 220 pass and 221 fail.
bool ValidPrinterName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPrinterName) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == u',' || c == u'\\' || c == u'!') return false;
  return true;
}

// Copies the current result row by position. The indexes follow the column order of
// kPrinterColumns, from id at 0 to status at 17, so a column added or moved there must be moved
// here too.
bool LoadRow(QvStatement& q, QvPrinterRow& row) {
  row.id = q.Int(0);
  row.name = q.Text(1);
  row.share = q.Text(2);
  row.port = q.Text(3);
  row.driver = q.Text(4);
  row.comment = q.Text(5);
  row.location = q.Text(6);
  row.devMode.clear();
  if (!q.IsNull(7)) {
    // A stored block counts when dmSize + dmDriverExtra is exactly its length. With any other
    // length the row reads as having no device mode, rather than handing a driver a block whose
    // sizes disagree with its bytes.
    std::vector<BYTE> dm = q.Blob(7);
    if (QvUsableDevModeSize(dm.data(), dm.size()) == dm.size()) row.devMode = std::move(dm);
  }
  row.sepFile = q.Text(8);
  row.printProcessor = q.Text(9);
  row.datatype = q.Text(10);
  row.parameters = q.Text(11);
  row.attributes = static_cast<DWORD>(q.Int(12));
  row.priority = static_cast<DWORD>(q.Int(13));
  row.defaultPriority = static_cast<DWORD>(q.Int(14));
  row.startTime = static_cast<DWORD>(q.Int(15));
  row.untilTime = static_cast<DWORD>(q.Int(16));
  row.status = static_cast<DWORD>(q.Int(17));
  return true;
}

// Ends in a space because QvLoadPrinter appends its WHERE clause directly.
const char* const kPrinterColumns =
    "SELECT id, name, share, port, driver, comment, location, devmode, sep_file, print_processor, datatype, "
    "parameters, attributes, priority, default_priority, start_time, until_time, status FROM printers ";

// Driver names match without regard to case, through the folded column.
bool DriverExists(QvStore& s, std::u16string_view name) {
  auto q = s.Prepare("SELECT 1 FROM drivers WHERE folded=?1");
  q.Bind(1, QvStoreFold(name));
  return q.Step();
}

// Counts the jobs that have not ended: none of the printed, deleted and error bits is set. A job
// with status 8 (spooling) counts, since 8 & 386 is 0; one with 128 (printed) does not.
DWORD JobCount(QvStore& s, int64_t printer) {
  // The mask is written out so that the store's index of jobs not ended serves the query.
  static_assert((JOB_STATUS_PRINTED | JOB_STATUS_DELETED | JOB_STATUS_ERROR) == 386);
  // The assertion above ties this literal to the status constants; if one of them changes, the
  // build stops until the query and the index are brought in line.
  auto q = s.Prepare("SELECT COUNT(*) FROM jobs WHERE printer=?1 AND (status & 386)=0");
  q.Bind(1, printer);
  q.Step();
  return static_cast<DWORD>(q.Int(0));
}

// Turns the rights a caller asks for into those the handle would hold. It does not refuse: the
// caller compares the result with kAdminRights or kServerAdminRights. For a printer, GENERIC_READ
// (0x80000000) becomes 0x00020008, which a plain user may have, while GENERIC_ALL becomes
// 0x000F000C, whose administer bit makes the open fail for that user.
DWORD MapPrinterAccess(DWORD desired, bool admin, bool server) {
  DWORD all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  DWORD read = server ? SERVER_READ : PRINTER_READ;
  // Asking for nothing gives the least useful right, so a program that passes no defaults can
  // still print or list.
  if (desired == 0) return server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  DWORD out = desired & 0x00FFFFFFu;
  if (desired & kGenericRead) out |= read;
  if (desired & (kGenericWrite | kGenericExecute)) out |= server ? SERVER_WRITE : PRINTER_WRITE;
  if (desired & kGenericAll) out |= all;
  // The one request whose result depends on the user: a non-administrator gets the read rights,
  // which hold no administrator bit, so this request by itself is not refused.
  if (desired & kMaximumAllowed) out |= admin ? all : read;
  return out;
}

// Replaces the whole list, it does not add to it. Both callers run it inside a Write callback,
// after their own check of rights. Empty names are skipped, and OR IGNORE lets a repeated name
// pass instead of failing the call.
void ReplaceAdmins(QvStore& s, int64_t printer, const std::vector<std::u16string>& users) {
  s.Prepare("DELETE FROM printer_admins WHERE printer=?1").Bind(1, printer).Run();
  for (const auto& u : users) {
    if (u.empty()) continue;
    // Names are kept exactly: "bob" and "Bob" are two users.
    s.Prepare("INSERT OR IGNORE INTO printer_admins(printer, principal, folded) VALUES(?1,?2,?3)")
        .Bind(1, printer)
        .Bind(2, u)
        .Bind(3, u)
        .Run();
  }
}

// Counts UTF-16 units, not bytes.
bool ValidText(std::u16string_view t) { return t.size() <= kQvMaxSpoolerText; }

// The Linux user that owns the store's file: with root, the server's administrators of a store
// whose list was never written.
std::u16string StoreOwner() {
  // A store without a path, a failed stat and a user id without an entry all give root, so the
  // answer is a name in each case and no further user gains the right.
  struct stat st {};
  std::string path = QvStore::Instance().Path();
  if (path.empty() || stat(path.c_str(), &st) != 0) return u"root";
  const QvUserEntry user = QvLookUpUser(st.st_uid);
  return user.found ? CStringW::FromUtf8(user.name).Str() : u"root";
}

// The server's administrators: the printer itself and the users listed in the store (the user
// who made the store, and root, unless changed). Identities compare exactly: Linux user names
// differ by case.
bool IsServerAdministrator(QvStore& s) {
  // Work the printer does itself passes without a look at the list.
  if (QvThreadIsPrinterSelf()) return true;
  std::u16string user = QvThreadUser();
  // The second column is 1 for a blob of even length, which is how UTF-16 text is kept here; the
  // kind is tested in SQL, before the value is read as text.
  auto q = s.Prepare(
      "SELECT value, typeof(value) = 'blob' AND length(value) % 2 = 0 FROM meta WHERE key='server_admins'");
  // No row means the list was never set: root and the store's owner administer. Once a row exists
  // this rule no longer applies, whatever the list holds.
  if (!q.Step()) return user == u"root" || user == StoreOwner();
  // The list is names, one a line, in UTF-16: a value of another kind or length, or with other
  // control characters, was not written by the spooler, and is no answer to who may administer
  // the server.
  std::u16string list = q.Int(1) ? q.Text(0) : std::u16string(1, u'\0');
  // A value of the wrong kind was replaced above by a single NUL, which also fails this test, so
  // both sorts of damage end in the one throw. Returning false instead would make damage look like
  // an ordinary refusal.
  if (std::any_of(list.begin(), list.end(), [](char16_t c) { return c < 0x20 && c != u'\n'; }))
    throw QvStoreError(ERROR_REGISTRY_CORRUPT, "the store's list of the server's administrators is damaged");
  // Walks the lines and compares whole names, so "bob" does not match an entry "bobby". For
  // "ann\nbob" the size is 7: the first pass compares 0 to 3, the next 4 to 7, then start becomes
  // 8 and the loop ends.
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u'\n', start);
    if (end == std::u16string::npos) end = list.size();
    if (std::u16string_view(list).substr(start, end - start) == user) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// ---- Shared internals ------------------------------------------------------------------------

std::u16string QvText(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The row is left as it was when the printer is gone, so callers test the result before using it.
bool QvLoadPrinter(QvStore& s, int64_t id, QvPrinterRow& row) {
  auto q = s.Prepare((std::string(kPrinterColumns) + "WHERE id=?1").c_str());
  q.Bind(1, id);
  return q.Step() && LoadRow(q, row);
}

// The folded column is written from QvStoreFold of the name by QvAddPrinter and SetPrinterW; a
// change of name that left it out would make the printer unfindable.
int64_t QvFindPrinter(QvStore& s, std::u16string_view name) {
  auto q = s.Prepare("SELECT id FROM printers WHERE folded=?1");
  q.Bind(1, QvStoreFold(name));
  return q.Step() ? q.Int(0) : 0;
}

// An entry "Everyone" opens the printer's administration to all users. Administering the server
// gives nothing here: QvDeletePrinter asks for both rights separately.
bool QvIsPrinterAdministrator(QvStore& s, int64_t printerId) {
  if (QvThreadIsPrinterSelf()) return true;
  auto q = s.Prepare("SELECT 1 FROM printer_admins WHERE printer=?1 AND (principal=?2 OR principal=?3)");
  q.Bind(1, printerId).Bind(2, QvThreadUser()).Bind(3, std::u16string_view(u"Everyone"));
  return q.Step();
}

bool QvIsServerAdministrator(QvStore& s) { return IsServerAdministrator(s); }

// Unknown handles and handles of another kind end here too, as the lookup gives null for them. The
// shared pointer keeps the object alive for the caller's work even if the handle is closed
// meanwhile.
std::shared_ptr<QvPrinterHandle> QvPrinterFromHandle(HANDLE handle, bool allowServer) {
  auto h = QvLookupHandleAs<QvPrinterHandle>(handle);
  if (!h || (h->server && !allowServer)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h;
}

// Compares whole names without regard to case: "raw" is Raw, and "NT EMF 1.008" is Emf. A version
// outside the table is Unknown, which the callers here refuse.
QvDatatype QvClassifyDatatype(std::u16string_view name) {
  if (QvStoreFold(name) == QvStoreFold(u"RAW")) return QvDatatype::Raw;
  static const char16_t* const kEmf[] = {u"NT EMF 1.003", u"NT EMF 1.006", u"NT EMF 1.007", u"NT EMF 1.008"};
  for (const char16_t* e : kEmf)
    if (QvStoreFold(name) == QvStoreFold(e)) return QvDatatype::Emf;
  return QvDatatype::Unknown;
}

// Reads the sizes out of the block itself and checks them against the bytes at hand. With dmSize
// 220 and dmDriverExtra 100 the result is 320 when at least 320 bytes are available, and 0 when
// 300 are. Bytes past the result are not an error here; callers that need an exact fit compare the
// result with the length.
DWORD QvUsableDevModeSize(const BYTE* data, size_t available) {
  constexpr size_t kMin = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (!data || available < kMin) return 0;
  WORD size, extra;
  // Copied out rather than read through a DEVMODEW pointer, since the bytes may come from a blob
  // or a buffer without that alignment.
  std::memcpy(&size, data + offsetof(DEVMODEW, dmSize), sizeof(WORD));
  std::memcpy(&extra, data + offsetof(DEVMODEW, dmDriverExtra), sizeof(WORD));
  size_t whole = static_cast<size_t>(size) + extra;
  // dmSize must itself reach past dmFields; a large dmDriverExtra cannot make up for a short
  // public part.
  if (size < kMin || whole > available) return 0;
  return static_cast<DWORD>(whole);
}

// ---- Opening and closing ---------------------------------------------------------------------

BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  // Cleared before anything can fail, so a caller that ignores the result holds a null handle and
  // not an old value.
  if (phPrinter) *phPrinter = nullptr;
  return QvGuardedCall("OpenPrinterW", FALSE, [&]() -> BOOL {
    if (!phPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Without defaults this stays zeroed: no data type, no device mode, and a DesiredAccess of 0,
    // which MapPrinterAccess turns into the least right.
    PRINTER_DEFAULTSW defaults{};
    if (pDefault) std::memcpy(&defaults, pDefault, sizeof(defaults));
    auto handle = std::make_shared<QvPrinterHandle>();
    if (defaults.pDatatype) {
      if (QvClassifyDatatype(defaults.pDatatype) == QvDatatype::Unknown) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return FALSE;
      }
      handle->datatype = defaults.pDatatype;
    }
    if (defaults.pDevMode) {
      const BYTE* dm = reinterpret_cast<const BYTE*>(defaults.pDevMode);
      // The caller does not pass the block's length, so its own size fields are believed. The
      // bound is 131072, and two 16-bit sizes add up to at most 65535 + 65535 = 131070, so here
      // only a dmSize that is too short is refused.
      DWORD size = QvUsableDevModeSize(dm, 0x20000);
      if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // The handle keeps its own copy, so the caller may free its defaults once the call returns.
      handle->devMode.assign(dm, dm + size);
    }
    std::u16string name = QvText(pPrinterName);
    DWORD error = ERROR_SUCCESS;
    QvRecoverJobs();
    // A null name arrives here as an empty one, and both open the local server instead of a
    // printer.
    if (name.empty()) {
      QvStore::Instance().Read([&](QvStore& s) {
        bool admin = IsServerAdministrator(s);
        handle->server = true;
        handle->access = MapPrinterAccess(defaults.DesiredAccess, admin, true);
        // The whole open fails when one administrator right is asked for without being held;
        // rights are not silently trimmed, so a program learns at once that it cannot change
        // anything.
        if ((handle->access & kServerAdminRights) && !admin) error = ERROR_ACCESS_DENIED;
      });
    } else {
      QvStore::Instance().Read([&](QvStore& s) {
        // Looked up before the rights, which belong to the printer's id. An unknown name therefore
        // gives ERROR_INVALID_PRINTER_NAME and not a refusal.
        handle->printerId = QvFindPrinter(s, name);
        if (!handle->printerId) {
          error = ERROR_INVALID_PRINTER_NAME;
          return;
        }
        bool admin = QvIsPrinterAdministrator(s, handle->printerId);
        handle->access = MapPrinterAccess(defaults.DesiredAccess, admin, false);
        if ((handle->access & kAdminRights) && !admin) error = ERROR_ACCESS_DENIED;
      });
    }
    // The callbacks leave their verdict in error. The handle is made after this test, so a refused
    // open puts nothing in the handle table.
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    *phPrinter = QvMakeHandle(handle);
    return TRUE;
  });
}

// ---- Printer information ---------------------------------------------------------------------

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  // The row is copied out of the store first and packed afterwards, so the packing works on a
  // private copy. The size needed goes out through pcbNeeded, which must therefore be given even
  // by a caller that sends no buffer.
  return QvGuardedCall("GetPrinterW", FALSE, [&]() -> BOOL {
    auto h = QvPrinterFromHandle(hPrinter, false);
    if (!h) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Other levels stop here, which is why the default case below can stand for level 2.
    if (Level != 1 && Level != 2 && Level != 4) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!(h->access & PRINTER_ACCESS_USE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    QvPrinterRow row;
    DWORD jobs = 0;
    // Only level 2 tells the jobs; the other levels read the printer's row alone.
    bool found = false;
    if (Level == 2)
      found = QvStore::Instance().Read([&](QvStore& s) {
        if (!QvLoadPrinter(s, h->printerId, row)) return false;
        jobs = JobCount(s, row.id);
        return true;
      });
    else
      found = QvStore::Instance().ReadOne([&](QvStore& s) { return QvLoadPrinter(s, h->printerId, row); });
    if (!found) {
      // The handle outlives its printer: one deleted since the open is found missing at this
      // point.
      SetLastError(ERROR_PRINTER_DELETED);
      return FALSE;
    }
    switch (Level) {
      case 1:
        return QvPackInfo(sizeof(PRINTER_INFO_1W), pPrinter, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
          PRINTER_INFO_1W r{};
          r.Flags = 0x00800000;  // PRINTER_ENUM_ICON8: a printer
          // The name cannot hold a comma (ValidPrinterName), so it ends at the first one. A
          // printer "Office" with the driver "Laser" and no location gives "Office,Laser,".
          r.pDescription = p.String(row.name + u"," + row.driver + u"," + row.location);
          r.pName = p.String(row.name);
          r.pComment = p.String(row.comment);
          p.Record(0, r);
        });
      case 4:
        return QvPackInfo(sizeof(PRINTER_INFO_4W), pPrinter, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
          PRINTER_INFO_4W r{};
          r.pPrinterName = p.String(row.name);
          r.pServerName = nullptr;  // a local printer
          r.Attributes = row.attributes;
          p.Record(0, r);
        });
      default:
        return QvPackInfo(sizeof(PRINTER_INFO_2W), pPrinter, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
          PRINTER_INFO_2W r{};
          // The device mode first: it needs the alignment of its 32-bit fields.
          if (!row.devMode.empty())
            r.pDevMode = static_cast<LPDEVMODEW>(p.Bytes(row.devMode.data(), row.devMode.size(), 8));
          r.pServerName = nullptr;  // a local printer
          r.pPrinterName = p.String(row.name);
          r.pShareName = p.String(row.share);
          r.pPortName = p.String(row.port);
          r.pDriverName = p.String(row.driver);
          r.pComment = p.String(row.comment);
          r.pLocation = p.String(row.location);
          r.pSepFile = p.String(row.sepFile);
          r.pPrintProcessor = p.String(row.printProcessor);
          r.pDatatype = p.String(row.datatype);
          r.pParameters = p.String(row.parameters);
          // Rights are kept as the printer's list of administrators, not as a descriptor, so there
          // is none to give.
          r.pSecurityDescriptor = nullptr;
          r.Attributes = row.attributes;
          r.Priority = row.priority;
          r.DefaultPriority = row.defaultPriority;
          r.StartTime = row.startTime;
          r.UntilTime = row.untilTime;
          r.Status = row.status;
          r.cJobs = jobs;
          r.AveragePPM = 0;
          p.Record(0, r);
        });
    }
  });
}

// Level 2 replaces the printer's settings and may carry a command as well; level 0 carries a
// command alone. The arguments are checked before the store is entered, and what depends on stored
// data, such as a name in use or a missing driver, inside the Write callback. There each error
// returns before the first statement that changes something.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return QvGuardedCall("SetPrinterW", FALSE, [&]() -> BOOL {
    auto h = QvPrinterFromHandle(hPrinter, false);
    if (!h) return FALSE;
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (Level != 0 && Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // Level 2 may pass command 0, meaning just the settings; with level 0 that would leave nothing
    // to do, so it is an error.
    if (Command > PRINTER_CONTROL_PURGE || (Level == 0 && Command == 0)) {
      SetLastError(ERROR_INVALID_PRINTER_COMMAND);
      return FALSE;
    }
    // Stays zeroed for level 0, where neither the record nor pPrinter is looked at.
    PRINTER_INFO_2W info{};
    std::vector<BYTE> devMode;
    if (Level == 2) {
      if (!pPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      std::memcpy(&info, pPrinter, sizeof(info));
      // Runs first because the checks below read the texts to their NUL. At most 4097 units of a
      // text are looked at here, so a text of 4096 passes and a longer one is refused.
      for (LPWSTR t : {info.pPrinterName, info.pShareName, info.pPortName, info.pDriverName, info.pComment,
                       info.pLocation, info.pSepFile, info.pPrintProcessor, info.pDatatype, info.pParameters})
        if (qv_wcsnlen(t, kQvMaxSpoolerText + 1) > kQvMaxSpoolerText) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
      if (info.pPrinterName && !ValidPrinterName(info.pPrinterName)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
      }
      // The port is parsed just to see that it is well formed; the text itself is what gets
      // stored.
      QvPort::Address address;
      if (info.pPortName && !QvPort::Parse(info.pPortName, address)) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return FALSE;
      }
      if (info.pDatatype && QvClassifyDatatype(info.pDatatype) == QvDatatype::Unknown) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return FALSE;
      }
      // A default priority of 0 is allowed, while the priority itself starts at 1.
      if (info.Priority < 1 || info.Priority > 99 || info.DefaultPriority > 99) {
        SetLastError(ERROR_INVALID_PRIORITY);
        return FALSE;
      }
      // Both are minutes of a day, 24 * 60 = 1440 of them, so 0 to 1439 are valid. UntilTime may
      // be less than StartTime.
      if (info.StartTime >= 1440 || info.UntilTime >= 1440) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      if (info.pDevMode) {
        const BYTE* dm = reinterpret_cast<const BYTE*>(info.pDevMode);
        DWORD size = QvUsableDevModeSize(dm, 0x20000);
        if (!size) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        // Trimmed to the size its header gives, which is the exact fit LoadRow asks for when it
        // reads the block back.
        devMode.assign(dm, dm + size);
      }
    }
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      // Loaded inside the same callback that updates it, so the fields the caller left null are
      // written back as they stand now, not as they were when the handle was opened.
      QvPrinterRow row;
      if (!QvLoadPrinter(s, h->printerId, row)) return ERROR_PRINTER_DELETED;
      if (Level == 2) {
        if (info.pPrinterName) {
          int64_t other = QvFindPrinter(s, info.pPrinterName);
          // Finding the printer itself is no clash: that happens when the name is unchanged or
          // differs only in case, as from "office" to "Office".
          if (other && other != row.id) return ERROR_PRINTER_ALREADY_EXISTS;
          row.name = info.pPrinterName;
        }
        if (info.pDriverName) {
          if (!DriverExists(s, info.pDriverName)) return ERROR_UNKNOWN_PRINTER_DRIVER;
          row.driver = info.pDriverName;
        }
        // Null keeps the stored text, whereas an empty text replaces it, which is how a caller
        // clears a comment or a location.
        auto take = [](LPWSTR from, std::u16string& to) {
          if (from) to = from;
        };
        take(info.pShareName, row.share);
        take(info.pPortName, row.port);
        take(info.pComment, row.comment);
        take(info.pLocation, row.location);
        take(info.pSepFile, row.sepFile);
        take(info.pPrintProcessor, row.printProcessor);
        take(info.pDatatype, row.datatype);
        take(info.pParameters, row.parameters);
        // Empty means that none was given, since a usable block has at least the minimum size. A
        // stored device mode can thus be replaced through this call but not removed.
        if (!devMode.empty()) row.devMode = devMode;
        // Numbers have no value that means "unchanged", so these five overwrite what is stored.
        // The record's Status is left out on purpose of the command below.
        row.attributes = info.Attributes;
        row.priority = info.Priority;
        row.defaultPriority = info.DefaultPriority;
        row.startTime = info.StartTime;
        row.untilTime = info.UntilTime;
        auto q = s.Prepare(
            "UPDATE printers SET name=?2, folded=?3, share=?4, port=?5, driver=?6, comment=?7, location=?8, "
            "devmode=?9, sep_file=?10, print_processor=?11, datatype=?12, parameters=?13, attributes=?14, "
            "priority=?15, default_priority=?16, start_time=?17, until_time=?18 WHERE id=?1");
        // The folded name is bound from the same row.name as the name, keeping the pair that
        // QvFindPrinter relies on in step.
        q.Bind(1, row.id).Bind(2, row.name).Bind(3, QvStoreFold(row.name)).Bind(4, row.share).Bind(5, row.port);
        q.Bind(6, row.driver).Bind(7, row.comment).Bind(8, row.location);
        if (row.devMode.empty())
          q.BindNull(9);
        else
          q.BindBlob(9, row.devMode.data(), row.devMode.size());
        q.Bind(10, row.sepFile).Bind(11, row.printProcessor).Bind(12, row.datatype).Bind(13, row.parameters);
        q.Bind(14, row.attributes).Bind(15, row.priority).Bind(16, row.defaultPriority);
        q.Bind(17, row.startTime).Bind(18, row.untilTime);
        q.Run();
      }
      if (Command == PRINTER_CONTROL_PAUSE || Command == PRINTER_CONTROL_RESUME) {
        // Changes the paused bit alone: a status of 0x80 (offline) becomes 0x81 on pause and 0x80
        // again on resume. Repeating a command changes nothing.
        DWORD status = Command == PRINTER_CONTROL_PAUSE ? (row.status | PRINTER_STATUS_PAUSED)
                                                        : (row.status & ~static_cast<DWORD>(PRINTER_STATUS_PAUSED));
        s.Prepare("UPDATE printers SET status=?2 WHERE id=?1").Bind(1, row.id).Bind(2, status).Run();
      } else if (Command == PRINTER_CONTROL_PURGE) {
        // Drops the jobs that wait for their driver; open documents finish on their own.
        s.Prepare("DELETE FROM jobs WHERE printer=?1 AND (status & 386)=0 AND status=0").Bind(1, row.id).Run();
      }
      return ERROR_SUCCESS;
    });
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

// ---- Installation ----------------------------------------------------------------------------

BOOL QvAddPrinter(const QvPrinterSetup& p) {
  return QvGuardedCall("QvAddPrinter", FALSE, [&]() -> BOOL {
    // Filled by the parser but not used further; the printer keeps the port's text.
    QvPort::Address address;
    DWORD error = ERROR_SUCCESS;
    if (!ValidPrinterName(p.name))
      error = ERROR_INVALID_PRINTER_NAME;
    else if (!QvPort::Parse(p.port, address))
      error = ERROR_UNKNOWN_PORT;
    else if (QvClassifyDatatype(p.datatype) == QvDatatype::Unknown)
      error = ERROR_INVALID_DATATYPE;
    else if (!p.devMode.empty() && QvUsableDevModeSize(p.devMode.data(), p.devMode.size()) != p.devMode.size())
      error = ERROR_INVALID_PARAMETER;
    else if (p.priority < 1 || p.priority > 99 || p.defaultPriority > 99)
      error = ERROR_INVALID_PRIORITY;
    // Checked for every printer, whatever the chain above found; a text over the limit replaces an
    // earlier error with ERROR_INVALID_PARAMETER.
    for (const auto* t : {&p.shareName, &p.comment, &p.location, &p.sepFile, &p.parameters, &p.printProcessor})
      if (!ValidText(*t)) error = ERROR_INVALID_PARAMETER;
    if (!error)
      error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
        // Asked before the name and the driver, so a user without the right gets a refusal and
        // does not learn which of them exist.
        if (!IsServerAdministrator(s)) return ERROR_ACCESS_DENIED;
        if (QvFindPrinter(s, p.name)) return ERROR_PRINTER_ALREADY_EXISTS;
        if (!DriverExists(s, p.driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
        // The id is left out and given by the store; status is left to the table's default. The
        // list has 18 columns for the 18 values bound below, so a new column needs both.
        auto q = s.Prepare(
            "INSERT INTO printers(name, folded, share, port, driver, comment, location, devmode, sep_file, "
            "print_processor, datatype, parameters, attributes, priority, default_priority, start_time, until_time, "
            "job_history) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)");
        q.Bind(1, p.name).Bind(2, QvStoreFold(p.name)).Bind(3, p.shareName).Bind(4, p.port).Bind(5, p.driver);
        q.Bind(6, p.comment).Bind(7, p.location);
        if (p.devMode.empty())
          q.BindNull(8);
        else
          q.BindBlob(8, p.devMode.data(), p.devMode.size());
        q.Bind(9, p.sepFile).Bind(10, p.printProcessor).Bind(11, p.datatype).Bind(12, p.parameters);
        q.Bind(13, p.attributes).Bind(14, p.priority).Bind(15, p.defaultPriority).Bind(16, p.startTime);
        q.Bind(17, p.untilTime).Bind(18, kQvDefaultJobHistory);
        q.Run();
        int64_t id = s.LastInsertId();
        // Uses the new row's id, so it comes after the insert. Without a list the calling user
        // becomes the one administrator, which keeps a new printer from starting with nobody who
        // may change it.
        ReplaceAdmins(s, id, p.administrators.empty() ? std::vector<std::u16string>{QvThreadUser()} : p.administrators);
        return ERROR_SUCCESS;
      });
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

// An unknown name is told apart from a refusal before the rights are asked. Handles still open on
// the printer stay valid as objects, and their later calls report ERROR_PRINTER_DELETED.
BOOL QvDeletePrinter(LPCWSTR name) {
  return QvGuardedCall("QvDeletePrinter", FALSE, [&]() -> BOOL {
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      int64_t id = QvFindPrinter(s, QvText(name));
      if (!id) return ERROR_INVALID_PRINTER_NAME;
      // Removing a printer from the server needs both rights: the server's and the printer's.
      if (!IsServerAdministrator(s) || !QvIsPrinterAdministrator(s, id)) return ERROR_ACCESS_DENIED;
      s.Prepare("DELETE FROM printers WHERE id=?1").Bind(1, id).Run();
      return ERROR_SUCCESS;
    });
    if (error) SetLastError(error);
    return error ? FALSE : TRUE;
  });
}

// Gives the names in the order of their ids. A failed read leaves whatever was gathered so far, so
// an empty list alone does not prove that there are no printers.
std::vector<std::u16string> QvEnumPrinterNames() {
  std::vector<std::u16string> names;
  QvGuardedCall("QvEnumPrinterNames", FALSE, [&]() -> BOOL {
    QvStore::Instance().Read([&](QvStore& s) {
      auto q = s.Prepare("SELECT name FROM printers ORDER BY id");
      while (q.Step()) names.push_back(q.Text(0));
    });
    return TRUE;
  });
  return names;
}

BOOL QvSetPrinterAdministrators(LPCWSTR printer, const std::vector<std::u16string>& users) {
  return QvGuardedCall("QvSetPrinterAdministrators", FALSE, [&]() -> BOOL {
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      int64_t id = QvFindPrinter(s, QvText(printer));
      if (!id) return ERROR_INVALID_PRINTER_NAME;
      // The right is tested against the list as it stands before the change, so administrators can
      // take themselves off it, but can no longer put themselves back afterwards.
      if (!QvIsPrinterAdministrator(s, id)) return ERROR_ACCESS_DENIED;
      ReplaceAdmins(s, id, users);
      return ERROR_SUCCESS;
    });
    if (error) SetLastError(error);
    return error ? FALSE : TRUE;
  });
}

// Needs no right. An unknown printer gives an empty list without an error, the same as a printer
// with no administrators listed.
std::vector<std::u16string> QvGetPrinterAdministrators(LPCWSTR printer) {
  std::vector<std::u16string> users;
  QvGuardedCall("QvGetPrinterAdministrators", FALSE, [&]() -> BOOL {
    QvStore::Instance().Read([&](QvStore& s) {
      auto q = s.Prepare(
          "SELECT a.principal FROM printer_admins a JOIN printers p ON p.id=a.printer WHERE p.folded=?1 "
          "ORDER BY a.rowid");
      q.Bind(1, QvStoreFold(QvText(printer)));
      while (q.Step()) users.push_back(q.Text(0));
    });
    return TRUE;
  });
  return users;
}

BOOL QvSetJobHistory(LPCWSTR printer, DWORD count) {
  return QvGuardedCall("QvSetJobHistory", FALSE, [&]() -> BOOL {
    // At least 1, because QvGetJobHistory uses 0 to say that the printer was not found.
    if (count < 1 || count > kQvMaxJobHistory) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      int64_t id = QvFindPrinter(s, QvText(printer));
      if (!id) return ERROR_INVALID_PRINTER_NAME;
      if (!QvIsPrinterAdministrator(s, id)) return ERROR_ACCESS_DENIED;
      // A lower bound drops the oldest ended records beyond it at once (the store's trigger).
      s.Prepare("UPDATE printers SET job_history=?2 WHERE id=?1").Bind(1, id).Bind(2, count).Run();
      return ERROR_SUCCESS;
    });
    if (error) SetLastError(error);
    return error ? FALSE : TRUE;
  });
}

DWORD QvGetJobHistory(LPCWSTR printer) {
  DWORD count = 0;
  QvGuardedCall("QvGetJobHistory", FALSE, [&]() -> BOOL {
    count = QvStore::Instance().Read([&](QvStore& s) -> DWORD {
      auto q = s.Prepare("SELECT job_history FROM printers WHERE folded=?1");
      q.Bind(1, QvStoreFold(QvText(printer)));
      return q.Step() ? static_cast<DWORD>(q.Int(0)) : 0;
    });
    // 0 stands for an unknown printer here, since QvSetJobHistory does not store it.
    if (!count) SetLastError(ERROR_INVALID_PRINTER_NAME);
    return count ? TRUE : FALSE;
  });
  return count;
}

BOOL QvSetServerAdministrators(const std::vector<std::u16string>& users) {
  return QvGuardedCall("QvSetServerAdministrators", FALSE, [&]() -> BOOL {
    std::u16string list;
    for (const auto& u : users) {
      // A name holding a line break would read back as two administrators, as
      // IsServerAdministrator splits the list at line breaks. Such names and empty ones are
      // dropped without an error.
      if (u.empty() || u.find(u'\n') != std::u16string::npos) continue;
      if (!list.empty()) list += u'\n';
      list += u;
    }
    bool allowed = QvStore::Instance().Write([&](QvStore& s) {
      // Judged by the list in force before this call. Storing the new one creates the row that
      // ends the rule of root and the store's owner, so a caller who wants to keep the right has
      // to be in the list.
      if (!IsServerAdministrator(s)) return false;
      s.Prepare("INSERT INTO meta(key, value) VALUES('server_admins', ?1) ON CONFLICT(key) DO UPDATE SET value=excluded.value")
          .Bind(1, list)
          .Run();
      return true;
    });
    if (!allowed) SetLastError(ERROR_ACCESS_DENIED);
    return allowed ? TRUE : FALSE;
  });
}
