// A fuzz run's scratch folder: made under /tmp on first use, removed with all it holds when the
// run ends (libFuzzer ends a bounded run through exit(), which destroys function-local statics).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline const std::string& QvFuzzScratchDir() {
  struct SDir {
    std::string path;
    SDir() {
      char name[] = "/tmp/qvfuzz-XXXXXX";
      if (!mkdtemp(name)) abort();
      path = name;
    }
    ~SDir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const SDir dir;
  return dir.path;
}
