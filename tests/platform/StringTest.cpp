// CStringW and the C-string helpers: clamped parts, search, trimming, replacing, tokens, the
// buffer protocol, aliasing of a string's own text, and the case-folding rule.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/text/String.h"

namespace {

// The tables compare in UTF-8, so expected values can be plain char literals and a mismatch prints
// as readable text.
std::string U8(const CStringW& s) { return s.ToUtf8(); }

}  // namespace

TEST(CStringW, ConcatenatesAndSplits) {
  CStringW s(u"abc");
  s += u"def";
  // The second argument is a count, not an end index: three characters from index 2 are "cde".
  EXPECT_EQ(s.Mid(2, 3), CStringW(u"cde"));
  EXPECT_EQ(s.CompareNoCase(u"ABCDEF"), 0);
}

TEST(CStringW, PartsAreClamped) {
  const CStringW s(u"abcdef");
  struct Row {
    CStringW got;
    const char* want;
    const char* what;
  };
  // A negative start moves to 0 and leaves the count alone, so Mid(-1,3) is "abc" and not "ab". A
  // negative count gives an empty string. In Mid(1,INT_MAX) the sum of start and count does not
  // fit in an int, so the end must not be found by adding the two unchecked.
  const Row rows[] = {
      {s.Mid(-1, 3), "abc", "Mid(-1,3)"},     {s.Mid(4, 10), "ef", "Mid(4,10)"},
      {s.Mid(7), "", "Mid(7)"},               {s.Mid(2, -1), "", "Mid(2,-1)"},
      {s.Mid(-5), "abcdef", "Mid(-5)"},       {s.Mid(1, INT_MAX), "bcdef", "Mid(1,INT_MAX)"},
      {s.Mid(INT_MAX, INT_MAX), "", "Mid(INT_MAX,INT_MAX)"},
      {s.Left(-1), "", "Left(-1)"},           {s.Left(99), "abcdef", "Left(99)"},
      {s.Right(2), "ef", "Right(2)"},         {s.Right(99), "abcdef", "Right(99)"},
      {s.Right(-3), "", "Right(-3)"},         {s.SpanIncluding(u"cba"), "abc", "SpanIncluding"},
      {s.SpanExcluding(u"dx"), "abc", "SpanExcluding"}, {s.SpanIncluding(u"x"), "", "SpanIncluding(x)"},
  };
  for (const Row& r : rows) EXPECT_EQ(U8(r.got), r.want) << r.what;
}

