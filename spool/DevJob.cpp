// The spooled job's life cycle on the device: the document start with its settings and job
// output, pages, the document end with the program started after printing, a device-mode
// change inside a running document, output suppression and the separator page.
#include <fcntl.h>
#include <pwd.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "spool/TextData.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/PrinterDataAccess.h"
#include "driver/EventLog.h"
#include "platform/files/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/PrivateFolder.h"
#include "platform/spooler/Spooler.h"
#include "spool/DstBuffer.h"
#include "spool/ExecuteAfterPrint.h"

namespace {

// The job's output buffer: it sends through the device and copies into the device's
// diagnostic output file while that is open.
class CDevOutputSink final : public CDstBufferSink {
 public:
  explicit CDevOutputSink(CDev& dev) : m_dev(dev) {}
  int WriteToPrinter(const BYTE* bytes, int count) override { return m_dev.WriteToPrinter(bytes, count); }
  CFile* GetDiagOutputFile() override { return m_dev.pDiagOutput.get(); }

 private:
  CDev& m_dev;
};

struct SDevSinkHolder {
  explicit SDevSinkHolder(CDev& dev) : Sink(dev) {}
  CDevOutputSink Sink;
};

// The sink is built before the buffer that refers to it.
class CDevSpoolDstBuffer final : private SDevSinkHolder, public CSpoolDstBuffer {
 public:
  explicit CDevSpoolDstBuffer(CDev& dev) : SDevSinkHolder(dev), CSpoolDstBuffer(&Sink) {}
};

int RoundUp32(int value) {
  if (value <= 0) return 0;
  const int64_t r = (static_cast<int64_t>(value) + 31) / 32 * 32;
  return r > INT32_MAX ? INT32_MAX / 32 * 32 : static_cast<int>(r);
}

// A length in 0.01 mm as millimetres with one decimal, truncated as the capability answers are.
std::string TenthsOfMm(int hundredths) {
  const int tenths = hundredths / 10;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " mm";
}

// The validation brings a document's paper size outside the model's limits to the nearest size
// the printer takes (a label below the least prints on the least, as the device mode the
// application got back says): the job prints, and a warning says which size the document asked
// for and which it prints on. Only a size the document gives itself is looked at.
void ReportPaperOutsideLimits(const CDev& dev, const DEVMODEW* asked) {
  constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(asked->dmPaperWidth);
  if (!asked || asked->dmSize < kSizesEnd || (asked->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) !=
                                                 static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH))
    return;
  const int width = 10 * asked->dmPaperWidth, length = 10 * asked->dmPaperLength;
  if (width <= 0 || length <= 0) return;
  const SModelDescriptor& m = *dev.pModel;
  if (width >= m.nMinPaperWidth && width <= m.nMaxPaperWidth && length >= m.nMinPaperLength &&
      length <= m.nMaxPaperLength)
    return;
  const DEVMODEW* given = DevModePublic(dev.pDevMode.get());
  const auto size = [](int w, int l) { return TenthsOfMm(w) + " wide and " + TenthsOfMm(l) + " long"; };
  const std::string text = "The document asks for a label " + size(width, length) + ", " +
                           (width < m.nMinPaperWidth || length < m.nMinPaperLength ? "smaller" : "larger") +
                           " than the printer takes (labels of at least " + size(m.nMinPaperWidth, m.nMinPaperLength) +
                           ", and at most " + size(m.nMaxPaperWidth, m.nMaxPaperLength) + "): it prints on a label " +
                           size(10 * given->dmPaperWidth, 10 * given->dmPaperLength);
  LogDriverEvent(TRUE, u"%s", CStringW::FromUtf8(text).GetString());
}

// The settings and device-mode sequence run at the document start and at a device-mode change.
void LoadJobSettings(CDev& dev, const DEVMODEW* devMode) {
  {
    CPrinterDataAccess access(dev, FALSE);
    LoadDeviceState(dev, devMode);
  }
  ReportPaperOutsideLimits(dev, devMode);
}

