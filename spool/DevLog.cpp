// The diagnostic log and the small helpers of the stored-object lists, object-name fields and
// printer-font lists.
#include <cstdarg>
#include <cstdio>

#include <string>
#include <string_view>

#include "driver/Dev.h"
#include "platform/files/PrivateFolder.h"

namespace {
// The edit control's length limit message.
constexpr UINT kEditLimitText = 0x00C5;
}  // namespace

BOOL CDev::IsLogEnabled() { return pPrnProp->DiagLogFileName.GetLength() > 0; }

int CDev::LogPrintf(const char* format, ...) {
  if (!IsLogEnabled()) return 1;
  va_list args;
  va_start(args, format);
  const int result = LogVPrintf(format, args);
  va_end(args);
  return result;
}

int CDev::LogVPrintf(const char* format, va_list args) {
  if (!IsLogEnabled()) return 1;
  if (!format) return 0;
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (n < 0) return 0;
  const int length = n < static_cast<int>(sizeof(buffer)) ? n : static_cast<int>(sizeof(buffer)) - 1;
  return LogWrite(buffer, length);
}

int CDev::LogWrite(const void* bytes, int count) {
  if (!IsLogEnabled()) return 1;
  if (count < 0 || (!bytes && count > 0)) return 0;
  // The log an administrator named may lie in a folder others can write to: it is opened as a
  // user's counter files are, so a link there is never followed and another user's file or no
  // regular file is not written.
  QvPrivateFolder folder;
  std::u16string name;
  if (folder.OpenFolderOf(pPrnProp->DiagLogFileName.GetString(), name) != ERROR_SUCCESS) return 0;
  const std::string_view text(static_cast<const char*>(bytes), static_cast<size_t>(count));
  return folder.Append(name, text) == ERROR_SUCCESS ? 1 : 0;
}

int CDev::DeleteLog() {
  if (IsLogEnabled()) DeleteFileW(pPrnProp->DiagLogFileName.GetString());
  return 1;
}

int CDev::GetPrinterFontName(int n, CStringW& face) {
  if (!BuildFontDatabase() || !pFontDatabase || n < 0) return 0;
  int seen = 0;
  for (int i = 0; i < static_cast<int>(pFontDatabase->GetSize()); ++i) {
    const SFontDat* f = pFontDatabase->FontAt(i);
    if (!f || f->nKind < kFontKindResident || f->nKind > kFontKindSoft) continue;
    if (seen++ == n) {
      face = CStringW(f->lf.lfFaceName);
      return 1;
    }
  }
  return 0;
}

int CDev::GetObjectIdText(int request, int id, CStringW& text) {
  switch (request) {
    case 1: {
      CStringW name;
      if (GetObjectIdText(2, id, name))
        text.Format(u"(%i ==> %s)", id, name.GetString());
      else
        text.Format(u"(%i)", id);
      if (text.GetLength() > 64) text = text.Left(64);
      return 1;
    }
    case 2:
      return 0;  // objects have no names of their own here
    default:
      return 1;
  }
}

int CDev::ObjectUiHook() { return 0; }

void CDev::FillDownloadTargets(HWND combo) {
  if (combo) SendMessageW(combo, CB_RESETCONTENT, 0, 0);
}

int CDev::InitObjectNameEdit(HWND edit) { return static_cast<int>(SendMessageW(edit, kEditLimitText, 32, 0)); }

BOOL CDev::IsObjectNameValid(HWND edit) { return edit && GetWindowTextLengthW(edit) > 0; }
