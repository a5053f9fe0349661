// CCtlRegKey: one open registry key with string, DWORD and binary value access. Every
// operation returns the platform's error code (ERROR_SUCCESS = 0) unless said otherwise.
#pragma once

#include "platform/Win.h"

class CCtlRegKey : public CObject {
  DECLARE_DYNAMIC(CCtlRegKey)

 public:
  CCtlRegKey() = default;
  // Closes a held key.
  ~CCtlRegKey() override;
  CCtlRegKey(const CCtlRegKey&) = delete;
  CCtlRegKey& operator=(const CCtlRegKey&) = delete;

  // Opens the subkey with the given access (no options) and holds it; a key held before is
  // closed first.
  LONG Open(HKEY parent, LPCWSTR subKey, REGSAM access);
  // Closes the held key and forgets it.
  LONG Close();
  HKEY GetKey() const { return m_hKey; }
  operator HKEY() const { return m_hKey; }

  // A REG_SZ value into the string (ending at its first NUL or its end); a value of another
  // type leaves the string unchanged and reports success.
  LONG QueryString(LPCWSTR valueName, CStringW& out);
  // With a buffer: reads the value (any type) into it; *sizeOut (when given) receives the bytes
  // read. Without a buffer: 0 at once without sizeOut; otherwise the error of the size query,
  // 1 when the value is not REG_BINARY, else 0 with the value's size in *sizeOut.
  LONG QueryBinary(LPCWSTR valueName, void* buffer, DWORD bufferSize, DWORD* sizeOut);
  // REG_SZ with the text and its NUL.
  LONG SetString(LPCWSTR valueName, LPCWSTR text);
  LONG SetDWord(LPCWSTR valueName, DWORD value);
  LONG SetBinary(LPCWSTR valueName, const void* bytes, DWORD size);

 private:
  HKEY m_hKey = nullptr;
};
