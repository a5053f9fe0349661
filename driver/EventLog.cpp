// The driver's event source and its reports.
#include "driver/EventLog.h"

#include "driver/App.h"
#include "platform/eventlog/EventLog.h"

// Opens the driver's event source on demand and sends formatted texts to the system event log
// through it. LogDriverEvent and the helpers built on it end in LogDriverEventV, which formats
// into a fixed buffer and hands the text to the process-wide CEventSource. That source's first
// GetHandle call runs Open, which checks the registration in the registry, writes it if needed and
// keeps the handle. Open tries once, so after a failure later reports are dropped, and
// LogDriverEvent gives its callers no sign of it. FormatPrintSuccess only builds a text and
// touches neither the source nor the registry.
const WCHAR kEventSourceName[] = u"qvDriver";
const WCHAR kEventLogSystemKey[] = u"System\\CurrentControlSet\\Services\\EventLog\\System";
const WCHAR kEventSourceKey[] = u"System\\CurrentControlSet\\Services\\EventLog\\System\\qvDriver";

// %S takes a narrow string here, while %s in the formats below takes a wide one. The arguments
// travel through a variable argument list, so nothing converts a string of the wrong width.
const WCHAR kEventExceptionFormat[] = u"Exception in function '%S'";
const WCHAR kEventPrinterInstalledFormat[] = u"Printer '%s' installed";
const WCHAR kEventNoDefaultDocPropFormat[] = u"%s\r\nCannot get default document properties";
const WCHAR kEventDownloadedFontsFormat[] = u"%s\r\nCannot update the list of downloaded fonts";
const WCHAR kEventSeparatorPageFormat[] = u"%s\r\nThe separator page is not a readable file and was not sent";
const WCHAR kEventSeparatorPageRefusedFormat[] = u"%s\r\nThe separator page is not a readable file and was not sent: %s";
// The order is printer, document, pages, bytes, gross and nett time; FormatPrintSuccess and
// LogPrintSuccess both pass their arguments in it and must change together with this text.
const WCHAR kEventPrintSuccessFormat[] =
    u"%s\r\nPrint Succeded.\r\nDocument= '%s'\r\nPage(s)= %i\r\nBytes= %i\r\nGross Time= %i ms\r\nNett Time= %i ms";

namespace {

// Closes a registry key on every way out.
class CRegKeyHolder {
 public:
  CRegKeyHolder() = default;
  ~CRegKeyHolder() {
    if (m_h) RegCloseKey(m_h);
  }
  // A copy would close the same key a second time.
  CRegKeyHolder(const CRegKeyHolder&) = delete;
  CRegKeyHolder& operator=(const CRegKeyHolder&) = delete;
  // For an empty holder only: a second open through this pointer would overwrite the first handle,
  // which would then never be closed.
  PHKEY Out() { return &m_h; }
  HKEY Get() const { return m_h; }

