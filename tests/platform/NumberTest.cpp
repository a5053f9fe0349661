// Number parsing and printing: clamping, end pointers, bases, floating point independent of the
// host's locale, the recorded numeric locale and swscanf.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text/Format.h"
#include "platform/text/Number.h"
#include "platform/text/String.h"
#include "tests/support/TestSupport.h"

// Checks the conversions between UTF-16 text and numbers in both directions, mostly with tables
// that pair an input with its value, the characters used and the error. Parsers clamp on overflow
// and report it through errno, while the sized printers return an error code and stay inside the
// buffer. CommaLocale changes the host's numeric locale for one test, to show that parsing and
// printing ignore it. The locale set through _wsetlocale is separate state, which its test puts
// back to "C" at the end.
TEST(Number, WcstolTable) {
  struct Row {
    const char16_t* text;
    int base;
    LONG value;
    int end;  // characters used
    bool range;
  };
  // The end offset counts skipped white space and the sign: "\t\n-17" uses 2 + 3 = 5 characters.
  // Digits past the limit are still consumed, so the 26-digit row ends at 26 although its value
  // was clamped long before.
  const Row rows[] = {
      {u"  42abc", 10, 42, 4, false},
      {u"\t\n-17", 10, -17, 5, false},
      {u"+8", 10, 8, 2, false},
      {u"-0x1A", 0, -26, 5, false},
      {u"0x1A", 16, 26, 4, false},
      {u"0x", 16, 0, 1, false},   // "0" converts, the 'x' is left
      {u"0xg", 0, 0, 1, false},
      {u"012", 0, 10, 3, false},  // octal
      {u"019", 0, 1, 2, false},
      {u"Zz", 36, 35 * 36 + 35, 2, false},
      {u"2147483647", 10, INT32_MAX, 10, false},
      {u"2147483648", 10, INT32_MAX, 10, true},
      {u"-2147483648", 10, INT32_MIN, 11, false},
      {u"-2147483649", 10, INT32_MIN, 11, true},
      {u"99999999999999999999999999", 10, INT32_MAX, 26, true},
      {u"", 10, 0, 0, false},
      {u"  +", 10, 0, 0, false},  // nothing converts: end is the text itself
      {u"\u0661", 10, 0, 0, false},  // only ASCII digits are digits
  };
  for (const Row& r : rows) {
    LPWSTR end = nullptr;
    // A successful conversion leaves errno alone, so a stale ERANGE from the row before would look
    // like an overflow in this one.
    errno = 0;
    EXPECT_EQ(wcstol(r.text, &end, r.base), r.value) << CStringW(r.text).ToUtf8();
    EXPECT_EQ(end - r.text, r.end) << CStringW(r.text).ToUtf8();
    EXPECT_EQ(errno == ERANGE, r.range) << CStringW(r.text).ToUtf8();
  }
  LPWSTR end = nullptr;
  errno = 0;
  // Base 1 is outside 2 to 36 and is not the automatic 0, so it is refused with EINVAL instead of
  // being read as a number.
  EXPECT_EQ(wcstol(u"12", &end, 1), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(Number, UnsignedAnd64BitForms) {
  errno = 0;
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);  // negated in unsigned arithmetic
  // The magnitude fits in 32 bits, so negation wraps: 2^32 - 4294967295 = 1. Neither this nor "-1"
  // counts as a range error.
  EXPECT_EQ(wcstoul(u"-4294967295", nullptr, 10), 1u);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  // The magnitude itself is too large here, so the result is the clamped maximum and the minus
  // sign is not applied to it.
  EXPECT_EQ(wcstoul(u"-4294967296", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(_wcstoi64(u"-9223372036854775808", nullptr, 10), INT64_MIN);
  EXPECT_EQ(_wcstoi64(u"9223372036854775808", nullptr, 10), INT64_MAX);
  EXPECT_EQ(_wcstoui64(u"ffffffffffffffff", nullptr, 16), UINT64_MAX);
  EXPECT_EQ(_wcstoui64(u"10000000000000000", nullptr, 16), UINT64_MAX);
  EXPECT_EQ(wcstoll(u"-5", nullptr, 10), -5);
  EXPECT_EQ(_wtoi(u" -7x"), -7);
  EXPECT_EQ(_wtoi(u"3000000000"), INT_MAX);
  EXPECT_EQ(_wtoi(u"-3000000000"), INT_MIN);
  EXPECT_EQ(_wtoi(nullptr), 0);
  EXPECT_EQ(_wtol(u"123456"), 123456);
  EXPECT_EQ(_wtoi64(u"12345678901"), 12345678901LL);
  EXPECT_EQ(QvAtoi("  -12abc"), -12);
  EXPECT_EQ(QvStrtoul("0x10", nullptr, 0), 16u);
}

TEST(Number, WcstodTable) {
  struct Row {
    const char16_t* text;
    double value;
    int end;
  };
  // An exponent without digits is left unread, so "1e+" ends after the 1. Hexadecimal floats scale
  // by a power of two: 0x1.8p1 is 1.5 * 2 = 3.
  const Row rows[] = {
      {u"3.5", 3.5, 3},      {u"  -1.25e2xyz", -125.0, 9}, {u"1,5", 1.0, 1},  // ',' is never a decimal point
      {u".5", 0.5, 2},       {u"5.", 5.0, 2},              {u"1e", 1.0, 1},
      {u"1e+", 1.0, 1},      {u"0x1.8p1", 3.0, 7},          {u"abc", 0.0, 0},
      {u"12\u00B3", 12.0, 2}, {u"-0", -0.0, 2},             {u"", 0.0, 0},
  };
  for (const Row& r : rows) {
    LPWSTR end = nullptr;
    EXPECT_EQ(wcstod(r.text, &end), r.value) << CStringW(r.text).ToUtf8();
    EXPECT_EQ(end - r.text, r.end) << CStringW(r.text).ToUtf8();
  }
  // -0.0 compares equal to 0.0, so the table cannot tell whether the sign was kept.
  EXPECT_TRUE(std::signbit(wcstod(u"-0", nullptr)));
  EXPECT_TRUE(std::isinf(wcstod(u"inf", nullptr)));
  EXPECT_TRUE(std::isinf(wcstod(u"-Infinity", nullptr)));
  EXPECT_TRUE(std::isnan(wcstod(u"nan", nullptr)));
  errno = 0;
  EXPECT_EQ(wcstod(u"1e400", nullptr), HUGE_VAL);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(_wtof(u"  2.75 mm"), 2.75);
  EXPECT_EQ(QvAtof("0.125"), 0.125);
  char* end = nullptr;
  const char* text = "7.5kg";
  EXPECT_EQ(QvStrtod(text, &end), 7.5);
  EXPECT_EQ(end, text + 3);
}

namespace {

// Switches the host's numeric locale to one with a decimal comma for a scope, building one with
// localedef into a temporary folder when the machine has none installed.
class CommaLocale {
 public:
  // setlocale returns storage that a later call may overwrite, so the old name is copied before
  // any locale is tried.
  CommaLocale() : before_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name)) {
        active_ = true;
        return;
      }
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir_.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    const char* old = std::getenv("LOCPATH");
    // Copied before setenv below, which may invalidate the pointer from getenv.
    if (old) oldLocPath_ = old;
    hadLocPath_ = old != nullptr;
    // The C library looks for a locale by name inside the LOCPATH folder, so this must be the
    // parent of the de_DE.UTF-8 folder just built, and must be set before setlocale is called.
    setenv("LOCPATH", dir_.Path().c_str(), 1);
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, before_.c_str());
    if (hadLocPath_) setenv("LOCPATH", oldLocPath_.c_str(), 1);
    else unsetenv("LOCPATH");
  }
  // Accepting the locale name is not enough: the test means nothing unless the host's decimal
  // point really is a comma.
  bool Active() const { return active_ && std::localeconv()->decimal_point[0] == ','; }

 private:
  std::string before_;
  qvtest::TempDir dir_;
  std::string oldLocPath_;
  bool hadLocPath_ = false;
  bool active_ = false;
};

}  // namespace

