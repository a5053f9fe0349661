// The date-format capability tables and the rules that check tokens, offset units and format
// texts against the engine's capability words.
#include "engine/DateFormatCaps.h"

#include <cstring>

// Decides whether a date format can be printed by turning each piece of its text into a capability
// index and a bit mask, then testing that mask against the engine's word at that index.
// ScanDateFormat does the splitting and calls back per token; IsDateFormatValidBy supplies the
// callback and stops at the first token that fails. The engine is reached only through the query
// functions passed in, so nothing here holds state of its own.
const SDateTokenCap kDateTokenCaps[53] = {
    {u"ddd", 0, 0},   {u"dddd", 0, 1},  {u"ddddd", 0, 2}, {u"d", 0, 3},     {u"dd", 0, 4},    {u"j", 0, 5},
    {u"jj", 0, 6},    {u"m", 0, 7},     {u"mm", 0, 8},    {u"mmm", 0, 9},   {u"mmmm", 0, 10}, {u"y", 0, 11},
    {u"yy", 0, 12},   {u"yyyy", 0, 13}, {u"w", 0, 14},    {u"ww", 0, 15},

    {u"h", 2, 0},     {u"hh", 2, 1},    {u"hhh", 2, 2},   {u"hhhh", 2, 3},  {u"am|pm", 2, 4}, {u"n", 2, 7},
    {u"nn", 2, 8},    {u"s", 2, 10},    {u"ss", 2, 11},

    {u"(UK)", 4, 0},  {u"(FR)", 4, 1},  {u"(GE)", 4, 2},  {u"(IT)", 4, 3},  {u"(SP)", 4, 4},  {u"(DK)", 4, 5},
    {u"(SW)", 4, 6},  {u"(JA)", 4, 7},  {u"(HU)", 4, 8},  {u"(NL)", 4, 10}, {u"(CS)", 4, 11}, {u"(RO)", 4, 12},
    {u"(SL)", 4, 13}, {u"(NO)", 4, 14}, {u"(SF)", 4, 15},

    {u"(PO)", 5, 0},  {u"(SC)", 5, 1},  {u"(CT)", 5, 2},  {u"(KO)", 5, 3},  {u"(AR)", 5, 4},  {u"(PL)", 5, 5},
    {u"(TU)", 5, 6},  {u"(HE)", 5, 7},  {u"(RU)", 5, 8},  {u"(BR)", 5, 9},  {u"(EE)", 5, 10}, {u"(LV)", 5, 11},
    {u"(LT)", 5, 12},
};

namespace {

// The position is the kind minus 1, so the order must not change: kind 21 is "am|pm", which the
// capability table maps to index 2 and mask 1 << 4 = 16.
const LPCWSTR kKinds[kDateTokenKindCount] = {
    u"y",  u"yy",  u"yyyy",  u"m",    u"mm",    u"mmm",  u"mmmm",  u"w",  u"ww", u"d",  u"dd", u"ddd", u"dddd",
    u"ddddd", u"j", u"jj", u"h", u"hh", u"hhh", u"hhhh", u"am|pm", u"n", u"nn", u"s", u"ss",
};

// The longest run of one letter that makes one token; 0 for a letter that starts no run.
int MaxRun(WCHAR c) {
  // Longer runs are cut at the limit, so six d's become "ddddd" and "d". The limit does not
  // promise a known token: "yyy" is one run but has no table entry.
  switch (c) {
    case u'd':
      return 5;
    case u'h':
    case u'm':
    case u'y':
      return 4;
    case u'j':
    case u'w':
    case u'n':
    case u's':
      return 2;
    default:
      return 0;
  }
}

// A missing query reads as a word with no bits set, so the token or unit asked about counts as
// unsupported.
int WordAt(const DateCapsQuery& caps, unsigned index) { return caps ? caps(index) : 0; }

}  // namespace

LPCWSTR GetDateTokenOfKind(int kind) {
  if (kind < 1 || kind > kDateTokenKindCount) return nullptr;
  return kKinds[kind - 1];
}

