// The spooler's and the device-mode functions' calls into a printer's driver module.
#include "platform/spooler/DriverCalls.h"

#include <algorithm>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/spooler/Identity.h"
#include "platform/spooler/Spooler.h"

namespace {

// Carries printer and device-mode requests to the exported entry points of a printer's driver. A
// call works through a printer handle: QvDriverModule finds and loads the driver's configuration
// file from it, Proc looks the entry point up by name, and the scope objects free the module
// before they close the handle. Sheets that need a user take another path, through the callbacks
// kept in SheetHost(). AddPrinterW stores the printer first, because the driver can only be found
// through an existing printer, and deletes it again when the driver fails to load or refuses.
// Failures are reported through the last error.
std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// A printer handle closed on every way out.
class CPrinterScope {
 public:
  CPrinterScope() = default;
  ~CPrinterScope() {
    if (m_h) ClosePrinter(m_h);
  }
  CPrinterScope(const CPrinterScope&) = delete;
  CPrinterScope& operator=(const CPrinterScope&) = delete;
  // Meant for one Open per object, since a second would overwrite m_h without closing the first
  // handle. The name is copied because OpenPrinterW takes a writable string; a null name is passed
  // as an empty one.
  bool Open(LPCWSTR name, DWORD access) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    std::u16string n = Text(name);
    return OpenPrinterW(n.data(), &m_h, &defaults) != FALSE;
  }
  HANDLE Get() const { return m_h; }
  // Hands the handle to the caller, who must close it; the destructor then finds null and does
  // nothing.
  HANDLE Release() {
    HANDLE h = m_h;
    m_h = nullptr;
    return h;
  }

 private:
  HANDLE m_h = nullptr;
};

// The thread acts as the printer itself for the scope: what the spooler's own calls into a
// driver run as.
class CPrinterSelfScope {
 public:
  // Members are built in declaration order, so the client scope is in place before
  // RevertToPrinterSelf drops it. The destructor undoes this in reverse: its body restores the
  // client token, and only then does m_client end.
  CPrinterSelfScope() : m_client(QvThreadUser().c_str()), m_token(RevertToPrinterSelf()) {}
  ~CPrinterSelfScope() {
    if (m_token) ImpersonatePrinterClient(m_token);
  }
  CPrinterSelfScope(const CPrinterSelfScope&) = delete;
  CPrinterSelfScope& operator=(const CPrinterSelfScope&) = delete;

 private:
  QvSpoolerClientScope m_client;
  HANDLE m_token;
};

// The answers of DocumentPropertiesW: the message-box codes IDOK and IDCANCEL.
constexpr LONG kIdOk = 1;
constexpr LONG kIdCancel = 2;

// Built on first use, so a registration made during static initialization finds it ready. Both
// callbacks are null until QvSetDriverSheetHost replaces them.
QvDriverSheetHost& SheetHost() {
  static QvDriverSheetHost host;
  return host;
}

std::vector<BYTE> DevModeBytes(const DEVMODEW* dm) {
  // The record must reach at least to dmFields, so that dmSize and dmDriverExtra, which precede
  // it, can be relied on to be present. The copy takes the driver's private bytes too: dmSize 220
  // with dmDriverExtra 100 gives 320 bytes.
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields)) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace

namespace {

// The driver's default device mode through DrvConvertDevMode (CDM_DRIVER_DEFAULT); empty when
// the driver has none to give.
std::vector<BYTE> DriverDefaultDevMode(const QvDriverModule& module, std::u16string name) {
  auto convert = module.Proc<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  if (!convert) return {};
  LONG needed = 0;
  // With no output buffer this call only asks for the size; its result is ignored and needed is
  // judged instead.
  convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
  // The size must cover a whole DEVMODEW and exceed it by no more than 65535 bytes, the most that
  // the WORD dmDriverExtra can express.
  if (needed < static_cast<LONG>(sizeof(DEVMODEW)) || needed > 0xFFFF + static_cast<LONG>(sizeof(DEVMODEW))) return {};
  std::vector<BYTE> out(static_cast<size_t>(needed));
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  if (!convert(name.data(), nullptr, dm, &needed, CDM_DRIVER_DEFAULT)) return {};
  // Readers of a device mode take dmSize + dmDriverExtra bytes, so the two must add up to the
  // buffer exactly. A 320-byte answer that declares 220 + 90 is dropped.
  if (size_t{dm->dmSize} + dm->dmDriverExtra != out.size()) return {};
  return out;
}

}  // namespace

