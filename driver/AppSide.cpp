// The application-side entry points: each makes a device for the call, runs its sequence of
// device operations and deletes the device.
#include "driver/AppSide.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/App.h"
#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/DevUiFactory.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "driver/PrinterApi.h"
#include "driver/PrinterDataAccess.h"
#include "driver/DataFiles.h"
#include "engine/DevVX.h"
#include "controls/CtlDialog.h"
#include "resources/ModuleIds.h"
#include "resources/ResourceIds.h"

namespace {

// A printer opened through the application-side table, closed on every way out.
class CAppPrinter {
 public:
  CAppPrinter(LPWSTR name, DWORD access) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    if (!GetPrinterApi(1).OpenPrinterW(name, &m_h, &defaults)) m_h = nullptr;
  }
  ~CAppPrinter() {
    if (m_h) GetPrinterApi(1).ClosePrinter(m_h);
  }
  CAppPrinter(const CAppPrinter&) = delete;
  CAppPrinter& operator=(const CAppPrinter&) = delete;
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h = nullptr;
};

// A device made and opened on the printer through the application-side table; null when no
// device can be made or it does not open.
std::unique_ptr<CDev> OpenDevice(HANDLE printer) {
  std::unique_ptr<CDev> dev = GetDevType(printer, 1).CreateDevice();
  if (!dev || !dev->Open(printer, 1, 0)) return nullptr;
  return dev;
}

// The settings steps the application-side requests run: the settings and the default device
// mode read while the printer data is open, then the caller's device mode (when given) merged and
// validated with the data closed.
void LoadRequestState(CDev& dev, const DEVMODEW* merge) {
  {
    CPrinterDataAccess access(dev, FALSE);
    LoadSettingsAndDefaultDevMode(dev);
  }
  dev.MergeDevMode(merge, FALSE);
  ValidateDeviceState(dev);
}

DWORD ModelDevModeBytes(const CDev& dev) { return static_cast<DWORD>(dev.pModel->nDevModeSize); }

// The cached answer of the size query without a sheet: 0 while none.
std::atomic<LONG> g_devModeSize{0};

// Escape 8150: the path of the driver profile in the input, ANSI up to its first NUL.
constexpr int kEscapeDriverProfile = 8150;

int ProfileEscape(HANDLE printer, const DOCEVENT_ESCAPE* escape) {
  WCHAR path[kMaxProfilePath + 1] = {};
  if (!escape || !ProfileEscapePath(*escape, path)) return DOCUMENTEVENT_SUCCESS;
  std::unique_ptr<CDev> dev = OpenDevice(printer);
  if (!dev) return DOCUMENTEVENT_SUCCESS;
  dev->GenerateXmlProfile(path);
  return DOCUMENTEVENT_SUCCESS;
}

// Events 1 and 3: a new block for the device mode, its address into the output.
int BuildBlockEvent(HANDLE printer, const DEVMODEW* devMode, ULONG outSize, PVOID out) {
  if (!out || outSize < sizeof(void*)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DOCUMENTEVENT_FAILURE;
  }
  std::unique_ptr<CDev> dev = OpenDevice(printer);
  std::unique_ptr<BYTE[]> block = dev ? dev->BuildGdiDevMode(devMode, nullptr) : nullptr;
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DOCUMENTEVENT_FAILURE;
  }
  BYTE* address = block.release();
  std::memcpy(out, &address, sizeof(address));
  return DOCUMENTEVENT_SUCCESS;
}

// Events 2 and 4: the input points to the block's address; only a block of ours is freed.
int FreeBlockEvent(ULONG inSize, PVOID in) {
  if (!in || inSize < sizeof(void*)) return DOCUMENTEVENT_SUCCESS;
  BYTE* block = nullptr;
  std::memcpy(&block, in, sizeof(block));
  if (block && IsGdiDevModeBlock(reinterpret_cast<const DEVMODEW*>(block))) FreeGdiDevMode(block);
  return DOCUMENTEVENT_SUCCESS;
}

