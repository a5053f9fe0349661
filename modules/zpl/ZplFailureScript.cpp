// Scripted failures of the ZPL engine.
#include "modules/zpl/ZplFailureScript.h"

#include <charconv>
#include <cstdlib>

// Keeps one script for the process as a map from entry-point name to the failures left. ShouldFail
// reloads the map when the environment variable has changed, then uses up one count. ParseLocked
// relies on its caller holding the mutex.
CZplFailureScript& CZplFailureScript::Instance() {
  static CZplFailureScript script;
  return script;
}

std::string CZplFailureScript::Key(std::string_view name) {
  std::string k;
  for (char c : name) k += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  // Runs after upper-casing, so "d_EndDoc" and "EndDoc" both become "ENDDOC".
  if (k.size() > 2 && k.compare(0, 2, "D_") == 0) k.erase(0, 2);
  return k;
}

void CZplFailureScript::ParseLocked(std::string_view script) {
  remaining_.clear();
  while (!script.empty()) {
    size_t end = script.find_first_of(",;");
    std::string_view item = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) continue;
    long long count = -1;
    size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      std::string_view num = item.substr(colon + 1);
      long long v = 0;
      auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
      // A malformed count drops the whole item: "EndDoc:2x" adds nothing, "EndDoc:2" stores 2.
      if (ec != std::errc() || p != num.data() + num.size() || v < 0) continue;
      count = v;
      item = item.substr(0, colon);
    }
    remaining_[Key(item)] = count;
  }
}

void CZplFailureScript::Set(std::string_view script) {
  std::lock_guard<std::mutex> lock(mutex_);
  ParseLocked(script);
}

bool CZplFailureScript::ShouldFail(const char* entryPoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* env = std::getenv("QVZPL_FAIL");
  const bool has = env != nullptr;
  // Parsing an unchanged variable again would refill used counts and overwrite a script given to
  // Set.
  if (has != envSeen_ || (has && lastEnv_ != env)) {
    envSeen_ = has;
    lastEnv_ = has ? env : "";
    ParseLocked(lastEnv_);
  }
  if (remaining_.empty()) return false;
  auto it = remaining_.find(Key(entryPoint));
  if (it == remaining_.end() || it->second == 0) return false;
  // A count of -1 is left alone and so never runs out.
  if (it->second > 0) --it->second;
  return true;
}
