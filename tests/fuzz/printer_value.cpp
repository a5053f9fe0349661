// Fuzzes the reading of stored printer-data texts: any bytes as a REG_SZ value become a bounded
// text, and the number rule of the settings must agree with the runtime's base-10 conversion
// (accepted exactly when only white space follows the converted part, with its clamped value).
#include <cstdint>
#include <cstdlib>

#include "driver/PrinterDataText.h"
#include "platform/text/Number.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const CStringW text = PrinterDataText(data, size);
  if (static_cast<size_t>(text.GetLength()) > size / 2) abort();

  int value = 0;
  const bool ok = ParsePrinterDataInt(text, value) != FALSE;
  LPWSTR end = nullptr;
  const LONG expected = wcstol(text, &end, 10);
  bool blankRest = true;
  for (LPCWSTR p = end; *p; ++p) blankRest = blankRest && IsBlank(*p);
  if (ok != blankRest) abort();
  if (ok && value != expected) abort();
  return 0;
}
