// qvprint print NAME FILE: spools a record-stream file as a document of the printer and has the
// layer's despooler hand it to the printer's driver; fails when the driver or the port did not
// take the whole job. SpoolRecords is the spooling part, shared with the label command.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "abi/JobErrors.h"
#include "abi/RecordStream.h"
#include "platform/eventlog/EventLog.h"
#include "platform/files/Paths.h"
#include "platform/spooler/Despooler.h"
#include "tools/qvprint/PrintFile.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// The printer's port as it is stored, empty when it cannot be read.
std::string PrinterPort(const CStringW& printerName) {
  try {
    CQvprintPrinter printer(printerName, PRINTER_ACCESS_USE);
    DWORD needed = 0;
    GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer.Get(), 2, buffer.data(), needed, &needed)) return {};
    return Utf8(CStringW(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPortName));
  } catch (const CQvprintError&) {
    return {};  // a printer deleted meanwhile: the failure is told without its port
  }
}

// Set when a job of this process had to wait for another job to leave its port.
std::atomic<bool> g_waitedForPort{false};

// The event log's newest record when this process's job started: what the driver reports of the
// job (a separator page it could not send) is written after it.
std::atomic<DWORD> g_eventsBeforeJob{0};

// A text's platform paths ("Z:\tmp\sep.zpl", "C:\...") in the Linux form the user gave them.
std::string UserPath(const std::u16string& line) {
  const bool path = line.size() > 2 && line[1] == u':' && line[2] == u'\\' &&
                    ((line[0] >= u'A' && line[0] <= u'Z') || (line[0] >= u'a' && line[0] <= u'z'));
  if (!path) return Utf8(line);
  DWORD error = 0;
  const std::string unixPath = QvPathToLinux(line.c_str(), false, &error);
  return unixPath.empty() ? Utf8(line) : unixPath;
}

// The engine module the printer's device loads: the module of its model file's family
// (..LM11XX_FAMILY_MODEL.LMD, one of the driver's files) beside the driver module.
std::string EngineModuleOf(const CStringW& printerName) {
  CQvprintPrinter printer(printerName, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetPrinterDriverW(printer.Get(), nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return "of its family";
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer.Get(), nullptr, 3, buffer.data(), needed, &needed)) return "of its family";
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  const std::string module = info->pConfigFile ? Utf8(CStringW(info->pConfigFile)) : std::string();
  const std::string folder = module.substr(0, module.find_last_of('\\') + 1);
  for (LPCWSTR file = info->pDependentFiles; file && *file; file += CStringW(file).GetLength() + 1) {
    std::string name = Utf8(CStringW(file));
    name = name.substr(name.find_last_of('\\') + 1);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t first = name.find('_'), second = first == std::string::npos ? first : name.find('_', first + 1);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".LMD") != 0 || second == std::string::npos) continue;
    return folder + name.substr(first + 1, second - first - 1) + ".DLL";
  }
  return "of its family";
}

}  // namespace