TEST(Number, HostLocaleChangesNothing) {
  CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  EXPECT_EQ(wcstod(u"1.5", nullptr), 1.5);
  EXPECT_EQ(QvAtof("2.25"), 2.25);
  LPWSTR end = nullptr;
  const LPCWSTR text = u"1,5";
  // A parser that followed the host's locale would read 1.5 and use all three characters. Stopping
  // at the comma gives 1 and an end one character in.
  EXPECT_EQ(wcstod(text, &end), 1.0);
  EXPECT_EQ(end, text + 1);
  EXPECT_EQ(QvFormat(u"%.2f %g %e", 1.5, 2.25, 3.0), u"1.50 2.25 3.000000e+00");
  float f = 0;
  EXPECT_EQ(swscanf(u"4.5", u"%f", &f), 1);
  EXPECT_EQ(f, 4.5f);
}

TEST(Number, ToTextTable) {
  struct Row {
    LONGLONG value;
    int radix;
    const char16_t* want;
  };
  // Only radix 10 prints a minus sign. Other radixes print the 32-bit pattern, so -1 in 16 is
  // ffffffff and INT_MIN is 80000000. A radix outside 2 to 36 gives an empty string.
  const Row rows[] = {
      {-1, 16, u"ffffffff"}, {-255, 10, u"-255"},          {255, 2, u"11111111"},
      {35, 36, u"z"},        {INT_MIN, 10, u"-2147483648"}, {INT_MIN, 16, u"80000000"},
      {0, 10, u"0"},         {0, 8, u"0"},                  {10, 1, u""},
      {10, 37, u""},
  };
  for (const Row& r : rows) {
    // 65 holds the longest result, 64 binary digits and the NUL. The leading '#' shows that a
    // refused radix still writes an empty string.
    WCHAR buf[65] = {u'#'};
    EXPECT_EQ(std::u16string(_itow(static_cast<int>(r.value), buf, r.radix)), r.want) << r.value << " " << r.radix;
  }
  WCHAR buf[65];
  EXPECT_EQ(std::u16string(_ultow(0xFFFFFFFFu, buf, 10)), u"4294967295");
  EXPECT_EQ(std::u16string(_ltow(-42, buf, 10)), u"-42");
  EXPECT_EQ(std::u16string(_i64tow(INT64_MIN, buf, 10)), u"-9223372036854775808");
  EXPECT_EQ(std::u16string(_i64tow(-1, buf, 16)), u"ffffffffffffffff");
  EXPECT_EQ(std::u16string(_ui64tow(UINT64_MAX, buf, 10)), u"18446744073709551615");
}

