// Formatted message boxes.
#include "util/MsgBox.h"

namespace {

// Formats a message into a fixed stack buffer and shows it in a box without an owner. The variadic
// functions just wrap their arguments in a va_list for the V forms, and the resource form loads
// its format and joins the text form, so cutting and caption are settled in one place.
constexpr size_t kMaxText = 1024;  // characters with the terminator

int ShowText(UINT type, LPCWSTR text) {
  const CWinApp* app = AfxGetApp();
  return MessageBoxW(nullptr, text, app ? app->m_pszAppName : nullptr, type);
}

}  // namespace

int CtlMsgBoxV(UINT type, LPCWSTR format, va_list args) {
  WCHAR text[kMaxText] = {};
  // _TRUNCATE still writes the terminator when it cuts; a null format leaves the zeroed buffer, an
  // empty message.
  if (format) _vsnwprintf_s(text, kMaxText, _TRUNCATE, format, args);
  return ShowText(type, text);
}

int CtlMsgBoxIdV(UINT type, UINT formatId, va_list args) {
  CStringW format;
  format.LoadString(formatId);
  return CtlMsgBoxV(type, format, args);
}

int CtlMsgBox(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = CtlMsgBoxV(MB_OK, format, args);
  va_end(args);
  return answer;
}

int CtlMsgBoxId(UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  const int answer = CtlMsgBoxIdV(MB_OK, formatId, args);
  va_end(args);
  return answer;
}

int CtlMsgBoxType(UINT type, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = CtlMsgBoxV(type, format, args);
  va_end(args);
  return answer;
}

int CtlMsgBoxTypeId(UINT type, UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  const int answer = CtlMsgBoxIdV(type, formatId, args);
  va_end(args);
  return answer;
}
