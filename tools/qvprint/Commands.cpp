// qvprint: the commands on the store: install, printers, printer data and the event log.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/eventlog/EventLog.h"
#include "platform/spooler/DriverCalls.h"
#include "tools/qvprint/PrinterSettings.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// Removes const for the spooler calls, whose parameters are declared LPWSTR. The pointer belongs
// to the string passed in, so it is valid only while that string lives unchanged.
LPWSTR W(const CStringW& s) { return const_cast<LPWSTR>(s.GetString()); }

// An open printer handle, closed on every way out.
class CPrinterHandle {
 public:
  // Either leaves an open handle or throws, so code that holds a CPrinterHandle need not test it.
  // The access asked for here decides what the handle may be used for, and a refusal surfaces at
  // this point as its own exit code.
  CPrinterHandle(const CStringW& name, DWORD access) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    if (OpenPrinterW(W(name), &m_h, &defaults)) return;
    // Read at once, before building the message can make other calls that change the last error.
    const DWORD error = GetLastError();
    m_h = nullptr;
    if (error == ERROR_INVALID_PRINTER_NAME) throw CQvprintError(kExitNotFound, "no printer '" + Utf8(name) + "'");
    if (error == ERROR_ACCESS_DENIED)
      throw CQvprintError(kExitDenied, "access denied: no right to change the printer '" + Utf8(name) + "'");
    throw CQvprintError(kExitFailed, "cannot open the printer '" + Utf8(name) + "': " + ErrorText(error));
  }
  ~CPrinterHandle() {
    if (m_h) ClosePrinter(m_h);
  }
  // A copy would close the same handle twice.
  CPrinterHandle(const CPrinterHandle&) = delete;
  CPrinterHandle& operator=(const CPrinterHandle&) = delete;
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h = nullptr;
};


// Decodes stored bytes as little-endian UTF-16 up to the first null, so 41 00 42 00 00 00 gives
// "AB". Building each character from two bytes needs no alignment of the buffer; a missing
// terminator ends the text at the end of the data, and an odd last byte is ignored.
std::u16string StoredText(const std::vector<BYTE>& data) {
  std::u16string s;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    s += c;
  }
  return s;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    // Types without a case of their own are shown as REG_NONE too.
    default: return "REG_NONE";
  }
}

// Sixteen bytes a row behind the row's offset: 20 bytes make a full row at 00000000 and one of
// four bytes at 00000010. Empty data prints nothing.
void PrintHex(const std::vector<BYTE>& data) {
  for (size_t i = 0; i < data.size(); i += 16) {
    std::printf("%08zx ", i);
    for (size_t j = i; j < i + 16 && j < data.size(); ++j) std::printf(" %02x", data[j]);
    std::printf("\n");
  }
}

// The one-line form of a value for listings. A REG_DWORD that is not exactly four bytes long falls
// through to the byte count, as binary data does.
std::string ValueSummary(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) return Shown(StoredText(data));
  // The bytes are little-endian: 2C 01 00 00 is 300. The top byte is widened to unsigned before
  // the shift, because shifting a value of 0x80 or more by 24 would not fit a signed int.
  if (type == REG_DWORD && data.size() == 4)
    return std::to_string(static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24));
  return std::to_string(data.size()) + " bytes";
}

}  // namespace

int CmdInstall(const SQvprintArgs& args) {
  const std::vector<SInstalledModel> models = InstallDriver(args.driverDir);
  for (const SInstalledModel& m : models)
    std::printf("installed driver '%s' for %s\n", Utf8(m.driverName).c_str(), Utf8(m.modelFile).c_str());
  return kExitOk;
}

namespace {

// One line a model: the names add-printer --model takes.
std::string ModelLine(const SInstalledModel& m) {
  return Utf8(m.model) + "\t" + Utf8(m.modelFile) + "\t" + Utf8(m.driverName);
}

// Never returns an empty list, which is what lets AddPrinter take the first model without a check.
const std::vector<SInstalledModel> RequireModels() {
  std::vector<SInstalledModel> models = InstalledModels();
  if (models.empty()) throw CQvprintError(kExitNoDriver, "the driver is not installed (run qvprint install)");
  return models;
}

}  // namespace

