// CCtlRegKey: the holder of one open registry key and its value access.
#include "util/CtlRegKey.h"

#include <algorithm>
#include <vector>

// Owns at most one key handle, which Open acquires and the queries and setters work on, so a
// successful Open has to come first. Strings are read in two steps, size and then data, while
// writes go to the registry in one call.
IMPLEMENT_DYNAMIC(CCtlRegKey, CObject)

CCtlRegKey::~CCtlRegKey() { Close(); }

LONG CCtlRegKey::Open(HKEY parent, LPCWSTR subKey, REGSAM access) {
  // The old key is gone even if the new one fails to open. The parent must not be this object's
  // own key, which is closed here.
  Close();
  HKEY key = nullptr;
  LONG err = RegOpenKeyExW(parent, subKey, 0, access, &key);
  if (err == ERROR_SUCCESS) m_hKey = key;
  return err;
}

LONG CCtlRegKey::Close() {
  if (!m_hKey) return ERROR_SUCCESS;
  LONG err = RegCloseKey(m_hKey);
  // Forgotten even when closing failed, so the destructor does not close it twice.
  m_hKey = nullptr;
  return err;
}

LONG CCtlRegKey::QueryString(LPCWSTR valueName, CStringW& out) {
  // The value may change between the size query and the read; a few rounds settle it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0, size = 0;
    LONG err = RegQueryValueExW(m_hKey, valueName, nullptr, &type, nullptr, &size);
    if (err != ERROR_SUCCESS) return err;
    if (type != REG_SZ) return ERROR_SUCCESS;
    // The extra character ends text stored without a NUL.
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    DWORD got = size;
    err = RegQueryValueExW(m_hKey, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &got);
    if (err == ERROR_MORE_DATA) continue;
    if (err != ERROR_SUCCESS) return err;
    // The type is checked again, as the value may have been replaced since the size query.
    if (type != REG_SZ) return ERROR_SUCCESS;
    // An odd byte is dropped: 7 bytes give 3 characters.
    size_t chars = std::min<size_t>(got / sizeof(WCHAR), text.size() - 1);
    out = CStringW(text.data(), static_cast<int>(qv_wcsnlen(text.data(), chars)));
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

LONG CCtlRegKey::QueryBinary(LPCWSTR valueName, void* buffer, DWORD bufferSize, DWORD* sizeOut) {
  if (buffer) {
    DWORD size = bufferSize;
    LONG err = RegQueryValueExW(m_hKey, valueName, nullptr, nullptr, static_cast<LPBYTE>(buffer), &size);
    // Set on failure too: with ERROR_MORE_DATA it is the size needed.
    if (sizeOut) *sizeOut = size;
    return err;
  }
  if (!sizeOut) return ERROR_SUCCESS;
  DWORD type = 0, size = 0;
  LONG err = RegQueryValueExW(m_hKey, valueName, nullptr, &type, nullptr, &size);
  if (err != ERROR_SUCCESS) return err;
  if (type != REG_BINARY) return 1;
  *sizeOut = size;
  return ERROR_SUCCESS;
}

LONG CCtlRegKey::SetString(LPCWSTR valueName, LPCWSTR text) {
  if (!text) text = u"";
  const size_t bytes = (qv_wcslen(text) + 1) * sizeof(WCHAR);
  // The API takes a 32-bit byte count, which the cast would otherwise cut.
  if (bytes > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  return RegSetValueExW(m_hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(bytes));
}

LONG CCtlRegKey::SetDWord(LPCWSTR valueName, DWORD value) {
  // REG_DWORD is stored low byte first: 0x12345678 becomes 78 56 34 12 on any host.
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)};
  return RegSetValueExW(m_hKey, valueName, 0, REG_DWORD, bytes, sizeof(bytes));
}

LONG CCtlRegKey::SetBinary(LPCWSTR valueName, const void* bytes, DWORD size) {
  return RegSetValueExW(m_hKey, valueName, 0, REG_BINARY, static_cast<const BYTE*>(bytes), size);
}
