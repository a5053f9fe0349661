// The driver's reports to the system event log: the process's event source "qvDriver" of the
// System log, registered on first use with this module as its message file, and the report of
// one formatted string as a warning or an information event.
#pragma once

#include <cstdarg>

#include "platform/Win.h"

// The source and its registration key under HKEY_LOCAL_MACHINE.
extern const WCHAR kEventSourceName[];     // "qvDriver"
extern const WCHAR kEventLogSystemKey[];   // "System\CurrentControlSet\Services\EventLog\System"
extern const WCHAR kEventSourceKey[];      // the same with "\qvDriver"
constexpr DWORD kEventTypesSupported = 7;  // error, warning and information

// The reports of the system (formats for LogDriverEvent).
extern const WCHAR kEventExceptionFormat[];         // entry point's name (narrow) -> warning
extern const WCHAR kEventPrinterInstalledFormat[];  // printer name -> information
extern const WCHAR kEventNoDefaultDocPropFormat[];  // printer name -> warning
extern const WCHAR kEventPrintSuccessFormat[];      // see LogPrintSuccess -> information
extern const WCHAR kEventDownloadedFontsFormat[];   // list file's path -> warning
extern const WCHAR kEventSeparatorPageFormat[];     // separator page's path -> warning
extern const WCHAR kEventSeparatorPageRefusedFormat[];  // separator page's path, why -> warning

// Reported texts are cut to this many characters.
constexpr int kEventTextChars = 1023;

class CEventSource {
 public:
  // messageFile: the module to register as the message file; null means this module's path.
  explicit CEventSource(LPCWSTR messageFile = nullptr);
  // Gives an open handle back.
  ~CEventSource();
  CEventSource(const CEventSource&) = delete;
  CEventSource& operator=(const CEventSource&) = delete;

  // Opens the source when needed; null when it cannot be opened.
  HANDLE GetHandle();
  // Opens the source, once: when it is registered, or its registration can be written. A source
  // whose opening failed never tries again.
  void Open();
  // Reports one string (id 0, category 0, no user, no data); nothing without a handle.
  BOOL Report(BOOL warning, LPCWSTR text);

  BOOL IsOpeningTried() const { return m_bTried; }

 private:
  HANDLE m_hEventLog = nullptr;
  BOOL m_bTried = FALSE;
  CStringW m_strMessageFile;  // empty: the module's path at the time of opening
};

// The process's event source, made on first use and destroyed when the process ends.
CEventSource& GetEventSource();

// TRUE when the registration is present and its message file can be loaded.
BOOL IsEventSourceRegistered();
// Writes the registration with the message file (null: this module's path); FALSE at the first
// step that fails, and for an empty message-file path.
BOOL RegisterEventSourceKey(LPCWSTR messageFile = nullptr);

// Formats (1023 characters at most) and reports one event through the process's source.
void LogDriverEvent(BOOL warning, LPCWSTR format, ...);
// The warning that a separator page was not sent, with the error that kept it back (from
// CDev::ReadSeparatorPage).
void ReportSeparatorPageRefused(const CStringW& path, DWORD error);
// Why a file that opens is still no separator page (no regular file, too large), or null.
LPCWSTR SeparatorPageRefusal(DWORD error);
void LogDriverEventV(BOOL warning, LPCWSTR format, va_list args);

// The text of the document statistics report.
CStringW FormatPrintSuccess(LPCWSTR printer, LPCWSTR document, int pages, int bytes, int grossMs, int nettMs);
// Reports it as an information event.
void LogPrintSuccess(LPCWSTR printer, LPCWSTR document, int pages, int bytes, int grossMs, int nettMs);

// The guard of every exported entry point: runs body; an exception of any kind becomes the
// warning event "Exception in function '%S'" with the entry point's name, and the failure answer.
template <class T, class Body>
T GuardedEntryPoint(const char* name, T failure, Body&& body) {
  try {
    return body();
  } catch (...) {
    try {
      LogDriverEvent(TRUE, kEventExceptionFormat, name);
    } catch (...) {
    }
    return failure;
  }
}