int CmdModels(const SQvprintArgs&) {
  for (const SInstalledModel& m : RequireModels()) std::printf("%s\n", ModelLine(m).c_str());
  return kExitOk;
}

namespace {

// Why a port name names no port, in the user's words.
std::string UnknownPortText(const std::string& port) {
  // rfind with position 0 tests for a prefix. This function only words the message; it does not
  // decide whether a port is valid.
  if (port.rfind("socket://", 0) == 0) {
    std::string rest = port.substr(9);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const size_t close = rest.rfind(']'), colon = rest.rfind(':');
    // A colon separates the TCP port only if it stands after the closing bracket of an IPv6
    // address. In "[::1]:70000" the last colon follows the bracket and the number is 70000; in
    // "[::1]" it lies inside, so no number is found and the general text below is used.
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
      const std::string number = rest.substr(colon + 1);
      if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
        return "the port " + port + " names the TCP port " + number + ", and TCP ports are 1 to 65535";
    }
    return "the port " + port + " names no printer: socket://HOST[:PORT] takes a host name or address (an IPv6 "
           "address in brackets) and a TCP port from 1 to 65535";
  }
  return "unknown port '" + port + "' (file:PATH, socket://HOST[:PORT] or a device path)";
}

// A file: port whose file cannot be written, or whose folder is missing, cannot print: it is
// refused when the printer is added, not at its first job. A device that is not there now is
// only told (it may be plugged in later).
void CheckPortWorks(const std::string& port) {
  namespace fs = std::filesystem;
  // The filesystem calls take this error code so that they answer false on failure instead of
  // throwing, and the user gets the messages below.
  std::error_code ec;
  if (port.rfind("file:", 0) == 0 && port.rfind("file://", 0) != 0) {
    const fs::path file = port.substr(5), folder = file.parent_path();
    if (fs::is_directory(file, ec)) throw CQvprintError(kExitUsage, "the port " + port + " is a folder, not a file");
    if (!fs::is_directory(folder, ec))
      throw CQvprintError(kExitNotFound, "the port " + port + " cannot work: there is no folder " + folder.string());
    if (fs::exists(file, ec)) {
      // Opening the file is the real test of write access. O_APPEND without O_TRUNC leaves its
      // contents alone, O_NONBLOCK keeps a pipe without a reader from blocking the command, and
      // O_NOCTTY keeps a terminal from becoming the controlling one.
      const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0)
        throw CQvprintError(errno == EACCES || errno == EPERM || errno == EROFS ? kExitDenied : kExitFailed,
                            "the port " + port + " cannot work: " + file.string() + " cannot be written (" +
                                std::strerror(errno) + ")");
      close(fd);
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
      throw CQvprintError(kExitDenied, "the port " + port + " cannot work: no file can be made in " + folder.string() + " (" +
                                           std::strerror(errno) + ")");
    }
  } else if (!port.empty() && port[0] == '/' && fs::is_directory(port, ec)) {
    throw CQvprintError(kExitUsage, "the port " + port + " is a folder, not a device");
  } else if (!port.empty() && port[0] == '/' && !fs::exists(port, ec)) {
    // Goes to standard error and does not throw, so the printer is still added and standard output
    // keeps only the command's result.
    std::fprintf(stderr, "qvprint: warning: the device %s is not there now: its jobs fail until it is\n", port.c_str());
  }
}

}  // namespace