BOOL FindDateTokenCaps(LPCWSTR token, int& index, int& mask) {
  if (!token) return FALSE;
  for (const SDateTokenCap& t : kDateTokenCaps) {
    if (qv_wcscmp(t.pszToken, token) == 0) {
      index = t.nIndex;
      mask = 1 << t.nBit;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ResolveDateTokenCaps(LPCWSTR token, int& index, int& mask, const DateCapsQuery& caps,
                          const DateLanguagesQuery& languages) {
  if (!token || !*token) return TRUE;
  if (FindDateTokenCaps(token, index, mask)) return TRUE;
  index = 0;
  mask = 0;
  // Language tags outside the table are reached here, and so is an unquoted separator such as '/',
  // since the table has no entry for it. Index 1 with mask 1 points back at the very bit tested
  // here.
  if (WordAt(caps, kDateCapsLanguageList) & 1) {
    index = 1;
    mask = 1;
    CStringW list = languages ? languages() : CStringW();
    if (list.GetLength() > 4) {
      CStringW rest = list.Mid(4);
      if (rest.Find(token) < 0) {
        index = 0;
        mask = 0;
      }
    }
  }
  return index != 0 || mask != 0;
}

BOOL IsDateTokenKindSupported(int kind, const DateCapsQuery& caps) {
  LPCWSTR token = GetDateTokenOfKind(kind);
  int index = 0, mask = 0;
  if (!token || !FindDateTokenCaps(token, index, mask)) return FALSE;
  return (WordAt(caps, static_cast<unsigned>(index)) & mask) != 0;
}

// Unit 0 needs no capability and is accepted without asking the engine. A word of 0x0A, bits 8 and
// 2, allows units 3 and 5 only.
BOOL IsDateOffsetUnitSupportedBy(int unit, const DateCapsQuery& caps) {
  int bit;
  switch (unit) {
    case 0:
      return TRUE;
    case 2:
      bit = 16;
      break;
    case 3:
      bit = 8;
      break;
    case 4:
      bit = 4;
      break;
    case 5:
      bit = 2;
      break;
    default:
      return FALSE;
  }
  return (WordAt(caps, kDateCapsOffsetUnits) & bit) != 0;
}

void ScanDateFormat(LPCWSTR text, const std::function<BOOL(const CStringW& token)>& onToken) {
  if (!text) return;
  const CStringW s(text);
  const int length = s.GetLength();
  int p = 0;
  while (p < length) {
    const WCHAR c = s[p];
    CStringW token;
    if (c == u'\'') {
      // Moves to the closing apostrophe if there is one, then one further, so quoted letters never
      // reach the callback. In "'d'mm" only "mm" is reported.
      int close = s.Find(u'\'', p + 1);
      if (close >= 0) p = close;
      ++p;
      continue;
    }
    if (c == u'(' && p == 0 && length >= 4 && s[3] == u')') {
      token = s.Left(4);
      p = 4;
    } else if (c == u'a' && p + 4 < length && s.Mid(p, 5) == u"am|pm") {
      // Without this case the letters and the bar would come out as separate tokens. The scan of
      // "(UK)dd.mm" gives "(UK)", "dd", "." and "mm".
      token = u"am|pm";
      p += 5;
    } else if (int max = MaxRun(c); max > 0) {
      int run = 1;
      while (run < max && p + run < length && s[p + run] == c) ++run;
      token = s.Mid(p, run);
      p += run;
    } else {
      token = CStringW(c, 1);
      ++p;
    }
    if (!onToken(token)) return;
  }
}

std::vector<CStringW> SplitDateFormat(LPCWSTR text) {
  std::vector<CStringW> tokens;
  ScanDateFormat(text, [&](const CStringW& token) {
    tokens.push_back(token);
    return TRUE;
  });
  return tokens;
}

BOOL IsDateFormatValidBy(LPCWSTR text, const DateTokenCapsQuery& tokenCaps, const DateCapsQuery& caps) {
  BOOL valid = TRUE;
  ScanDateFormat(text, [&](const CStringW& token) {
    // Starting from 0 and 0 for every token matters: a query that leaves the outputs untouched
    // then yields an empty mask and fails, instead of reusing the previous token's answer.
    int index = 0, mask = 0;
    if (!tokenCaps || !tokenCaps(token.GetString(), index, mask) ||
        (mask & WordAt(caps, static_cast<unsigned>(index))) == 0) {
      valid = FALSE;
      return FALSE;
    }
    return TRUE;
  });
  return valid;
}
