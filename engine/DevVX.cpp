// The engine-bound device: construction, the open with the model file among the driver's
// dependent files, the model configuration, loading the family's engine through the process's
// engine cache, and the property pages.
#include "engine/DevVX.h"

#include <algorithm>
#include <cstring>

#include "driver/App.h"
#include "driver/DevUiFactory.h"
#include "driver/DrvConfig.h"
#include "driver/EventLog.h"
#include "engine/EngineCache.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "platform/files/InstalledFiles.h"
#include "resources/ModuleIds.h"
#include "resources/ResourceIds.h"

IMPLEMENT_DYNAMIC(CDevVX, CDev)

SPropPageInfo g_propPageInfos[kPropPageCount] = {
    {100, IDD_PAGE, IDS_PAGE_PRINTER_SETTINGS, 0, 1, 0},
    {300, IDD_PAGE, IDS_PAGE_LABEL, 0, 0, 0},
    {400, IDD_PAGE, IDS_PAGE_GRAPHICS, 0, 0, 0},
    {500, IDD_PAGE, IDS_PAGE_FONTS, 0, 0, 0},
    {700, IDD_PAGE, IDS_PAGE_ADVANCED, 0, 0, 0},
};

namespace {

// A model file larger than this is no model file; it loads no configuration.
constexpr DWORD kMaxModelFileSize = 4 * 1024 * 1024;

bool IsNameChar(WCHAR c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

bool IsSafeName(const CStringW& s) {
  if (s.IsEmpty()) return false;
  for (int i = 0; i < s.GetLength(); ++i)
    if (!IsNameChar(s[i])) return false;
  return true;
}

// Closes a file handle when it goes.
struct SFileHandle {
  HANDLE h;
  ~SFileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

BOOL IsModelFileName(const CStringW& name) {
  if (name.GetLength() < 14) return FALSE;
  if (name.Mid(2, 7).CompareNoCase(u"LM11XX_") != 0) return FALSE;
  return name.Right(4).CompareNoCase(u".LMD") == 0;
}

BOOL SplitModelFileName(const CStringW& name, CStringW& family, CStringW& model) {
  if (!IsModelFileName(name)) return FALSE;
  const CStringW middle = name.Mid(9, name.GetLength() - 13);
  const int split = middle.Find(u'_');
  if (split < 0) return FALSE;
  const CStringW f = middle.Left(split);
  const CStringW m = middle.Mid(split + 1);
  if (!IsSafeName(f) || !IsSafeName(m)) return FALSE;
  family = f;
  model = m;
  return TRUE;
}

BOOL FindModelFileName(LPCWSTR dependentFiles, CStringW& name) {
  if (!dependentFiles) return FALSE;
  for (LPCWSTR entry = dependentFiles; *entry; entry += qv_wcslen(entry) + 1) {
    // The name and extension without the folder; a '/' ends a folder as well as a '\'.
    CStringW path(entry);
    const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    CFileName file(path.Mid(cut + 1));
    const CStringW candidate = file.GetName() + file.GetExt();
    if (IsModelFileName(candidate)) {
      name = candidate;
      return TRUE;
    }
  }
  return FALSE;
}

CDevVX::CDevVX(std::unique_ptr<SModelDescriptor> model, std::unique_ptr<SPrnProp> prnProp, std::unique_ptr<BYTE[]> devMode)
    : CDev(std::move(model), std::move(prnProp), std::move(devMode)),
      pModel(CDev::pModel.get()),
      pDevMode(CDev::pDevMode.get()),
      pPrnProp(CDev::pPrnProp.get()) {}

CDevVX::~CDevVX() {
  // The job context of a job that never ended, then the information context; the engine stays.
  if (hJob) {
    CloseEngineContext(hJob);
    hJob = 0;
  }
  // The temporary printer-language file of a job that never ended goes with the device.
  if (strTempFile.GetLength() > 0) DeleteFileW(strTempFile.GetString());
  if (hInfoContext) CloseInfoContext();
  if (hCountryFont) DeleteObject(hCountryFont);
}

// ---- Pages --------------------------------------------------------------------------------

int CDevVX::GetPageInfo(int index, int printerSheet, int documentSheet, SPropPageInfo** info) {
  if (info) *info = nullptr;
  const CTypedPtrArray<CPtrArray, SPropPageInfo*>* list = nullptr;
  if (printerSheet && documentSheet)
    list = &AllPages;
  else if (printerSheet)
    list = &PrinterPages;
  else if (documentSheet)
    list = &DocumentPages;
  if (!list || index < 0 || index >= list->GetSize()) return FALSE;
  if (info) *info = list->GetAt(index);
  return TRUE;
}

CCtlPropertyPage* CDevVX::CreatePage(int index, int printerSheet, int documentSheet) {
  SPropPageInfo* info = nullptr;
  if (!GetPageInfo(index, printerSheet, documentSheet, &info) || !info) return nullptr;
  // The caller takes the page and deletes it through its virtual destructor.
  const auto create = DevUiFactory().pCreatePage;
  return create ? create(*this, info->nPageId, info->bPrinterPage) : nullptr;
}

void CDevVX::BuildPropPageLists() {
  // Made anew, so that a device opened twice does not list its pages twice.
  PrinterPages.RemoveAll();
  DocumentPages.RemoveAll();
  AllPages.RemoveAll();
  struct SKey {
    LPCWSTR key;
    int page;  // index in g_propPageInfos
  };
  static const SKey kDocumentKeys[] = {
      {u"UI/DocumentProperties/Label/bShow", 1},
      {u"UI/DocumentProperties/Graphics/bShow", 2},
      {u"UI/DocumentProperties/Fonts/bShow", 3},
      {u"UI/DocumentProperties/Advanced/bShow", 4},
  };
  for (const SKey& k : kDocumentKeys) {
    if (!pConfig->GetInt(k.key, 1)) continue;
    DocumentPages.Add(&g_propPageInfos[k.page]);
    AllPages.Add(&g_propPageInfos[k.page]);
  }
  if (pConfig->GetInt(u"UI/PrinterProperties/PrinterSettings/bShow", 1)) {
    PrinterPages.Add(&g_propPageInfos[0]);
    AllPages.Add(&g_propPageInfos[0]);
  }
}

// ---- Printer settings: the core device's ---------------------------------------------------

void CDevVX::SetDefaultPrinterSettings() { CDev::SetDefaultPrinterSettings(); }
void CDevVX::LoadPrinterSettings() { CDev::LoadPrinterSettings(); }
BOOL CDevVX::SavePrinterSettings() { return CDev::SavePrinterSettings(); }
void CDevVX::ApplyCutterOption() { CDev::ApplyCutterOption(); }

void CDevVX::AlignRectTo32Dots(RECT&) {}

// ---- Open ---------------------------------------------------------------------------------

BOOL CDevVX::Open(HANDLE printer, int tableSelector, int spoolFlag) {
  if (!CDev::Open(printer, tableSelector, spoolFlag)) return FALSE;
  CStringW name;
  {
    std::unique_ptr<BYTE[]> info;
    if (!GetPrinterDriver(info, 3)) return FALSE;
    const DRIVER_INFO_3W* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.get());
    if (!FindModelFileName(driver->pDependentFiles, name)) return FALSE;
  }
  // The family and model are checked before anything is read: a name that does not split into
  // two safe parts fails the open.
  CStringW family, model;
  if (!SplitModelFileName(name, family, model)) return FALSE;
  // The model file is the one beside this module, whatever folder the entry names.
  strModelFile = GetModulePath().GetDriveDir() + name;
  if (!OnOpened()) return FALSE;
  const BOOL result = LoadEngine(family, model);
  strModel = model;
  strDeviceName = model;
  return result;
}

BOOL CDevVX::OnOpened() {
  if (!CDev::OnOpened()) return FALSE;
  if (strModelFile.IsEmpty()) return TRUE;
  // A model file changed since its installation opens no device: its settings would be taken
  // for the model's.
  DWORD error = 0;
  const std::string linuxPath = QvPathToLinux(strModelFile, false, &error);
  if (!linuxPath.empty() && QvCheckInstalledFile(linuxPath) == ERROR_INVALID_IMAGE_HASH) {
    LogDriverEvent(TRUE, u"The model file '%s' was changed after installation; the printer is not opened",
                   strModelFile.GetString());
    SetLastError(ERROR_INVALID_IMAGE_HASH);
    return FALSE;
  }
  // A model file that does not read leaves the configuration's defaults.
  ReadModelFile(strModelFile, *pConfig);
  return TRUE;
}

BOOL ReadModelFile(LPCWSTR path, CDrvConfig& config) {
  SFileHandle file{CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.h, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxModelFileSize) return FALSE;
  std::vector<char> bytes(static_cast<size_t>(size) + 1, 0);
  DWORD read = 0;
  if (size && !ReadFile(file.h, bytes.data(), size, &read, nullptr)) return FALSE;
  bytes[read] = 0;
  // The thread's ANSI code page is the system's; the text ends at the first 0 byte.
  const int length = static_cast<int>(std::strlen(bytes.data()));
  CStringW text;
  if (length > 0) {
    const int chars = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (chars > 0) {
      std::vector<WCHAR> wide(static_cast<size_t>(chars));
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), chars);
      text = CStringW(wide.data(), chars);
    }
  }
  // The first line names the model; the XML configuration follows it.
  const int newline = text.Find(u'\n');
  if (newline < 1) return FALSE;
  const CStringW xml = text.Mid(newline + 1);
  return !xml.IsEmpty() && config.LoadXmlText(xml);
}

