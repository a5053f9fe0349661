// Which date-format tokens, offset units and formats an engine can print, from the engine's
// capability words of group 5: the token table (each token has a capability index and one bit
// of that word), the predefined token kinds, the offset units, and the scan that splits a format
// text into tokens and checks each. The engine-bound device answers its date questions with these
// rules, giving its own capability and language-list queries.
#pragma once

#include <functional>
#include <vector>

#include "platform/Win.h"

// The capability group of every date question.
inline constexpr unsigned kDateCapsGroup = 5;
// Capability indexes of group 5 with a meaning of their own.
inline constexpr unsigned kDateCapsLanguageList = 1;  // bit 0: language tags listed by name
inline constexpr unsigned kDateCapsOffsetUnits = 3;   // the offset units

// One token of the table.
struct SDateTokenCap {
  LPCWSTR pszToken;
  int nIndex;  // capability index of group 5
  int nBit;    // bit number in that word
};
// The 53 tokens, compared exactly (case included).
extern const SDateTokenCap kDateTokenCaps[53];

// Kinds 1 to 25: "y", "yy", "yyyy", "m", "mm", "mmm", "mmmm", "w", "ww", "d", "dd", "ddd", "dddd",
// "ddddd", "j", "jj", "h", "hh", "hhh", "hhhh", "am|pm", "n", "nn", "s", "ss".
inline constexpr int kDateTokenKindCount = 25;
// The token of a predefined kind; null outside 1 to 25.
LPCWSTR GetDateTokenOfKind(int kind);

// The table entry of a token: its index and a mask with its bit. FALSE (outputs untouched) for a
// token the table does not know.
BOOL FindDateTokenCaps(LPCWSTR token, int& index, int& mask);

// The engine's answers the rules below ask for: the capability word of group 5 at an index, and
// the engine's date language list (its text answer to QUERYDATELANGUAGES).
typedef std::function<int(unsigned index)> DateCapsQuery;
typedef std::function<CStringW()> DateLanguagesQuery;
// A token's capability index and mask (the device's own GetDateTokenCaps).
typedef std::function<BOOL(LPCWSTR token, int& index, int& mask)> DateTokenCapsQuery;

// The capability index and mask of any token: an empty token answers TRUE with the outputs
// untouched; a table token gives its entry; any other token gives index 1 and mask 1 when bit 0
// of word 1 is set and the token stands in the language list after its first 4 characters (a
// list of 4 characters or fewer accepts every token), else 0 and 0. TRUE when index or mask is
// not 0.
BOOL ResolveDateTokenCaps(LPCWSTR token, int& index, int& mask, const DateCapsQuery& caps,
                          const DateLanguagesQuery& languages);

// Whether the token of a predefined kind has its bit set; FALSE outside 1 to 25.
BOOL IsDateTokenKindSupported(int kind, const DateCapsQuery& caps);

// Offset units: 0 (none) always; 2 months, 3 days, 4 hours, 5 minutes by bits 4, 3, 2, 1 of word
// 3; 1 (years), 6 (seconds) and every other unit never.
BOOL IsDateOffsetUnitSupportedBy(int unit, const DateCapsQuery& caps);

// Splits a format text into its tokens: quoted text is skipped (an apostrophe without a partner
// skips only itself); a language prefix "(XX)" counts only at the very start; "am|pm" as one
// token; runs of d (at most 5), h, m, y (at most 4), j, w, n, s (at most 2); every other
// character is a token of its own. The callback answers FALSE to stop the scan.
void ScanDateFormat(LPCWSTR text, const std::function<BOOL(const CStringW& token)>& onToken);
// The tokens of a format text, in order.
std::vector<CStringW> SplitDateFormat(LPCWSTR text);

// TRUE when every token of the text is supported: its capability index and mask come from
// tokenCaps (index and mask 0 before each call), and the mask shares a bit with the word at
// that index. An empty text is valid.
BOOL IsDateFormatValidBy(LPCWSTR text, const DateTokenCapsQuery& tokenCaps, const DateCapsQuery& caps);