BOOL CreatePageBitmap(CDev& dev) {
  const int width = dev.PrintableSize.cx > 0 ? dev.PrintableSize.cx : 0;
  const int height = RoundUp32(dev.PrintableSize.cy);
  if (!dev.PageBitmap.Create(width, height, 1, 2)) return FALSE;
  dev.PageBitmap.SetBlackWhitePalette();
  return TRUE;
}

// The diagnostic file name pattern may hold one integer conversion, "%d", "%i" or "%u" with
// optional flags and width, and "%%" for a percent sign. Anything else is no pattern: the
// setting is then taken as the name itself.
bool FormatDiagName(const std::u16string& pattern, int n, std::u16string& out) {
  out.clear();
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') {
      out += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool zeroPad = false, leftAlign = false;
    for (; j < pattern.size() && (pattern[j] == u'0' || pattern[j] == u'-'); ++j) (pattern[j] == u'0' ? zeroPad : leftAlign) = true;
    int width = 0;
    for (; j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9'; ++j) {
      width = width * 10 + (pattern[j] - u'0');
      if (width > 64) return false;
    }
    if (j >= pattern.size() || (pattern[j] != u'd' && pattern[j] != u'i' && pattern[j] != u'u')) return false;
    if (++conversions > 1) return false;
    std::u16string digits;
    for (char c : std::to_string(n)) digits += static_cast<char16_t>(c);
    std::u16string pad(digits.size() < static_cast<size_t>(width) ? width - digits.size() : 0, zeroPad && !leftAlign ? u'0' : u' ');
    out += leftAlign ? digits + pad : pad + digits;
    i = j;
  }
  return conversions == 1;
}

// The diagnostic copy of a job's printer output. The file an administrator named may lie in a
// folder others can write to, so it is opened as a user's counter files are: a link there is
// never followed, another user's file or no regular file is not written, and the copy is written
// to a new file that takes the named file's place when the output closes. The named file is
// emptied when the document starts: a job that fails leaves no earlier job's output there to be
// read as its own.
class CDiagOutputCopy final : public CFile {
 public:
  // Null when the file cannot be written: the job goes without a copy.
  static std::unique_ptr<CDiagOutputCopy> Open(const CStringW& path) {
    auto copy = std::make_unique<CDiagOutputCopy>();
    std::u16string name;
    QvFileReplacement empty;
    if (copy->m_folder.OpenFolderOf(path.GetString(), name) != ERROR_SUCCESS ||
        copy->m_folder.BeginReplace(name, empty) != ERROR_SUCCESS || empty.Commit() != ERROR_SUCCESS ||
        copy->m_folder.BeginReplace(name, copy->m_replacement) != ERROR_SUCCESS)
      return nullptr;
    return copy;
  }
  void Write(const void* bytes, UINT count) override {
    if (!m_failed && m_replacement.Write(bytes, count) != ERROR_SUCCESS) m_failed = true;
  }
  // A copy that could not be written whole is dropped.
  void Finish() {
    if (!m_failed) m_replacement.Commit();
  }

 private:
  QvPrivateFolder m_folder;
  QvFileReplacement m_replacement;
  bool m_failed = false;
};

void FinishDiagOutput(std::unique_ptr<CFile>& copy) {
  if (copy) static_cast<CDiagOutputCopy&>(*copy).Finish();
  copy.reset();
}

// How many numbered names are tried before the job goes without a diagnostic copy.
constexpr int kMaxDiagNames = 10000;

CStringW ChooseDiagOutputName(const CStringW& setting) {
  if (setting.Find(u'%') < 0) return setting;
  std::u16string name;
  if (!FormatDiagName(setting.Str(), 0, name)) return setting;
  for (int n = 0; n < kMaxDiagNames; ++n) {
    FormatDiagName(setting.Str(), n, name);
    if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(name.c_str())) == INVALID_FILE_ATTRIBUTES) return CStringW(name);
  }
  return CStringW();
}

}  // namespace

