// A printer driver's property sheets on the layer's host, and their registration with the
// spooler's functions that show them.
#include "platform/ui/DriverSheet.h"

#include <vector>

#include "platform/base/LastError.h"
#include "platform/spooler/Spooler.h"

namespace {

std::u16string PrinterNameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const LPCWSTR name = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPrinterName;
  return name ? std::u16string(name) : std::u16string();
}

INT_PTR ShowPrinterSheet(HANDLE printer, HWND owner) {
  auto sheet = QvDriverSheet::Printer(printer, owner);
  return sheet ? sheet->Sheet().DoModal() : -1;
}

INT_PTR ShowDocumentSheet(HANDLE printer, HWND owner, DEVMODEW* output, DEVMODEW* input, DWORD fMode) {
  auto sheet = QvDriverSheet::Document(printer, owner, output, input, fMode);
  return sheet ? sheet->Sheet().DoModal() : -1;
}

const bool g_registered = [] {
  QvDriverSheetHost host;
  host.printer = ShowPrinterSheet;
  host.document = ShowDocumentSheet;
  QvSetDriverSheetHost(host);
  return true;
}();

}  // namespace

QvDriverSheet::QvDriverSheet(HANDLE printer) : m_printer(printer), m_module(printer), m_name(PrinterNameOf(printer)) {}

QvDriverSheet::~QvDriverSheet() {
  // The sheet ends (and the driver hears DESTROY) while the module and the headers still exist.
  m_sheet.reset();
  if (m_fullAccess) ClosePrinter(m_fullAccess);
}

std::unique_ptr<QvDriverSheet> QvDriverSheet::Printer(HANDLE printer, HWND owner) {
  std::unique_ptr<QvDriverSheet> s(new QvDriverSheet(printer));
  if (!s->m_module.Loaded()) return nullptr;
  auto sheets = s->m_module.Proc<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
  if (!sheets) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // The printer's settings can be changed through a handle with full access only; a user who
  // cannot get one sees the sheet read-only.
  {
    const DWORD error = GetLastError();
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (!s->m_name.empty() && OpenPrinterW(s->m_name.data(), &full, &defaults)) s->m_fullAccess = full;
    SetLastError(error);
  }
  s->m_device.cbSize = sizeof(DEVICEPROPERTYHEADER);
  s->m_device.Flags = s->m_fullAccess ? 0 : DPS_NOPERMISSION;
  s->m_device.hPrinter = s->m_fullAccess ? s->m_fullAccess : printer;
  s->m_device.pszPrinterName = s->m_name.data();
  s->m_sheet = std::make_unique<QvPropertySheet>(sheets,
                                                 reinterpret_cast<LPARAM>(&s->m_device), owner, s->m_name + u" Properties");
  return s;
}

std::unique_ptr<QvDriverSheet> QvDriverSheet::Document(HANDLE printer, HWND owner, DEVMODEW* output, DEVMODEW* input,
                                                       DWORD fMode) {
  std::unique_ptr<QvDriverSheet> s(new QvDriverSheet(printer));
  if (!s->m_module.Loaded()) return nullptr;
  auto sheets = s->m_module.Proc<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  if (!sheets) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  DOCUMENTPROPERTYHEADER& h = s->m_document;
  h.cbSize = sizeof(h);
  h.hPrinter = printer;
  h.pszPrinterName = s->m_name.data();
  if (output && (fMode & DM_COPY)) {
    // The output's size is the driver's own: it is asked first.
    const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&h));
    if (size <= 0) return nullptr;
    h.cbOut = static_cast<DWORD>(size);
  }
  h.pdmIn = input;
  h.pdmOut = output;
  h.fMode = fMode;
  s->m_sheet = std::make_unique<QvPropertySheet>(sheets, reinterpret_cast<LPARAM>(&h), owner,
                                                 s->m_name + u" Document Properties");
  return s;
}

