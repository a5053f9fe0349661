// Prompts: modal questions that a driver asks while a job is spooled (which stored-format mode,
// which format name). The layer shows no windows of its own: every prompt goes to a sink. The
// default sink is headless: it records the prompt and answers with the next scripted answer;
// with no answer scripted nobody is there to answer, and the prompt is cancelled at once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

// One prompt: its name, the values it opens with and, when it is answered with IDOK, the values
// chosen (named texts; numbers as decimal text).
struct QvPrompt {
  std::u16string strName;
  std::map<std::u16string, std::u16string> Values;
};

class QvPromptSink {
 public:
  virtual ~QvPromptSink() = default;
  // Shows the prompt and answers IDOK (with the chosen values in the prompt) or IDCANCEL.
  virtual int Show(HWND owner, QvPrompt& prompt) = 0;
};

// Replaces the sink (null restores the headless one); the caller keeps ownership. Returns the
// previous sink (null for the headless one).
QvPromptSink* QvSetPromptSink(QvPromptSink* sink);

// A scripted answer: the button and the values set in the prompt on IDOK.
struct QvPromptAnswer {
  int nResult;
  std::map<std::u16string, std::u16string> Values;
};
// The headless sink answers these in order; each call replaces the answers not yet used.
void QvScriptPromptAnswers(std::vector<QvPromptAnswer> answers);

// A prompt as the headless sink recorded it: as it was opened, and its answer.
struct QvPromptRecord {
  std::u16string strName;
  std::map<std::u16string, std::u16string> Opened;
  int nResult;
};
std::vector<QvPromptRecord> QvPromptLog();
void QvClearPromptLog();

// Shows a prompt through the sink: IDOK or IDCANCEL.
int QvShowPrompt(HWND owner, QvPrompt& prompt);
