// The job through the engine: the engine job context whose printer language goes to a
// temporary file, the engine's page calls, a device mode changed inside the job, the copy of
// the temporary file into the job's output buffer at the end, and the process-wide map from
// engine context handle to device through which the engine's application events find their
// device. The job's pass-through bytes go into the copy where the engine's output stood when
// they were sent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/DownloadedFonts.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "engine/DevVX.h"
#include "engine/EngineJobMap.h"
#include "engine/LmString.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "spool/DstBuffer.h"
#include "util/FileName.h"

namespace {

// The engine output is copied in blocks of this size.
constexpr int kCopyBlockSize = 16384;
// The application event the device answers with 6.
constexpr int kAppEventAnswerYes = 66822;
// The most fonts exchanged with the engine in one job's list.
constexpr int kMaxSyncFonts = 100000;

// Removes the job's temporary file (when there is one) and forgets its path.
void DeleteTempFile(CStringW& path) {
  if (path.GetLength() == 0) return;
  DeleteFileW(path.GetString());
  path.Empty();
}

// Deletes the job's temporary file when the end of the document leaves, on every path.
class CTempFileRemover {
 public:
  explicit CTempFileRemover(CStringW& path) : m_path(path) {}
  ~CTempFileRemover() { DeleteTempFile(m_path); }
  CTempFileRemover(const CTempFileRemover&) = delete;
  CTempFileRemover& operator=(const CTempFileRemover&) = delete;

 private:
  CStringW& m_path;
};

}  // namespace

// ---- The job map ----------------------------------------------------------------------------

void RegisterEngineJob(HENGINECTX handle, CDevVX* device) {
  std::lock_guard<std::mutex> lock(g_engineJobMapLock);
  g_engineJobMap.SetAt(handle, device);
}

BOOL UnregisterEngineJob(HENGINECTX handle) {
  std::lock_guard<std::mutex> lock(g_engineJobMapLock);
  return g_engineJobMap.RemoveKey(handle);
}

BOOL FindEngineJobDevice(HENGINECTX handle, CDevVX** device) {
  std::lock_guard<std::mutex> lock(g_engineJobMapLock);
  CDevVX* found = nullptr;
  if (!g_engineJobMap.Lookup(handle, found)) return FALSE;
  if (device) *device = found;
  return TRUE;
}

int EngineStringCallback(LPCSTR text1, LPCSTR text2, int a, int b, HENGINECTX handle) {
  CDevVX* device = nullptr;
  // The lock is released again before the device answers.
  if (!FindEngineJobDevice(handle, &device) || !device) return 1;
  CDevString wide1(text1 ? text1 : "");
  CDevString wide2(text2 ? text2 : "");
  return device->OnEngineAppEvent(wide1.Get(), wide2.Get(), a, b, handle);
}

void CDevVX::RegisterAppEventCallback(HENGINECTX handle) {
  if (pEngine) pEngine->SetPFAppEventMT(handle, &EngineStringCallback, nullptr);
}

int CDevVX::OnEngineAppEvent(LPCWSTR, LPCWSTR, int, int b, HENGINECTX) { return b == kAppEventAnswerYes ? 6 : 1; }

// ---- The job --------------------------------------------------------------------------------

void CDevVX::SelectDefaultPen() {
  if (!pEngine || !hJob) return;
  const SEnginePen pen = {0, 1, 1, 0};
  pEngine->SelectPen(hJob, &pen);
}

