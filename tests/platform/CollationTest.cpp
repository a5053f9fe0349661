// The locale's string comparison: the levels of the word sort (letters, accents, case, hyphen
// and apostrophe), the flags that drop a level, and the errors.
#include <gtest/gtest.h>

#include "platform/Win.h"
#include "platform/locale/Locale.h"

namespace {

TEST(Collation, ComparesLevelByLevelAsTheWordSort) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    DWORD flags;
    int answer;
  };
  const Case cases[] = {
      {u"alpha", u"Alpha", 0, CSTR_LESS_THAN},          // case counts only between equal letters
      {u"Alpha", u"beta", 0, CSTR_LESS_THAN},
      {u"ALPHA", u"alpha", NORM_IGNORECASE, CSTR_EQUAL},
      {u"_under", u"apple", 0, CSTR_LESS_THAN},         // symbols before letters
      {u"zither", u"_", 0, CSTR_GREATER_THAN},
      {u"9", u"a", 0, CSTR_LESS_THAN},                  // digits before letters
      {u" x", u"!x", 0, CSTR_LESS_THAN},                // the blank before other symbols
      {u"coop", u"co-op", 0, CSTR_LESS_THAN},           // the hyphen weighs last
      {u"co-op", u"cop", 0, CSTR_LESS_THAN},
      {u"co-op", u"cop", SORT_STRINGSORT, CSTR_LESS_THAN},  // a symbol: before the letter p
      {u"cant", u"can't", 0, CSTR_LESS_THAN},
      {u"eclair", u"\u00E9clair", 0, CSTR_LESS_THAN},   // accents after the letters
      {u"\u00E9clair", u"eclairs", 0, CSTR_LESS_THAN},
      {u"eclair", u"\u00C9CLAIR", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_EQUAL},
      {u"a-b", u"ab", NORM_IGNORESYMBOLS, CSTR_EQUAL},
      {u"a.b", u"ab", NORM_IGNORESYMBOLS, CSTR_EQUAL},
      {u"abc", u"ab", 0, CSTR_GREATER_THAN},            // a longer text after its prefix
      {u"", u"", 0, CSTR_EQUAL},
      {u"Stra\u00DFe", u"Strasse", 0, CSTR_GREATER_THAN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, -1, c.b, -1), c.answer)
        << std::string(c.a, c.a + lstrlenW(c.a)) << " / " << std::string(c.b, c.b + lstrlenW(c.b));
    // The other way round answers the other way.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.b, -1, c.a, -1), 4 - c.answer);
  }
  // Counted lengths compare only the characters counted.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcX", 3, u"abcY", 3), CSTR_EQUAL);
}

TEST(Collation, RefusesBadArguments) {
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -2, u"a", -1), 0);
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