// Settles the model and the port before it calls the spooler, so a bad model name or an unusable
// file port adds nothing. Failures are thrown with an exit code that tells their kind; a normal
// return means the printer was added.
void AddPrinter(const std::u16string& name, const std::string& port, const std::string& model) {
  const std::vector<SInstalledModel> models = RequireModels();
  // Without a model the first installed one is used. The pointer refers into models, which must
  // therefore stay unchanged until the end of the function.
  const SInstalledModel* chosen = &models.front();
  if (!model.empty()) {
    chosen = nullptr;
    // A model, its file (with or without a folder) or the driver name printers shows.
    const CStringW file = Wide(std::filesystem::path(model).filename().string()), whole = Wide(model);
    // All comparisons ignore case. The loop does not stop at a match, so if several models fit,
    // the last one is taken.
    for (const SInstalledModel& m : models)
      if (file.CompareNoCase(m.modelFile.c_str()) == 0 || whole.CompareNoCase(m.model.c_str()) == 0 ||
          whole.CompareNoCase(m.driverName.c_str()) == 0)
        chosen = &m;
    if (!chosen) {
      std::string names;
      for (const SInstalledModel& m : models)
        names += (names.empty() ? "" : ", ") + Utf8(m.model) + " (" + Utf8(m.modelFile) + ", '" + Utf8(m.driverName) + "')";
      throw CQvprintError(kExitNotFound, "no installed model '" + model + "'; the installed models (qvprint models): " + names);
    }
  }
  // A file port keeps an absolute path, whatever the folder of the job's process.
  std::string portName = port;
  // The relative path is resolved against the folder the command runs in: from /home/user,
  // "file:out/../a.prn" becomes "file:/home/user/a.prn". A bare "file:" has no path to resolve and
  // is left as it is.
  if (portName.rfind("file:", 0) == 0 && portName.rfind("file://", 0) != 0 && portName.size() > 5 && portName[5] != '/')
    portName = "file:" + std::filesystem::absolute(portName.substr(5)).lexically_normal().string();

  // Must follow the step above, so that the path tested is the one the printer will keep.
  CheckPortWorks(portName);
  // The spooler adds the printer and has its driver initialise it.
  std::u16string printerName = name, portText = Wide(portName).Str(), driverName = chosen->driverName;
  // The structure holds plain pointers to writable text, hence the local copies of the strings
  // above, which have to outlive the AddPrinterW call.
  PRINTER_INFO_2W info = {};
  info.pPrinterName = printerName.data();
  info.pPortName = portText.data();
  info.pDriverName = driverName.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  // Success returns an open handle to the new printer. It is not needed here and is closed at
  // once.
  if (HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) {
    ClosePrinter(added);
    return;
  }
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_PRINTER_ALREADY_EXISTS:
      throw CQvprintError(kExitExists, "the printer '" + Utf8(name) + "' already exists");
    case ERROR_ACCESS_DENIED:
      throw CQvprintError(kExitDenied, "access denied: adding printers needs the server's administrator right");
    case ERROR_INVALID_PRINTER_NAME:
      throw CQvprintError(kExitUsage, "'" + Utf8(name) + "' cannot be a printer name");
    case ERROR_UNKNOWN_PORT:
      // Quotes the port as the user typed it, not the form with the absolute path.
      throw CQvprintError(kExitUsage, UnknownPortText(port));
    case ERROR_UNKNOWN_PRINTER_DRIVER:
      throw CQvprintError(kExitNoDriver, "the driver '" + Utf8(chosen->driverName) + "' is not installed (run qvprint install)");
    case ERROR_INVALID_PARAMETER:
      throw CQvprintError(kExitUsage, "invalid printer settings for '" + Utf8(name) + "'");
    case ERROR_MOD_NOT_FOUND:
    case ERROR_BAD_FORMAT:
    case ERROR_PROC_NOT_FOUND:
      throw CQvprintError(kExitModule, "cannot add the printer '" + Utf8(name) + "': its driver " + ErrorText(error));
    default:
      throw CQvprintError(kExitFailed, "cannot add the printer '" + Utf8(name) + "': " + ErrorText(error));
  }
}