// A printer-data text value through the application-side table.
bool SetDataText(HANDLE printer, LPCWSTR name, LPCWSTR text) {
  CStringW value(name);
  const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
  return GetPrinterApi(1).SetPrinterDataW(printer, value.GetBuffer(), REG_SZ,
                                          reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(text)), bytes) ==
         ERROR_SUCCESS;
}

// PRINTER_INFO_2 read and written back with the raw-only attribute.
bool MarkRawOnly(HANDLE printer) {
  const CPrinterApi& api = GetPrinterApi(1);
  DWORD needed = 0;
  api.GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!api.GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  info->Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  return api.SetPrinterW(printer, 2, buffer.data(), 0) != FALSE;
}

BOOL PrinterInitialize(LPWSTR printerName) {
  const bool userMode = IsUserModeGraphicsModule(GetModulePath());
  const CPrinterApi& spooler = GetPrinterApi(0);
  HANDLE token = spooler.RevertToPrinterSelf();
  // The client's identity comes back on every way out, also after an exception.
  struct SRestore {
    const CPrinterApi& api;
    HANDLE token;
    ~SRestore() { api.ImpersonatePrinterClient(token); }
  } restore{spooler, token};

  CAppPrinter printer(printerName, PRINTER_ALL_ACCESS);
  if (!printer.Get()) return FALSE;
  bool ok = true;
  if (!userMode) {
    CFileName module = GetModulePath();
    CStringW fileName = module.Mid(module.ReverseFind(u'\\') + 1);
    ok = SetDataText(printer.Get(), u"SPLUserModePrinterDriver", fileName.GetString()) && ok;
  }
  ok = SetDataText(printer.Get(), u"DummyData", u"DummyVal") && ok;
  ok = MarkRawOnly(printer.Get()) && ok;
  std::unique_ptr<CDev> dev = OpenDevice(printer.Get());
  if (!dev) return FALSE;
  LoadRequestState(*dev, nullptr);
  ok = dev->OnPrinterInitialize() && ok;
  dev.reset();
  LogDriverEvent(FALSE, kEventPrinterInstalledFormat, printerName);
  if (!ok) SetLastError(ERROR_GEN_FAILURE);
  return ok ? TRUE : FALSE;
}

}  // namespace

BOOL ProfileEscapePath(const DOCEVENT_ESCAPE& escape, WCHAR (&path)[kMaxProfilePath + 1]) {
  std::fill(std::begin(path), std::end(path), u'\0');
  if (escape.cjInput <= 0 || !escape.pvInData) return FALSE;
  const char* bytes = static_cast<const char*>(escape.pvInData);
  const size_t length = strnlen(bytes, static_cast<size_t>(escape.cjInput));
  const int chars = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), nullptr, 0);
  if (chars <= 0 || chars > kMaxProfilePath) return FALSE;
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), path, kMaxProfilePath);
  return TRUE;
}

CStringW GraphicsModulePath(const CStringW& modulePath) {
  const int n = modulePath.GetLength();
  if (n <= 11) return CStringW();
  CStringW path(modulePath);
  const WCHAR p = path[n - 10], d = path[n - 9];
  if ((p != u'P' && p != u'p') || (d != u'D' && d != u'd')) return CStringW();
  path.SetAt(n - 10, u'K');
  path.SetAt(n - 9, u'M');
  return path;
}

bool IsUserModeGraphicsModule(const CStringW& modulePath) {
  const CStringW path = GraphicsModulePath(modulePath);
  if (path.IsEmpty()) return false;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.GetString(), &handle);
  if (size == 0) return false;
  std::vector<BYTE> info(size);
  if (!GetFileVersionInfoW(path.GetString(), 0, size, info.data())) return false;
  LPVOID translations = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &translations, &bytes) || !translations) return false;
  for (UINT at = 0; at + 4 <= bytes; at += 4) {
    WORD pair[2];
    std::memcpy(pair, static_cast<const BYTE*>(translations) + at, sizeof(pair));
    CStringW key;
    key.Format(u"\\StringFileInfo\\%04x%04x\\kvoDriverType", pair[0], pair[1]);
    LPVOID value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(info.data(), key.GetString(), &value, &chars) || !value) continue;
    // Exactly "UserMode" and its terminator; case matters.
    if (chars == 9 && std::memcmp(value, u"UserMode", 9 * sizeof(WCHAR)) == 0) return true;
  }
  return false;
}

