// The event log of the layer. An event source is opened by name; its registration is the key
// SYSTEM\CurrentControlSet\Services\EventLog\<log>\<source> under HKEY_LOCAL_MACHINE of the
// layer's registry (the first log that has the source; "Application" when none has). The
// registered "EventMessageFile" is only checked for existence, never loaded: each record notes
// whether it was found. Reports are kept in the store and mirrored to syslog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

typedef PVOID PSID;

// Only this machine's log (a null or empty server name); null with the last error otherwise.
[[nodiscard]] HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);
BOOL DeregisterEventSource(HANDLE hEventLog);
// Writes one record; FALSE with ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER (unknown type,
// missing strings, a string longer than 31839 characters, more than 61440 bytes of data).
BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid, WORD wNumStrings,
                  DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData);

// ---- Reading the log back (tools and tests) --------------------------------------------------

struct QvEventRecord {
  DWORD recordNumber = 0;
  int64_t timeWritten = 0;  // seconds since 1970
  std::u16string log, source;
  WORD type = 0, category = 0;
  DWORD eventId = 0;
  std::u16string user;  // the reporting thread's user when a user was given, else empty
  std::vector<std::u16string> strings;
  std::vector<BYTE> data;
  bool messageFileFound = false;
};
// The records of a log and source (null: any), oldest first.
std::vector<QvEventRecord> QvReadEventLog(LPCWSTR log, LPCWSTR source, DWORD afterRecord = 0);
// The number of the newest record (0 when the log is empty): what a later read after it gets
// was written since.
DWORD QvLastEventRecord();
// Removes the records of a log (null: of every log).
BOOL QvClearEventLog(LPCWSTR log);

// Where reports are mirrored: syslog by default; a function given here receives the syslog
// priority and the line instead (null restores syslog).
typedef void (*QvEventMirror)(int priority, const char* line);
void QvSetEventLogMirror(QvEventMirror mirror);
