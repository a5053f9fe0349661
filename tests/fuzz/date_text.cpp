// Arbitrary UTF-16 text read as a build date; the answer is a refusal or a midnight of a real
// day. Nothing may crash or overflow the month word's field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "util/WindowHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<WCHAR> text(size / 2 + 1, 0);
  std::memcpy(text.data(), data, size / 2 * 2);
  LONGLONG t = 0;
  if (ParseDateText(&t, text.data())) {
    struct tm local {};
    if (!QvUnixToLocalTm(t, &local) || local.tm_year < 70 || local.tm_year > 1100) __builtin_trap();
  }
  return 0;
}
