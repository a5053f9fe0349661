// The spooler function tables and the retry rule's error classes.
#include "driver/PrinterApi.h"

namespace {

// Binds spooler entry points by name at run time and forwards calls through them, so a missing
// export becomes an ordinary failed call instead of a load failure. Bind fills the atomic slots
// through Lookup, and each wrapper fetches its slot through Load and either calls it or returns
// the failure value of that function's type. The slots are shared between threads without a lock:
// they are stored with release and loaded with acquire order. The error classification at the end
// serves the retry loop in the header, which stops at once for errors listed there.
template <class T>
void Lookup(HMODULE module, const char* name, std::atomic<T>& slot) {
  slot.store(module ? reinterpret_cast<T>(GetProcAddress(module, name)) : nullptr, std::memory_order_release);
}

template <class T>
T Load(const std::atomic<T>& slot) {
  // Read once into a local, so the null test and the later call use the same pointer even if
  // another thread rebinds in between.
  T f = slot.load(std::memory_order_acquire);
  if (!f) SetLastError(ERROR_PROC_NOT_FOUND);
  return f;
}

}  // namespace

CPrinterApi::CPrinterApi(LPCWSTR moduleName) : m_pszModuleName(moduleName) { Bind(); }

CPrinterApi::~CPrinterApi() { Free(); }

void CPrinterApi::Bind() {
  // Rebinding takes a second reference on the module before the old one is dropped, so the module
  // stays loaded throughout. If loading fails, the null module sets every slot to null and all
  // wrappers then fail.
  HMODULE module = LoadLibraryW(m_pszModuleName);
  Lookup(module, "GetPrinterW", m_pfnGetPrinterW);
  Lookup(module, "SetPrinterW", m_pfnSetPrinterW);
  Lookup(module, "GetPrinterDriverW", m_pfnGetPrinterDriverW);
  Lookup(module, "WritePrinter", m_pfnWritePrinter);
  Lookup(module, "GetPrinterDataW", m_pfnGetPrinterDataW);
  Lookup(module, "SetPrinterDataW", m_pfnSetPrinterDataW);
  Lookup(module, "RevertToPrinterSelf", m_pfnRevertToPrinterSelf);
  Lookup(module, "ImpersonatePrinterClient", m_pfnImpersonatePrinterClient);
  Lookup(module, "OpenPrinterW", m_pfnOpenPrinterW);
  Lookup(module, "ClosePrinter", m_pfnClosePrinter);
  Lookup(module, "StartDocPrinterW", m_pfnStartDocPrinterW);
  Lookup(module, "StartPagePrinter", m_pfnStartPagePrinter);
  Lookup(module, "EndPagePrinter", m_pfnEndPagePrinter);
  Lookup(module, "EndDocPrinter", m_pfnEndDocPrinter);
  Lookup(module, "AbortPrinter", m_pfnAbortPrinter);
  // The previous reference goes only now, so the functions never point into a released module.
  if (HMODULE previous = m_hModule.exchange(module, std::memory_order_acq_rel)) FreeLibrary(previous);
}

void CPrinterApi::Free() {
  // The exchange hands the handle to one caller only, so the destructor after an explicit Free
  // finds null and releases nothing.
  if (HMODULE module = m_hModule.exchange(nullptr, std::memory_order_acq_rel)) FreeLibrary(module);
}

BOOL CPrinterApi::GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) const {
  auto f = Load(m_pfnGetPrinterW);
  return f ? f(printer, level, buffer, size, needed) : FALSE;
}

BOOL CPrinterApi::SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) const {
  auto f = Load(m_pfnSetPrinterW);
  return f ? f(printer, level, info, command) : FALSE;
}

BOOL CPrinterApi::GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                    LPDWORD needed) const {
  auto f = Load(m_pfnGetPrinterDriverW);
  return f ? f(printer, environment, level, buffer, size, needed) : FALSE;
}