TEST(Number, SizedToTextKeepsToTheBuffer) {
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(_itow_s(-1234, buf, 6, 10), 0);  // "-1234" and the NUL fit exactly
  EXPECT_EQ(std::u16string(buf), u"-1234");
  EXPECT_EQ(buf[6], u'#');
  // "-12345" needs 7 characters with its NUL and only 6 are offered. The text is emptied rather
  // than cut short, and buf[6], just past the stated size, must stay untouched.
  EXPECT_EQ(_itow_s(-12345, buf, 6, 10), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[6], u'#');
  EXPECT_EQ(_itow_s(1, buf, 8, 40), EINVAL);
  EXPECT_EQ(_itow_s(1, nullptr, 8, 10), EINVAL);
  EXPECT_EQ(_ui64tow_s(255, buf, 8, 16), 0);
  EXPECT_EQ(std::u16string(buf), u"ff");
}

TEST(Number, SetLocaleIsRecordedOnly) {
  const std::string hostBefore = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(_wsetlocale(LC_NUMERIC, u"English"), nullptr);
  // A short name is reported in its full form, with region and code page filled in.
  EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, u"English")), u"English_United States.1252");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, nullptr)), u"English_United States.1252");
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), hostBefore);  // the host is untouched
  EXPECT_EQ(std::u16string(_wsetlocale(LC_TIME, nullptr)), u"C");           // other categories too

  // When the categories differ, LC_ALL lists each with its own locale. Once all agree, as after
  // the reset to "C" below, it is a single name.
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)),
            u"LC_COLLATE=C;LC_CTYPE=C;LC_MONETARY=C;LC_NUMERIC=English_United States.1252;LC_TIME=C");
  EXPECT_EQ(_wsetlocale(LC_NUMERIC, u"Klingon"), nullptr);  // unknown: refused, nothing changes
  EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, nullptr)), u"English_United States.1252");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, u"english_united kingdom")), u"English_united kingdom.1252");
  EXPECT_EQ(_wsetlocale(LC_NUMERIC, u"English_Germany.850"), nullptr);
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"C")), u"C");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, nullptr)), u"C");
  EXPECT_EQ(_wsetlocale(-12345, u"C"), nullptr);
}

