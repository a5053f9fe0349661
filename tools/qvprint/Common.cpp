// qvprint: text conversions and error descriptions shared by the commands.
#include <string>

#include "tools/qvprint/Qvprint.h"

std::string Utf8(const CStringW& text) { return text.ToUtf8(); }
std::string Utf8(const std::u16string& text) { return CStringW(std::u16string_view(text)).ToUtf8(); }
CStringW Wide(const std::string& utf8) { return CStringW::FromUtf8(utf8); }

std::string ErrorText(DWORD error) {
  struct Name {
    DWORD code;
    const char* text;
  };
  static const Name kNames[] = {
      {ERROR_FILE_NOT_FOUND, "not found"},
      {ERROR_PATH_NOT_FOUND, "path not found"},
      {ERROR_ACCESS_DENIED, "access denied"},
      {ERROR_INVALID_HANDLE, "invalid handle"},
      {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
      {ERROR_INVALID_PARAMETER, "invalid parameter"},
      {ERROR_INVALID_NAME, "invalid name"},
      {ERROR_DISK_FULL, "disk full"},
      {ERROR_BUSY, "busy"},
      {ERROR_INVALID_PRINTER_NAME, "invalid printer name"},
      {ERROR_PRINTER_ALREADY_EXISTS, "printer already exists"},
      {ERROR_UNKNOWN_PRINTER_DRIVER, "unknown printer driver"},
      {ERROR_UNKNOWN_PORT, "unknown port"},
      {ERROR_INVALID_DATATYPE, "invalid data type"},
      {ERROR_PRINTER_DELETED, "printer deleted"},
      {ERROR_PRINTER_DRIVER_IN_USE, "printer driver in use"},
  };
  for (const Name& n : kNames)
    if (n.code == error) return std::string(n.text) + " (error " + std::to_string(error) + ")";
  return "error " + std::to_string(error);
}