// The printer name is read without a length check, so the caller must have made sure that there is
// at least one word.
int CmdAddPrinter(const SQvprintArgs& args) {
  auto port = args.options.find("--port");
  if (port == args.options.end()) throw CQvprintError(kExitUsage, "add-printer: --port PORT is required");
  auto model = args.options.find("--model");
  const std::u16string name = Wide(args.words[0]).Str();
  // An empty model name stands for no --model and makes AddPrinter choose the first installed
  // model.
  AddPrinter(name, port->second, model == args.options.end() ? std::string() : model->second);
  std::printf("added printer '%s'\n", args.words[0].c_str());
  return kExitOk;
}

int CmdDeletePrinter(const SQvprintArgs& args) {
  const CStringW name = Wide(args.words[0]);
  // A printer that prints now keeps its records until the job has ended: its process would
  // otherwise lose the job's record under it. (The listing first ends the jobs of processes
  // that are gone.)
  for (const QvJobInfo& job : QvEnumJobs(name.GetString()))
    if (!(job.status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED)))
      throw CQvprintError(kExitFailed, "the printer '" + args.words[0] + "' is printing job " + std::to_string(job.id) +
                                           ": cancel it first (qvprint cancel " + args.words[0] + " " +
                                           std::to_string(job.id) + ") or wait until it has ended");
  if (!QvDeletePrinter(name)) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_PRINTER_NAME) throw CQvprintError(kExitNotFound, "no printer '" + args.words[0] + "'");
    if (error == ERROR_ACCESS_DENIED)
      throw CQvprintError(kExitDenied, "access denied: no right to delete the printer '" + args.words[0] + "'");
    throw CQvprintError(kExitFailed, "cannot delete the printer '" + args.words[0] + "': " + ErrorText(error));
  }
  std::printf("deleted printer '%s'\n", args.words[0].c_str());
  return kExitOk;
}

int CmdPrinters(const SQvprintArgs&) {
  // The function returns only a list, and an empty one may simply mean that there are no printers.
  // Clearing the last error first lets the test below tell that case from a failure.
  SetLastError(ERROR_SUCCESS);
  const std::vector<std::u16string> names = QvEnumPrinterNames();
  if (GetLastError() != ERROR_SUCCESS)
    throw CQvprintError(kExitFailed, "cannot list the printers: " + ErrorText(GetLastError()));
  for (const std::u16string& name : names) {
    // Throws if a printer cannot be opened, which ends the listing after the rows already printed.
    CPrinterHandle printer(CStringW(std::u16string_view(name)), PRINTER_ACCESS_USE);
    DWORD needed = 0;
    // The first call has no buffer and only fills in the size needed.
    GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::string port, driver;
    // If the details cannot be read, the row is still printed with empty port and driver columns,
    // so each row keeps its three fields.
    if (needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(printer.Get(), 2, buffer.data(), needed, &needed)) {
      const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      // The names in the structure point into the buffer, so they are copied out before it goes
      // away at the end of this round.
      port = Shown(CStringW(info->pPortName).Str());
      driver = Shown(CStringW(info->pDriverName).Str());
    }
    std::printf("%s\t%s\t%s\n", Shown(name).c_str(), port.c_str(), driver.c_str());
  }
  return kExitOk;
}