// ---- The family's engine ------------------------------------------------------------------

std::unique_ptr<CLumoraDriverEngine> CDevVX::MakeEngine(unsigned flags) {
  const CStringW folder = GetModulePath().GetDriveDir();
  const CStringW prnPath = folder + strFamily + u".PRN";
  const CStringW dllPath = folder + strFamily + u".DLL";
  const CStringW profile = GetEngineProfilePath();
  bool refusedAfterLoading = false;
  for (const CStringW& path : {prnPath, dllPath}) {
    auto engine = std::make_unique<CLumoraDriverEngine>();
    if (!engine->Load(path, 1, flags)) continue;  // a refused module is already unloaded
    // The engine's device mode has to fit inside the driver's.
    std::vector<BYTE> devMode(kMaxEngineDevModeSize, 0);
    const int size = engine->GetDevModeW(nullptr, nullptr, nullptr, nullptr, profile);
    CStringW why;
    if (size > 0 && size <= kMaxEngineDevModeSize)
      engine->GetDevModeW(nullptr, reinterpret_cast<SEngineDevMode*>(devMode.data()), strModel, u"LPT1", profile);
    if (IsEngineDevModeAcceptable(size, devMode.data(), devMode.size(), &why)) return engine;
    LogDriverEvent(TRUE, u"The printer engine '%s' is refused: %s", path.GetString(), why.GetString());
    refusedAfterLoading = true;
    // The engine object goes with its module before the next try.
  }
  auto dummy = std::make_unique<CLumoraDummytDriverEngine>(GetModulePath());
  // A family with no engine module at all beside the driver module: its jobs would print
  // nothing, so they fail saying which module is missing (a device made outside an installed
  // driver module, as in-process callers make one, has no folder to look in and keeps the
  // stand-in).
  if (!folder.IsEmpty() && GetFileAttributesW(GetModulePath()) != INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW(prnPath) == INVALID_FILE_ATTRIBUTES && GetFileAttributesW(dllPath) == INVALID_FILE_ATTRIBUTES)
    dummy->MarkStandIn();
  // The dummy is given the load of the family's ".DLL" module for its folder and
  // change-directory flag, unless that module loaded and was refused: it stays unloaded then.
  if (!refusedAfterLoading) dummy->Load(dllPath, 1, flags);
  LogDriverEvent(TRUE,
                 u"No printer engine of the family '%s' could be loaded (%s, %s); a stand-in engine answers, and "
                 u"jobs for printers of this family produce no printer commands",
                 strFamily.GetString(), prnPath.GetString(), dllPath.GetString());
  return dummy;
}

BOOL CDevVX::LoadEngine(LPCWSTR family, LPCWSTR model) {
  strFamily = family;
  strFamily.MakeUpper();
  strModel = model;
  unsigned flags = ENGINE_LOAD_ALWAYS;
  if (pConfig->GetInt(u"LmDevice/DelayedFontLoad", 0)) flags |= ENGINE_LOAD_DELAYED_FONTS;
  if (pConfig->GetInt(u"PrinterObjects/BarcodeFonts/BarcodeModules/BarcodeModuleRSS", 0)) flags |= ENGINE_LOAD_BARCODE_RSS;
  // The first device of a family loads its engine while the cache is locked; every later device
  // of the family, in any thread, takes the cached one.
  pEngine = g_engineCache.GetOrLoad(strFamily, [&] { return MakeEngine(flags); });
  BuildPropPageLists();
  LoadModelDescription(1);
  return TRUE;
}