int CDev::SendRawJob() {
  CStringW name;
  name.LoadString(AfxGetResourceHandle(), 162);
  const int bytesBefore = nBytesWritten;
  if (!StartRawJob(name.GetString())) {
    const DWORD error = GetLastError();
    EndRawJob();  // closes the access bracket
    SetLastError(error ? error : ERROR_GEN_FAILURE);
    return 0;
  }
  WriteRawJobBody(1);
  if (pOutBuffer) pOutBuffer->Flush();
  // A job that sent nothing (the shipped models' hook writes nothing) is dropped, recorded as
  // cancelled: the printer got no commands, and no record says it printed any.
  if (nBytesWritten == bytesBefore && !bWriteFailed) {
    AbortRawJob();
    return 1;
  }
  if (!EndRawJob()) {
    const DWORD error = dwWriteError ? dwWriteError : GetLastError();
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return 0;
  }
  return 1;
}

int CDev::StartDoc(const DEVMODEW* devMode, LPCWSTR documentName) {
  strDocumentName = documentName != nullptr ? CStringW(documentName) : CStringW();
  LoadJobSettings(*this, devMode);
  SetupPageGeometry();
  if (!OpenOutput(TRUE)) return 0;
  bPageOpen = 0;
  nPageCount = 0;
  if (!BeginJobStatistics()) return 0;
  if (!CheckFormatMode()) return 0;
  if (!SendSeparatorPage()) return 0;
  if (!DeviceStartDoc()) return 0;
  UpdatePrinterObjects();
  nJobOverrides = 0;
  return 1;
}

void CDev::UpdatePrinterObjects() {
  DownloadPendingSoftFonts(pPrnProp->SoftFonts);
  DeleteMarkedPictures(pPrnProp->Pictures);
  DeleteMarkedFormats(pPrnProp->Formats);
  CPrinterDataAccess access(*this, TRUE);
  SaveSoftFontList();
  SaveFormatList();
  SavePictureList();
}

int CDev::StartPage() {
  if (bPageOpen) return 1;
  if (!OnStartPage()) return 0;
  bPageOpen = 1;
  ++nPageCount;
  PendingCounterField = SCounterField{};
  bPageSerialField = 0;
  PageSerials.clear();
  nSuppressCount = 0;
  ClearPendingFieldData();
  nBitmapRects = 0;
  ResetPageInk();
  if (!BeginFormatPage()) return 0;
  if (!DeviceStartPage()) return 0;
  if (!PageBitmap.IsEmpty()) PageBitmap.Fill(1);
  pCaptureCopy.reset();
  bCaptureActive = 0;
  nOpenPictures = 0;
  nRefusedPictures = 0;
  strTextEscapePath.Empty();
  while (!PendingTexts.empty()) PendingTexts.pop_back();
  return 1;
}

void CDev::FailJob(DWORD error) {
  bOutputFailed = 1;
  if (!dwJobError) dwJobError = error ? error : ERROR_GEN_FAILURE;
}

int CDev::EndPage() {
  if (!bPageOpen && !StartPage()) return 0;
  // Output still suppressed at the page's end (a suppression that never ended) drops the page's
  // texts, graphics and counters after it: the page is not printed without them.
  if (nSuppressCount > 0 && !dwJobError) FailJob(QV_ERROR_RECORD_ORDER);
  CollectTextItem(nullptr);  // flushes the held text items
  // A picture still being captured prints as drawn, with the rest of the page.
  EndPictureCapture(TRUE);
  NumberCounters();
  const int copies = static_cast<int16_t>(DevModePublic(pDevMode.get())->dmCopies);
  if (copies > 1 && !bReplayingPage && NeedsPageACopy()) return EndPageACopy(copies);
  if (copies > 1) CheckPageSerials(copies);
  // A counter that cannot print fails the job (naming it), which prints no page: a label
  // without its number would print as if it had one.
  if (!PrintCounters() && !dwJobError) FailJob(QV_ERROR_COUNTER_UNPRINTABLE);
  // Nothing of a page that would print blank is printed: the label would come out empty.
  if (!dwJobError) RequirePageInk();
  bPageOpen = 0;
  if (dwJobError || !OutputPageBitmap() || !DeviceEndPage()) {
    FreeCounters();
    return 0;
  }
  StepCounters(copies);
  if (!pPrnProp->Pictures.bSaved) {
    CPrinterDataAccess access(*this, TRUE);
    SavePictureList();
  }
  if (pOutBuffer) pOutBuffer->Flush();
  if (!OnEndPage()) return 0;
  if (!EndFormatPage()) return 0;
  EndPictureCapture(FALSE);
  FreeCounters();
  while (!PendingTexts.empty()) PendingTexts.pop_back();
  return 1;
}

