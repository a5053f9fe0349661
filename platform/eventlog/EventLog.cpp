// The event log: sources found through the registry, records in the store, a syslog mirror.
#include "platform/eventlog/EventLog.h"

#include <sys/stat.h>
#include <syslog.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/files/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/spooler/Identity.h"
#include "platform/store/GuardedCall.h"
#include "platform/store/Store.h"
#include "platform/text/String.h"

namespace {

// Counted in UTF-16 units without the terminator: a string of 31839 units is accepted by
// ReportEventW, one of 31840 is refused.
constexpr size_t kMaxStringLength = 31839;
constexpr DWORD kMaxDataSize = 61440;
const char16_t kLogsKey[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

// Atomic because QvSetEventLogMirror may replace it while another thread reports. Mirror loads it
// once, so the pointer it tests is the pointer it calls.
std::atomic<QvEventMirror> g_mirror{nullptr};

// What an event-source handle stands for. RegisterEventSourceW resolves the registration once and
// the object has no setters, so a registry change made later does not reach a handle that is
// already open; its reports keep the same log and message-file flag.
class EventSource : public QvKernelObject {
 public:
  EventSource(std::u16string source, std::u16string log, bool messageFileFound)
      : source_(std::move(source)), log_(std::move(log)), messageFileFound_(messageFileFound) {}
  const char* Kind() const override { return "eventsource"; }
  const std::u16string& Source() const { return source_; }
  const std::u16string& Log() const { return log_; }
  bool MessageFileFound() const { return messageFileFound_; }

 private:
  std::u16string source_;
  std::u16string log_;
  bool messageFileFound_;
};

// Closes a registry key when it goes.
struct Key {
  // Null means nothing to close. FindRegistration declares one Key per turn of its loop, so a
  // log's key is closed before the next log is tried.
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// Asks twice: first for the type and the size in bytes, then for the data. The type must have
// somewhere to go (it is dereferenced), and the caller needs it afterwards to tell an expandable
// path from a plain one.
bool ReadString(HKEY key, LPCWSTR name, std::u16string& out, DWORD* type) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (*type != REG_SZ && *type != REG_EXPAND_SZ) return false;
  // The extra zeroed character keeps the buffer non-empty even for a value of size 0.
  std::vector<BYTE> buf(size + sizeof(WCHAR));
  if (RegQueryValueExW(key, name, nullptr, type, buf.data(), &size) != ERROR_SUCCESS) return false;
  // The size is in bytes, so it is halved; an odd last byte is dropped (7 bytes give 3
  // characters).
  out.assign(reinterpret_cast<const char16_t*>(buf.data()), size / sizeof(char16_t));
  // A stored string may include its terminator. Without this cut the NUL would count as part of
  // the text and end up inside the path.
  size_t nul = out.find(u'\0');
  if (nul != std::u16string::npos) out.resize(nul);
  return true;
}

// Replaces the platform's folder variables of an expandable path (case ignored).
std::u16string Expand(std::u16string path) {
  static const struct {
    const char16_t* name;
    const char16_t* value;
  } kVars[] = {{u"%SystemRoot%", u"C:\\Windows"}, {u"%windir%", u"C:\\Windows"}, {u"%SystemDrive%", u"C:"}};
  for (const auto& v : kVars) {
    // The position found in the folded text is applied to the original text, which holds only
    // while folding keeps the length. One occurrence per variable is replaced:
    // "%systemroot%\a.dll" becomes "C:\Windows\a.dll".
    std::u16string folded = QvStoreFold(path), name = QvStoreFold(v.name);
    size_t at = folded.find(name);
    if (at != std::u16string::npos) path.replace(at, name.size(), v.value);
  }
  return path;
}

// Follows links and accepts regular files only, so a folder with the right name does not count as
// a message file.
bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
  DWORD err = 0;
  std::string linuxPath = QvPathToLinux(path.c_str(), false, &err);
  struct stat st;
  return err == 0 && !linuxPath.empty() && stat(linuxPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every file of a message-file list (separated by ';') must exist.
bool MessageFilesExist(const std::u16string& list) {
  // Stays false for an empty list or one of bare separators such as ";;", so a list that names
  // nothing counts as not found.
  bool any = false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u';', start);
    if (end == std::u16string::npos) end = list.size();
    std::u16string one = list.substr(start, end - start);
    if (!one.empty()) {
      if (!FileExists(one)) return false;
      any = true;
    }
    start = end + 1;
  }
  return any;
}

// The log that registers the source, and whether its message file exists.
void FindRegistration(const std::u16string& source, std::u16string& log, bool& messageFileFound) {
  // The defaults are set before anything can fail, so the early returns below leave a usable
  // answer for an unregistered source.
  log = u"Application";
  messageFileFound = false;
  Key logs;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLogsKey, 0, KEY_READ, &logs.h) != ERROR_SUCCESS) return;
  // Walks the logs by index until the enumeration fails. The first log that has the source ends
  // the search, even when its message file is missing.
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Set again on each turn, because the enumeration overwrites it with the length of the name it
    // returned.
    DWORD cch = 256;
    if (RegEnumKeyExW(logs.h, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
    Key reg;
    std::u16string sub = std::u16string(name) + u"\\" + source;
    if (RegOpenKeyExW(logs.h, sub.c_str(), 0, KEY_READ, &reg.h) != ERROR_SUCCESS) continue;
    log = name;
    std::u16string file;
    DWORD type = 0;
    // Only an expandable value has its variables replaced; in a plain string "%SystemRoot%" is
    // taken literally.
    if (ReadString(reg.h, u"EventMessageFile", file, &type))
      messageFileFound = MessageFilesExist(type == REG_EXPAND_SZ ? Expand(file) : file);
    return;
  }
}

