// The wide-printf formatter: conversions, flags and lengths, float output, the bounded and
// limited entry points, the ANSI form and CStringW::Format.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/Format.h"
#include "platform/text/String.h"

namespace {

std::string Utf8(const std::u16string& s) { return CStringW(s).ToUtf8(); }

// The output is formatted while the table is being built, so a crash inside the formatter comes
// before the first comparison and without a row name. The two pointers refer to string literals
// and need no owner.
struct Case {
  std::string got;
  const char* want;
  const char* what;
};

// The expected text comes first so that the rest can pass unchanged to QvFormat. The stringized
// arguments become the label of a failing row.
#define FMT(want, ...) Case{Utf8(QvFormat(__VA_ARGS__)), want, #__VA_ARGS__}

// QvFormatV wants a va_list, which takes a variadic function to build. Going through here also
// lets a test pass a null format, or an output string that already holds text.
int CallFormatV(std::u16string& out, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = QvFormatV(out, fmt, ap);
  va_end(ap);
  return n;
}

int CallFormatAV(std::string& out, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = QvFormatAV(out, fmt, ap);
  va_end(ap);
  return n;
}

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the wrong rows of a
// table.
void CheckAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace

TEST(Format, StringsAndCharacters) {
  const LPCWSTR nullWide = nullptr;
  const char* nullNarrow = nullptr;
  CheckAll({
      FMT("Printer 'Lab 1' installed", u"Printer '%s' installed", u"Lab 1"),
      FMT("Exception in function 'DrvSplClose'", u"Exception in function '%S'", "DrvSplClose"),
      FMT("\u20AC\u00E4", u"%S", "\x80\xE4"),  // narrow text is ANSI 1252
      FMT("(null)|(null)", u"%s|%S", nullWide, nullNarrow),
      FMT("(nu", u"%.3s", nullWide),
      FMT("abc", u"%.3s", u"abcdef"),
      FMT("  abc|abc  |", u"%5s|%-5s|", u"abc", u"abc"),
      FMT("wide narrow wide", u"%ls %hs %ws", u"wide", "narrow", u"wide"),
      FMT("x\u20ACy", u"%c%C%c", u'x', '\x80', u'y'),
      FMT("\u0141", u"%lc", 0x141),
      FMT("   Z", u"%4c", u'Z'),
      FMT("100% sure", u"100%% sure"),
  });
}

TEST(Format, Integers) {
  // The narrowing rows follow from the width: -42 as unsigned is 4294967296 - 42 = 4294967254,
  // 70000 as a short is 70000 - 65536 = 4464, and 200 as a signed char is 200 - 256 = -56. A
  // negative '*' width means left alignment with its absolute value.
  CheckAll({
      FMT("-42 42 4294967254", u"%d %i %u", -42, 42, -42),
      FMT("ff FF 377 0xff 0XFF 0377 0", u"%x %X %o %#x %#X %#o %#x", 255, 255, 255, 255, 255, 255, 0),
      FMT("+5 -5  5", u"%+d %+d % d", 5, -5, 5),
      FMT("00042|42   |-0042", u"%05d|%-5d|%05d", 42, 42, -42),
      FMT("  042|-042|", u"%5.3d|%.3d|", 42, -42),
      FMT("||     |", u"|%.0d|%5.0d|", 0, 0),  // precision 0 prints no digit for 0
      FMT("   042", u"%06.3d", 42),            // precision turns the '0' flag off
      FMT("4464 -56 200", u"%hd %hhd %hhu", 70000, 200, 200),
      FMT("-1 4294967295", u"%ld %lu", -1, -1),  // 'l' is 32-bit, as LONG
      FMT("-9223372036854775808 18446744073709551615", u"%lld %llu", INT64_MIN, UINT64_MAX),
      FMT("-9223372036854775808 18446744073709551615 7fffffffffffffff", u"%I64d %I64u %I64x", INT64_MIN,
          UINT64_MAX, INT64_MAX),
      FMT("-7 4294967295", u"%I32d %I32u", -7, 0xFFFFFFFFu),
      FMT("12345678901 12345678901 -3", u"%zu %Iu %zd", size_t{12345678901}, size_t{12345678901}, ptrdiff_t{-3}),
      FMT("0000000000001234", u"%p", reinterpret_cast<void*>(0x1234)),
      FMT("   12|12   |12   |012", u"%*d|%-*d|%*d|%.*d", 5, 12, 5, 12, -5, 12, 3, 12),
      FMT("12|abc", u"%.*d|%.*s", -1, 12, -1, u"abc"),  // a negative '*' precision is none
      FMT("1.23", u"%i.%u%u", 1, 2, 3),
      FMT("\\StringFileInfo\\040904e4\\kvoDriverType", u"\\StringFileInfo\\%04x%04x\\kvoDriverType", 0x409, 0x4e4),
      FMT(" +5m", u" %+d%s", 5, u"m"),
  });
}

TEST(Format, FloatingPoint) {
  // %g turns to the exponent form when the exponent is below -4 or not below the precision: 0.0001
  // stays as it is and 0.00001 does not, 100000 (exponent 5) stays and 1e6 does not. '#' keeps the
  // trailing zeros and the point. In "%.0e" 15.0 is an exact tie between 1e+01 and 2e+01 and goes
  // to the even digit.
  CheckAll({
      FMT("3.141593 3.14 3", u"%f %.2f %.0f", M_PI, M_PI, M_PI),
      FMT("120.000000 1.5", u"%lf %.1lf", 120.0, 1.5),
      FMT("Label 102 * 51 mm", u"%s %.lf * %.lf %s", u"Label", 101.6, 50.8, u"mm"),  // "." alone is precision 0
      FMT("2.67", u"%.2f", 2.675),  // the binary value lies below the half
      FMT("1.234568e+04 1.234568E+04 2e+01", u"%e %E %.0e", 12345.678, 12345.678, 15.0),
      FMT("1e-300", u"%g", 1e-300),
      FMT("0.0001 1e-05 100000 1e+06 1.23457e+08", u"%g %g %g %g %g", 0.0001, 0.00001, 100000.0, 1e6, 123456789.0),
      FMT("0.000123 1E-10 0", u"%.3g %G %g", 0.0001234, 1e-10, 0.0),
      FMT("1.00000 3. 3.e+00", u"%#g %#.0f %#.0e", 1.0, 3.0, 3.0),
      FMT("     3.142|3.14      |+2.5|-000003.50", u"%10.3f|%-10.2f|%+.1f|%010.2f", M_PI, M_PI, 2.5, -3.5),
      FMT("-0.000000", u"%f", -0.0),
      FMT("inf -inf INF nan   nan", u"%f %f %F %f %5.1f", INFINITY, -INFINITY, INFINITY, NAN, NAN),
      FMT("     inf", u"%08f", INFINITY),  // zeros never pad an infinity
      FMT("0x1p+0 0X1.8P+1", u"%a %A", 1.0, 3.0),
      FMT("1.25e+300", u"%g", 1.25e300),
      FMT("100000000000000000000.000000", u"%f", 1e20),
  });
}

TEST(Format, LongPrecisionsArePaddedWithZeros) {
  // 0.5 is exact in binary, so the 1199 decimals after the 5 must be zeros. With "0." in front the
  // length is 1200 + 2.
  const std::u16string s = QvFormat(u"%.1200f", 0.5);
  ASSERT_EQ(s.size(), 1202u);
  EXPECT_EQ(s.substr(0, 3), u"0.5");
  EXPECT_EQ(s.find_first_not_of(u'0', 3), std::u16string::npos);
}

TEST(Format, OddDirectivesAreCopied) {
  // The start value shows that %n stores nothing. Its pointer must still be consumed, or the
  // second %d in the last row would read it in place of the 2.
  int n = 7;
  CheckAll({
      FMT("%y then 3", u"%y then %d", 3),   // unknown: copied, no argument taken
      FMT("50%", u"50%"),                   // a lone '%' at the end
      FMT("ab%-5", u"ab%-5"),
      FMT("12", u"%d%n%d", 1, &n, 2),       // %n takes its pointer and writes nothing
  });
  EXPECT_EQ(n, 7);
}

TEST(Format, FailuresGiveMinusOne) {
  // The string starts with text so that the check for empty proves the failing call cleared it.
  std::u16string out = u"old";
  EXPECT_EQ(CallFormatV(out, nullptr), -1);
  EXPECT_TRUE(out.empty());
  // A runaway width fails instead of allocating gigabytes.
  EXPECT_EQ(_scwprintf(u"%*d", INT_MAX, 1), -1);
  // The precision is limited as the width is.
  EXPECT_EQ(_scwprintf(u"%.*f", INT_MAX, 1.0), -1);
  // The count leaves out the terminator: "abc=12" is 6.
  EXPECT_EQ(_scwprintf(u"%s=%d", u"abc", 12), 6);
}

TEST(Format, WsprintfLimitsOutputAndHasNoFloats) {
  // The buffer is longer than the 1024 cells wsprintfW may use, so the cells behind the limit can
  // be inspected.
  WCHAR buf[1100];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(wsprintfW(buf, u"%f|%d|%s", 5, u"x"), 6);  // %f is copied and takes no argument
  EXPECT_EQ(std::u16string(buf), u"%f|5|x");

  std::fill(std::begin(buf), std::end(buf), u'#');
  const std::u16string longText(2000, u'a');
  // 1023 characters and the terminator fill cells 0 to 1023, so cell 1024 must keep its '#'.
  EXPECT_EQ(wsprintfW(buf, u"%s", longText.c_str()), 1023);
  EXPECT_EQ(buf[1022], u'a');
  EXPECT_EQ(buf[1023], 0);
  EXPECT_EQ(buf[1024], u'#');
}

TEST(Format, BoundedFormattingNeverOverruns) {
  // The count includes the terminator: 7 holds the six characters and the zero, while 6 cuts to
  // five characters and gives -1. The cut text is still terminated.
  struct Row {
    size_t count;
    int result;
    const char16_t* text;
  };
  // "%s-%d" of "abc", 42 is "abc-42" (6 characters).
  const Row rows[] = {
      {16, 6, u"abc-42"}, {7, 6, u"abc-42"}, {6, -1, u"abc-4"}, {2, -1, u"a"}, {1, -1, u""},
  };
  for (const Row& r : rows) {
    // Longer than the largest count in the table, so buf[r.count] is a valid cell to check.
    WCHAR buf[20];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(swprintf(buf, r.count, u"%s-%d", u"abc", 42), r.result) << r.count;
    EXPECT_EQ(std::u16string(buf), r.text) << r.count;
    EXPECT_EQ(buf[r.count], u'#') << "written past the buffer, count " << r.count;
  }
  // A count of 0 leaves no room even for a terminator, so the first cell must stay untouched.
  WCHAR keep[4] = {u'#', u'#', 0, 0};
  EXPECT_EQ(swprintf(keep, 0, u"abc"), -1);
  EXPECT_EQ(keep[0], u'#');
  EXPECT_EQ(swprintf(nullptr, 10, u"abc"), -1);
}

TEST(Format, SecureFormWithCount) {
  WCHAR buf[8];
  // The 8 is the size of the buffer and the 3 the most characters to write.
  EXPECT_EQ(_snwprintf_s(buf, 8, 3, u"%s", u"abcdef"), -1);  // cut to the count asked for
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(_snwprintf_s(buf, 8, 7, u"%s", u"abc"), 3);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // Cleared first, because a value left by an earlier call would satisfy the ERANGE check below.
  errno = 0;
  EXPECT_EQ(_snwprintf_s(buf, 8, 20, u"%s", u"abcdefghij"), -1);  // does not fit and may not be cut
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(errno, ERANGE);
  // _TRUNCATE allows the cut that the count of 20 did not: seven characters and the terminator
  // fill the 8 cells.
  EXPECT_EQ(_snwprintf_s(buf, 8, _TRUNCATE, u"%s", u"abcdefghij"), -1);
  EXPECT_EQ(std::u16string(buf), u"abcdefg");
}

TEST(Format, AnsiFormatter) {
  // In the narrow form %s takes narrow text and %S wide text, the reverse of the wide form. U+0100
  // has no place in code page 1252 and becomes '?', while U+0153 becomes 0x9C.
  EXPECT_EQ(QvFormatA("%s|%S|%c|%C", "\x80uro", u"\u20AC\u0100", 'x', u'\u0153'), "\x80uro|\x80?|x|\x9C");
  EXPECT_EQ(QvFormatA("%d %.1f %hs %ls", -3, 2.26, "n", u"w"), "-3 2.3 n w");
  std::string out = "old";
  EXPECT_EQ(CallFormatAV(out, nullptr), -1);
  EXPECT_TRUE(out.empty());
}

TEST(Format, OutputMayHoldTheFormatAndArguments) {
  std::u16string out = u"abc";
  // The arguments point into the output string itself, so the result has to be complete before the
  // string is changed.
  EXPECT_EQ(CallFormatV(out, u"%s-%s", out.c_str(), out.c_str()), 7);
  EXPECT_EQ(out, u"abc-abc");
  out = u"<%d>";
  EXPECT_EQ(CallFormatV(out, out.c_str(), 5), 3);
  EXPECT_EQ(out, u"<5>");
  std::string narrow = "x%sy";
  // Inserted text is not scanned for directives again: "x", then "x%sy", then "y" gives six
  // characters with the "%s" intact.
  EXPECT_EQ(CallFormatAV(narrow, narrow.c_str(), narrow.c_str()), 6);
  EXPECT_EQ(narrow, "xx%syy");
}

TEST(Format, CStringFormatAndAppend) {
  CStringW s(u"abc");
  s.Format(u"[%s|%s]", s.GetString(), s.GetString());  // its own text as argument
  EXPECT_EQ(s, u"[abc|abc]");
  // The argument is the text as it was before the call, so the old contents appear once more after
  // the 7.
  s.AppendFormat(u"%d%s", 7, s.GetString());
  EXPECT_EQ(s, u"[abc|abc]7[abc|abc]");
  s.Format(u"%s\r\nPrint Succeded.\r\nPage(s)= %i", u"P", 3);
  EXPECT_EQ(s, u"P\r\nPrint Succeded.\r\nPage(s)= 3");
}