int CmdGet(const SQvprintArgs& args) {
  const CStringW name = Wide(args.words[0]);
  // Opened before the listing too, although the listing itself goes by name: an unknown printer is
  // then reported as an error and not as a printer without values.
  CPrinterHandle printer(name, PRINTER_READ);
  if (args.words.size() == 1) {
    const std::vector<QvPrinterDataValue> values = QvEnumPrinterData(name);
    for (const QvPrinterDataValue& v : values)
      std::printf("%s\t%s\t%s\n", Shown(v.name).c_str(), TypeName(v.type), ValueSummary(v.type, v.data).c_str());
    // Then what the driver reads that is not stored: the default it uses.
    for (const SDriverSetting& setting : DriverSettings()) {
      const CStringW settingName = Wide(setting.name);
      // Value names are compared without regard to case, so a setting stored in another spelling
      // is not listed a second time as a default.
      const bool stored = std::any_of(values.begin(), values.end(), [&](const QvPrinterDataValue& v) {
        return settingName.CompareNoCase(CStringW(std::u16string_view(v.name))) == 0;
      });
      if (!stored) std::printf("%s\t(default)\t%s\n", setting.name, setting.defaultValue);
    }
    return kExitOk;
  }
  const CStringW value = Wide(args.words[1]);
  DWORD type = 0, needed = 0;
  // Asks for the size first. ERROR_MORE_DATA means that the value exists and needs a buffer; other
  // results go straight to the tests below.
  DWORD error = GetPrinterDataW(printer.Get(), W(value), &type, nullptr, 0, &needed);
  std::vector<BYTE> data(needed ? needed : 1);
  if (error == ERROR_MORE_DATA) error = GetPrinterDataW(printer.Get(), W(value), &type, data.data(), needed, &needed);
  if (error == ERROR_FILE_NOT_FOUND) {
    // A setting the driver knows may be missing only because it was never stored. The message then
    // names the default in force, but the exit code is still "not found".
    const SDriverSetting* setting = FindDriverSetting(args.words[1]);
    throw CQvprintError(kExitNotFound, "the printer '" + args.words[0] + "' has no value '" + args.words[1] + "'" +
                                           (setting ? std::string(" (the driver uses its default, ") +
                                                          (*setting->defaultValue ? setting->defaultValue : "empty") + ")"
                                                    : std::string()));
  }
  if (error != ERROR_SUCCESS) throw CQvprintError(kExitFailed, "cannot read '" + args.words[1] + "': " + ErrorText(error));
  // The buffer has at least one byte even for an empty value. Cutting it to the reported size
  // keeps that spare byte out of the output.
  data.resize(needed);
  if (type == REG_SZ || type == REG_EXPAND_SZ)
    std::printf("%s\n", Utf8(StoredText(data)).c_str());
  else if (type == REG_DWORD && data.size() == 4)
    std::printf("%s\n", ValueSummary(type, data).c_str());
  else
    PrintHex(data);
  return kExitOk;
}

int CmdSet(const SQvprintArgs& args) {
  const CStringW name = Wide(args.words[0]);
  const CStringW value = Wide(args.words[1]);
  if (value.IsEmpty()) throw CQvprintError(kExitUsage, "set: the value name is empty");
  // Opened for writing before the setting is checked, so a missing printer or missing rights are
  // reported ahead of a mistake in the name or value.
  CPrinterHandle printer(name, PRINTER_ALL_ACCESS);
  // Only what the driver reads, as text it reads as meant: a mistyped name or a value it would
  // read as another would be stored without effect.
  const SDriverSetting* setting = FindDriverSetting(args.words[1]);
  if (!setting)
    throw CQvprintError(kExitUsage, "set: the driver reads no setting '" + args.words[1] + "' (qvprint get " + args.words[0] +
                                        " lists the settings it reads)");
  if (const std::string problem = SettingValueProblem(*setting, args.words[2]); !problem.empty())
    throw CQvprintError(kExitUsage, "set: " + problem);
  // A file is stored as the driver names it wherever a job starts: a Linux path read as the
  // platform's rooted form would lie on the drive of whatever folder the job started in.
  CStringW text = Wide(args.words[2]);
  if (setting->kind == ESettingKind::Path) {
    std::string problem;
    const std::string stored = StoredPathText(args.words[2], &problem);
    if (!problem.empty()) throw CQvprintError(kExitUsage, "set: " + std::string(setting->name) + ": " + problem);
    text = Wide(stored);
    // The user is told the stored form only when it differs from what was typed.
    if (stored != args.words[2]) std::printf("%s: %s\n", setting->name, stored.c_str());
  }
  // Stored under the driver's own spelling of the name, whatever case the user typed.
  const CStringW storedName = Wide(setting->name);
  // Settings are written as REG_SZ whatever their kind. The size is in bytes and includes the
  // terminator: "abc" takes (3 + 1) * 2 = 8 bytes.
  const DWORD error = SetPrinterDataW(printer.Get(), W(storedName), REG_SZ, reinterpret_cast<LPBYTE>(W(text)),
                                      static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR)));
  if (error == ERROR_ACCESS_DENIED)
    throw CQvprintError(kExitDenied, "access denied: no right to change the printer '" + args.words[0] + "'");
  if (error == ERROR_INVALID_PARAMETER) throw CQvprintError(kExitUsage, "set: the value or its name is too long");
  if (error != ERROR_SUCCESS) throw CQvprintError(kExitFailed, "cannot write '" + args.words[1] + "': " + ErrorText(error));
  return kExitOk;
}