int CDev::EndDoc() {
  // The numbers the job took reach the disk before its labels reach the printer.
  if (!SyncCounters()) return 0;
  if (!DeviceEndDoc()) return 0;
  if (!OnEndDoc()) return 0;
  if (pOutBuffer) pOutBuffer->Flush();
  if (!LogJobResult()) return 0;
  CloseOutput();
  // The program runs after a job that printed: not when its output or a write to its port
  // failed.
  const bool printed = !bWriteFailed && !bOutputFailed && !dwJobError;
  if (printed && pPrnProp->ExecuteAfterPrint && pPrnProp->ExeFilePath.GetLength() > 0) {
    auto data = std::make_unique<SExecAfterPrintData>();
    data->strProgram = pPrnProp->ExeFilePath;
    data->Args = ExpandExecuteArgs(pPrnProp->ExeArgs, strPortName, strDocumentName);
    data->strPort = strPortName;
    // Whether the program starts is not reported.
    StartExecuteAfterPrint(std::move(data));
  }
  return 1;
}

int CDev::RestartDoc(const DEVMODEW* devMode, LPCWSTR documentName) {
  if (documentName != nullptr) strDocumentName = documentName;
  const size_t dmSize = pModel->nDevModeSize > 0 ? static_cast<size_t>(pModel->nDevModeSize) : 0;
  std::unique_ptr<BYTE[]> saved;
  if (nJobOverrides != 0 && dmSize >= kDriverDevModeSize) {
    saved = std::make_unique<BYTE[]>(dmSize);
    std::memcpy(saved.get(), pDevMode.get(), dmSize);
  }
  LoadJobSettings(*this, devMode);
  if (saved) {
    DEVMODEW* dm = DevModePublic(pDevMode.get());
    SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
    const SDrvPrivateDevMode* old = DevModePrivate(saved.get());
    if (nJobOverrides & 1) dm->dmCopies = DevModePublic(saved.get())->dmCopies;
    if (nJobOverrides & 2) priv->nCutter = static_cast<int32_t>(old->nCutter);
    if (nJobOverrides & 4) priv->nFormatMode = static_cast<int32_t>(old->nFormatMode);
    if (nJobOverrides & 8) std::memcpy(priv->szFormatName, old->szFormatName, sizeof(priv->szFormatName));
  }
  SetupPageGeometry();
  const bool keep = !PageBitmap.IsEmpty() && PageBitmap.GetWidth() == PrintableSize.cx &&
                    RoundUp32(PageBitmap.GetHeight()) == RoundUp32(PrintableSize.cy);
  if (!keep) CreatePageBitmap(*this);
  return 1;
}

int CDev::OpenOutput(BOOL createBitmap) {
  if (createBitmap && !CreatePageBitmap(*this)) return 0;
  pOutBuffer = std::make_unique<CDevSpoolDstBuffer>(*this);
  const CStringW& setting = pPrnProp->DiagOutputFileName;
  if (setting.GetLength() > 0) {
    const CStringW name = ChooseDiagOutputName(setting);
    FinishDiagOutput(pDiagOutput);
    // A file that cannot be written leaves the job without a copy.
    if (name.GetLength() > 0) pDiagOutput = CDiagOutputCopy::Open(name);
  }
  return OnOutputOpened(createBitmap);
}

int CDev::CloseOutput() {
  if (!PageBitmap.IsEmpty()) PageBitmap.Free();
  pOutBuffer.reset();
  FinishDiagOutput(pDiagOutput);
  return OnOutputClosed();
}

