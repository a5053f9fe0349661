// Locale information from the Linux locale names of the process.
#include "platform/locale/Locale.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/LastError.h"

namespace {

std::mutex g_localeMutex;
bool g_hasOverride = false;
std::string g_overrideName;

// The locale name that rules a category: the override, else LC_ALL, the category's variable,
// LANG, as the C library chooses them.
std::string LocaleNameFor(const char* categoryVariable) {
  {
    std::lock_guard<std::mutex> lock(g_localeMutex);
    if (g_hasOverride) return g_overrideName;
  }
  for (const char* var : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return value;
  }
  return "C";
}

// Language and territory of "ll_TT.codeset@modifier" (lower and upper case as written).
void SplitLocaleName(const std::string& name, std::string& language, std::string& territory) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  const size_t underscore = base.find('_');
  language = base.substr(0, underscore);
  territory = underscore == std::string::npos ? std::string() : base.substr(underscore + 1);
  for (char& c : language) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (char& c : territory) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// The U.S. measurement system is used in the United States, Liberia and Myanmar.
const char16_t* MeasureText() {
  std::string language, territory;
  SplitLocaleName(LocaleNameFor("LC_MEASUREMENT"), language, territory);
  return (territory == "US" || territory == "LR" || territory == "MM") ? u"1" : u"0";
}

// Languages whose numbers use a decimal comma (in their main territories).
const char16_t* DecimalText() {
  static const char* const kCommaLanguages[] = {
      "af", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr", "gl", "hr",
      "hu", "id", "is", "it", "kk", "lt", "lv", "mk", "nb", "nl", "nn", "no", "pl", "pt", "ro", "ru", "sk",
      "sl", "sq", "sr", "sv", "tr", "uk", "vi"};
  std::string language, territory;
  SplitLocaleName(LocaleNameFor("LC_NUMERIC"), language, territory);
  if (territory == "CH" || territory == "MX" || territory == "LI") return u".";
  for (const char* comma : kCommaLanguages)
    if (language == comma) return u",";
  return u".";
}

}  // namespace

LCID GetUserDefaultLCID() { return LOCALE_USER_DEFAULT; }
LCID GetSystemDefaultLCID() { return LOCALE_SYSTEM_DEFAULT; }

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData) {
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchData < 0 || (cchData > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  switch (type & ~static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE)) {
    case LOCALE_IMEASURE: text = MeasureText(); break;
    case LOCALE_SDECIMAL: text = DecimalText(); break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
  }
  const int needed = static_cast<int>(std::char_traits<char16_t>::length(text)) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text, static_cast<size_t>(needed) * sizeof(char16_t));
  return needed;
}

void QvSetUserLocaleName(const char* name) {
  std::lock_guard<std::mutex> lock(g_localeMutex);
  g_hasOverride = name != nullptr;
  g_overrideName = name ? name : "";
}