int SyslogPriority(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
    case EVENTLOG_AUDIT_FAILURE:
      return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
      return LOG_WARNING;
    default:
      return LOG_INFO;
  }
}

// Builds one line from the source and its strings: source "App" with "a", a newline, "b" and then
// "c" gives "App: a b | c".
void Mirror(const EventSource& src, WORD type, const std::vector<std::u16string>& strings) {
  std::u16string text = src.Source() + u": ";
  for (size_t i = 0; i < strings.size(); ++i) {
    if (i) text += u" | ";
    for (char16_t c : strings[i]) text += c < 0x20 ? u' ' : c;  // one line per record
  }
  std::string line = CStringW(text).ToUtf8();
  int priority = SyslogPriority(type);
  if (QvEventMirror m = g_mirror.load())
    m(priority, line.c_str());
  else
    syslog(LOG_USER | priority, "%s", line.c_str());
}

// Undoes the joining in ReportEventW, where each string is followed by a NUL. Text holding "a",
// NUL, NUL, "b", NUL gives "a", "" and "b"; the last NUL adds no extra empty string because the
// loop stops at the end of the text.
std::vector<std::u16string> SplitStrings(const std::u16string& joined) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find(u'\0', start);
    if (end == std::u16string::npos) end = joined.size();
    out.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
  return QvGuardedCall("RegisterEventSourceW", HANDLE{nullptr}, [&]() -> HANDLE {
    if (lpUNCServerName && *lpUNCServerName) {
      SetLastError(ERROR_RPC_S_SERVER_UNAVAILABLE);
      return nullptr;
    }
    // The name is used as a single key name under a log, so a backslash, which would lead to a
    // deeper key, is refused. The length scan stops at 256 characters.
    if (!lpSourceName || !*lpSourceName || qv_wcsnlen(lpSourceName, 256) > 255 || qv_wcschr(lpSourceName, u'\\')) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::u16string log;
    bool found = false;
    FindRegistration(lpSourceName, log, found);
    return QvMakeHandle(std::make_shared<EventSource>(lpSourceName, log, found));
  });
}