int CDevVX::DeviceStartDoc() {
  if (!pEngine) return 0;
  // Without its engine module the job would print nothing at all: it fails saying why.
  if (const auto* standIn = dynamic_cast<CLumoraDummytDriverEngine*>(pEngine); standIn && standIn->IsStandIn()) {
    FailJob(QV_ERROR_ENGINE_MODULE);
    return 0;
  }
  // A context left over from an earlier document of this device is ended first.
  if (hJob) {
    CloseEngineContext(hJob);
    hJob = 0;
  }
  DeleteTempFile(strTempFile);
  PassThroughData.clear();
  // A new empty file, made exclusively (never an existing one) and readable by its owner only.
  strTempFile = CFileName::GetTempFileName(u"LmDrv");
  if (strTempFile.GetLength() == 0) return 0;

  std::vector<BYTE> engineDevMode = MakeEngineDevMode();
  SEngineDeviceInfo deviceInfo;
  // The context is entered in the job map and told the printer names as it opens.
  hJob = OpenEngineContext(engineDevMode.data(), deviceInfo, strTempFile.GetString());
  if (!hJob) {
    DeleteTempFile(strTempFile);
    return 0;
  }
  bVariableMode = pEngine->EscapeW(hJob, ENGINE_ESC_QUERYVARIABLEFIELDS, 0, nullptr, nullptr) != 0 ? 1 : 0;
  SetEngineCountry(hJob, nullptr);
  SelectDefaultPen();
  const int jobMode = 3;
  pEngine->EscapeW(hJob, ENGINE_ESC_SETJOBMODE, sizeof(jobMode), &jobMode, nullptr);

  DOCINFOW docInfo = {};
  docInfo.cbSize = sizeof(DOCINFOW);
  docInfo.lpszDocName = strDocumentName.GetString();
  docInfo.lpszOutput = strTempFile.GetString();
  docInfo.lpszDatatype = nullptr;
  docInfo.fwType = 0;
  if (pEngine->StartDocW(hJob, &docInfo) < 0) return 0;
  TakeEnginePrintArea();
  return 1;
}

void CDevVX::TakeEnginePrintArea() {
  // An engine that does not answer leaves the label's own area.
  SEnginePrintArea area{};
  if (pEngine->EscapeW(hJob, ENGINE_ESC_QUERYPRINTAREA, 0, nullptr, &area) <= 0 || area.cbSize != sizeof(area)) return;
  LimitPrintableArea(area.nWidth, area.nLength, area.nShiftLeft, area.nShiftDown);
}

int CDevVX::DeviceStartPage() {
  if (!pEngine || !hJob) return 0;
  if (pEngine->StartMultiplePage(hJob) < 0) return 0;
  nTextNumber = 0;
  nCodeNumber = 0;
  nVarNumber = 0;
  return 1;
}

int CDevVX::DeviceEndPage() {
  if (!pEngine || !hJob) return 0;
  return pEngine->EndMultiplePage(hJob) >= 0 ? 1 : 0;
}

int CDevVX::ResendDevMode() {
  std::vector<BYTE> engineDevMode = MakeEngineDevMode();
  SEngineDeviceInfo deviceInfo;
  std::memset(&deviceInfo, 0, sizeof(deviceInfo));
  return pEngine->ResetDriver(hJob, reinterpret_cast<SEngineDevMode*>(engineDevMode.data()), &deviceInfo) >= 0 ? 1 : 0;
}

int CDevVX::DeviceCopiesChanged() {
  // Before the document starts the engine takes the count with the device mode.
  if (!pEngine || !hJob) return 1;
  return ResendDevMode();
}

int CDevVX::RestartDoc(const DEVMODEW* devMode, LPCWSTR documentName) {
  if (!CDev::RestartDoc(devMode, documentName)) return 0;
  if (!pEngine || !hJob) return 0;
  if (!ResendDevMode()) return 0;
  TakeEnginePrintArea();
  return 1;
}

