// qvprint: text conversions and error descriptions shared by the commands.
#include <cstdio>
#include <string>

#include "abi/JobErrors.h"
#include "platform/base/ErrorText.h"
#include "platform/spooler/Port.h"
#include "platform/store/Store.h"
#include "tools/qvprint/Qvprint.h"
#include "util/ShownText.h"

// Converts between UTF-8 and the platform's UTF-16 strings, and turns error codes into message
// text and exit codes. Text to be shown goes through ShownText in its UTF-16 form and comes out as
// UTF-8. Wording and exit code are chosen separately: ErrorText gives only the words,
// JobFailureExit only the code, and DocumentStartError joins words with a code of its own
// choosing.
std::string Utf8(const CStringW& text) { return text.ToUtf8(); }
std::string Utf8(const std::u16string& text) { return CStringW(std::u16string_view(text)).ToUtf8(); }
CStringW Wide(const std::string& utf8) { return CStringW::FromUtf8(utf8); }

std::string Shown(std::u16string_view text) { return Utf8(ShownText(CStringW(text))); }

// The view passed on points into the temporary made by Wide, which lives until the inner call has
// returned its own string.
std::string Shown(const std::string& utf8) { return Shown(Wide(utf8).Str()); }

// The port's lock is named here with the file that blocks it; the other codes through the
// driver's and the layer's tables.
std::string ErrorText(DWORD error) {
  // The file that blocks the port, for its owner or an administrator to remove.
  if (error == QV_ERROR_PORT_LOCK_BLOCKED) {
    const std::string file = QvPort::BlockingLockFile();
    return "the port is blocked by " + (file.empty() ? std::string("its lock file") : file) +
           ", which is no lock file the spooler made (a link, a folder or another kind of file, or not mode 0644) "
           "and which this user may not replace: its owner or an administrator must remove it (error " +
           std::to_string(error) + ")";
  }
  return QvJobErrorText(error);
}

// Maps by exact code, so an error without a case here, even 0, ends as kExitPort; a new job error
// that is no port failure needs its own case.
int JobFailureExit(DWORD error) {
  switch (error) {
    case QV_ERROR_OFF_LABEL:
    case QV_ERROR_BLANK_LABEL:
    case QV_ERROR_BARCODE_DATA:
    case QV_ERROR_BARCODE_TYPE:
    case QV_ERROR_UNKNOWN_FACE:
    case QV_ERROR_COUNTER_OVERFLOW:
    case QV_ERROR_COUNTER_REPEAT:
    case QV_ERROR_COUNTER_COPIES:
    case QV_ERROR_COUNTER_UNPRINTABLE:
      return kExitUsage;
    case ERROR_HANDLE_EOF:
    case ERROR_INVALID_DATA:
    case ERROR_GEN_FAILURE:
    case QV_ERROR_COUNTER_NAME:
    case QV_ERROR_UNKNOWN_DATE_FONT:
    case QV_ERROR_DATE_OUT_OF_RANGE:
    case QV_ERROR_DATE_UNPRINTABLE:
    case QV_ERROR_RECORD_ORDER:
    case QV_ERROR_SPECIAL_TEXT:
      return kExitDamaged;
    case ERROR_ACCESS_DENIED:
    case QV_ERROR_COUNTER_FILE:
    case QV_ERROR_COUNTER_READ_ONLY:
    case QV_ERROR_COUNTER_VALUE:
      return kExitDenied;
    case QV_ERROR_COUNTER_STORE:
      return kExitFailed;
    case ERROR_BAD_FORMAT:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_INVALID_IMAGE_HASH:
    case QV_ERROR_ENGINE_MODULE:
      return kExitModule;
    default:
      return kExitPort;
  }
}

// Builds the error without throwing it, which is left to the caller. Only ERROR_ACCESS_DENIED
// gives kExitDenied; a blocked port lock keeps its long text from ErrorText but exits with
// kExitFailed.
CQvprintError DocumentStartError(DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    std::string store = QvStore::Instance().Path();
    // With no path from the store, the message names system.db under the root folder, so the user
    // still gets a file to check.
    if (store.empty()) store = QvStore::RootFolder() + "/system.db";
    return CQvprintError(kExitDenied, "cannot start the document: " + ErrorText(error) + ": this user may not write " +
                                          store + ", where the spooler keeps its jobs");
  }
  return CQvprintError(kExitFailed, "cannot start the document: " + ErrorText(error));
}
