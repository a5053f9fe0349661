// The layer's host of a printer driver's property sheets: the printer sheet (PrinterProperties)
// and the document sheet (DocumentPropertiesW with DM_PROMPT) shown modally on the property-sheet
// host. The spooler's functions reach it through the host they are given at start-up.
#pragma once

#include <memory>
#include <string>

#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/DriverInterface.h"
#include "platform/types/WinTypes.h"
#include "platform/ui/PropertySheet.h"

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