BOOL AppDevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  return GuardedEntryPoint<BOOL>("DevQueryPrintEx", FALSE, [&]() -> BOOL {
    if (info && info->cbSize >= sizeof(DEVQUERYPRINT_INFO) && info->Level == 1) {
      info->cchNeeded = 0;
      return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  });
}

BOOL AppConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) {
  return GuardedEntryPoint<BOOL>("DrvConvertDevMode", FALSE, [&]() -> BOOL {
    if (mode == CDM_CONVERT351) return TRUE;
    if (mode != CDM_CONVERT && mode != CDM_DRIVER_DEFAULT) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (mode == CDM_CONVERT && (!in || !out)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!needed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    CAppPrinter printer(printerName, PRINTER_READ);
    if (!printer.Get()) {
      // Nothing was converted: the open's own error, never a success.
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    std::unique_ptr<CDev> dev = OpenDevice(printer.Get());
    if (!dev) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    const DWORD size = ModelDevModeBytes(*dev);
    if (mode == CDM_DRIVER_DEFAULT) dev->bDriverDefault = 1;
    if (*needed < 0 || static_cast<DWORD>(*needed) < size || !out) {
      *needed = static_cast<LONG>(size);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // A caller's device mode whose own sizes do not describe it is left out by the merge: the
    // output is then the printer's default device mode.
    LoadRequestState(*dev, mode == CDM_CONVERT ? in : nullptr);
    DEVMODEW* current = DevModePublic(dev->pDevMode.get());
    if (mode == CDM_DRIVER_DEFAULT) {
      std::memset(current->dmDeviceName, 0, sizeof(current->dmDeviceName));
      for (int i = 0; i < CCHDEVICENAME - 1 && i < dev->strDeviceName.GetLength(); ++i)
        current->dmDeviceName[i] = dev->strDeviceName[i];
    }
    std::memcpy(out, dev->pDevMode.get(), size);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

int AppDocumentEvent(HANDLE printer, HDC, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  return GuardedEntryPoint<int>("DrvDocumentEvent", DOCUMENTEVENT_FAILURE, [&]() -> int {
    switch (event) {
      case DOCUMENTEVENT_CREATEDCPRE: {
        const DEVMODEW* dm = nullptr;
        if (in && inSize >= sizeof(DOCEVENT_CREATEDCPRE)) dm = static_cast<const DOCEVENT_CREATEDCPRE*>(in)->pdm;
        return BuildBlockEvent(printer, dm, outSize, out);
      }
      case DOCUMENTEVENT_RESETDCPRE: {
        const DEVMODEW* dm = nullptr;
        if (in && inSize >= sizeof(void*)) std::memcpy(&dm, in, sizeof(dm));
        return BuildBlockEvent(printer, dm, outSize, out);
      }
      case DOCUMENTEVENT_CREATEDCPOST:
      case DOCUMENTEVENT_RESETDCPOST:
        return FreeBlockEvent(inSize, in);
      case DOCUMENTEVENT_ESCAPE: {
        const auto* escape = in && inSize >= sizeof(DOCEVENT_ESCAPE) ? static_cast<const DOCEVENT_ESCAPE*>(in) : nullptr;
        if (escape && escape->iEscape == kEscapeDriverProfile) return ProfileEscape(printer, escape);
        return DOCUMENTEVENT_SUCCESS;
      }
      case DOCUMENTEVENT_STARTDOC:
      case DOCUMENTEVENT_STARTPAGE:
      case DOCUMENTEVENT_ENDPAGE:
      case DOCUMENTEVENT_ENDDOC:
      case DOCUMENTEVENT_ABORTDOC:
      case DOCUMENTEVENT_DELETEDC:
      case DOCUMENTEVENT_ENDDOCPOST:
      case DOCUMENTEVENT_STARTDOCPOST:
      case DOCUMENTEVENT_QUERYFILTER:
        return DOCUMENTEVENT_SUCCESS;
      default:
        return DOCUMENTEVENT_FAILURE;
    }
  });
}

BOOL AppPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM) {
  return GuardedEntryPoint<BOOL>("DrvPrinterEvent", FALSE, [&]() -> BOOL {
    switch (event) {
      case PRINTER_EVENT_INITIALIZE:
        return PrinterInitialize(printerName);
      case PRINTER_EVENT_CONFIGURATION_CHANGE:
      case PRINTER_EVENT_ADD_CONNECTION:
      case PRINTER_EVENT_DELETE_CONNECTION:
      case PRINTER_EVENT_DELETE:
      case PRINTER_EVENT_CACHE_REFRESH:
      case PRINTER_EVENT_CACHE_DELETE:
        return TRUE;
      case PRINTER_EVENT_ATTRIBUTES_CHANGED:
        return FALSE;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
  });
}

BOOL AppUpgradePrinter(DWORD level, LPBYTE info) {
  return GuardedEntryPoint<BOOL>("DrvUpgradePrinter", FALSE, [&]() -> BOOL {
    if (level != 1 || !info) return FALSE;
    const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
    CAppPrinter printer(upgrade->pPrinterName, PRINTER_ALL_ACCESS);
    if (!printer.Get()) return FALSE;
    std::unique_ptr<CDev> dev = OpenDevice(printer.Get());
    if (!dev) return FALSE;
    {
      CPrinterDataAccess read(*dev, FALSE);
      dev->SetDefaultPrinterSettings();
      dev->LoadPrinterSettings();
    }
    BOOL saved;
    {
      CPrinterDataAccess write(*dev, TRUE);
      saved = dev->SavePrinterSettings();
    }
    // The upgrade is only done when every setting was written back.
    if (!saved) SetLastError(ERROR_WRITE_FAULT);
    return saved ? TRUE : FALSE;
  });
}

LONG AppDocumentPropertyQuery(DOCUMENTPROPERTYHEADER* header) {
  return GuardedEntryPoint<LONG>("DrvDocumentPropertySheets", -1, [&]() -> LONG {
    if (!header) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    const bool sizeQuery = header->fMode == 0 || !header->pdmOut;
    if (sizeQuery) {
      if (const LONG cached = g_devModeSize.load()) return cached;
    }
    std::unique_ptr<CDev> dev = OpenDevice(header->hPrinter);
    if (!dev) return -1;
    if (sizeQuery) {
      const LONG size = static_cast<LONG>(ModelDevModeBytes(*dev));
      g_devModeSize.store(size);
      return size;
    }
    if (!(header->fMode & (DM_COPY | DM_MODIFY))) return -1;
    LoadRequestState(*dev, (header->fMode & DM_MODIFY) ? header->pdmIn : nullptr);
    if (header->pdmOut && (header->fMode & DM_COPY))
      std::memcpy(header->pdmOut, dev->pDevMode.get(), std::min<DWORD>(header->cbOut, ModelDevModeBytes(*dev)));
    return 1;
  });
}

void ResetDocumentPropertyCache() { g_devModeSize.store(0); }

// ---- The sheets ----------------------------------------------------------------------------

INT_PTR CALLBACK PropPageDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG || !lParam) return FALSE;
  auto* page = reinterpret_cast<CCtlPropertyPage*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
  if (!page || page->m_hWnd) return FALSE;
  // From now on the page object's own message handling runs for the window.
  if (!page->SubclassWindow(hWnd)) return FALSE;
  return page->OnInitDialog();
}

UINT CALLBACK PropPageCallback(HWND, UINT message, PROPSHEETPAGEW* record) {
  if (message != PSPCB_RELEASE || !record) return 1;
  auto* page = reinterpret_cast<CCtlPropertyPage*>(record->lParam);
  if (!page) return 1;
  if (page->m_hWnd && ::IsWindow(page->m_hWnd))
    page->UnsubclassWindow();
  else
    page->Detach();
  std::unique_ptr<CCtlPropertyPage> owned(page);  // the sheet owned it until here
  record->lParam = 0;
  return 1;
}

namespace {

// Adds the page to the sheet with the record's template, title and icon. The sheet owns the
// page from its addition to its release callback.
void AddPage(PROPSHEETUI_INFO& info, std::unique_ptr<CCtlPropertyPage> page, const SPropPageInfo& pageInfo) {
  if (!page) return;
  CStringW title;
  title.LoadString(static_cast<UINT>(pageInfo.nTitleId));
  PROPSHEETPAGEW psp = {};
  psp.dwSize = sizeof(PROPSHEETPAGEW);
  psp.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
  psp.hInstance = GetModuleInstance();
  psp.pszTemplate = MAKEINTRESOURCEW(pageInfo.nTemplateId);
  psp.hIcon = reinterpret_cast<HICON>(static_cast<ULONG_PTR>(pageInfo.nIconId));
  psp.pszTitle = title.GetString();
  psp.pfnDlgProc = PropPageDlgProc;
  psp.lParam = reinterpret_cast<LPARAM>(page.get());
  psp.pfnCallback = PropPageCallback;
  // A sheet that did not take the page never releases it: it goes here.
  if (info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0))
    page.release();
}

// Adds one sheet page per page record of the device's list for that sheet.
void AddPages(CDev& dev, PROPSHEETUI_INFO& info, int printerSheet, int documentSheet) {
  SPropPageInfo* pageInfo = nullptr;
  for (int i = 0; dev.GetPageInfo(i, printerSheet, documentSheet, &pageInfo) && pageInfo; ++i)
    AddPage(info, std::unique_ptr<CCtlPropertyPage>(dev.CreatePage(i, printerSheet, documentSheet)), *pageInfo);
}

// The demo's sample page, on a template of its own that holds two columns under page 600's
// panel; only an engine-bound device has it.
const SPropPageInfo kSamplePageInfo = {600, IDD_SAMPLE_PAGE, IDS_PAGE_SAMPLE, 0, 0, 0};

void AddSamplePage(CDev& dev, PROPSHEETUI_INFO& info, int, int) {
  auto* device = dynamic_cast<CDevVX*>(&dev);
  const auto create = DevUiFactory().pCreateSamplePage;
  if (device && create) AddPage(info, std::unique_ptr<CCtlPropertyPage>(create(*device)), kSamplePageInfo);
}

// A sheet's device, made and opened at INIT and kept in UserData until DESTROY.
std::unique_ptr<CDev> MakeSheetDevice(HANDLE printer) {
  std::unique_ptr<CDev> dev = OpenDevice(printer);
  if (!dev) return nullptr;
  // Changes count from the sheet's creation: a page that is first shown later must not forget
  // what an Apply before it marked.
  dev->bChanged = 0;
  return dev;
}

}  // namespace

LONG AppDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM) {
  return GuardedEntryPoint<LONG>("DrvDevicePropertySheets", -1, [&]() -> LONG {
    if (!info) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        if (!header || header->cbSize < sizeof(DEVICEPROPERTYHEADER)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return -1;
        }
        std::unique_ptr<CDev> dev = MakeSheetDevice(header->hPrinter);
        if (!dev) return -1;
        if (header->Flags & DPS_NOPERMISSION) dev->bReadOnly = 1;
        {
          CPrinterDataAccess access(*dev, FALSE);
          LoadSettingsAndDefaultDevMode(*dev);
          dev->AdjustDevInfoToDocProp();
        }
        ReadDecimalSeparator();
        AddPages(*dev, *info, 1, 0);
        info->UserData = reinterpret_cast<ULONG_PTR>(dev.release());
        return 1;
      }
      case PROPSHEETUI_REASON_GET_INFO_HEADER:
      case PROPSHEETUI_REASON_SET_RESULT:
      case PROPSHEETUI_REASON_GET_ICON: return 1;
      case PROPSHEETUI_REASON_DESTROY: {
        std::unique_ptr<CDev> dev(reinterpret_cast<CDev*>(info->UserData));
        info->UserData = 0;
        // A sheet without the right to change the printer never saves.
        if (dev && dev->bChanged && !dev->bReadOnly) {
          // What a control stored as the sheet's windows went came after the pages' checks.
          dev->ValidatePrinterSettings();
          BOOL saved = FALSE;
          DWORD error = 0;
          {
            CPrinterDataAccess access(*dev, TRUE);
            dev->strSaveConflict.Empty();
            saved = dev->SavePrinterSettings();
            if (!saved) error = GetLastError();
          }
          if (!saved) {
            if (!dev->strSaveConflict.IsEmpty()) ReportSaveConflict(*dev);
            if (dev->strSaveConflict.IsEmpty() || error != ERROR_LOCK_VIOLATION) ReportSaveFailure(error);
          }
        }
        return 1;
      }
      default: SetLastError(ERROR_INVALID_PARAMETER); return -1;
    }
  });
}

