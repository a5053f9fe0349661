// Scripted failures of the ZPL engine's entry points, so that the driver's failure paths can be
// driven in tests. A script is a list "NAME[:COUNT],NAME[:COUNT]..." of entry-point names (with
// or without the "D_" prefix, ignoring case): each named entry point fails its next COUNT calls,
// or every call when no count is given. It comes from the environment variable QVZPL_FAIL (read
// again whenever its value changes) or from the control escape ZPL_ESC_SETFAILURES, whichever
// was set last; an empty script fails nothing.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

class CZplFailureScript {
 public:
  static CZplFailureScript& Instance();

  // TRUE when this call of the entry point is to fail (and counts it).
  bool ShouldFail(const char* entryPoint);
  // Replaces the script.
  void Set(std::string_view script);

 private:
  static std::string Key(std::string_view name);
  void ParseLocked(std::string_view script);

  std::mutex mutex_;
  std::string lastEnv_;
  bool envSeen_ = false;
  std::map<std::string, long long> remaining_;  // -1 = every call
};
