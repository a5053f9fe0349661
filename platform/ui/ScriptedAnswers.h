// The scripted answers and the log of the layer's headless windows (message boxes, prompts, the
// standard dialogs): nobody is there to answer them, so tests script the answers in order, and
// each window takes the next one and logs what it showed.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename Answer, typename Record>
class QvScriptedAnswers {
 public:
  // Replaces the answers not yet used.
  void Script(std::vector<Answer> answers) {
    std::lock_guard<std::mutex> g(m_lock);
    m_answers.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
  }

  // The next scripted answer, taken from the script; none when the script is used up.
  std::optional<Answer> Next() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_answers.empty()) return std::nullopt;
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
  }

  void Log(Record record) {
    std::lock_guard<std::mutex> g(m_lock);
    m_log.push_back(std::move(record));
  }

  std::vector<Record> Records() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_log;
  }

  void ClearLog() {
    std::lock_guard<std::mutex> g(m_lock);
    m_log.clear();
  }

 private:
  mutable std::mutex m_lock;
  std::deque<Answer> m_answers;
  std::vector<Record> m_log;
};
