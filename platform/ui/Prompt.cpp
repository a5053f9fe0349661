// Prompts through a replaceable sink, with the headless default that logs and answers from its
// script, or cancels when nobody is there to answer.
#include "platform/ui/Prompt.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/spooler/Despooler.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/MessageBox.h"

namespace {

struct PromptState {
  std::mutex lock;
  QvPromptSink* sink = nullptr;
  std::vector<QvPromptRecord> log;
  std::deque<QvPromptAnswer> script;
};

std::atomic<bool> g_desktopPresent{false};

PromptState& S() {
  static PromptState* state = new PromptState;  // usable until the process ends
  return *state;
}

}  // namespace

QvPromptSink* QvSetPromptSink(QvPromptSink* sink) {
  std::lock_guard<std::mutex> g(S().lock);
  QvPromptSink* old = S().sink;
  S().sink = sink;
  return old;
}

void QvScriptPromptAnswers(std::vector<QvPromptAnswer> answers) {
  std::lock_guard<std::mutex> g(S().lock);
  S().script.assign(answers.begin(), answers.end());
}

std::vector<QvPromptRecord> QvPromptLog() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().log;
}

void QvClearPromptLog() {
  std::lock_guard<std::mutex> g(S().lock);
  S().log.clear();
}

int QvShowPrompt(HWND owner, QvPrompt& prompt) {
  QvPromptSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> g(S().lock);
    sink = S().sink;
  }
  if (sink) return sink->Show(owner, prompt) == IDOK ? IDOK : IDCANCEL;

  std::lock_guard<std::mutex> g(S().lock);
  QvPromptRecord record{prompt.strName, prompt.Values, IDCANCEL};
  if (!S().script.empty()) {
    QvPromptAnswer answer = std::move(S().script.front());
    S().script.pop_front();
    if (answer.nResult == IDOK) {
      record.nResult = IDOK;
      for (auto& [key, value] : answer.Values) prompt.Values[key] = value;
    }
  }
  S().log.push_back(record);
  return record.nResult;
}

void QvSetDesktopPresent(bool present) { g_desktopPresent = present; }
bool QvIsDesktopPresent() { return g_desktopPresent && !QvIsDespooling(); }
