// The headless standard dialogs and help.
#include "platform/ui/CommonDialogs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/GlobalMemory.h"
#include "platform/base/LastError.h"
#include "platform/spooler/Spooler.h"
#include "platform/text/String.h"
#include "platform/ui/ScriptedAnswers.h"

namespace {

// Answers the standard dialogs from a script and records the help calls, without showing anything.
// Each dialog clears the thread's error code, checks the caller's structure, takes the next
// scripted answer, writes it back into the structure and logs a record of the call. The open and
// save dialogs share one routine that differs only in the logged kind. The printer dialog then
// turns the chosen name into global memory blocks, or goes straight to the default printer without
// using the script. Help calls go to their own log, guarded by the mutex declared here.
struct HelpState {
  std::mutex lock;
  std::vector<QvHelpRecord> help;
};

HelpState& S() {
  static HelpState* s = new HelpState;  // usable until the process ends
  return *s;
}

QvScriptedAnswers<QvDialogAnswer, QvStandardDialogRecord>& Script() {
  static auto* script = new QvScriptedAnswers<QvDialogAnswer, QvStandardDialogRecord>;  // usable until the process ends
  return *script;
}

// Kept per thread, so a failure is read back on the thread whose dialog call failed. Every dialog
// resets it on entry, which lets a caller tell a Cancel (FALSE with 0) from an error.
thread_local DWORD t_commDlgError = 0;

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// A filter is pairs of texts, each ended by a NUL, the whole ended by a second NUL.
std::u16string FilterText(LPCWSTR filter) {
  // Each pass takes one text and steps over its NUL; an empty text is the end mark.
  // "Text\0*.txt\0\0" becomes "Text|*.txt". The guard stops after 256 parts if the end mark is
  // absent.
  std::u16string out;
  if (!filter) return out;
  for (size_t guard = 0; *filter && guard < 256; ++guard) {
    if (!out.empty()) out += u'|';
    const std::u16string part(filter);
    out += part;
    filter += part.size() + 1;
  }
  return out;
}

// Takes one answer off the script. With none left it returns false and leaves the output
// untouched, which the dialogs treat as Cancel.
bool NextAnswer(QvDialogAnswer* out) {
  std::optional<QvDialogAnswer> answer = Script().Next();
  if (!answer) return false;
  *out = std::move(*answer);
  return true;
}

void Log(QvStandardDialogRecord record) { Script().Log(std::move(record)); }

BOOL FileDialog(LPOPENFILENAMEW ofn, const char* kind) {
  t_commDlgError = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Filled before the caller's buffer is overwritten, so the log keeps the initial name. The
  // search for its NUL is bounded by nMaxFile, so an unterminated buffer is not read past its end.
  QvStandardDialogRecord record{kind,
                                ofn->hwndOwner,
                                Text(ofn->lpstrTitle),
                                FilterText(ofn->lpstrFilter),
                                ofn->lpstrFile && ofn->nMaxFile ? std::u16string(ofn->lpstrFile, std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, u'\0')) : std::u16string(),
                                Text(ofn->lpstrInitialDir),
                                ofn->Flags,
                                false,
                                Text(ofn->lpstrDefExt)};
  QvDialogAnswer answer;
  if (!NextAnswer(&answer) || !answer.ok) {
    Log(record);
    return FALSE;
  }
  {
    // A chosen name without an extension gets the default one (at most three characters, a
    // period put before it).
    const size_t cut = answer.path.find_last_of(u"\\/");
    // The search for a period starts after the last separator, so one in a folder name does not
    // count. With the extension "html", "C:\a.b\report" has its name at 7 and becomes
    // "C:\a.b\report.htm".
    const size_t from = cut == std::u16string::npos ? 0 : cut + 1;
    if (!record.defaultExt.empty() && answer.path.find(u'.', from) == std::u16string::npos)
      answer.path += u"." + record.defaultExt.substr(0, 3);
  }
  // nMaxFile counts characters and must also hold the NUL: the 17 characters of
  // "C:\a.b\report.htm" need 18. The answer has been used up even when this fails.
  if (!ofn->lpstrFile || ofn->nMaxFile < answer.path.size() + 1) {
    // The platform gives the size needed in the first word of the buffer.
    if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(answer.path.size() + 1, 0xFFFF));
    t_commDlgError = FNERR_BUFFERTOOSMALL;
    Log(record);
    return FALSE;
  }
  std::copy(answer.path.begin(), answer.path.end(), ofn->lpstrFile);
  ofn->lpstrFile[answer.path.size()] = 0;
  const size_t slash = answer.path.find_last_of(u"\\/");
  const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = answer.path.find_last_of(u'.');
  ofn->nFileOffset = static_cast<WORD>(name);
  // The offset points just past the last period of the name, 14 in "C:\a.b\report.htm". Without an
  // extension it points at the terminating NUL; a period before the name belongs to a folder and
  // is ignored.
  ofn->nFileExtension = static_cast<WORD>(dot == std::u16string::npos || dot < name ? answer.path.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    const std::u16string title = answer.path.substr(name);
    // A long title is cut to leave room for the NUL: with room for 4 characters, "report.htm"
    // gives "rep".
    const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::copy_n(title.begin(), n, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[n] = 0;
  }
  if (answer.filterIndex) ofn->nFilterIndex = answer.filterIndex;
  record.answeredOk = true;
  Log(record);
  return TRUE;
}

}  // namespace