TEST(Number, ScanCounterEscape) {
  struct Row {
    const char16_t* text;
    int result;
    int inc, rep;
  };
  const Row rows[] = {
      {u"CNT5;3@rest", 2, 5, 3}, {u"CNT-2;10@", 2, -2, 10}, {u"CNT+0x10;010@", 2, 16, 8},  // %i takes bases
      {u"CNTx;1@", 0, 0, 0},     {u"CNT5", 1, 5, 0},       {u"CNT5;", 1, 5, 0},
      {u"CNT", -1, 0, 0},        {u"", -1, 0, 0},          {u"XNT5;3@", 0, 0, 0},
      {u"CNT 7; 8@", 2, 7, 8},   {u"CNT99999999999;1@", 2, INT_MAX, 1},  // clamped to the field
  };
  // The result counts converted fields. Text that runs out before the first field gives -1, while
  // a mismatch gives 0, as with "XNT5;3@". Both variables start at 0, so a field that was not
  // reached still reads 0.
  for (const Row& r : rows) {
    int inc = 0, rep = 0;
    EXPECT_EQ(swscanf(r.text, u"CNT%i;%i@", &inc, &rep), r.result) << CStringW(r.text).ToUtf8();
    EXPECT_EQ(inc, r.inc) << CStringW(r.text).ToUtf8();
    EXPECT_EQ(rep, r.rep) << CStringW(r.text).ToUtf8();
  }
}

TEST(Number, ScanConversions) {
  WCHAR word[16] = {};
  WCHAR rest[16] = {};
  char narrow[16] = {};
  double d = 0;
  float f = 0;
  int n = -1, x = 0;
  short h = 0;
  // %n stores the characters read so far, here 18 with the two leading spaces, and is not counted,
  // so five targets give a result of 4.
  EXPECT_EQ(swscanf(u"  name 2.5 0.25 ff", u"%s %lf %f %x%n", word, &d, &f, &x, &n), 4);
  EXPECT_EQ(std::u16string(word), u"name");
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(x, 255);
  EXPECT_EQ(n, 18);

  EXPECT_EQ(swscanf(u"abcdef", u"%3s%s", word, rest), 2);  // width limits a field
  EXPECT_EQ(std::u16string(word), u"abc");
  EXPECT_EQ(std::u16string(rest), u"def");

  // Unlike %s, a scan set stops only at a character outside it, so the space in "va lue" is kept
  // and the semicolon ends the field.
  EXPECT_EQ(swscanf(u"key=va lue;x", u"%[a-z]=%[^;]", word, rest), 2);
  EXPECT_EQ(std::u16string(word), u"key");
  EXPECT_EQ(std::u16string(rest), u"va lue");

  WCHAR chars[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(swscanf(u" xyz", u"%3c", chars), 1);  // %c does not skip white space, no NUL
  EXPECT_EQ(chars[0], u' ');
  EXPECT_EQ(chars[2], u'y');
  EXPECT_EQ(chars[3], u'#');

  EXPECT_EQ(swscanf(u"12 34", u"%*d %hd", &h), 1);  // '*' skips a field without counting it
  EXPECT_EQ(h, 34);
  // The value is clamped to the 16-bit target. Plain truncation would have stored 70000 - 65536 =
  // 4464.
  EXPECT_EQ(swscanf(u"70000", u"%hd", &h), 1);
  EXPECT_EQ(h, SHRT_MAX);
  EXPECT_EQ(swscanf(u"\u20ACuro", u"%S", narrow), 1);  // narrow target in 1252
  EXPECT_EQ(std::string(narrow), "\x80uro");
  EXPECT_EQ(swscanf(u"50% done", u"%d%% %s", &x, word), 2);
  EXPECT_EQ(std::u16string(word), u"done");
  // White space alone counts as running out of input before any conversion, hence -1. In the next
  // check one field was already stored, so the result is 1.
  EXPECT_EQ(swscanf(u"   ", u"%d", &x), -1);
  EXPECT_EQ(swscanf(u"7", u"%d %d", &x, &n), 1);
}
