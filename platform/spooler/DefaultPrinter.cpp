// The user's default printer: the name kept in the user's part of the registry, as long as it
// names a printer; without one, the first printer there is (which then becomes the default).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/text/String.h"

namespace {

constexpr const char16_t* kKey = u"Printers";
constexpr const char16_t* kValue = u"Default";

std::u16string StoredDefault() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::u16string name;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ && bytes >= 2) {
    std::u16string buffer(bytes / 2, u'\0');
    if (RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &bytes) == ERROR_SUCCESS) {
      buffer.resize(std::min<size_t>(buffer.size(), bytes / 2));
      name.assign(buffer.c_str());  // up to the first NUL
    }
  }
  RegCloseKey(key);
  return name;
}

bool StoreDefault(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG r = RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// The printer of that name as the spooler spells it (names are compared ignoring case).
std::u16string FindPrinter(const std::vector<std::u16string>& printers, const std::u16string& name) {
  for (const std::u16string& p : printers)
    if (CStringW(p.c_str()).CompareNoCase(name.c_str()) == 0) return p;
  return {};
}

}  // namespace

BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<std::u16string> printers = QvEnumPrinterNames();
  std::u16string name = FindPrinter(printers, StoredDefault());
  if (name.empty()) {
    if (printers.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    name = printers.front();
    StoreDefault(name);
  }
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!pszBuffer || *pcchBuffer < needed) {
    *pcchBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), pszBuffer);
  pszBuffer[name.size()] = 0;
  *pcchBuffer = needed;
  return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR pszPrinter) {
  const std::vector<std::u16string> printers = QvEnumPrinterNames();
  std::u16string name;
  if (pszPrinter && *pszPrinter) {
    name = FindPrinter(printers, pszPrinter);
    if (name.empty()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
  } else if (!printers.empty()) {
    name = printers.front();  // no name: the first printer
  } else {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!StoreDefault(name)) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  return TRUE;
}