void CDevVX::SyncDownloadedFonts() {
  const int mode = static_cast<int>(DevModePrivate(pDevMode)->nTrueTypeDownload);
  if (mode != 2 && mode != 3) return;
  if (!pEngine || !hJob) return;
  CStringW path;
  GetDownloadedFontsPath(path);
  CDownloadedFontList& list = pPrnProp->DownloadedFonts;
  LoadDownloadedFonts(list, path.GetString());

  // The engine is told what the printer holds, then asked for the fonts it sent beyond them.
  const int count = static_cast<int>(std::min<size_t>(list.size(), kMaxSyncFonts));
  std::vector<BYTE> input(EngineFontListSize(count), 0);
  const SEngineFontListHeader header = {mode == 2 ? 1 : 0, count};
  std::memcpy(input.data(), &header, sizeof(header));
  for (int i = 0; i < count; ++i)
    std::memcpy(input.data() + sizeof(header) + static_cast<size_t>(i) * sizeof(SPrnDownloadedFont), list[static_cast<size_t>(i)].szName,
                sizeof(SPrnDownloadedFont));
  const int added = pEngine->EscapeW(hJob, ENGINE_ESC_SYNCDOWNLOADEDFONTS, static_cast<int>(input.size()), input.data(), nullptr);
  if (added <= 0) return;
  const int n = std::min(added, kMaxSyncFonts);
  std::vector<BYTE> answer(EngineFontAnswerSize(n), 0);
  if (pEngine->EscapeW(hJob, ENGINE_ESC_SYNCDOWNLOADEDFONTS, static_cast<int>(input.size()), input.data(), answer.data()) == 0)
    return;
  int32_t answered = 0;
  std::memcpy(&answered, answer.data(), sizeof(answered));
  const int k = std::clamp(answered, 0, n);
  CDownloadedFontList names;
  for (int i = 0; i < k; ++i) {
    char16_t name[ENGINE_FONT_NAME_CHARS];
    std::memcpy(name, answer.data() + 4 + static_cast<size_t>(i) * sizeof(name), sizeof(name));
    names.push_back(MakeDownloadedFont(name, ENGINE_FONT_NAME_CHARS));
  }
  // Added under one exclusive open of the file, so that a job of another process adding its own
  // fonts at the same time loses none of them.
  if (!AddDownloadedFonts(list, path.GetString(), names))
    LogDriverEvent(TRUE, kEventDownloadedFontsFormat, path.GetString());
}

int CDevVX::DeviceEndDoc() {
  // Whatever happens below, the temporary file does not outlive the job.
  CTempFileRemover remover(strTempFile);
  if (!pEngine) return 0;
  SyncDownloadedFonts();
  const int ended = hJob ? pEngine->EndDoc(hJob) : -1;
  if (hJob) {
    CloseEngineContext(hJob);
    hJob = 0;
  }
  if (ended < 0) return 0;
  if (strTempFile.GetLength() == 0) return 0;
  // The stand-in engine writes no printer language: the document did not print.
  if (pEngine->IsDummy()) return 0;

  CFile file;
  if (!file.Open(strTempFile.GetString(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return 0;
  // The pass-through bytes go in where the engine's output stood when the job sent them.
  const auto held = std::move(PassThroughData);
  PassThroughData.clear();
  size_t next = 0;
  uint64_t copied = 0;
  auto write = [&](const BYTE* bytes, size_t count) {
    return count == 0 || (pOutBuffer && pOutBuffer->WriteData(bytes, static_cast<int>(count)) == static_cast<int>(count));
  };
  auto writeHeld = [&](uint64_t upTo) {
    for (; next < held.size() && held[next].first <= upTo; ++next)
      if (!write(held[next].second.data(), held[next].second.size())) return false;
    return true;
  };
  std::vector<BYTE> block(kCopyBlockSize);
  for (;;) {
    // A read error raises the file exception; the spooler entry point reports it.
    const UINT got = file.Read(block.data(), kCopyBlockSize);
    if (got == 0) break;
    size_t done = 0;
    while (done < got) {
      if (!writeHeld(copied)) {
        file.Abort();
        return 0;
      }
      const uint64_t stop = next < held.size() ? std::min<uint64_t>(held[next].first - copied, got - done) : got - done;
      if (!write(block.data() + done, static_cast<size_t>(stop))) {
        file.Abort();
        return 0;
      }
      done += static_cast<size_t>(stop);
      copied += stop;
    }
  }
  file.Close();
  return writeHeld(UINT64_MAX) ? 1 : 0;
}

int CDevVX::EscPassThrough(const BYTE* input, DWORD size) {
  if (!hJob || strTempFile.GetLength() == 0) return CDev::EscPassThrough(input, size);
  std::span<const BYTE> bytes;
  if (!PassThroughBytes(input, size, bytes)) return 0;
  if (bytes.empty()) return 1;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(strTempFile.GetString(), GetFileExInfoStandard, &data)) return 0;
  const uint64_t length = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  PassThroughData.emplace_back(length, std::vector<BYTE>(bytes.begin(), bytes.end()));
  return 1;
}
