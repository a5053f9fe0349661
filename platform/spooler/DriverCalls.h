// Where the layer's spooler and its device-mode functions call a printer's driver through the
// driver's exported entry points, as the platform's printing system does:
//   AddPrinterW            adds the printer with the driver's default device mode
//                          (DrvConvertDevMode), then DrvPrinterEvent(PRINTER_EVENT_INITIALIZE);
//                          a driver that answers FALSE leaves no printer behind
//   QvAddPrinterDriver     replacing an installed driver calls DrvUpgradePrinter for each of its
//                          printers (Drivers.cpp)
//   despooling             DevQueryPrintEx before a job is handed over, and the module that
//                          "SPLUserModePrinterDriver" names (Despooler.cpp)
//   DocumentPropertiesW    DrvDocumentPropertySheets' query without a sheet, and with DM_PROMPT
//                          its document sheet on the layer's property-sheet host
//   PrinterProperties      DrvDevicePropertySheets' printer sheet on the host
//   DeviceCapabilitiesW    DrvDeviceCapabilities
// The driver module is the driver's configuration file, loaded for the call and freed after it
// (a process that keeps the module loaded itself keeps it bound once).
#pragma once

#include <memory>
#include <string>

#include "platform/modules/Modules.h"
#include "platform/spooler/DevMode.h"
#include "platform/spooler/DriverInterface.h"
#include "platform/spooler/PrinterInfo.h"
#include "platform/types/WinTypes.h"

// The printer's driver module, loaded for as long as the object lives.
class QvDriverModule {
 public:
  // Loads the configuration file of the printer's driver; Loaded() says whether it did (the
  // last error says why not).
  explicit QvDriverModule(HANDLE printer);
  ~QvDriverModule();
  QvDriverModule(const QvDriverModule&) = delete;
  QvDriverModule& operator=(const QvDriverModule&) = delete;
  bool Loaded() const { return m_module != nullptr; }
  HMODULE Get() const { return m_module; }
  // The module's full path (empty when the driver names none).
  const std::u16string& Path() const { return m_path; }
  // The folder of the driver's files, ending with a backslash.
  std::u16string Folder() const;
  template <class F>
  F Proc(const char* name) const {
    return m_module ? reinterpret_cast<F>(GetProcAddress(m_module, name)) : nullptr;
  }

 private:
  HMODULE m_module = nullptr;
  std::u16string m_path;
};

// Level 2 only. Returns a handle of the new printer with full access, or null with the last
// error: QvAddPrinter's errors, the driver module's load error, or the error with which the
// driver refused the printer event (ERROR_GEN_FAILURE when it set none). A printer added without
// a device mode keeps the driver's default one (DrvConvertDevMode, CDM_DRIVER_DEFAULT).
HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);

// The device-mode functions. fMode 0 answers the size of the driver's device mode; DM_COPY /
// DM_MODIFY (DM_OUT_BUFFER / DM_IN_BUFFER) fill the output from the printer's settings merged
// with the input and answer IDOK (1). DM_PROMPT shows the driver's document sheet modally
// (QvDriverSheet, platform/ui/DriverSheet.h) and answers IDOK or IDCANCEL as the user
// closed it, the output filled as the driver left it; -1 when the sheet cannot be shown. A null
// printer handle opens pDeviceName for the call.
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                         DEVMODEW* pDevModeInput, DWORD fMode);
// The printer sheet of the printer's driver, modal. A user who may not change the printer gets
// it with DPS_NOPERMISSION. TRUE once the sheet was shown (whichever button closed it).
BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);

// The layer's property-sheet host, which shows a driver's sheets modally and answers what the
// sheet's DoModal answered, or -1 when the sheet cannot be shown (the last error says why). The
// window system registers it (platform/ui/DriverSheet.cpp); without it no sheet is shown.
struct QvDriverSheetHost {
  INT_PTR (*printer)(HANDLE printer, HWND owner) = nullptr;
  INT_PTR (*document)(HANDLE printer, HWND owner, DEVMODEW* output, DEVMODEW* input, DWORD fMode) = nullptr;
};
void QvSetDriverSheetHost(const QvDriverSheetHost& host);

// The driver's answer to a capability query of the named printer; -1 when the printer or its
// driver cannot be reached.
int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode);

// Calls DrvUpgradePrinter of the named printer's driver as the printer itself (the spooler's own
// identity); FALSE when the module or the entry point is missing or the driver answers FALSE.
BOOL QvUpgradePrinter(LPCWSTR printerName, LPCWSTR oldDriverFolder);