TEST(CStringW, Search) {
  const CStringW s(u"abcabc");
  struct Row {
    int got, want;
    const char* what;
  };
  // A start inside the text does not change what the result means: Find(bc,2) answers 4, counted
  // from the beginning of the string. Starting at the length (6) or beyond it finds nothing. A
  // negative start also answers -1, where Mid would move it to 0.
  const Row rows[] = {
      {s.Find(u'c'), 2, "Find(c)"},          {s.Find(u'c', 3), 5, "Find(c,3)"},
      {s.Find(u'c', 6), -1, "Find(c,6)"},    {s.Find(u'a', -1), -1, "Find(a,-1)"},
      {s.Find(u"bc"), 1, "Find(bc)"},        {s.Find(u"bc", 2), 4, "Find(bc,2)"},
      {s.Find(u"bc", 7), -1, "Find(bc,7)"},  {s.Find(u"x"), -1, "Find(x)"},
      {s.Find(nullptr), -1, "Find(null)"},   {s.ReverseFind(u'a'), 3, "ReverseFind(a)"},
      {s.ReverseFind(u'x'), -1, "ReverseFind(x)"}, {CStringW().ReverseFind(u'a'), -1, "empty ReverseFind"},
      {s.FindOneOf(u"xc"), 2, "FindOneOf"},  {s.FindOneOf(u"xyz"), -1, "FindOneOf none"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST(CStringW, TrimAndChange) {
  struct Row {
    CStringW got;
    const char* want;
    const char* what;
  };
  // Each operation changes a fresh string in place and its own return value is dropped here, so
  // the returned counts are checked after the table.
  auto trimmed = [](const char16_t* text, auto op) {
    CStringW s(text);
    op(s);
    return s;
  };
  // Replace goes from left to right over matches that do not overlap: in "aaaaa" the pairs at 0
  // and 2 become "b" and the last "a" stays, giving "bba". Text it has put in is not searched
  // again, or "a" to "aa" would never end. Delete(-1,2) moves the index to 0 and still takes two
  // characters. An empty search text changes nothing.
  const Row rows[] = {
      {trimmed(u"  a b \t\r\n", [](CStringW& s) { s.Trim(); }), "a b", "Trim"},
      {trimmed(u" \t ", [](CStringW& s) { s.Trim(); }), "", "Trim blanks"},
      {trimmed(u"xxaxx", [](CStringW& s) { s.TrimLeft(u'x'); }), "axx", "TrimLeft(x)"},
      {trimmed(u"xxaxx", [](CStringW& s) { s.TrimRight(u'x'); }), "xxa", "TrimRight(x)"},
      {trimmed(u"xyaxy", [](CStringW& s) { s.Trim(u"yx"); }), "a", "Trim(set)"},
      {trimmed(u"aaa", [](CStringW& s) { s.Replace(u"a", u"aa"); }), "aaaaaa", "Replace growing"},
      {trimmed(u"aaaaa", [](CStringW& s) { s.Replace(u"aa", u"b"); }), "bba", "Replace shrinking"},
      {trimmed(u"a-b-c", [](CStringW& s) { s.Replace(u"-", nullptr); }), "abc", "Replace with null"},
      {trimmed(u"abc", [](CStringW& s) { s.Replace(u"", u"x"); }), "abc", "Replace empty"},
      {trimmed(u"a.b.c", [](CStringW& s) { s.Replace(u'.', u','); }), "a,b,c", "Replace char"},
      {trimmed(u"banana", [](CStringW& s) { s.Remove(u'a'); }), "bnn", "Remove"},
      {trimmed(u"abc", [](CStringW& s) { s.Insert(-5, u'x'); }), "xabc", "Insert(-5)"},
      {trimmed(u"abc", [](CStringW& s) { s.Insert(99, u"yz"); }), "abcyz", "Insert(99)"},
      {trimmed(u"abcdef", [](CStringW& s) { s.Delete(4, 99); }), "abcd", "Delete past end"},
      {trimmed(u"abcdef", [](CStringW& s) { s.Delete(-1, 2); }), "cdef", "Delete(-1,2)"},
      {trimmed(u"abcdef", [](CStringW& s) { s.Delete(9, 2); }), "abcdef", "Delete(9)"},
      {trimmed(u"abcdef", [](CStringW& s) { s.Truncate(3); }), "abc", "Truncate"},
      {trimmed(u"abc", [](CStringW& s) { s.MakeReverse(); }), "cba", "MakeReverse"},
  };
  for (const Row& r : rows) EXPECT_EQ(U8(r.got), r.want) << r.what;
  CStringW s(u"aaa");
  // The result is the number of replacements (3), not the new length (6). Remove then counts the
  // six characters it takes out of "aaaaaa".
  EXPECT_EQ(s.Replace(u"a", u"aa"), 3);
  EXPECT_EQ(s.Remove(u'a'), 6);
}

TEST(CStringW, Tokenize) {
  struct Row {
    const char16_t* text;
    const char16_t* delims;
    std::vector<std::string> tokens;
  };
  // A run of delimiters counts as one and those at either end give no empty token. With no
  // delimiters the whole text is one token.
  const Row rows[] = {
      {u"a,,b;c", u",;", {"a", "b", "c"}},
      {u",,a,", u",", {"a"}},
      {u"", u",", {}},
      {u",,,", u",", {}},
      {u"one", u"", {"one"}},
  };
  for (const Row& r : rows) {
    const CStringW s(r.text);
    std::vector<std::string> got;
    int pos = 0;
    // The bound keeps a Tokenize that never reports the end from hanging the test; the check of
    // pos after the loop then fails.
    for (int guard = 0; guard < 10; ++guard) {
      CStringW t = s.Tokenize(r.delims, pos);
      // The end is told by pos, not by the token, and only on the call after the last token:
      // "a,,b;c" takes four calls, three for the tokens and one that sets pos to -1.
      if (pos < 0) {
        EXPECT_TRUE(t.IsEmpty());
        break;
      }
      got.push_back(U8(t));
    }
    EXPECT_EQ(got, r.tokens) << CStringW(r.text).ToUtf8();
    EXPECT_EQ(pos, -1) << CStringW(r.text).ToUtf8();
  }
}

TEST(CStringW, BufferProtocol) {
  CStringW s(u"keep");
  LPWSTR p = s.GetBuffer(10);
  EXPECT_EQ(std::u16string(p, 4), u"keep");  // the text stays in the buffer
  const char16_t hello[] = u"hello";
  // Six units are the five letters and the NUL, which ReleaseBuffer without a length needs to find
  // the new end.
  std::copy(hello, hello + 6, p);
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"hello");
  EXPECT_EQ(s.GetLength(), 5);

  p = s.GetBuffer(0);
  p[2] = 0;
  s.ReleaseBuffer();  // up to the first NUL
  EXPECT_EQ(s, u"he");

  // The length is set beforehand, so the four characters are written without a NUL. The explicit
  // count passed to ReleaseBuffer then cuts the text to three.
  p = s.GetBufferSetLength(4);
  const char16_t wxyz[] = u"wxyz";
  std::copy(wxyz, wxyz + 4, p);
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, u"wxy");
  s.ReleaseBuffer(99);  // longer than the text: ignored
  EXPECT_EQ(s, u"wxy");

  CStringW empty;
  p = empty.GetBuffer(3);
  p[0] = u'q';
  p[1] = 0;
  empty.ReleaseBuffer();
  EXPECT_EQ(empty, u"q");
}

TEST(CStringW, OwnTextAsArgument) {
  // Every argument below points into the string's own buffer, so a method that moves or overwrites
  // that buffer before it has taken the text would read the wrong characters.
  CStringW s(u"abcdef");
  s = s.GetString() + 2;
  EXPECT_EQ(s, u"cdef");
  s += s.GetString();
  EXPECT_EQ(s, u"cdefcdef");
  // "cd", then the whole old text "cdefcdef", then the rest "efcdef".
  s.Insert(2, s.GetString());
  EXPECT_EQ(s, u"cdcdefcdefefcdef");
  s = CStringW(u"a-b");
  // The replacement is the old text "a-b", whose own dash must not be replaced in turn: "a" +
  // "a-b" + "b".
  s.Replace(u"-", s.GetString());
  EXPECT_EQ(s, u"aa-bb");
  s.Append(s.GetString(), 2);
  EXPECT_EQ(s, u"aa-bbaa");
}

TEST(CStringW, ConstructionAndConversion) {
  // The casts choose between the wide and the narrow constructor; null makes an empty string in
  // both.
  EXPECT_TRUE(CStringW(static_cast<LPCWSTR>(nullptr)).IsEmpty());
  EXPECT_TRUE(CStringW(static_cast<LPCSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(CStringW("\x80\x9F\xE9"), u"\u20AC\u0178\u00E9");  // ANSI 1252
  EXPECT_EQ(CStringW(u'x', 3), u"xxx");
  EXPECT_TRUE(CStringW(u'x', -1).IsEmpty());
  EXPECT_EQ(CStringW(u"ab\0cd", 5).GetLength(), 5);  // counted text keeps NULs
  // U+0100 has no place in code page 1252 and becomes a question mark.
  EXPECT_EQ(CStringW(u"\u20AC\u0100").ToAnsi(), "\x80?");
  // The four-byte sequence becomes a surrogate pair, so this string has four UTF-16 units for
  // three characters.
  const CStringW astral = CStringW::FromUtf8("a\xF0\x9F\x98\x80\xC3\xA4");
  EXPECT_EQ(astral, u"a\U0001F600\u00E4");
  EXPECT_EQ(astral.ToUtf8(), "a\xF0\x9F\x98\x80\xC3\xA4");
  EXPECT_EQ(CStringW(u"\xD800x").ToUtf8(), "\xEF\xBF\xBDx");  // a lone surrogate
}

TEST(CStringW, CompareNoCaseTable) {
  struct Row {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  // The sign follows the folded values: "a" sorts before "B" although its code is the higher one
  // (0x61 against 0x42). Sharp s is not expanded to "SS"; it stays U+00DF, which is above "S".
  const Row rows[] = {
      {u"Printer", u"PRINTER", 0},
      {u"\u00C4\u00D6\u00DC\u00C9\u00D8", u"\u00E4\u00F6\u00FC\u00E9\u00F8", 0},  // Latin-1
      {u"\u00FF", u"\u0178", 0},    // y with diaeresis folds outside Latin-1
      {u"\u00DF", u"SS", 1},        // sharp s folds to itself
      {u"\u00B5", u"\u039C", -1},   // micro sign is not Greek mu
      {u"\u00F7", u"\u00D7", 1},    // division and multiplication signs are not a pair
      {u"\u0141\u0104\u0106", u"\u0142\u0105\u0107", 0},  // Latin Extended-A pairs
      {u"\u0139\u013D\u0147", u"\u013A\u013E\u0148", 0},  // the runs offset by one
      {u"\u0179\u017B\u017D", u"\u017A\u017C\u017E", 0},
      {u"\u0152\u0160", u"\u0153\u0161", 0},
      {u"\u0130", u"i", 1},          // dotted capital I has no pair here
      {u"\u0131", u"I", 1},
      {u"\u03A3", u"\u03C2", 0},     // Greek final sigma
      {u"\u0416\u0401", u"\u0436\u0451", 0},  // Cyrillic
      {u"a", u"B", -1},
      {u"abc", u"ab", 1},
      {u"", u"", 0},
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Row& r : rows) {
    EXPECT_EQ(sign(CStringW(r.a).CompareNoCase(r.b)), r.sign) << CStringW(r.a).ToUtf8();
    // Swapping the arguments must turn the sign round, or an ordering built on the comparison
    // would contradict itself.
    EXPECT_EQ(sign(QvCompareNoCase(r.b, r.a)), -r.sign) << CStringW(r.a).ToUtf8();
  }
  EXPECT_EQ(QvCompareNoCase(nullptr, u""), 0);
  // The strings differ only in their fourth character, so a limit of 3 finds them equal and 4 does
  // not.
  EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
  EXPECT_NE(_wcsnicmp(u"ABCx", u"abcy", 4), 0);
}

TEST(CStringW, UpperAndLowerAgree) {
  // For every character of the folded ranges, upper and lower forms fold to one value.
  for (char32_t c = 1; c < 0x500; ++c) {
    const WCHAR w = static_cast<WCHAR>(c);
    EXPECT_EQ(QvFoldCase(QvToLower(w)), QvFoldCase(w)) << std::hex << static_cast<unsigned>(c);
    if (c != 0x3C2)  // final sigma lowers to itself, its capital to the ordinary sigma
      EXPECT_EQ(QvToLower(QvFoldCase(w)), QvToLower(w)) << std::hex << static_cast<unsigned>(c);
  }
  // Sharp s and the micro sign have no capital here and stay as they are, so lowering the result
  // gives back the starting text.
  CStringW s(u"\u00E0\u00E9\u00FF\u00DF\u00B5\u0101\u013A\u017E");
  s.MakeUpper();
  EXPECT_EQ(s, u"\u00C0\u00C9\u0178\u00DF\u00B5\u0100\u0139\u017D");
  s.MakeLower();
  EXPECT_EQ(s, u"\u00E0\u00E9\u00FF\u00DF\u00B5\u0101\u013A\u017E");
}

TEST(CStringW, CStringHelpers) {
  WCHAR buf[8];
  // The filler makes a write past the terminator visible: a limit of 4 covers indices 0 to 3, and
  // index 4 must still hold it.
  std::fill(std::begin(buf), std::end(buf), u'#');
  lstrcpynW(buf, u"abcdefgh", 4);  // three characters and a NUL
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');
  lstrcpyW(buf, u"ab");
  lstrcatW(buf, u"cd");
  EXPECT_EQ(std::u16string(buf), u"abcd");
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrcmpiW(u"\u00C4bc", u"\u00E4BC"), 0);
  EXPECT_LT(lstrcmpW(u"a", u"b"), 0);
  // The pointer is kept in a variable because the result is compared by address, and two equal
  // literals need not share one.
  const LPCWSTR text = u"label gap";
  EXPECT_EQ(qv_wcsstr(text, u"gap"), text + 6);
  // The result points at the last backslash, so the next character is "c"; the first backslash
  // would give "b".
  EXPECT_EQ(qv_wcsrchr(u"a\\b\\c", u'\\')[1], u'c');
  EXPECT_EQ(qv_wcschr(u"abc", u'x'), nullptr);
}
