// Printer-data values as text.
#include "driver/PrinterDataText.h"

#include <climits>
#include <cstring>

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

}  // namespace

CStringW PrinterDataText(const BYTE* data, size_t size) {
  const size_t chars = data ? size / sizeof(WCHAR) : 0;
  std::u16string text;
  text.reserve(chars);
  for (size_t i = 0; i < chars; ++i) {
    WCHAR c;
    std::memcpy(&c, data + i * sizeof(WCHAR), sizeof(WCHAR));
    if (c == 0) break;
    text.push_back(c);
  }
  return CStringW(std::u16string_view(text));
}

BOOL ParsePrinterDataInt(LPCWSTR text, int& value) {
  if (!text) return FALSE;
  const WCHAR* p = text;
  while (IsBlank(*p)) ++p;
  const WCHAR* numberStart = p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  int64_t magnitude = 0;
  const WCHAR* digits = p;
  while (*p >= u'0' && *p <= u'9') {
    // Saturates well above the 32-bit range; the clamp below gives the limit.
    if (magnitude <= (int64_t{1} << 40)) magnitude = magnitude * 10 + (*p - u'0');
    ++p;
  }
  // No digits: nothing was converted, and the whole text (from its first non-blank) must be
  // blank, as the runtime's conversion leaves its end pointer at the start then.
  if (p == digits) p = numberStart;
  for (const WCHAR* rest = p; *rest; ++rest)
    if (!IsBlank(*rest)) return FALSE;
  if (p == numberStart) {
    value = 0;
    return TRUE;
  }
  int64_t v = negative ? -magnitude : magnitude;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  value = static_cast<int>(v);
  return TRUE;
}
