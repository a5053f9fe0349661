// Fuzzes number parsing of outside text: wcstol/wcstoul/wcstod in every base and swscanf with
// the formats the system scans job text with. End pointers must stay inside the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/Number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int base = data[0] % 38;  // includes the invalid bases 1 and 37
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  if (size % 2 == 0) text += static_cast<char16_t>(data[size - 1]);  // also plain ASCII bytes
  const LPCWSTR s = text.c_str();
  const LPCWSTR last = s + text.size();

  LPWSTR end = nullptr;
  wcstol(s, &end, base);
  if (end < s || end > last) abort();
  wcstoul(s, &end, base);
  if (end < s || end > last) abort();
  _wcstoi64(s, &end, base);
  if (end < s || end > last) abort();
  wcstod(s, &end);
  if (end < s || end > last) abort();

  int a = 0, b = 0, n = 0;
  swscanf(s, u"CNT%i;%i@", &a, &b);
  WCHAR word[32] = {};
  char narrow[32] = {};
  double d = 0;
  float f = 0;
  unsigned short h = 0;
  swscanf(s, u"%31s %lf %f %hu %n", word, &d, &f, &h, &n);
  if (n < 0 || static_cast<size_t>(n) > text.size()) abort();
  swscanf(s, u"%31[^;];%31S %3c", word, narrow, word);
  return 0;
}
