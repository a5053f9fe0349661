// Reads a resource script (syntax in qvrc.cpp) into a Script. Errors name the file and line.
#pragma once

#include <map>
#include <string>

#include "tools/qvrc/ResourceScript.h"

namespace qvrc {

class ScriptParser {
 public:
  // Parses the script file; FALSE with a "file:line: message" text on the first error.
  // *ioError is set when the failure was a file that could not be read.
  bool ParseFile(const std::string& path, Script& out, std::string& error, bool* ioError = nullptr);
  // Parses script text; relative file names resolve against baseDir.
  bool ParseText(const std::string& text, const std::string& displayName, const std::string& baseDir, Script& out,
                 std::string& error, bool* ioError = nullptr);

 private:
  std::map<std::string, uint32_t> defines_;
};

}  // namespace qvrc