BOOL WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  // HELP_QUIT is the one command accepted without a file. A rejected call is not logged.
  if (!helpFile && command != HELP_QUIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QvHelpRecord r{window, Text(helpFile), command, data, {}};
  if ((command == HELP_CONTEXTMENU || command == HELP_WM_HELP) && data) {
    const auto* ids = reinterpret_cast<const DWORD*>(data);
    // Only a pair with both halves zero ends the list, so a control with help id 0 is still
    // recorded. The limit of 4096 pairs bounds the read when that end is absent.
    for (size_t i = 0; i < 4096 && (ids[2 * i] || ids[2 * i + 1]); ++i) r.pairs.emplace_back(ids[2 * i], ids[2 * i + 1]);
  }
  HelpState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.help.push_back(std::move(r));
  return TRUE;
}

std::vector<QvHelpRecord> QvHelpLog() {
  HelpState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // The copy is made while the lock is held, so the caller can walk it while other threads add
  // records.
  return s.help;
}

void QvClearHelpLog() {
  HelpState& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.help.clear();
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return FileDialog(ofn, "open"); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return FileDialog(ofn, "save"); }
DWORD CommDlgExtendedError() { return t_commDlgError; }

BOOL ChooseFontW(LPCHOOSEFONTW cf) {
  t_commDlgError = 0;
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTW)) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Checked before an answer is taken, so a call without a LOGFONTW leaves the script as it was.
  if (!cf->lpLogFont) {
    t_commDlgError = CDERR_INITIALIZATION;
    return FALSE;
  }
  QvStandardDialogRecord record{"font", cf->hwndOwner, {}, {}, {}, {}, cf->Flags, false, {}};
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) record.initialFile = Text(cf->lpLogFont->lfFaceName);
  QvDialogAnswer answer;
  if (NextAnswer(&answer) && answer.ok) {
    *cf->lpLogFont = answer.font;
    cf->iPointSize = answer.pointSize;
    if (cf->Flags & CF_EFFECTS) cf->rgbColors = answer.color;
    record.answeredOk = true;
  }
  Log(record);
  return record.answeredOk ? TRUE : FALSE;
}

BOOL ChooseColorW(LPCHOOSECOLORW cc) {
  t_commDlgError = 0;
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  QvStandardDialogRecord record{"color", cc->hwndOwner, {}, {}, {}, {}, cc->Flags, false, {}};
  QvDialogAnswer answer;
  if (NextAnswer(&answer) && answer.ok) {
    cc->rgbResult = answer.color;
    record.answeredOk = true;
  }
  Log(record);
  return record.answeredOk ? TRUE : FALSE;
}

void QvScriptStandardDialogs(std::vector<QvDialogAnswer> answers) { Script().Script(std::move(answers)); }
std::vector<QvStandardDialogRecord> QvStandardDialogLog() { return Script().Records(); }
void QvClearStandardDialogLog() { Script().ClearLog(); }

