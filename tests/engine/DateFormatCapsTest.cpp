// The date-format capability rules: the token table, the split of a format text into tokens,
// the language-list rule, offset units and the validity of whole formats.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/DateFormatCaps.h"

namespace {

// An engine's capability words of group 5 and its language list.
struct FakeEngine {
  std::map<unsigned, int> words;
  CStringW languages;
  int languageQueries = 0;

  DateCapsQuery Caps() const {
    return [this](unsigned index) {
      auto it = words.find(index);
      return it == words.end() ? 0 : it->second;
    };
  }
  DateLanguagesQuery Languages() {
    return [this] {
      ++languageQueries;
      return languages;
    };
  }
  DateTokenCapsQuery TokenCaps() {
    return [this](LPCWSTR token, int& index, int& mask) {
      return ResolveDateTokenCaps(token, index, mask, Caps(), Languages());
    };
  }
  BOOL Valid(const char16_t* format) { return IsDateFormatValidBy(format, TokenCaps(), Caps()); }
};

// The dummy engine answers 1 to every capability question and an empty language list.
FakeEngine Dummy() {
  FakeEngine e;
  for (unsigned i = 0; i < 8; ++i) e.words[i] = 1;
  return e;
}

std::string Joined(const std::vector<CStringW>& tokens) {
  std::string out;
  for (const CStringW& t : tokens) out += "[" + t.ToUtf8() + "]";
  return out;
}

TEST(DateFormatCapsTest, FormatTextsSplitIntoTokens) {
  struct Case {
    const char16_t* format;
    const char* tokens;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"ddddd", "[ddddd]"},
      {u"dddddd", "[ddddd][d]"},
      {u"yyy", "[yyy]"},
      {u"yyyyy", "[yyyy][y]"},
      {u"hhhhh", "[hhhh][h]"},
      {u"mmmmm", "[mmmm][m]"},
      {u"jjj", "[jj][j]"},
      {u"wwsssnn", "[ww][ss][s][nn]"},
      {u"(UK)dd", "[(UK)][dd]"},
      {u"dd(UK)", "[dd][(][U][K][)]"},
      {u"(UK)(FR)", "[(UK)][(][F][R][)]"},
      {u"(U", "[(][U]"},
      {u"(UK", "[(][U][K]"},
      {u"(UKd", "[(][U][K][d]"},
      {u"am|pm", "[am|pm]"},
      {u"am", "[a][m]"},
      {u"am|p", "[a][m][|][p]"},
      {u"hham|pmss", "[hh][am|pm][ss]"},
      {u"dd'.'mm'.'yyyy", "[dd][mm][yyyy]"},
      {u"dd.mm.yyyy", "[dd][.][mm][.][yyyy]"},
      {u"'day' d", "[ ][d]"},
      {u"''", ""},
      {u"'abc", "[a][b][c]"},
      {u"a'b'c", "[a][c]"},
      {u"DD 12", "[D][D][ ][1][2]"},
      {u"dmdm", "[d][m][d][m]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Joined(SplitDateFormat(c.format)), c.tokens) << CStringW(c.format).ToUtf8();
}

TEST(DateFormatCapsTest, TableTokensHaveTheirIndexAndBit) {
  struct Case {
    const char16_t* token;
    int index;
    int mask;
  };
  const std::vector<Case> cases = {
      {u"ddd", 0, 1},        {u"d", 0, 8},         {u"ww", 0, 1 << 15}, {u"h", 2, 1},
      {u"am|pm", 2, 16},     {u"n", 2, 1 << 7},    {u"ss", 2, 1 << 11}, {u"(UK)", 4, 1},
      {u"(NL)", 4, 1 << 10}, {u"(SF)", 4, 1 << 15}, {u"(PO)", 5, 1},    {u"(LT)", 5, 1 << 12},
  };
  for (const Case& c : cases) {
    int index = -1, mask = -1;
    ASSERT_TRUE(FindDateTokenCaps(c.token, index, mask)) << CStringW(c.token).ToUtf8();
    EXPECT_EQ(index, c.index) << CStringW(c.token).ToUtf8();
    EXPECT_EQ(mask, c.mask) << CStringW(c.token).ToUtf8();
  }
  // Exact comparison: case counts, and unknown tokens are not in the table.
  int index = -1, mask = -1;
  for (const char16_t* t : {u"D", u"(uk)", u"yyy", u"AM|PM", u"(XX)"}) {
    EXPECT_FALSE(FindDateTokenCaps(t, index, mask)) << CStringW(t).ToUtf8();
    EXPECT_EQ(index, -1);
  }
  // The table has 53 distinct tokens and bit 9 of index 4 belongs to none.
  for (size_t i = 0; i < 53; ++i)
    for (size_t j = i + 1; j < 53; ++j) EXPECT_NE(CStringW(kDateTokenCaps[i].pszToken), kDateTokenCaps[j].pszToken);
  for (const SDateTokenCap& t : kDateTokenCaps) EXPECT_FALSE(t.nIndex == 4 && t.nBit == 9);
}

TEST(DateFormatCapsTest, TokensOutsideTheTableFollowTheLanguageList) {
  struct Case {
    int word1;
    const char16_t* languages;
    const char16_t* token;
    BOOL result;
    int index, mask;
  };
  const std::vector<Case> cases = {
      {0, u"", u".", FALSE, 0, 0},              // no language list: refused
      {1, u"", u".", TRUE, 1, 1},               // empty list accepts everything
      {1, u"(UK)", u"x", TRUE, 1, 1},           // so does a list of 4 characters
      {1, u"LIST.-/", u".", TRUE, 1, 1},        // found after the first 4 characters
      {1, u"LIST.-/", u":", FALSE, 0, 0},       // not found
      {1, u"LIST.-/", u"L", FALSE, 0, 0},       // only in the dropped first 4
      {1, u"xxxx(XX)(YY)", u"(YY)", TRUE, 1, 1},
      {1, u"xxxx(xx)", u"(XX)", FALSE, 0, 0},   // case counts
      {2, u"", u".", FALSE, 0, 0},              // bit 0 only
  };
  for (const Case& c : cases) {
    FakeEngine e;
    e.words[1] = c.word1;
    e.languages = c.languages;
    int index = 7, mask = 7;
    EXPECT_EQ(ResolveDateTokenCaps(c.token, index, mask, e.Caps(), e.Languages()), c.result)
        << CStringW(c.languages).ToUtf8() << " " << CStringW(c.token).ToUtf8();
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(mask, c.mask);
  }
  // An empty token is accepted and leaves the outputs alone; a table token never reads the list.
  FakeEngine e;
  e.words[1] = 1;
  int index = 7, mask = 9;
  EXPECT_TRUE(ResolveDateTokenCaps(u"", index, mask, e.Caps(), e.Languages()));
  EXPECT_EQ(index, 7);
  EXPECT_EQ(mask, 9);
  EXPECT_TRUE(ResolveDateTokenCaps(u"dd", index, mask, e.Caps(), e.Languages()));
  EXPECT_EQ(e.languageQueries, 0);
}

TEST(DateFormatCapsTest, FormatValidity) {
  // Days, months and four-digit years, hours and minutes, the UK prefix; dots by the list.
  FakeEngine e;
  e.words[0] = (1 << 4) | (1 << 8) | (1 << 13);  // dd mm yyyy
  e.words[2] = (1 << 1) | (1 << 8);              // hh nn
  e.words[4] = 1;                                // (UK)
  e.words[1] = 1;
  e.languages = u"LIST.";
  struct Case {
    const char16_t* format;
    BOOL valid;
  };
  const std::vector<Case> cases = {
      {u"", TRUE},
      {u"dd'.'mm'.'yyyy", TRUE},
      {u"dd.mm.yyyy", TRUE},     // the dot is in the language list
      {u"dd/mm/yyyy", FALSE},    // the slash is not
      {u"dd'/'mm'/'yyyy", TRUE},
      {u"d", FALSE},             // bit 3 is not set
      {u"yy", FALSE},
      {u"yyy", FALSE},           // unknown token, not in the list
      {u"(UK)dd", TRUE},
      {u"dd(UK)", FALSE},        // "(" is no prefix there
      {u"(FR)dd", FALSE},
      {u"hh'h'nn", TRUE},
      {u"hh:nn", FALSE},
      {u"am|pm", FALSE},
      {u"'unclosed", FALSE},     // the letters after a lone apostrophe are tokens
  };
  for (const Case& c : cases) EXPECT_EQ(e.Valid(c.format), c.valid) << CStringW(c.format).ToUtf8();

  // Without the language-list bit, literal text has to be quoted.
  e.words[1] = 0;
  EXPECT_FALSE(e.Valid(u"dd.mm.yyyy"));
  EXPECT_TRUE(e.Valid(u"dd'.'mm'.'yyyy"));
}

TEST(DateFormatCapsTest, DummyEngineSupportsOnlyBitZeroOfEachWord) {
  FakeEngine dummy = Dummy();
  std::vector<int> supported;
  for (int kind = -1; kind <= 27; ++kind)
    if (IsDateTokenKindSupported(kind, dummy.Caps())) supported.push_back(kind);
  EXPECT_EQ(supported, (std::vector<int>{12, 17}));  // "ddd" and "h"
  std::vector<int> units;
  for (int unit = -1; unit <= 8; ++unit)
    if (IsDateOffsetUnitSupportedBy(unit, dummy.Caps())) units.push_back(unit);
  EXPECT_EQ(units, (std::vector<int>{0}));
  EXPECT_TRUE(dummy.Valid(u"(UK)ddd"));
  EXPECT_TRUE(dummy.Valid(u"(PO)h"));
  EXPECT_FALSE(dummy.Valid(u"dd"));
  // Every token outside the table is accepted through the empty language list.
  EXPECT_TRUE(dummy.Valid(u"ddd.h:yyy"));
}

TEST(DateFormatCapsTest, KindsAndOffsetUnitsFollowTheirBits) {
  const char16_t* kinds[25] = {u"y",  u"yy",  u"yyyy",  u"m",  u"mm", u"mmm", u"mmmm", u"w",  u"ww",
                               u"d",  u"dd",  u"ddd",   u"dddd", u"ddddd", u"j", u"jj", u"h", u"hh",
                               u"hhh", u"hhhh", u"am|pm", u"n", u"nn", u"s", u"ss"};
  for (int kind = 1; kind <= 25; ++kind) {
    ASSERT_EQ(CStringW(GetDateTokenOfKind(kind)), kinds[kind - 1]) << kind;
    int index = 0, mask = 0;
    ASSERT_TRUE(FindDateTokenCaps(kinds[kind - 1], index, mask));
    // Only that bit set: supported; every other bit of the word: not.
    FakeEngine only;
    only.words[static_cast<unsigned>(index)] = mask;
    EXPECT_TRUE(IsDateTokenKindSupported(kind, only.Caps())) << kind;
    FakeEngine others;
    others.words[static_cast<unsigned>(index)] = ~mask;
    EXPECT_FALSE(IsDateTokenKindSupported(kind, others.Caps())) << kind;
  }
  EXPECT_EQ(GetDateTokenOfKind(0), nullptr);
  EXPECT_EQ(GetDateTokenOfKind(26), nullptr);

  struct Unit {
    int unit;
    int bit;  // the bit of word 3; -1 never, 0 always
  };
  for (const Unit& u : std::vector<Unit>{{0, 0}, {1, -1}, {2, 16}, {3, 8}, {4, 4}, {5, 2}, {6, -1}, {7, -1}}) {
    FakeEngine all, none;
    all.words[3] = u.bit > 0 ? u.bit : -1;
    none.words[3] = u.bit > 0 ? ~u.bit : 0;
    EXPECT_EQ(IsDateOffsetUnitSupportedBy(u.unit, all.Caps()), u.bit >= 0) << u.unit;
    EXPECT_EQ(IsDateOffsetUnitSupportedBy(u.unit, none.Caps()), u.bit == 0) << u.unit;
  }
}

}  // namespace