namespace {

// Set once the warnings of this process's job were told: they are told once.
std::atomic<bool> g_warningsTold{false};

// A counter error's cause is the driver's warning of which counter and value, and a face error's
// the warning of which item asked for which face: the failure's message gives it.
bool IsCounterFailure(DWORD error) {
  return error == QV_ERROR_COUNTER_VALUE || error == QV_ERROR_COUNTER_OVERFLOW || error == QV_ERROR_COUNTER_COPIES ||
         error == QV_ERROR_COUNTER_UNPRINTABLE || error == QV_ERROR_COUNTER_STORE;
}
bool IsFaceWarning(const QvEventRecord& r) { return r.strings[0].find(u" asks for the face ") != std::u16string::npos; }
bool IsToldByWarning(DWORD error) { return IsCounterFailure(error) || error == QV_ERROR_UNKNOWN_FACE; }
// An item off the label is named by the driver's warning of it: the item, its box and the edge;
// a page that would print blank by the warning that names its items.
bool IsOffLabelWarning(const QvEventRecord& r) { return r.strings[0].rfind(kOffLabelEventPrefix, 0) == 0; }
bool IsBlankLabelWarning(const QvEventRecord& r) { return r.strings[0].rfind(kBlankLabelEventPrefix, 0) == 0; }
// A special text that cannot be carried out (a date among them) is named by the driver's warning
// of it: the text and why.
bool IsSpecialTextFailure(DWORD error) {
  return error == QV_ERROR_SPECIAL_TEXT || error == QV_ERROR_UNKNOWN_DATE_FONT || error == QV_ERROR_DATE_OUT_OF_RANGE ||
         error == QV_ERROR_DATE_UNPRINTABLE;
}
bool IsSpecialTextWarning(const QvEventRecord& r) { return r.strings[0].rfind(kSpecialTextEventPrefix, 0) == 0; }
bool IsCauseWarning(DWORD failure, const QvEventRecord& r) {
  if (failure == QV_ERROR_UNKNOWN_FACE) return IsFaceWarning(r);
  if (failure == QV_ERROR_OFF_LABEL) return IsOffLabelWarning(r);
  if (failure == QV_ERROR_BLANK_LABEL) return IsBlankLabelWarning(r);
  if (IsSpecialTextFailure(failure)) return IsSpecialTextWarning(r);
  return IsCounterFailure(failure) && r.strings[0].rfind(u"The counter ", 0) == 0 && !IsFaceWarning(r);
}

// The driver's warnings of this process's job, oldest first.
std::vector<QvEventRecord> JobWarnings() {
  const DWORD after = g_eventsBeforeJob;
  std::vector<QvEventRecord> warnings;
  if (!after) return warnings;
  for (QvEventRecord& r : QvReadEventLog(nullptr, u"qvDriver", after - 1))
    if (r.type == EVENTLOG_WARNING_TYPE && !r.strings.empty()) warnings.push_back(std::move(r));
  return warnings;
}

}  // namespace

void ReportJobWarnings(DWORD failure) {
  if (g_warningsTold.exchange(true)) return;
  for (const QvEventRecord& r : JobWarnings()) {
    if (IsCauseWarning(failure, r)) continue;
    // The driver's warnings are "SUBJECT\r\nWHAT HAPPENED": said as one line, subject last.
    std::vector<std::u16string> lines;
    std::u16string line;
    for (char16_t c : r.strings[0]) {
      if (c == u'\r') continue;
      if (c == u'\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    lines.push_back(line);
    std::string text;
    for (size_t i = 1; i < lines.size(); ++i) text += (text.empty() ? "" : "; ") + Utf8(lines[i]);
    text = text.empty() ? UserPath(lines[0]) : text + ": " + UserPath(lines[0]);
    std::fprintf(stderr, "qvprint: warning: %s\n", text.c_str());
  }
  std::fflush(stderr);
}

void NoteJobStart() {
  g_eventsBeforeJob = QvLastEventRecord() + 1;
  g_warningsTold = false;
}

// An error of a file or a device ("access denied", "not found") says nothing of which one: the
// port is named.
std::string JobFailureText(const CStringW& printerName, DWORD error) {
  const std::string port = PrinterPort(printerName);
  std::error_code ec;
  // Opening a folder as the port's file is refused as access denied, which does not say why.
  if (error == ERROR_ACCESS_DENIED && port.rfind("file:", 0) == 0 && std::filesystem::is_directory(port.substr(5), ec))
    return "the port " + port + " is a folder, not a file";
  // The lock of a port that another job held for the whole wait times out.
  if (error == ERROR_TIMEOUT && g_waitedForPort)
    return "another job held the port " + port + " for the whole wait (--port-wait SECONDS, 300 by default) (error " +
           std::to_string(error) + ")";
  if (error == ERROR_PRINT_CANCELLED) return ErrorText(error) + InterruptText();
  const int kind = JobFailureExit(error);
  std::string text = ErrorText(error);
  if (!port.empty() && (kind == kExitPort || kind == kExitDenied)) text += " (the port " + port + ")";
  // The counter and its value, or the item and its face, as the driver reported them.
  if (IsToldByWarning(error)) {
    const std::vector<QvEventRecord> warnings = JobWarnings();
    for (auto it = warnings.rbegin(); it != warnings.rend(); ++it)
      if (IsCauseWarning(error, *it)) return text + "; " + Utf8(it->strings[0]);
  }
  // The first item off the label, the page that would print blank, or the special text that
  // cannot be carried out, as the driver found it.
  const std::u16string_view prefix = error == QV_ERROR_OFF_LABEL     ? kOffLabelEventPrefix
                                     : error == QV_ERROR_BLANK_LABEL ? kBlankLabelEventPrefix
                                     : IsSpecialTextFailure(error)   ? kSpecialTextEventPrefix
                                                                     : u"";
  if (!prefix.empty())
    for (const QvEventRecord& r : JobWarnings())
      if (r.strings[0].rfind(prefix, 0) == 0) return text + "; " + Utf8(std::u16string_view(r.strings[0]).substr(prefix.size()));
  return text;
}

CSpoolDocument::CSpoolDocument(const std::string& printerName, const CStringW& document, const char16_t* datatype)
    : m_printerName(Wide(printerName)) {
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(m_printerName.GetString()), &m_printer, &defaults)) {
    const DWORD error = GetLastError();
    m_printer = nullptr;
    if (error == ERROR_INVALID_PRINTER_NAME) throw CQvprintError(kExitNotFound, "no printer '" + printerName + "'");
    throw CQvprintError(kExitFailed, "cannot open the printer '" + printerName + "': " + ErrorText(error));
  }
  PrepareSpooling();
  std::u16string type(datatype);
  DOC_INFO_1W doc = {const_cast<LPWSTR>(document.GetString()), nullptr, type.data()};
  m_jobId = StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!m_jobId) {
    const DWORD error = GetLastError();
    ClosePrinter(m_printer);
    m_printer = nullptr;
    throw DocumentStartError(error);
  }
  SetActiveJob(m_printerName, m_jobId);
  NoteJobStart();
}

