// The device code and the device factory.
#include "driver/DevType.h"

#include <cstring>

#include "driver/PrinterApi.h"
#include "engine/DevLM11.h"

bool SDevType::IsEmpty() const {
  static const char kEmpty[6] = {};
  return std::memcmp(code, kEmpty, 6) == 0;
}

std::unique_ptr<CDev> SDevType::CreateDevice() const {
  // Only the model code selects the class; the family letters and digits are not checked.
  if (code[4] == 'X' && code[5] == 'X') return std::make_unique<CDevLM11XX>(code + 4);
  return nullptr;
}

SDevType DevTypeFromDataFile(LPCWSTR dataFile) {
  SDevType type{};
  const size_t len = qv_wcslen(dataFile);
  if (len < 10) return type;
  const WCHAR* start = dataFile + len - 10;
  for (int i = 0; i < 6; ++i) {
    // A character outside ASCII would alias another code through its low byte.
    if (start[i] == 0 || start[i] > 0x7F) return SDevType{};
  }
  for (int i = 0; i < 6; ++i) type.code[i] = static_cast<char>(start[i]);
  return type;
}

SDevType GetDevType(HANDLE printer, int tableSelector) {
  const CPrinterApi& api = GetPrinterApi(tableSelector);
  std::unique_ptr<BYTE[]> buffer;
  // Every attempt asks for the size again and reads into a fresh buffer of that size.
  const BOOL ok = RetrySpoolerCall([&]() -> BOOL {
    buffer.reset();
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    api.GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_2W)) {
      // A size of 0 (or one that cannot hold the record) is a failure, with the call's error.
      if (GetLastError() == ERROR_SUCCESS || GetLastError() == ERROR_INSUFFICIENT_BUFFER) SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    buffer = std::make_unique<BYTE[]>(needed);
    return api.GetPrinterDriverW(printer, nullptr, 2, buffer.get(), needed, &needed);
  });
  if (!ok) return SDevType{};
  const DRIVER_INFO_2W* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.get());
  return info->pDataFile ? DevTypeFromDataFile(info->pDataFile) : SDevType{};
}
