// Fuzz target: command-line splitting and quoting of the program started after printing; a
// quoted argument must always split back into itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "spool/ExecuteAfterPrint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const CStringW line(text);
  SplitCommandLine(line, true);
  const std::vector<CStringW> args = SplitCommandLine(line);
  const CStringW rebuilt = BuildExecuteCommandLine(CStringW(u"C:\\p.exe"), args);
  std::vector<CStringW> back = SplitCommandLine(rebuilt, true);
  if (back.size() != args.size() + 1) std::abort();
  for (size_t i = 0; i < args.size(); ++i)
    if (back[i + 1].Str() != args[i].Str()) std::abort();
  return 0;
}
