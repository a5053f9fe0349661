// Message boxes through a replaceable sink, with the headless default that logs and answers.
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>

#include "platform/base/LastError.h"
#include "platform/text/String.h"
#include "platform/ui/ScriptedAnswers.h"

namespace {

// Each box takes one path: MessageBoxW checks the button type, asks the installed sink or, with
// none, the next scripted answer or the default button, and then logs the record with its answer.
// The sink pointer is atomic, so it can be swapped while other threads open boxes. The log and the
// scripted answers share one object that is created on first use and never destroyed.
std::atomic<QvMessageBoxSink*> g_sink{nullptr};

QvScriptedAnswers<int, QvMessageBoxRecord>& Script() {
  static auto* script = new QvScriptedAnswers<int, QvMessageBoxRecord>;  // usable until the process ends
  return *script;
}

// Read again for each box, so a change of the environment takes effect without a restart; a value
// other than exactly 1 leaves the mirror off.
bool MirrorToStderr() {
  const char* v = std::getenv("QV_MESSAGEBOX_STDERR");
  return v && std::strcmp(v, "1") == 0;
}

std::string OneLine(const std::u16string& text) {
  std::string s = CStringW(std::u16string_view(text)).ToUtf8();
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

QvMessageBoxSink* QvSetMessageBoxSink(QvMessageBoxSink* sink) { return g_sink.exchange(sink); }
std::vector<QvMessageBoxRecord> QvMessageBoxLog() { return Script().Records(); }
void QvClearMessageBoxLog() { Script().ClearLog(); }
void QvScriptMessageBoxAnswers(std::vector<int> answers) { Script().Script(std::move(answers)); }

// An empty result marks an unknown type, which MessageBoxW relies on to refuse the box.
std::vector<int> QvMessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

int QvMessageBoxDefaultAnswer(UINT type) {
  std::vector<int> buttons = QvMessageBoxButtons(type);
  if (buttons.empty()) return 0;
  // The button number sits in bits 8 to 11: MB_YESNO with MB_DEFBUTTON2 is 0x104, so index 1 gives
  // IDNO. With MB_DEFBUTTON3 index 2 is past the two buttons and IDYES is taken.
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (QvMessageBoxButtons(type).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  QvMessageBoxRecord rec{owner, text ? text : u"", caption ? caption : u"Error", type, 0};

  // A sink may show a box of its own or take its time: it runs outside any lock.
  if (QvMessageBoxSink* sink = g_sink.load())
    rec.answer = sink->Show(owner, rec.text.c_str(), rec.caption.c_str(), type);
  else
    rec.answer = Script().Next().value_or(QvMessageBoxDefaultAnswer(type));

  if (MirrorToStderr())
    std::fprintf(stderr, "message box [%s] %s (type 0x%x, answer %d)\n", OneLine(rec.caption).c_str(),
                 OneLine(rec.text).c_str(), type, rec.answer);
  const int answer = rec.answer;
  // Boxes answered by an installed sink are logged too.
  Script().Log(std::move(rec));
  return answer;
}
