// Prompts through a replaceable sink, with the headless default that logs and answers from its
// script, or cancels when nobody is there to answer.
#include "platform/ui/Prompt.h"

#include <atomic>

#include "platform/spooler/Despooler.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScriptedAnswers.h"

namespace {

std::atomic<QvPromptSink*> g_sink{nullptr};
std::atomic<bool> g_desktopPresent{false};

QvScriptedAnswers<QvPromptAnswer, QvPromptRecord>& Script() {
  static auto* script = new QvScriptedAnswers<QvPromptAnswer, QvPromptRecord>;  // usable until the process ends
  return *script;
}

}  // namespace

QvPromptSink* QvSetPromptSink(QvPromptSink* sink) { return g_sink.exchange(sink); }
void QvScriptPromptAnswers(std::vector<QvPromptAnswer> answers) { Script().Script(std::move(answers)); }
std::vector<QvPromptRecord> QvPromptLog() { return Script().Records(); }
void QvClearPromptLog() { Script().ClearLog(); }

int QvShowPrompt(HWND owner, QvPrompt& prompt) {
  if (QvPromptSink* sink = g_sink.load()) return sink->Show(owner, prompt) == IDOK ? IDOK : IDCANCEL;

  QvPromptRecord record{prompt.strName, prompt.Values, IDCANCEL};
  std::optional<QvPromptAnswer> answer = Script().Next();
  if (answer && answer->nResult == IDOK) {
    record.nResult = IDOK;
    for (auto& [key, value] : answer->Values) prompt.Values[key] = value;
  }
  const int result = record.nResult;
  Script().Log(std::move(record));
  return result;
}

void QvSetDesktopPresent(bool present) { g_desktopPresent = present; }
bool QvIsDesktopPresent() { return g_desktopPresent && !QvIsDespooling(); }
