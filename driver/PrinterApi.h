// The spooler functions the driver calls, bound at run time from "winspool.drv" (application
// side) or "spoolss.dll" (spooler side), and the retry rule for spooler calls that may fail for
// a moment.
#pragma once

#include <atomic>

#include "platform/Win.h"

class CPrinterApi {
 public:
  typedef BOOL (*PFN_GetPrinterW)(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD);
  typedef BOOL (*PFN_SetPrinterW)(HANDLE, DWORD, LPBYTE, DWORD);
  typedef BOOL (*PFN_GetPrinterDriverW)(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD);
  typedef BOOL (*PFN_WritePrinter)(HANDLE, LPVOID, DWORD, LPDWORD);
  typedef DWORD (*PFN_GetPrinterDataW)(HANDLE, LPWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD);
  typedef DWORD (*PFN_SetPrinterDataW)(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD);
  typedef HANDLE (*PFN_RevertToPrinterSelf)();
  typedef BOOL (*PFN_ImpersonatePrinterClient)(HANDLE);
  typedef BOOL (*PFN_OpenPrinterW)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW);
  typedef BOOL (*PFN_ClosePrinter)(HANDLE);
  typedef DWORD (*PFN_StartDocPrinterW)(HANDLE, DWORD, LPBYTE);
  typedef BOOL (*PFN_StartPagePrinter)(HANDLE);
  typedef BOOL (*PFN_EndPagePrinter)(HANDLE);
  typedef BOOL (*PFN_EndDocPrinter)(HANDLE);
  typedef BOOL (*PFN_AbortPrinter)(HANDLE);

  // Keeps the name (a constant, not copied) and binds.
  explicit CPrinterApi(LPCWSTR moduleName);
  // Releases the module.
  ~CPrinterApi();
  CPrinterApi(const CPrinterApi&) = delete;
  CPrinterApi& operator=(const CPrinterApi&) = delete;

  // Loads the module and looks the 15 functions up by name. A function the module does not
  // export stays null, and its call below fails with ERROR_PROC_NOT_FOUND instead. Binding
  // again (each spooler job does) writes the same values; the previous module reference goes.
  void Bind();
  void Free();

  LPCWSTR ModuleName() const { return m_pszModuleName; }
  HMODULE Module() const { return m_hModule.load(std::memory_order_acquire); }

  // The calls, through the bound pointers; a missing function fails as the function would
  // (FALSE, 0, null or the error code) with ERROR_PROC_NOT_FOUND.
  BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) const;
  BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) const;
  BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                         LPDWORD needed) const;
  BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written) const;
  DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) const;
  DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size) const;
  HANDLE RevertToPrinterSelf() const;
  BOOL ImpersonatePrinterClient(HANDLE token) const;
  BOOL OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) const;
  BOOL ClosePrinter(HANDLE printer) const;
  DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) const;
  BOOL StartPagePrinter(HANDLE printer) const;
  BOOL EndPagePrinter(HANDLE printer) const;
  BOOL EndDocPrinter(HANDLE printer) const;
  BOOL AbortPrinter(HANDLE printer) const;

  // The bound pointers, in table order. Other threads may read them while a job rebinds.
  std::atomic<HMODULE> m_hModule{nullptr};
  std::atomic<PFN_GetPrinterW> m_pfnGetPrinterW{nullptr};
  std::atomic<PFN_SetPrinterW> m_pfnSetPrinterW{nullptr};
  std::atomic<PFN_GetPrinterDriverW> m_pfnGetPrinterDriverW{nullptr};
  std::atomic<PFN_WritePrinter> m_pfnWritePrinter{nullptr};
  std::atomic<PFN_GetPrinterDataW> m_pfnGetPrinterDataW{nullptr};
  std::atomic<PFN_SetPrinterDataW> m_pfnSetPrinterDataW{nullptr};
  std::atomic<PFN_RevertToPrinterSelf> m_pfnRevertToPrinterSelf{nullptr};
  std::atomic<PFN_ImpersonatePrinterClient> m_pfnImpersonatePrinterClient{nullptr};
  std::atomic<PFN_OpenPrinterW> m_pfnOpenPrinterW{nullptr};
  std::atomic<PFN_ClosePrinter> m_pfnClosePrinter{nullptr};
  std::atomic<PFN_StartDocPrinterW> m_pfnStartDocPrinterW{nullptr};
  std::atomic<PFN_StartPagePrinter> m_pfnStartPagePrinter{nullptr};
  std::atomic<PFN_EndPagePrinter> m_pfnEndPagePrinter{nullptr};
  std::atomic<PFN_EndDocPrinter> m_pfnEndDocPrinter{nullptr};
  std::atomic<PFN_AbortPrinter> m_pfnAbortPrinter{nullptr};

 private:
  LPCWSTR m_pszModuleName;
};

// The process's two tables (driver/ProcessObjects.cpp).
extern CPrinterApi g_applicationPrinterApi;  // "winspool.drv"
extern CPrinterApi g_spoolerPrinterApi;      // "spoolss.dll"

// The table a selector chooses: nonzero the application side, 0 the spooler side.
CPrinterApi& GetPrinterApi(int selector);

// ---- Retry rule -------------------------------------------------------------------------------

// One attempt and up to 100 retries; before retry n the thread sleeps 50 x n milliseconds.
constexpr int kSpoolerRetries = 100;
constexpr DWORD kSpoolerRetryStepMs = 50;

// TRUE for errors that no wait can cure: the printer or handle does not exist (any more), the
// call itself is wrong, the function is missing. Such failures end a retry loop at once.
bool IsPermanentSpoolerError(DWORD error);

// Runs attempt (a callable answering BOOL and setting the last error on failure) under the
// retry rule: TRUE at the first success; FALSE with the last attempt's error after the last
// retry or at once for a permanent error. Sleeping goes through the platform clock.
template <class Attempt>
BOOL RetrySpoolerCall(Attempt&& attempt) {
  for (int retry = 0;; ++retry) {
    if (attempt()) return TRUE;
    const DWORD error = GetLastError();
    if (retry >= kSpoolerRetries || IsPermanentSpoolerError(error)) {
      SetLastError(error);
      return FALSE;
    }
    Sleep(kSpoolerRetryStepMs * static_cast<DWORD>(retry + 1));
  }
}
