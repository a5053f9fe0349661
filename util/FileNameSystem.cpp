// CFileName's queries that need the module loader and the spooler: a module's path and the
// printer-driver folder.
#include <cstring>
#include <vector>

#include "util/FileName.h"
#include "platform/modules/Modules.h"
#include "platform/spooler/Spooler.h"
#include "platform/base/LastError.h"
#include "platform/types/WinTypes.h"

CFileName CFileName::GetModuleFileName(HMODULE module) {
  WCHAR buf[1024];
  DWORD n = GetModuleFileNameW(module, buf, 1024);
  // A result that fills the whole buffer was cut: no path rather than a wrong one.
  if (n == 0 || n >= 1024) return CFileName();
  return CFileName(buf, static_cast<int>(n));
}

CFileName CFileName::GetPrinterDriverDir() {
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0 || needed > 0x100000) return CFileName();
  std::vector<BYTE> buf(needed + sizeof(WCHAR), 0);
  DWORD again = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), needed, &again)) return CFileName();
  // The text ends at its NUL or at the end of the bytes, whichever comes first.
  size_t chars = needed / sizeof(WCHAR);
  std::u16string text;
  for (size_t i = 0; i < chars; ++i) {
    WCHAR c;
    std::memcpy(&c, buf.data() + i * sizeof(WCHAR), sizeof c);
    if (!c) break;
    text += c;
  }
  return CFileName(CStringW(std::u16string_view(text)));
}
