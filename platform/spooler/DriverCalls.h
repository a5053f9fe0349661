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
#include "platform/ui/PropertySheet.h"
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
// (QvDriverSheet) and answers IDOK or IDCANCEL as the user closed it, the output filled as the
// driver left it; -1 when the sheet cannot be shown. A null printer handle opens pDeviceName for
// the call.
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                         DEVMODEW* pDevModeInput, DWORD fMode);
// The printer sheet of the printer's driver, modal. A user who may not change the printer gets
// it with DPS_NOPERMISSION. TRUE once the sheet was shown (whichever button closed it).
BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);

// A property sheet of a printer's driver on the layer's host: the driver module stays loaded
// and the header stays valid while the object lives. The printer sheet goes to
// DrvDevicePropertySheets with a DEVICEPROPERTYHEADER (a handle with full access when the user
// administers the printer, else the given handle and DPS_NOPERMISSION); the document sheet to
// DrvDocumentPropertySheets with a DOCUMENTPROPERTYHEADER of the given device modes and fMode
// (cbOut: the driver's device-mode size).
class QvDriverSheet {
 public:
  // Null (with the last error) when the module or the entry point is missing.
  static std::unique_ptr<QvDriverSheet> Printer(HANDLE printer, HWND owner);
  static std::unique_ptr<QvDriverSheet> Document(HANDLE printer, HWND owner, DEVMODEW* output, DEVMODEW* input,
                                                 DWORD fMode);
  ~QvDriverSheet();
  QvDriverSheet(const QvDriverSheet&) = delete;
  QvDriverSheet& operator=(const QvDriverSheet&) = delete;
  QvPropertySheet& Sheet() { return *m_sheet; }

 private:
  QvDriverSheet(HANDLE printer);
  HANDLE m_printer;
  HANDLE m_fullAccess = nullptr;
  QvDriverModule m_module;
  std::u16string m_name;
  DEVICEPROPERTYHEADER m_device{};
  DOCUMENTPROPERTYHEADER m_document{};
  std::unique_ptr<QvPropertySheet> m_sheet;
};

// The driver's answer to a capability query of the named printer; -1 when the printer or its
// driver cannot be reached.
int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode);

// Calls DrvUpgradePrinter of the named printer's driver as the printer itself (the spooler's own
// identity); FALSE when the module or the entry point is missing or the driver answers FALSE.
BOOL QvUpgradePrinter(LPCWSTR printerName, LPCWSTR oldDriverFolder);
