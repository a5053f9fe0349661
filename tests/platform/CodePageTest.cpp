// The ANSI code page (1252) and UTF-8 conversions: the byte table, unmappable characters, the
// buffer protocol and its last-error codes, and malformed UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/LastError.h"
#include "platform/text/CodePage.h"

namespace {

// Calls the conversion twice with the same flags: the first call, with no buffer, yields the
// length, and the second fills a string of exactly that length. A count of 0 skips the second
// call, so empty input and a failed conversion both come back as an empty string.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n) MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// Uses the same two calls as ToWide. The default character goes to both, so that the measured
// length fits the bytes written, and the flag shows what the last call made reported.
std::string ToBytes(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr, LPCSTR def = nullptr) {
  const int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, def, usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  if (n) WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, def, usedDefault);
  return out;
}

}  // namespace

TEST(CodePage, AnsiByteTable) {
  struct Row {
    BYTE byte;
    WCHAR wide;
  };
  // The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no printable character and map to the control
  // code of the same value, so that they too can be converted back.
  const Row rows[] = {
      {0x41, u'A'},     {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
      {0x90, 0x0090},   {0x92, 0x2019}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
      {0xE4, 0x00E4},   {0xFF, 0x00FF}, {0x00, 0x0000},
  };
  for (const Row& r : rows) {
    // The cast makes a failure print a hex number; a BYTE would stream as a character.
    EXPECT_EQ(AnsiToWide(r.byte), r.wide) << std::hex << int{r.byte};
    BYTE back = 0;
    EXPECT_TRUE(WideToAnsi(r.wide, &back));
    EXPECT_EQ(back, r.byte);
  }
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePage, EveryAnsiByteRoundTrips) {
  std::string all;
  // The counter is an int because a BYTE would wrap to 0 and never end the loop. Byte 0 is left to
  // the table test.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (UINT cp : {UINT{CP_ACP}, UINT{CP_1252}}) {
    const std::u16string wide = ToWide(cp, all);
    ASSERT_EQ(wide.size(), all.size());
    // Starts as TRUE, so the check for FALSE proves that the conversion wrote the flag.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToBytes(cp, wide, &usedDefault), all);
    EXPECT_FALSE(usedDefault);
  }
}

TEST(CodePage, UnmappableCharactersBecomeTheDefault) {
  struct Row {
    std::u16string text;
    LPCSTR def;
    std::string want;
    BOOL used;
  };
  const Row rows[] = {
      {u"A\u0100B", nullptr, "A?B", TRUE},
      {u"A\u0100B", "*", "A*B", TRUE},
      {u"x\U0001F600y", nullptr, "x?y", TRUE},  // a surrogate pair is one character
      {u"\u20AC\u201C\u201D", nullptr, "\x80\x93\x94", FALSE},
      {u"\xDC00", nullptr, "?", TRUE},          // a lone surrogate
  };
  for (const Row& r : rows) {
    // -1 is neither TRUE nor FALSE, so a flag left unwritten fails in each row.
    BOOL used = -1;
    EXPECT_EQ(ToBytes(CP_ACP, r.text, &used, r.def), r.want);
    EXPECT_EQ(used, r.used);
  }
}

TEST(CodePage, BufferProtocol) {
  // -1 counts the NUL; a zero size asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");

  SetLastError(0);
  // Room for the three letters but not for the NUL: the call must fail with 0 instead of cutting
  // the text short.
  WCHAR small[3] = {u'#', u'#', u'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // U+00E4 takes two bytes, C3 A4, and the NUL a third, so the two-byte buffer below is one short.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E4", -1, nullptr, 0, nullptr, nullptr), 3);
  char narrow[2];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E4", -1, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  struct Bad {
    UINT cp;
    LPCSTR src;
    int srcLen;
    int dstLen;
    bool nullDst;
  };
  const Bad bad[] = {
      {CP_ACP, nullptr, 3, 10, false},  // no source
      {CP_ACP, "abc", 0, 10, false},    // empty source
      {CP_ACP, "abc", 3, -1, false},    // negative output size
      {CP_ACP, "abc", 3, 10, true},     // output size without a buffer
      {437, "abc", 3, 10, false},       // a code page the layer lacks
  };
  for (const Bad& b : bad) {
    WCHAR out[10];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(b.cp, 0, b.src, b.srcLen, b.nullDst ? nullptr : out, b.dstLen), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // UTF-8 has no default character.
  BOOL used = FALSE;
  // Asking for the used-default flag is an error with UTF-8 even when only the size is wanted and
  // the text would convert.
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, Utf8Decoding) {
  struct Row {
    std::string bytes;
    std::u16string want;
  };
  // Each byte of a malformed sequence becomes its own U+FFFD: E2 82 cut short gives two, F4 90 80
  // 80 gives four. Literals are split where a hex digit follows, since "\xFFB" would read as one
  // escape.
  const Row rows[] = {
      {"a\xC3\xA4\xE2\x82\xAC", u"a\u00E4\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"A\xFF" "B", u"A\uFFFDB"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},          // overlong NUL
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xEF\xBF\xBD", u"\uFFFD"},            // a real replacement character
      {"ab\xC3\xA4" "cd\xE2\x82\xAC" "efgh", u"ab\u00E4cd\u20ACefgh"},  // ASCII runs between others
      {"x\xE2\x82" "yz", u"x\uFFFD\uFFFDyz"},  // a sequence cut short by ASCII
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ToWide(CP_UTF8, r.bytes), r.want);
    EXPECT_EQ(QvUtf8ToUtf16(r.bytes), r.want);
    // Every valid text comes back as it went.
    if (r.want.find(u'\uFFFD') == std::u16string::npos) {
      // Replaced bytes cannot be recovered, as U+FFFD encodes to EF BF BD whatever stood there
      // before. The filter also passes over the row with a real U+FFFD.
      EXPECT_EQ(ToBytes(CP_UTF8, r.want), r.bytes);
      EXPECT_EQ(QvUtf16ToUtf8(r.want), r.bytes);
    }
  }
  EXPECT_EQ(QvUtf16ToUtf8(u"ab\xD800" u"cd\xDC00"), "ab\xEF\xBF\xBD" "cd\xEF\xBF\xBD");  // lone surrogates

  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "A\xFF", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // The strict flag must judge the bytes and not the decoded result: a correctly encoded U+FFFD is
  // valid and counts as one unit.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF\xBD", 3, nullptr, 0), 1);
  EXPECT_EQ(ToBytes(CP_UTF8, u"\U0001F600\u00E4"), "\xF0\x9F\x98\x80\xC3\xA4");
}