CSpoolDocument::~CSpoolDocument() {
  if (!m_printer) return;
  AbortPrinter(m_printer);
  ClosePrinter(m_printer);
}

void CSpoolDocument::Write(const void* bytes, size_t size) {
  if (!m_printer) throw CQvprintError(kExitFailed, "the document is already ended");
  const char* data = static_cast<const char*>(bytes);
  size_t at = 0;
  while (at < size) {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min<size_t>(size - at, 1 << 20));
    if (!WritePrinter(m_printer, const_cast<char*>(data + at), n, &written) || written == 0)
      throw CQvprintError(kExitFailed, "cannot spool the document: " + ErrorText(GetLastError()));
    at += written;
  }
}

DWORD CSpoolDocument::End() {
  if (!m_printer) throw CQvprintError(kExitFailed, "the document is already ended");
  // The end of the document hands it to the driver.
  const BOOL ended = EndDocPrinter(m_printer);
  const DWORD endError = GetLastError();
  ClosePrinter(m_printer);
  m_printer = nullptr;
  if (!ended) {
    ReportJobWarnings(endError);
    throw CQvprintError(JobFailureExit(endError), "cannot end the document: " + JobFailureText(m_printerName, endError));
  }
  CheckJobPrinted(m_printerName, m_jobId);
  return m_jobId;
}

void CSpoolDocument::Fail(DWORD error) {
  if (!m_printer) return;
  QvFailDocPrinter(m_printer, error);
  ClosePrinter(m_printer);
  m_printer = nullptr;
}

void PrepareSpooling() {
  QvInstallDriverDespooler();
  QvSpoolerSetPortWaitNotice([](LPCWSTR port) {
    g_waitedForPort = true;
    std::fprintf(stderr, "qvprint: waiting for the port %s: another job is printing on it\n", Utf8(CStringW(port)).c_str());
    std::fflush(stderr);
  });
}

void CheckJobPrinted(const CStringW& printerName, DWORD jobId) {
  QvJobInfo job;
  const bool recorded = QvGetJob(jobId, job);
  ReportJobWarnings(recorded && (job.status & JOB_STATUS_ERROR) ? job.error : 0);
  DWORD cause = 0;
  if (QvJobPrintedUnrecorded(jobId, &cause)) {
    // The label printed: only its record waits for the store.
    std::fprintf(stderr,
                 "qvprint: job %u printed; the job record could not be updated: %s (do not print it again; the record "
                 "says printed once the store can be written again)\n",
                 static_cast<unsigned>(jobId), ErrorText(cause).c_str());
    std::fflush(stderr);
    return;
  }
  if (recorded) {
    if (job.status & JOB_STATUS_DELETED)
      throw CQvprintError(kExitPort, "job " + std::to_string(jobId) + " was cancelled" + InterruptText());
    if (job.status & JOB_STATUS_ERROR) {
      if (job.error == QV_ERROR_ENGINE_MODULE)
        throw CQvprintError(kExitModule, "job " + std::to_string(jobId) + " failed: the printer's engine module " +
                                             EngineModuleOf(printerName) + " would not load");
      const std::string why = JobFailureText(printerName, job.error);
      const bool folder = why.find(" is a folder, not a file") != std::string::npos;
      throw CQvprintError(folder ? kExitPort : JobFailureExit(job.error), "job " + std::to_string(jobId) + " failed: " + why);
    }
    if (!(job.status & JOB_STATUS_PRINTED))
      throw CQvprintError(kExitPort, "job " + std::to_string(jobId) + " was not printed");
    return;
  }
  throw CQvprintError(kExitFailed, "the job record is gone");
}