namespace {

// A movable block holding bytes; null when it cannot be had.
HGLOBAL BlockOf(const void* data, size_t bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  // The bytes are copied in, so the source buffer may go away once this returns. The caller owns
  // the block.
  std::memcpy(p, data, bytes);
  GlobalUnlock(block);
  return block;
}

// The printer's names as a DEVNAMES block and its device mode (null when it has none).
bool PrinterBlocks(const std::u16string& printer, bool isDefault, HGLOBAL* devNames, HGLOBAL* devMode) {
  HANDLE h = nullptr;
  std::u16string name = printer, port;
  std::vector<BYTE> mode;
  if (OpenPrinterW(name.data(), &h, nullptr)) {
    DWORD needed = 0;
    // The first call only asks for the size; the second fills a buffer of that size.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed && GetPrinterW(h, 2, info.data(), needed, &needed)) {
      const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
      if (p2->pPortName) port = p2->pPortName;
      if (p2->pDevMode && p2->pDevMode->dmSize) {
        const auto* bytes = reinterpret_cast<const BYTE*>(p2->pDevMode);
        // The driver's private data follows the public part of the device mode, so both sizes are
        // copied. The copy is needed because the structure lies inside info, which ends with this
        // scope.
        mode.assign(bytes, bytes + p2->pDevMode->dmSize + p2->pDevMode->dmDriverExtra);
      }
    }
    ClosePrinter(h);
  } else {
    return false;
  }
  const std::u16string driver = u"winspool";
  std::vector<char16_t> names(4);  // the DEVNAMES record takes the first four characters
  auto add = [&](const std::u16string& text) {
    // The offset is taken before the text is appended and counts characters from the block's
    // start. "winspool" starts at 4 and takes 9 with its NUL, so the device name starts at 13.
    const WORD offset = static_cast<WORD>(names.size());
    names.insert(names.end(), text.begin(), text.end());
    names.push_back(0);
    return offset;
  };
  DEVNAMES dn{};
  dn.wDriverOffset = add(driver);
  dn.wDeviceOffset = add(name);
  dn.wOutputOffset = add(port);
  dn.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  // Written last, once all offsets are known and the vector no longer grows.
  std::memcpy(names.data(), &dn, sizeof dn);
  *devNames = BlockOf(names.data(), names.size() * sizeof(char16_t));
  *devMode = mode.empty() ? nullptr : BlockOf(mode.data(), mode.size());
  return *devNames != nullptr;
}

std::u16string DefaultPrinter() {
  DWORD chars = 0;
  GetDefaultPrinterW(nullptr, &chars);
  if (!chars) return {};
  std::u16string name(chars, u'\0');
  if (!GetDefaultPrinterW(name.data(), &chars)) return {};
  // The reported count includes the NUL, which is dropped here: a count of 6 leaves a name of 5
  // characters.
  name.resize(chars ? chars - 1 : 0);
  return name;
}

}  // namespace

BOOL PrintDlgW(LPPRINTDLGW pd) {
  t_commDlgError = 0;
  if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  std::u16string printer;
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames) {
      t_commDlgError = PDERR_RETURNDEFAULTFAILURE;
      return FALSE;
    }
  } else {
    QvStandardDialogRecord record{"print", pd->hwndOwner, {}, {}, {}, {}, pd->Flags, false, {}};
    QvDialogAnswer answer;
    const bool ok = NextAnswer(&answer) && answer.ok;
    record.answeredOk = ok;
    Log(record);
    if (!ok) return FALSE;
    printer = answer.printer;
  }
  // Looked up even when the answer names a printer, because the comparison below decides whether
  // the block is marked DN_DEFAULTPRN.
  const std::u16string fallback = DefaultPrinter();
  if (printer.empty()) printer = fallback;
  if (printer.empty()) {
    t_commDlgError = PDERR_NODEFAULTPRN;
    return FALSE;
  }
  HGLOBAL names = nullptr, mode = nullptr;
  // The new blocks are built before the caller's are freed, so on failure pd still holds its old
  // handles.
  if (!PrinterBlocks(printer, CStringW(printer.c_str()).CompareNoCase(fallback.c_str()) == 0, &names, &mode)) {
    t_commDlgError = PDERR_NODEFAULTPRN;
    return FALSE;
  }
  // The dialog's own blocks are replaced by the new ones.
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  pd->hDevNames = names;
  pd->hDevMode = mode;
  return TRUE;
}
