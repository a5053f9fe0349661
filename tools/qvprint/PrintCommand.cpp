// qvprint print NAME FILE: spools a record-stream file as a document of the printer and has the
// layer's despooler hand it to the printer's driver; fails when the driver or the port did not
// take the whole job. SpoolRecords is the spooling part, shared with the label command.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "abi/JobErrors.h"
#include "platform/spooler/Despooler.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// The printer's port when it is a file: port that names a folder, else empty: opening a folder
// as the port's file is refused as access denied, which does not say why.
std::string FolderPort(const CStringW& printerName) {
  CQvprintPrinter printer(printerName, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer.Get(), 2, buffer.data(), needed, &needed)) return {};
  const std::string port = Utf8(CStringW(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPortName));
  std::error_code ec;
  return port.rfind("file:", 0) == 0 && std::filesystem::is_directory(port.substr(5), ec) ? port : std::string();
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

CSpoolDocument::CSpoolDocument(const std::string& printerName, const CStringW& document)
    : m_printerName(Wide(printerName)) {
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(m_printerName.GetString()), &m_printer, &defaults)) {
    const DWORD error = GetLastError();
    m_printer = nullptr;
    if (error == ERROR_INVALID_PRINTER_NAME) throw CQvprintError(kExitNotFound, "no printer '" + printerName + "'");
    throw CQvprintError(kExitFailed, "cannot open the printer '" + printerName + "': " + ErrorText(error));
  }
  PrepareSpooling();
  WCHAR datatype[] = u"NT EMF 1.008";
  DOC_INFO_1W doc = {const_cast<LPWSTR>(document.GetString()), nullptr, datatype};
  m_jobId = StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!m_jobId) {
    const DWORD error = GetLastError();
    ClosePrinter(m_printer);
    m_printer = nullptr;
    throw CQvprintError(kExitFailed, "cannot start the document: " + ErrorText(error));
  }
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
  if (!ended) throw CQvprintError(JobFailureExit(endError), "cannot end the document: " + ErrorText(endError));
  CheckJobPrinted(m_printerName, m_jobId);
  return m_jobId;
}

void PrepareSpooling() {
  QvInstallDriverDespooler();
  QvSpoolerSetPortWaitNotice([](LPCWSTR port) {
    std::fprintf(stderr, "qvprint: waiting for the port %s: another job is printing on it\n", Utf8(CStringW(port)).c_str());
    std::fflush(stderr);
  });
}

void CheckJobPrinted(const CStringW& printerName, DWORD jobId) {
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
  QvJobInfo job;
  if (QvGetJob(jobId, job)) {
    if (job.status & JOB_STATUS_DELETED) throw CQvprintError(kExitPort, "job " + std::to_string(jobId) + " was cancelled");
    if (job.status & JOB_STATUS_ERROR) {
      if (job.error == ERROR_ACCESS_DENIED) {
        const std::string port = FolderPort(printerName);
        if (!port.empty())
          throw CQvprintError(kExitPort, "job " + std::to_string(jobId) + " failed: the port " + port + " is a folder, not a file");
      }
      if (job.error == QV_ERROR_ENGINE_MODULE)
        throw CQvprintError(kExitModule, "job " + std::to_string(jobId) + " failed: the printer's engine module " +
                                             EngineModuleOf(printerName) + " would not load");
      throw CQvprintError(JobFailureExit(job.error), "job " + std::to_string(jobId) + " failed: " + ErrorText(job.error));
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

int CmdPrint(const SQvprintArgs& args) {
  const std::string& path = args.words[1];
  // Only a regular file: a folder cannot be read, and a FIFO or a device may never end.
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  if (type == std::filesystem::file_type::directory)
    throw CQvprintError(kExitNotFound, "cannot read the file " + path + ": it is a folder");
  if (type != std::filesystem::file_type::regular) throw CQvprintError(kExitNotFound, "cannot read the file " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CQvprintError(kExitNotFound, "cannot read the file " + path);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CQvprintError(kExitFailed, "cannot read the file " + path);
  const DWORD jobId = SpoolRecords(args.words[0], data.data(), data.size(), Wide(path));
  std::printf("printed job %u (%zu bytes of records)\n", static_cast<unsigned>(jobId), data.size());
  return kExitOk;
}