DWORD SpoolRecords(const std::string& printerName, const void* bytes, size_t size, const CStringW& document) {
  CSpoolDocument doc(printerName, document);
  doc.Write(bytes, size);
  return doc.End();
}

namespace {

std::string Mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

int CmdPrint(const SQvprintArgs& args) {
  const std::string& path = args.words[1];
  // Only a regular file: a folder cannot be read, and a FIFO or a device may never end.
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  if (type == std::filesystem::file_type::directory)
    throw CQvprintError(kExitNotFound, "cannot read the file " + path + ": it is a folder");
  if (ec == std::errc::permission_denied)
    throw CQvprintError(kExitDenied, "access denied: cannot read the file " + path + " (a folder on its path may not be searched)");
  if (type == std::filesystem::file_type::not_found) throw CQvprintError(kExitNotFound, "there is no file " + path);
  if (type != std::filesystem::file_type::regular)
    throw CQvprintError(kExitUsage, "cannot print " + path + ": it is no regular file (a record stream is a file)");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == EACCES || errno == EPERM) throw CQvprintError(kExitDenied, "access denied: cannot read the file " + path);
    throw CQvprintError(kExitNotFound, "cannot read the file " + path + ": " + std::strerror(errno));
  }
  std::vector<char> piece(kPrintReadBytes);
  auto read = [&] {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (in.bad()) throw CQvprintError(kExitFailed, "cannot read the file " + path);
    return static_cast<size_t>(in.gcount());
  };
  size_t got = read();
  const EPrintFile kind = ClassifyPrintFile(std::vector<char>(piece.begin(), piece.begin() + static_cast<ptrdiff_t>(got)));
  if (kind == EPrintFile::LabelDescription)
    throw CQvprintError(kExitUsage, path + " is a label description, not a record stream: print it with 'qvprint label " +
                                        args.words[0] + " " + path + "'");
  if (kind == EPrintFile::Other)
    throw CQvprintError(kExitUsage, "cannot print " + path +
                                        ": it is neither a record stream nor a file in the printer's language; print takes "
                                        "a record stream (as a printing application's graphics module writes it) or a "
                                        "printer-language file (^XA ... ^XZ), and a label description prints with "
                                        "'qvprint label " + args.words[0] + " " + path + "'");

  // A printer-language file is the spooler's raw job: its bytes go to the port as they are.
  const bool raw = kind == EPrintFile::PrinterLanguage;
  CSpoolDocument doc(args.words[0], Wide(path), raw ? u"RAW" : u"NT EMF 1.008");
  CSpooledRecords records;
  uint64_t spooled = 0;
  for (; got > 0 && !records.Stopped(); got = read()) {
    const size_t take = raw ? got : records.Take(piece.data(), got);
    doc.Write(piece.data(), take);
    spooled += take;
  }
  if (const uint32_t length = records.TooLong()) {
    doc.Fail(ERROR_INVALID_DATA);
    throw CQvprintError(kExitDamaged, "job " + std::to_string(doc.JobId()) + " failed: the record at byte " +
                                          std::to_string(records.RecordAt()) + " announces a body of " +
                                          std::to_string(length) + " bytes, more than the " + Mib(kMaxPrintRecordBody) +
                                          " a record may hold: the stream is damaged");
  }
  const DWORD jobId = doc.End();
  std::printf("printed job %u (%llu bytes of %s)\n", static_cast<unsigned>(jobId), static_cast<unsigned long long>(spooled),
              raw ? "the printer's language" : "records");
  return kExitOk;
}
