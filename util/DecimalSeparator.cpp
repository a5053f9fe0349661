// The process-wide decimal separator, read from the user's locale.
#include "util/DecimalSeparator.h"

#include <atomic>

#include "platform/locale/Locale.h"

namespace {

std::atomic<char16_t> g_decimalSeparator{u'.'};

}  // namespace

void ReadDecimalSeparator() {
  WCHAR separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 2) g_decimalSeparator = separator[0];
}

WCHAR GetDecimalSeparator() { return g_decimalSeparator; }
