// The device on its printer: opening it, reading the printer's information records, and the
// printer-data access bracket with its reads and writes.
#include <cstring>

#include "driver/Dev.h"
#include "driver/PrinterApi.h"
#include "driver/PrinterDataText.h"

namespace {

// The application-side table carries the data handle and every printer-data call; the
// spooler-side table alone has the identity switch.
const CPrinterApi& DataApi() { return GetPrinterApi(1); }
const CPrinterApi& IdentityApi() { return GetPrinterApi(0); }

LPWSTR Name(LPCWSTR name) { return const_cast<LPWSTR>(name); }

// Reads one information record into a buffer of the size the call asks for, under the retry
// rule. The buffer is sized by a query first and sized again only when the record has grown
// in between (or the query itself failed), so a retry never repeats a call that cannot fit.
template <class Call>
BOOL QueryInfoRecord(std::unique_ptr<BYTE[]>& buffer, size_t minSize, Call&& call) {
  buffer.reset();
  DWORD size = 0;
  bool resize = true;
  return RetrySpoolerCall([&]() -> BOOL {
    if (resize) {
      buffer.reset();
      DWORD needed = 0;
      SetLastError(ERROR_SUCCESS);
      if (call(nullptr, 0, &needed) && needed == 0) SetLastError(ERROR_INVALID_DATA);
      if (needed < minSize) {
        // No usable size: the query's own error, or a record too short to be one.
        if (GetLastError() == ERROR_SUCCESS || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
          SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      buffer = std::make_unique<BYTE[]>(needed);
      size = needed;
      resize = false;
    }
    DWORD needed = 0;
    if (call(buffer.get(), size, &needed)) return TRUE;
    resize = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    return FALSE;
  });
}

}  // namespace

BOOL CDev::Open(HANDLE printer, int tableSelector, int /*spoolFlag*/) {
  hJobPrinter = printer;
  nSpoolerTable = tableSelector ? 1 : 0;
  std::unique_ptr<BYTE[]> info;
  if (!GetPrinterInfo(info, 2)) return FALSE;
  const PRINTER_INFO_2W* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
  strPrinterName = printerInfo->pPrinterName ? printerInfo->pPrinterName : u"";
  strPortName = printerInfo->pPortName ? printerInfo->pPortName : u"";
  strServerName = printerInfo->pServerName ? printerInfo->pServerName : u"";
  info.reset();
  return OnOpened();
}

BOOL CDev::GetPrinterInfo(std::unique_ptr<BYTE[]>& buffer, DWORD level) {
  const CPrinterApi& api = GetPrinterApi(nSpoolerTable);
  const size_t minSize = level == 2 ? sizeof(PRINTER_INFO_2W) : 1;
  return QueryInfoRecord(buffer, minSize, [&](LPBYTE b, DWORD size, LPDWORD needed) {
    return api.GetPrinterW(hJobPrinter, level, b, size, needed);
  });
}

BOOL CDev::GetPrinterDriver(std::unique_ptr<BYTE[]>& buffer, DWORD level) {
  const CPrinterApi& api = GetPrinterApi(nSpoolerTable);
  const size_t minSize = level == 3 ? sizeof(DRIVER_INFO_3W) : level == 2 ? sizeof(DRIVER_INFO_2W) : 1;
  return QueryInfoRecord(buffer, minSize, [&](LPBYTE b, DWORD size, LPDWORD needed) {
    return api.GetPrinterDriverW(hJobPrinter, nullptr, level, b, size, needed);
  });
}

BOOL CDev::WinBeginAccessRegistry(BOOL write) {
  // A raw job's handle already is the data handle.
  if (nRawJobId) return TRUE;
  // A bracket left open is closed first, so that neither its handle nor its token is lost.
  if (hDataPrinter || hRevertToken) WinEndAccessRegistry();

  hRevertToken = IdentityApi().RevertToPrinterSelf();
  try {
    if (strPrinterName.IsEmpty()) {
      // An empty name would open the print server, not a printer.
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    DWORD access = write ? PRINTER_ALL_ACCESS : PRINTER_READ;
    RetrySpoolerCall([&]() -> BOOL {
      PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
      HANDLE h = nullptr;
      if (DataApi().OpenPrinterW(Name(strPrinterName), &h, &defaults)) {
        hDataPrinter = h;
        return TRUE;
      }
      if (GetLastError() != ERROR_ACCESS_DENIED || access == PRINTER_READ) return FALSE;
      // Without the right to change the printer, reading is still allowed; the writes of this
      // bracket will then fail and say so.
      access = PRINTER_READ;
      defaults.DesiredAccess = access;
      if (DataApi().OpenPrinterW(Name(strPrinterName), &h, &defaults)) {
        hDataPrinter = h;
        return TRUE;
      }
      return FALSE;
    });
  } catch (...) {
    WinEndAccessRegistry();
    throw;
  }
  return hDataPrinter != nullptr;
}

BOOL CDev::WinEndAccessRegistry() {
  if (nRawJobId) return TRUE;
  if (hDataPrinter) {
    DataApi().ClosePrinter(hDataPrinter);
    hDataPrinter = nullptr;
  }
  if (hRevertToken) {
    HANDLE token = hRevertToken;
    hRevertToken = nullptr;
    IdentityApi().ImpersonatePrinterClient(token);
  }
  return TRUE;
}

BOOL CDev::GetPrinterDataBinary(LPCWSTR name, LPBYTE buffer, DWORD& size) {
  DWORD type = 0, needed = 0;
  const DWORD error = DataApi().GetPrinterDataW(hDataPrinter, Name(name), &type, buffer, buffer ? size : 0, &needed);
  size = needed;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  if (type != REG_BINARY) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return FALSE;
  }
  return TRUE;
}

BOOL CDev::GetPrinterDataString(LPCWSTR name, CStringW& text) {
  DWORD type = 0, needed = 0;
  DWORD error = DataApi().GetPrinterDataW(hDataPrinter, Name(name), &type, nullptr, 0, &needed);
  if (error != ERROR_MORE_DATA || type != REG_SZ) {
    // No text is stored (a store that failed to answer says nothing of what is stored).
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_MORE_DATA) StoredTexts[name] = std::nullopt;
    SetLastError(error == ERROR_MORE_DATA ? static_cast<DWORD>(ERROR_INVALID_DATATYPE) : error);
    return FALSE;
  }
  // A value of zero bytes still gets a buffer to read into.
  std::vector<BYTE> data(needed ? needed : 2);
  DWORD read = 0;
  error = DataApi().GetPrinterDataW(hDataPrinter, Name(name), &type, data.data(), needed, &read);
  if (error != ERROR_SUCCESS || type != REG_SZ) {
    SetLastError(error == ERROR_SUCCESS ? static_cast<DWORD>(ERROR_INVALID_DATATYPE) : error);
    return FALSE;
  }
  text = PrinterDataText(data.data(), read < needed ? read : needed);
  StoredTexts[name] = std::u16string(text.GetString());
  return TRUE;
}

BOOL CDev::SetPrinterDataBinary(LPCWSTR name, const BYTE* data, DWORD size) {
  const DWORD error = DataApi().SetPrinterDataW(hDataPrinter, Name(name), REG_BINARY, const_cast<LPBYTE>(data), size);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CDev::SetPrinterDataString(LPCWSTR name, LPCWSTR text) {
  if (!text) text = u"";
  const size_t chars = qv_wcslen(text) + 1;
  if (chars > 0x7FFFFFFF / sizeof(WCHAR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD error = DataApi().SetPrinterDataW(hDataPrinter, Name(name), REG_SZ,
                                                reinterpret_cast<LPBYTE>(const_cast<LPWSTR>(text)),
                                                static_cast<DWORD>(chars * sizeof(WCHAR)));
  if (error != ERROR_SUCCESS) {
    StoredTexts.erase(name);  // what the store holds now is not known
    SetLastError(error);
    return FALSE;
  }
  StoredTexts[name] = std::u16string(text);
  return TRUE;
}
