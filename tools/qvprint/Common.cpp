// qvprint: text conversions and error descriptions shared by the commands.
#include <string>

#include "platform/base/ErrorText.h"
#include "tools/qvprint/Qvprint.h"

std::string Utf8(const CStringW& text) { return text.ToUtf8(); }
std::string Utf8(const std::u16string& text) { return CStringW(std::u16string_view(text)).ToUtf8(); }
CStringW Wide(const std::string& utf8) { return CStringW::FromUtf8(utf8); }

std::string ErrorText(DWORD error) { return QvErrorText(error); }

int JobFailureExit(DWORD error) {
  switch (error) {
    case ERROR_HANDLE_EOF:
    case ERROR_INVALID_DATA:
    case ERROR_GEN_FAILURE:
      return kExitDamaged;
    case ERROR_ACCESS_DENIED:
      return kExitDenied;
    case ERROR_BAD_FORMAT:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
      return kExitModule;
    default:
      return kExitPort;
  }
}