BOOL CPrinterApi::WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written) const {
  auto f = Load(m_pfnWritePrinter);
  // Cleared here because no function runs to set it; a caller that adds up the written bytes would
  // otherwise read an old value.
  if (!f && written) *written = 0;
  return f ? f(printer, data, size, written) : FALSE;
}

DWORD CPrinterApi::GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                                   LPDWORD needed) const {
  auto f = Load(m_pfnGetPrinterDataW);
  // The printer-data functions return an error code, not a BOOL. FALSE would be 0 here, which is
  // ERROR_SUCCESS, so the code itself is returned.
  return f ? f(printer, name, type, data, size, needed) : static_cast<DWORD>(ERROR_PROC_NOT_FOUND);
}

DWORD CPrinterApi::SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size) const {
  auto f = Load(m_pfnSetPrinterDataW);
  return f ? f(printer, name, type, data, size) : static_cast<DWORD>(ERROR_PROC_NOT_FOUND);
}

HANDLE CPrinterApi::RevertToPrinterSelf() const {
  auto f = Load(m_pfnRevertToPrinterSelf);
  return f ? f() : nullptr;
}

BOOL CPrinterApi::ImpersonatePrinterClient(HANDLE token) const {
  auto f = Load(m_pfnImpersonatePrinterClient);
  return f ? f(token) : FALSE;
}

BOOL CPrinterApi::OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) const {
  auto f = Load(m_pfnOpenPrinterW);
  // The handle is nulled so that a caller testing it, rather than the result, also sees the
  // failure.
  if (!f && printer) *printer = nullptr;
  return f ? f(name, printer, defaults) : FALSE;
}

BOOL CPrinterApi::ClosePrinter(HANDLE printer) const {
  auto f = Load(m_pfnClosePrinter);
  return f ? f(printer) : FALSE;
}

DWORD CPrinterApi::StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) const {
  auto f = Load(m_pfnStartDocPrinterW);
  // StartDocPrinter answers with a job identifier, for which 0 means failure.
  return f ? f(printer, level, docInfo) : 0;
}

BOOL CPrinterApi::StartPagePrinter(HANDLE printer) const {
  auto f = Load(m_pfnStartPagePrinter);
  return f ? f(printer) : FALSE;
}

BOOL CPrinterApi::EndPagePrinter(HANDLE printer) const {
  auto f = Load(m_pfnEndPagePrinter);
  return f ? f(printer) : FALSE;
}

BOOL CPrinterApi::EndDocPrinter(HANDLE printer) const {
  auto f = Load(m_pfnEndDocPrinter);
  return f ? f(printer) : FALSE;
}

BOOL CPrinterApi::AbortPrinter(HANDLE printer) const {
  auto f = Load(m_pfnAbortPrinter);
  return f ? f(printer) : FALSE;
}

CPrinterApi& GetPrinterApi(int selector) { return selector ? g_applicationPrinterApi : g_spoolerPrinterApi; }

bool IsPermanentSpoolerError(DWORD error) {
  switch (error) {
    // The printer, its handle or its driver does not exist (any more).
    case ERROR_INVALID_PRINTER_NAME:
    case ERROR_INVALID_HANDLE:
    case ERROR_PRINTER_DELETED:
    case ERROR_PRINTER_NOT_FOUND:
    case ERROR_UNKNOWN_PRINTER_DRIVER:
    case ERROR_INVALID_ENVIRONMENT:
    // The call is wrong and stays wrong.
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_LEVEL:
    case ERROR_INVALID_DATATYPE:
    case ERROR_INVALID_NAME:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    // Load sets this error for an unbound function. Without this entry, RetrySpoolerCall would
    // sleep through all 100 retries, 50 x (1 + ... + 100) = 252,500 ms, for a function that cannot
    // appear by waiting.
    case ERROR_PROC_NOT_FOUND:
    // Rights do not come with waiting.
    case ERROR_ACCESS_DENIED:
      return true;
    // Unlisted errors count as passing and are retried, including 0 from an attempt that failed
    // without setting an error.
    default:
      return false;
  }
}