BOOL DeregisterEventSource(HANDLE hEventLog) {
  // The lookup by type comes first so that a handle of another kind is refused here and not
  // released.
  if (!QvLookupHandleAs<EventSource>(hEventLog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return QvReleaseHandle(hEventLog);
}

// All checks come before the store and the mirror are touched, so a refused report leaves neither
// a record nor a line. The log and the message-file flag come from the source object, not from a
// new registry lookup.
BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid, WORD wNumStrings,
                  DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData) {
  return QvGuardedCall("ReportEventW", FALSE, [&]() -> BOOL {
    auto src = QvLookupHandleAs<EventSource>(hEventLog);
    if (!src) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Compared for equality, so a combination of type bits such as 0x0003 is refused.
    bool typeKnown = wType == EVENTLOG_SUCCESS || wType == EVENTLOG_ERROR_TYPE || wType == EVENTLOG_WARNING_TYPE ||
                     wType == EVENTLOG_INFORMATION_TYPE || wType == EVENTLOG_AUDIT_SUCCESS ||
                     wType == EVENTLOG_AUDIT_FAILURE;
    if (!typeKnown || (wNumStrings && !lpStrings) || (dwDataSize && !lpRawData) || dwDataSize > kMaxDataSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::vector<std::u16string> strings;
    std::u16string joined;
    for (WORD i = 0; i < wNumStrings; ++i) {
      if (!lpStrings[i] || qv_wcsnlen(lpStrings[i], kMaxStringLength + 1) > kMaxStringLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      strings.emplace_back(lpStrings[i]);
      joined += strings.back();
      // The terminator is added for empty strings too; SplitStrings relies on it to give back the
      // same number of strings.
      joined += u'\0';
    }
    // The contents of the SID are not read: a non-null pointer just asks for the thread's user to
    // be recorded.
    std::u16string user = lpUserSid ? QvThreadUser() : std::u16string();
    QvStore::Instance().Write([&](QvStore& s) {
      auto q = s.Prepare(
          "INSERT INTO events(time, log, source, type, category, event_id, user, strings, data, message_file_found) "
          "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
      q.Bind(1, static_cast<int64_t>(time(nullptr))).Bind(2, src->Log()).Bind(3, src->Source()).Bind(4, wType);
      q.Bind(5, wCategory).Bind(6, dwEventID).Bind(7, user).Bind(8, joined).BindBlob(9, lpRawData, dwDataSize);
      q.Bind(10, src->MessageFileFound() ? 1 : 0);
      q.Run();
    });
    Mirror(*src, wType, strings);
    return TRUE;
  });
}

std::vector<QvEventRecord> QvReadEventLog(LPCWSTR log, LPCWSTR source, DWORD afterRecord) {
  std::vector<QvEventRecord> records;
  QvGuardedCall("QvReadEventLog", FALSE, [&]() -> BOOL {
    QvStore::Instance().Read([&](QvStore& s) {
      auto q = s.Prepare(
          "SELECT id, time, log, source, type, category, event_id, user, strings, data, message_file_found "
          "FROM events WHERE id > ?1 ORDER BY id");
      q.Bind(1, afterRecord);
      // Null means no filter, while an empty name is a filter that matches only an empty field.
      // Names are folded here because the query itself does not compare them.
      std::u16string wantLog = log ? QvStoreFold(log) : std::u16string();
      std::u16string wantSource = source ? QvStoreFold(source) : std::u16string();
      while (q.Step()) {
        QvEventRecord r;
        r.log = q.Text(2);
        r.source = q.Text(3);
        if ((log && QvStoreFold(r.log) != wantLog) || (source && QvStoreFold(r.source) != wantSource)) continue;
        r.recordNumber = static_cast<DWORD>(q.Int(0));
        r.timeWritten = q.Int(1);
        r.type = static_cast<WORD>(q.Int(4));
        r.category = static_cast<WORD>(q.Int(5));
        r.eventId = static_cast<DWORD>(q.Int(6));
        r.user = q.Text(7);
        r.strings = SplitStrings(q.Text(8));
        r.data = q.Blob(9);
        r.messageFileFound = q.Int(10) != 0;
        records.push_back(std::move(r));
      }
    });
    return TRUE;
  });
  return records;
}

DWORD QvLastEventRecord() {
  DWORD last = 0;
  QvGuardedCall("QvLastEventRecord", FALSE, [&]() -> BOOL {
    last = QvStore::Instance().ReadOne([](QvStore& s) {
      // MAX over no rows is NULL in SQL; COALESCE turns that into 0.
      auto q = s.Prepare("SELECT COALESCE(MAX(id), 0) FROM events");
      return q.Step() ? static_cast<DWORD>(q.Int(0)) : DWORD{0};
    });
    return TRUE;
  });
  return last;
}

BOOL QvClearEventLog(LPCWSTR log) {
  return QvGuardedCall("QvClearEventLog", FALSE, [&]() -> BOOL {
    QvStore::Instance().Write([&](QvStore& s) {
      if (!log) {
        s.Exec("DELETE FROM events");
        return;
      }
      // Logs compare ignoring case; the folded form is computed here, not by SQL.
      std::vector<int64_t> ids;
      auto q = s.Prepare("SELECT id, log FROM events");
      while (q.Step())
        if (QvStoreFold(q.Text(1)) == QvStoreFold(log)) ids.push_back(q.Int(0));
      // Deletion starts after the SELECT has been read to its end, so no row is removed while that
      // statement is still stepping over the table.
      for (int64_t id : ids) s.Prepare("DELETE FROM events WHERE id=?1").Bind(1, id).Run();
    });
    return TRUE;
  });
}

void QvSetEventLogMirror(QvEventMirror mirror) { g_mirror = mirror; }