namespace {

// A document sheet whose pages addPages adds; entry names the exported entry point.
LONG DocumentSheets(PROPSHEETUI_INFO* info, const char* entry,
                    void (*addPages)(CDev& dev, PROPSHEETUI_INFO& info, int printerSheet, int documentSheet)) {
  return GuardedEntryPoint<LONG>(entry, -1, [&]() -> LONG {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        if (!header) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return -1;
        }
        std::unique_ptr<CDev> dev = MakeSheetDevice(header->hPrinter);
        if (!dev) return -1;
        if (header->fMode & DM_NOPERMISSION) dev->bReadOnly = 1;
        {
          CPrinterDataAccess access(*dev, FALSE);
          LoadDeviceState(*dev, (header->fMode & DM_MODIFY) ? header->pdmIn : nullptr);
        }
        ReadDecimalSeparator();
        dev->pCallerDevModeOut = (header->fMode & DM_COPY) ? header->pdmOut : nullptr;
        addPages(*dev, *info, 0, 1);
        info->UserData = reinterpret_cast<ULONG_PTR>(dev.release());
        return 1;
      }
      case PROPSHEETUI_REASON_GET_INFO_HEADER:
      case PROPSHEETUI_REASON_SET_RESULT:
      case PROPSHEETUI_REASON_GET_ICON: return 0;
      case PROPSHEETUI_REASON_DESTROY: {
        std::unique_ptr<CDev> dev(reinterpret_cast<CDev*>(info->UserData));
        info->UserData = 0;
        if (dev && dev->bChanged) {
          // A focused edit stores its text once more as the sheet's windows go, after OK's
          // validation: what leaves is validated again.
          dev->ValidateDevMode();
          // The device mode leaves only through the caller's output, at most its size.
          if (dev->pCallerDevModeOut && header)
            std::memcpy(dev->pCallerDevModeOut, dev->pDevMode.get(), std::min<DWORD>(header->cbOut, ModelDevModeBytes(*dev)));
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        }
        return 1;
      }
      default: SetLastError(ERROR_INVALID_PARAMETER); return -1;
    }
  });
}

}  // namespace

LONG AppDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info) return AppDocumentPropertyQuery(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam));
  return DocumentSheets(info, "DrvDocumentPropertySheets", AddPages);
}

LONG AppSamplePropertySheets(PROPSHEETUI_INFO* info, LPARAM) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return DocumentSheets(info, "QvDrvSamplePropertySheets", AddSamplePage);
}
