// A test's or a benchmark's way to a printer's own device (qvprint links no driver code): the
// printer opened for reading, its driver module bound as the program's own module (so that the
// device finds its model files, engines and texts beside it, as it does inside the module), and
// the device opened on the printer. Also the device's fonts and barcode types as the graphics
// stand-in's plain render data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/App.h"
#include "driver/Dev.h"
#include "modules/grx/DeviceFont.h"
#include "tools/qvprint/LoadedModule.h"
#include "tools/qvprint/Printer.h"
#include "platform/Win.h"

class CDevVX;

// The printer's driver module taken as this program's own module while the binding lives.
class CDriverModuleBinding {
 public:
  explicit CDriverModuleBinding(const CStringW& modulePath);
  ~CDriverModuleBinding();
  CDriverModuleBinding(const CDriverModuleBinding&) = delete;
  CDriverModuleBinding& operator=(const CDriverModuleBinding&) = delete;

 private:
  HMODULE m_module = nullptr;
  std::unique_ptr<CQvPD__App> m_app;
};

// A device of the printer's driver, opened with its real engine; the printer, the binding and
// the device live together (the device is deleted first).
class CBoundDevice {
 public:
  // Throws CQvprintError when the printer is missing, not of this driver, or its device does
  // not open.
  explicit CBoundDevice(const std::string& printerName, DWORD access = PRINTER_READ);
  ~CBoundDevice();
  CBoundDevice(const CBoundDevice&) = delete;
  CBoundDevice& operator=(const CBoundDevice&) = delete;
  CDevVX& Device() const { return *m_vx; }
  HANDLE Printer() const { return m_printer.Get(); }

 private:
  CQvprintPrinter m_printer;
  std::unique_ptr<CDriverModuleBinding> m_binding;
  std::unique_ptr<CDev> m_dev;
  CDevVX* m_vx = nullptr;
};

// The device's font database (built when it has none) as render data, in database order.
std::vector<grx::SDeviceFont> DeviceFontsOf(CDev& dev);
// The names the device gives its barcode types 1-73 (types without a name are left out).
std::vector<grx::SBarcodeTypeName> BarcodeTypeNamesOf(CDev& dev);