int CDev::SuppressOutput() { return ++nSuppressCount; }

void CDev::ResumeOutput() {
  if (nSuppressCount > 0) --nSuppressCount;
}

DWORD CDev::ReadSeparatorPage(std::string& page) { return ReadSeparatorPageFile(pPrnProp->SeparatorPage, page); }

DWORD CDev::ReadSeparatorPageFile(const CStringW& file, std::string& page) {
  page.clear();
  // The page an administrator chose may lie in a folder others can write to: it is opened as the
  // diagnostic files are, so a link there is never followed (in the folder's path neither, where
  // another user could have planted it), and only a file of root's, of the printer's
  // administrators or of this user is sent.
  QvPrivateFolder folder;
  std::u16string name;
  DWORD error = folder.OpenFolderOf(file.GetString(), name);
  if (error == ERROR_CANT_ACCESS_FILE) return ERROR_CANT_RESOLVE_FILENAME;
  if (error) return error == ERROR_ACCESS_DENIED ? error : ERROR_FILE_NOT_FOUND;
  std::vector<uid_t> owners{0};
  for (const std::u16string& user : QvGetPrinterAdministrators(strPrinterName.GetString())) {
    struct passwd entry {}, *found = nullptr;
    char buffer[4096];
    if (getpwnam_r(CStringW(user).ToUtf8().c_str(), &entry, buffer, sizeof buffer, &found) == 0 && found)
      owners.push_back(found->pw_uid);
  }
  int fd = -1;
  error = folder.OpenToRead(name, owners, &fd);
  if (error) return error == ERROR_CANT_ACCESS_FILE || error == ERROR_CANT_RESOLVE_FILENAME || error == ERROR_ACCESS_DENIED
                        ? error
                        : ERROR_FILE_NOT_FOUND;
  struct SClose {
    int fd;
    ~SClose() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  struct statfs fs {};
  if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) return ERROR_READ_FAULT;
  // The files of the system's own file systems are no page: their sizes are made up (0 or a page
  // of memory), their bytes the system's state.
  if (!S_ISREG(st.st_mode) || fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC) return ERROR_CANT_ACCESS_FILE;
  if (static_cast<uint64_t>(st.st_size) > kMaxSeparatorPageBytes) return ERROR_FILE_TOO_LARGE;
  // Read to its size, and no further: a file that gives fewer or more bytes than its size is no
  // file the page can be taken from.
  page.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (got < page.size()) {
    const ssize_t n = ::read(fd, page.data() + got, page.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      page.clear();
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != static_cast<size_t>(st.st_size)) {
    page.clear();
    return ERROR_CANT_ACCESS_FILE;
  }
  page.resize(got);
  return ERROR_SUCCESS;
}

int CDev::SendSeparatorPage() {
  if (pPrnProp->SeparatorPage.GetLength() == 0 || !pOutBuffer) return 1;
  std::string page;
  if (const DWORD error = ReadSeparatorPage(page)) {
    ReportSeparatorPageRefused(pPrnProp->SeparatorPage, error);
    return 1;
  }
  for (size_t at = 0; at < page.size(); at += 1024) {
    const size_t n = std::min<size_t>(1024, page.size() - at);
    pOutBuffer->WriteBlock(reinterpret_cast<const BYTE*>(page.data() + at), static_cast<int>(n));
  }
  return 1;
}

int CDev::OnEndDoc() { return 1; }
int CDev::ReservedHook() { return 1; }
int CDev::OnStartPage() { return 1; }
int CDev::OnEndPage() { return 1; }
BOOL CDev::OnOutputOpened(BOOL) { return TRUE; }
int CDev::OnOutputClosed() { return 1; }
int CDev::DeviceStartDoc() { return 1; }
int CDev::DeviceStartPage() { return 1; }
int CDev::DeviceEndPage() { return 1; }
int CDev::DeviceEndDoc() { return 1; }
int CDev::DeviceCopiesChanged() { return 1; }