 private:
  HKEY m_h = nullptr;
};

// A REG_SZ (or expandable) value as text; FALSE when it is missing or of another type.
BOOL ReadRegString(HKEY key, LPCWSTR name, CStringW& text) {
  DWORD type = 0, size = 0;
  // The first query asks only for type and size, so that the buffer can be made to fit.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return FALSE;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return FALSE;
  std::vector<BYTE> data(size + sizeof(WCHAR));
  // size still holds the first query's answer, so a value that has grown in between fails here
  // instead of being cut.
  if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return FALSE;
  // An odd last byte is dropped by the division: 7 bytes give 3 characters.
  std::u16string chars(size / sizeof(WCHAR), u'\0');
  for (size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  // Stored data may or may not include its terminator, so the text ends at the first null if there
  // is one.
  const size_t nul = chars.find(u'\0');
  if (nul != std::u16string::npos) chars.resize(nul);
  text = CStringW(std::u16string_view(chars));
  return TRUE;
}

CStringW ModuleMessageFile() { return CStringW(GetModulePath()); }

}  // namespace

// ---- The source ---------------------------------------------------------------------------------

CEventSource::CEventSource(LPCWSTR messageFile) : m_strMessageFile(messageFile) {}

CEventSource::~CEventSource() {
  if (m_hEventLog) DeregisterEventSource(m_hEventLog);
}

HANDLE CEventSource::GetHandle() {
  Open();
  return m_hEventLog;
}

void CEventSource::Open() {
  if (m_hEventLog || m_bTried) return;
  // Set before any work is done, so a failure at any later step is final for this object.
  m_bTried = TRUE;
  const CStringW messageFile = m_strMessageFile.IsEmpty() ? ModuleMessageFile() : m_strMessageFile;
  // A registration whose message file cannot be loaded (the module moved) is written again.
  const BOOL registered = IsEventSourceRegistered();
  // A working registration is left as it is, even when it names another message file; the key is
  // written only when the check fails. Without a registration there is no handle.
  if (registered || RegisterEventSourceKey(messageFile)) m_hEventLog = RegisterEventSourceW(nullptr, kEventSourceName);
}

BOOL CEventSource::Report(BOOL warning, LPCWSTR text) {
  HANDLE h = GetHandle();
  if (!h) return FALSE;
  // ReportEventW takes an array of strings; a null text is reported as an empty one.
  LPCWSTR strings[] = {text ? text : u""};
  return ReportEventW(h, warning ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings,
                      nullptr);
}

CEventSource& GetEventSource() {
  // Built without a message file, so Open registers the module's own path if it has to write the
  // key.
  static CEventSource source;
  return source;
}

// ---- Registration ------------------------------------------------------------------------------

BOOL IsEventSourceRegistered() {
  CRegKeyHolder key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return FALSE;
  CStringW messageFile;
  if (!ReadRegString(key.Get(), u"EventMessageFile", messageFile) || messageFile.IsEmpty()) return FALSE;
  // Loaded as a data file: the message table is a resource, and no code of whatever file the
  // registration names runs just to check it.
  HMODULE module = LoadLibraryExW(messageFile, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return FALSE;
  FreeLibrary(module);
  return TRUE;
}

BOOL RegisterEventSourceKey(LPCWSTR messageFile) {
  const CStringW file = messageFile ? CStringW(messageFile) : ModuleMessageFile();
  if (file.IsEmpty()) return FALSE;
  // The System log's key, which every installed machine has.
  CRegKeyHolder logKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventLogSystemKey, 0, KEY_WRITE, logKey.Out()) != ERROR_SUCCESS) return FALSE;
  {
    CRegKeyHolder created;
    // Creating a key that exists just opens it, so a stale registration passes through here too
    // and has its values overwritten below. The inner block closes this handle before the key is
    // opened again.
    if (RegCreateKeyExW(logKey.Get(), kEventSourceName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        created.Out(), nullptr) != ERROR_SUCCESS)
      return FALSE;
  }
  CRegKeyHolder sourceKey;
  if (RegOpenKeyExW(logKey.Get(), kEventSourceName, 0, KEY_WRITE, sourceKey.Out()) != ERROR_SUCCESS) return FALSE;
  // The size of a REG_SZ value counts bytes and includes the terminator: a path of 10 characters
  // gives 22.
  const DWORD bytes = static_cast<DWORD>((static_cast<size_t>(file.GetLength()) + 1) * sizeof(WCHAR));
  if (RegSetValueExW(sourceKey.Get(), u"EventMessageFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.GetString()),
                     bytes) != ERROR_SUCCESS)
    return FALSE;
  const DWORD types = kEventTypesSupported;
  if (RegSetValueExW(sourceKey.Get(), u"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                     sizeof(types)) != ERROR_SUCCESS)
    return FALSE;
  return TRUE;
}

// ---- Reports -----------------------------------------------------------------------------------

void LogDriverEventV(BOOL warning, LPCWSTR format, va_list args) {
  CEventSource& source = GetEventSource();
  // Checked before formatting, so no text is built when there is nowhere to send it. This call is
  // also what opens the source on the first report.
  if (!source.GetHandle() || !format) return;
  // One element more than the longest text, so index kEventTextChars is the last valid one and
  // holds the terminator of a cut text.
  WCHAR text[kEventTextChars + 1];
  // A longer text is cut to what fits.
  if (vswprintf(text, kEventTextChars + 1, format, args) < 0) text[kEventTextChars] = 0;
  source.Report(warning, text);
}

void LogDriverEvent(BOOL warning, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  LogDriverEventV(warning, format, args);
  va_end(args);
}

CStringW FormatPrintSuccess(LPCWSTR printer, LPCWSTR document, int pages, int bytes, int grossMs, int nettMs) {
  // Unlike the logged report, this text does not pass through the fixed buffer of LogDriverEventV
  // and its limit.
  return CStringW(std::u16string_view(QvFormat(kEventPrintSuccessFormat, printer, document, pages, bytes, grossMs, nettMs)));
}

void LogPrintSuccess(LPCWSTR printer, LPCWSTR document, int pages, int bytes, int grossMs, int nettMs) {
  LogDriverEvent(FALSE, kEventPrintSuccessFormat, printer, document, pages, bytes, grossMs, nettMs);
}

LPCWSTR SeparatorPageRefusal(DWORD error) {
  switch (error) {
    case ERROR_CANT_ACCESS_FILE:
      return u"it is no regular file (a FIFO, a folder, a device, or a file of the system's own whose size does not "
             u"tell its bytes)";
    case ERROR_CANT_RESOLVE_FILENAME:
      return u"it is a link, a file with a second name, or a file of another user than root and the printer's "
             u"administrators, or a folder of its path is a link or a folder another user could change";
    case ERROR_FILE_TOO_LARGE:
      return u"it is larger than 16 MiB, the most a separator page may hold";
    // Null tells ReportSeparatorPageRefused that there is no specific reason, and it then uses the
    // format without one.
    default:
      return nullptr;
  }
}

void ReportSeparatorPageRefused(const CStringW& path, DWORD error) {
  if (LPCWSTR why = SeparatorPageRefusal(error))
    LogDriverEvent(TRUE, kEventSeparatorPageRefusedFormat, path.GetString(), why);
  else
    LogDriverEvent(TRUE, kEventSeparatorPageFormat, path.GetString());
}
