// The core device object: construction, destruction and the operations of the base device.
#include "driver/Dev.h"

#include <cstdint>

#include "driver/App.h"
#include "spool/TextData.h"

IMPLEMENT_DYNAMIC(CDev, CObject)

CDev::CDev(std::unique_ptr<SModelDescriptor> model, std::unique_ptr<SPrnProp> prnProp, std::unique_ptr<BYTE[]> devMode)
    : pModel(std::move(model)),
      pDevMode(std::move(devMode)),
      pPrnProp(std::move(prnProp)),
      pConfig(std::make_unique<CDrvConfig>()) {}

CDev::~CDev() {
  // A job that failed before any of it was written gives its counters' numbers back.
  if ((dwJobError || bOutputFailed) && nBytesWritten == 0) ReleaseCounters();
  // What the device owns goes in a fixed order: model descriptor, printer properties,
  // device-mode buffer, then the model configuration; the rest with the members.
  pModel.reset();
  pPrnProp.reset();
  pDevMode.reset();
  // Held text items go last first.
  while (!PendingTexts.empty()) PendingTexts.pop_back();
  pConfig.reset();
}

void CDev::Serialize(CArchive&) {}

int CDev::GetPageInfo(int, int, int, SPropPageInfo** info) {
  if (info) *info = nullptr;
  return 0;
}

CCtlPropertyPage* CDev::CreatePage(int, int, int) { return nullptr; }

CStringW MakeHelpFilePath(const CFileName& modulePath) {
  return modulePath.GetDriveDir() + modulePath.GetFileName().Left(2) + u"PD____.Hlp";
}

void CDev::GetHelpFilePath(CStringW& path) { path = MakeHelpFilePath(GetModulePath()); }

BOOL CDev::OnPrinterInitialize() { return TRUE; }
BOOL CDev::OnOpened() { return TRUE; }

// Answers that are the same in every device class of this driver: the printer is never asked to
// store, remove, recall or fill anything itself, and each such request succeeds without output.
int CDev::IsStaticObjectPrinted() { return 1; }
int CDev::ValidateDateFont(SPrnDateFont&) { return 1; }
int CDev::DeviceReserved() { return 1; }
int CDev::CanAddSoftFont(HWND, CPrnSoftFonts&, const SPrnSoftFont*) { return 1; }
int CDev::DeviceDeleteSoftFont(const SPrnSoftFont&) { return 1; }
int CDev::DeviceDeleteFormat(const SPrnFormat&) { return 1; }
int CDev::DeviceDeletePicture(const SPrnPicture&) { return 1; }
int CDev::MatchStoredPicture(const SPrnPicture*, const SPictureRecord*, int) { return 1; }
int CDev::DeviceRecallPicture(const SPrnPicture*, const SPictureRecord*, int, const RECT&, POINT, int) { return 1; }

// No device class of this driver sends a soft font by itself (the engine sends a face with each
// label that prints in it): 0, so a font is never recorded as on the printer when nothing
// reached it.
int CDev::DeviceDownloadSoftFont(HDC, const SPrnSoftFont&) { return 0; }

// No device class of this driver fills a variable field at the printer: 0, so the field prints
// as a plain one.
int CDev::DeviceTextField(const STextFieldBlock&) { return 0; }

// The base device has no engine to ask: no special texts are joined, no predefined date token
// or format is offered, and only "no offset" is.
int CDev::ConcatenateSpecialTexts() { return 0; }
BOOL CDev::IsDateTokenSupported(int) { return FALSE; }
BOOL CDev::IsDateOffsetUnitSupported(int unit) { return unit == 0 ? TRUE : FALSE; }
BOOL CDev::IsDateFormatValid(LPCWSTR) { return FALSE; }

CStringW MakeSafeFolderName(const CStringW& name) {
  CStringW safe(name);
  for (int i = 0; i < safe.GetLength(); ++i) {
    const WCHAR c = safe[i];
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      safe.SetAt(i, u'_');
  }
  if (safe == u"." || safe == u".." || safe.IsEmpty()) safe = CStringW(u'_', safe.GetLength() ? safe.GetLength() : 1);
  if (safe == name) return safe;
  // A name that had to change would share its folder (its downloaded-font list) with every
  // printer whose name changes to the same ("a/b", "a:b" and "a_b"): the changed name carries a
  // digest of the printer's name, ignoring case as printer names are compared.
  CStringW folded(name);
  folded.MakeLower();
  uint32_t digest = 2166136261u;
  for (int i = 0; i < folded.GetLength(); ++i) {
    digest = (digest ^ (folded[i] & 0xFFu)) * 16777619u;
    digest = (digest ^ (folded[i] >> 8)) * 16777619u;
  }
  CStringW suffix;
  suffix.Format(u"~%08x", digest);
  return safe + suffix;
}

namespace {

// Appends one level to a folder path and makes sure it exists; FALSE when the path would not
// fit the platform's limit or the folder cannot be made.
bool AppendFolder(CStringW& folder, const CStringW& level) {
  CStringW next = folder + u"\\" + level;
  if (next.GetLength() > MAX_PATH - 1) return false;
  DWORD attr = GetFileAttributesW(next);
  if (attr == INVALID_FILE_ATTRIBUTES) {
    CreateDirectoryW(next, nullptr);
    attr = GetFileAttributesW(next);
  }
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  folder = next;
  return true;
}

}  // namespace

void CDev::GetPrinterDataFolder(CStringW& folder) {
  folder.Empty();
  WCHAR base[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base))) return;
  CStringW path(base);
  if (!AppendFolder(path, u"Printer Drivers")) return;
  if (!AppendFolder(path, MakeSafeFolderName(strPrinterName))) return;
  folder = path;
}

void CDev::GetDownloadedFontsPath(CStringW& path) {
  GetPrinterDataFolder(path);
  if (path.IsEmpty()) return;
  path += u"\\DownloadedFonts.dat";
  if (path.GetLength() > MAX_PATH - 1) path.Empty();
}
