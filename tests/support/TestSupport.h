// Shared test fixtures: a temporary system root, the build's driver folder, scripted platform state.
#pragma once

#include <string>

#include "platform/text/String.h"

namespace qvtest {

// A fresh temporary folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The build's driver folder (module files) as a Linux path.
std::string DriverDir();
std::string SourceDir();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace qvtest