int CmdEvents(const SQvprintArgs&) {
  for (const QvEventRecord& r : QvReadEventLog(nullptr, nullptr)) {
    struct tm local = {};
    // Stays "?" if the time cannot be converted, so the record is still listed.
    char when[32] = "?";
    if (QvUnixToLocalTm(r.timeWritten, &local)) std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
    const char* type = r.type == EVENTLOG_ERROR_TYPE         ? "error"
                       : r.type == EVENTLOG_WARNING_TYPE     ? "warning"
                       : r.type == EVENTLOG_INFORMATION_TYPE ? "information"
                                                             : "other";
    std::printf("#%u %s %s/%s %s:", r.recordNumber, when, Shown(r.log).c_str(), Shown(r.source).c_str(), type);
    // Each string on its own lines; its line breaks become indented lines.
    for (const std::u16string& s : r.strings) {
      std::u16string line;
      // Each line is printed with its line break in front, so the header can stay open until the
      // first string and the break after the loop closes the record.
      auto flush = [&] {
        std::printf("\n    %s", Shown(line).c_str());
        line.clear();
      };
      for (size_t i = 0; i < s.size(); ++i) {
        // Skips the CR of a CR LF pair so that the pair makes one break: "a\r\nb" gives the two
        // lines "a" and "b". A CR or LF on its own also ends a line.
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') continue;
        if (s[i] == u'\n' || s[i] == u'\r') flush();
        else line += s[i];
      }
      // Prints what follows the last break, even if it is empty, so an empty string still takes a
      // line of its own.
      flush();
    }
    std::printf("\n");
  }
  return kExitOk;
}

// Unlike set, this takes value names the driver does not read, so any stored value can be removed
// by its name.
int CmdUnset(const SQvprintArgs& args) {
  const CStringW name = Wide(args.words[0]);
  const CStringW value = Wide(args.words[1]);
  if (value.IsEmpty()) throw CQvprintError(kExitUsage, "unset: the value name is empty");
  CPrinterHandle printer(name, PRINTER_ALL_ACCESS);
  const DWORD error = DeletePrinterDataW(printer.Get(), W(value));
  // A setting that merely runs on its default has nothing stored, so removing it ends here as
  // well.
  if (error == ERROR_FILE_NOT_FOUND)
    throw CQvprintError(kExitNotFound, "the printer '" + args.words[0] + "' has no value '" + args.words[1] + "'");
  if (error == ERROR_ACCESS_DENIED)
    throw CQvprintError(kExitDenied, "access denied: no right to change the printer '" + args.words[0] + "'");
  if (error != ERROR_SUCCESS) throw CQvprintError(kExitFailed, "cannot remove '" + args.words[1] + "': " + ErrorText(error));
  // For a setting the driver reads, removal means going back to its default, and the message says
  // which value now applies. Other values have no default to name.
  if (const SDriverSetting* setting = FindDriverSetting(args.words[1]))
    std::printf("removed '%s': the driver uses its default, %s\n", setting->name,
                *setting->defaultValue ? setting->defaultValue : "empty");
  else
    std::printf("removed '%s'\n", args.words[1].c_str());
  return kExitOk;
}