QvDriverModule::QvDriverModule(HANDLE printer) {
  DWORD needed = 0;
  // The sizing call is expected to fail; only needed matters, and less than one record means there
  // is no driver information.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (!info->pConfigFile || !*info->pConfigFile) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return;
  }
  // info points into the local buffer, so the path is copied out. It is set before the load, so
  // Path() still names the file when LoadLibraryW fails.
  m_path = info->pConfigFile;
  m_module = LoadLibraryW(m_path.c_str());
}

QvDriverModule::~QvDriverModule() {
  if (m_module) FreeLibrary(m_module);
}

std::u16string QvDriverModule::Folder() const {
  const size_t slash = m_path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : m_path.substr(0, slash + 1);
}

HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  if (pName && *pName) {
    SetLastError(ERROR_INVALID_NAME);  // this machine's spooler only
    return nullptr;
  }
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  QvPrinterSetup setup;
  setup.name = Text(info->pPrinterName);
  setup.port = Text(info->pPortName);
  setup.driver = Text(info->pDriverName);
  setup.shareName = Text(info->pShareName);
  setup.comment = Text(info->pComment);
  setup.location = Text(info->pLocation);
  setup.sepFile = Text(info->pSepFile);
  setup.parameters = Text(info->pParameters);
  // An absent print processor, data type or zero priority leaves the value QvPrinterSetup starts
  // with.
  if (info->pPrintProcessor && *info->pPrintProcessor) setup.printProcessor = info->pPrintProcessor;
  if (info->pDatatype && *info->pDatatype) setup.datatype = info->pDatatype;
  setup.attributes = info->Attributes;
  if (info->Priority) setup.priority = info->Priority;
  setup.defaultPriority = info->DefaultPriority;
  setup.startTime = info->StartTime;
  setup.untilTime = info->UntilTime;
  setup.devMode = DevModeBytes(info->pDevMode);
  if (!QvAddPrinter(setup)) return nullptr;

  DWORD error = ERROR_SUCCESS;
  // Declared outside the block because the SetPrinterW call further down still points into it.
  std::vector<BYTE> driverDefault;
  {
    CPrinterScope printer;
    if (!printer.Open(setup.name.c_str(), PRINTER_READ)) {
      error = GetLastError();
    } else {
      QvDriverModule module(printer.Get());
      if (module.Loaded() && setup.devMode.empty()) driverDefault = DriverDefaultDevMode(module, setup.name);
      if (!module.Loaded()) {
        error = GetLastError() ? GetLastError() : ERROR_UNKNOWN_PRINTER_DRIVER;
      } else if (auto event = module.Proc<PFN_DrvPrinterEvent>("DrvPrinterEvent")) {
        // The event runs on a spooler thread serving the user who adds the printer.
        QvSpoolerClientScope client(QvThreadUser().c_str());
        std::u16string name = setup.name;
        // Cleared so that an error left by earlier work is not taken for the driver's reason to
        // refuse.
        SetLastError(ERROR_SUCCESS);
        if (!event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0))
          error = GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
      }
    }
  }
  if (error) {
    // The handle and module are already released here. The saved error is set after the deletion,
    // which may change the last error itself.
    QvDeletePrinter(setup.name.c_str());
    SetLastError(error);
    return nullptr;
  }
  CPrinterScope added;
  if (!added.Open(setup.name.c_str(), PRINTER_ALL_ACCESS)) return nullptr;
  // A printer added without a device mode keeps its driver's default one.
  if (!driverDefault.empty()) {
    DWORD needed = 0;
    GetPrinterW(added.Get(), 2, nullptr, 0, &needed);
    std::vector<BYTE> current(needed);
    if (needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(added.Get(), 2, current.data(), needed, &needed)) {
      auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(current.data());
      // Only the device mode is exchanged in the record just read, so the other settings are
      // written back as they were.
      info2->pDevMode = reinterpret_cast<DEVMODEW*>(driverDefault.data());
      SetPrinterW(added.Get(), 2, current.data(), 0);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return added.Release();
}

LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput, DEVMODEW* pDevModeInput,
                         DWORD fMode) {
  CPrinterScope opened;
  if (!hPrinter) {
    if (!opened.Open(pDeviceName, PRINTER_ACCESS_USE)) return -1;
    hPrinter = opened.Get();
  }
  if (fMode & DM_PROMPT) {
    const auto show = SheetHost().document;
    if (!show) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return -1;
    }
    // IDOK or IDCANCEL as the user closed the sheet.
    const INT_PTR r = show(hPrinter, hWnd, pDevModeOutput, pDevModeInput, fMode);
    return r == kIdOk || r == kIdCancel ? static_cast<LONG>(r) : -1;
  }
  QvDriverModule module(hPrinter);
  if (!module.Loaded()) return -1;
  auto sheets = module.Proc<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  if (!sheets) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  // Zeroed, so the first query carries fMode 0 and no device modes, which makes it a pure size
  // question.
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  // The output's size is the driver's own: it is asked first.
  const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  if (size <= 0) return -1;
  if (fMode == 0) return size;
  // Without an output there is nothing to give back.
  if (!(fMode & DM_COPY)) return kIdOk;
  if (!pDevModeOutput) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  header.pdmIn = pDevModeInput;
  header.pdmOut = pDevModeOutput;
  // The driver is told the size it asked for, so the caller's output must hold that many bytes, as
  // answered for fMode 0.
  header.cbOut = static_cast<DWORD>(size);
  header.fMode = fMode;
  return sheets(nullptr, reinterpret_cast<LPARAM>(&header)) == 1 ? kIdOk : -1;
}

BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  const auto show = SheetHost().printer;
  if (!show) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return show(hPrinter, hWnd) >= 0 ? TRUE : FALSE;
}

void QvSetDriverSheetHost(const QvDriverSheetHost& host) { SheetHost() = host; }

int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  CPrinterScope printer;
  if (!printer.Open(pDevice, PRINTER_ACCESS_USE)) return -1;
  QvDriverModule module(printer.Get());
  if (!module.Loaded()) return -1;
  auto caps = module.Proc<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
  if (!caps) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  std::u16string device = Text(pDevice);
  // The cast turns a driver's 0xFFFFFFFF into -1, the same value the failures above return.
  return static_cast<int>(caps(printer.Get(), device.data(), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode)));
}

BOOL QvUpgradePrinter(LPCWSTR printerName, LPCWSTR oldDriverFolder) {
  // Declared first and so destroyed last: opening the printer, loading the module, the upgrade and
  // the cleanup all run under the printer's identity.
  CPrinterSelfScope self;
  CPrinterScope printer;
  if (!printer.Open(printerName, PRINTER_READ)) return FALSE;
  QvDriverModule module(printer.Get());
  if (!module.Loaded()) return FALSE;
  auto upgrade = module.Proc<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  if (!upgrade) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  std::u16string name = Text(printerName), folder = Text(oldDriverFolder);
  DRIVER_UPGRADE_INFO_1W info = {name.data(), folder.data()};
  return upgrade(1, reinterpret_cast<LPBYTE>(&info));
}
