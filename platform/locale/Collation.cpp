// The locale's string comparison: each character's weights on four levels (the letter or
// symbol, its accent, its case, and the word sort's hyphen and apostrophe), compared level by
// level.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/locale/Locale.h"
#include "platform/text/String.h"

namespace {

enum Group : uint8_t { kSymbol = 1, kDigit = 2, kLetter = 3, kOther = 4 };

struct Weights {
  uint32_t primary = 0;  // group in the top byte, then the value
  uint8_t accent = 0;
  uint8_t upper = 0;
  bool wordSortOnly = false;  // the hyphen and the apostrophe of a word sort
};

// Latin-1 letters U+00C0-U+00FF: the base letter and the accent's rank (0 for none). U+00D7 and
// U+00F7 are symbols; U+00DE / U+00FE (thorn) sort after z.
struct LatinLetter {
  char base;
  uint8_t accent;
};
constexpr LatinLetter kLatin1[32] = {
    {'a', 2}, {'a', 1}, {'a', 3}, {'a', 5}, {'a', 4}, {'a', 6}, {'a', 7}, {'c', 1},  // C0-C7
    {'e', 2}, {'e', 1}, {'e', 3}, {'e', 4}, {'i', 2}, {'i', 1}, {'i', 3}, {'i', 4},  // C8-CF
    {'d', 1}, {'n', 5}, {'o', 2}, {'o', 1}, {'o', 3}, {'o', 5}, {'o', 4}, {0, 0},    // D0-D7
    {'o', 8}, {'u', 2}, {'u', 1}, {'u', 3}, {'u', 4}, {'y', 1}, {'z' + 1, 0}, {'s', 9},  // D8-DF
};

uint32_t Key(Group g, uint32_t value) { return (static_cast<uint32_t>(g) << 24) | (value & 0xFFFFFF); }

Weights WeighChar(WCHAR c, bool stringSort) {
  Weights w;
  if (c >= u'0' && c <= u'9') {
    w.primary = Key(kDigit, c - u'0');
    return w;
  }
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
    w.primary = Key(kLetter, static_cast<uint32_t>(QvToLower(c) - u'a') << 8);
    w.upper = c <= u'Z' ? 1 : 0;
    return w;
  }
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
    const WCHAR upperForm = c >= 0xE0 && c != 0xFF ? static_cast<WCHAR>(c - 0x20) : c;
    const LatinLetter l = kLatin1[(upperForm == 0xFF ? 0xDD : upperForm) - 0xC0];
    w.primary = Key(kLetter, static_cast<uint32_t>(l.base - 'a') << 8);
    w.accent = c == 0xFF ? 4 : l.accent;
    w.upper = c < 0xE0 && c != 0xDF ? 1 : 0;
    return w;
  }
  if (!stringSort && (c == u'-' || c == u'\'' || c == 0x00AD)) {
    w.wordSortOnly = true;
    w.primary = c;
    return w;
  }
  if (c < 0x100) {
    w.primary = Key(kSymbol, c);
    return w;
  }
  // Beyond Latin-1: a letter that has a case sorts after the Latin letters by its small form.
  const WCHAR lower = QvToLower(c);
  if (lower != c || QvFoldCase(c) != c) {
    w.primary = Key(kLetter, (27u << 8) + lower);
    w.upper = lower != c ? 1 : 0;
    return w;
  }
  w.primary = Key(kOther, c);
  return w;
}

struct Weighed {
  std::vector<uint32_t> primary;
  std::vector<uint8_t> accent;
  std::vector<uint8_t> upper;
  std::vector<uint32_t> wordSort;  // (position << 16) | character
};

Weighed Weigh(LPCWSTR text, int count, DWORD flags) {
  Weighed out;
  const bool stringSort = (flags & SORT_STRINGSORT) != 0;
  for (int i = 0; i < count; ++i) {
    // Letters that sort as two: the sharp s as "ss", the ligature as "ae".
    const WCHAR c = text[i];
    if (c == 0xDF || c == 0xC6 || c == 0xE6) {
      const bool upper = c == 0xC6;
      out.primary.push_back(WeighChar(c == 0xDF ? u's' : u'a', false).primary);
      out.primary.push_back(WeighChar(c == 0xDF ? u's' : u'e', false).primary);
      out.accent.insert(out.accent.end(), {9, 0});
      out.upper.insert(out.upper.end(), {static_cast<uint8_t>(upper), static_cast<uint8_t>(upper)});
      continue;
    }
    const Weights w = WeighChar(c, stringSort);
    if (w.wordSortOnly) {
      if (!(flags & NORM_IGNORESYMBOLS))
        out.wordSort.push_back((static_cast<uint32_t>(out.primary.size()) << 16) | w.primary);
      continue;
    }
    if ((flags & NORM_IGNORESYMBOLS) && (w.primary >> 24) == kSymbol) continue;
    out.primary.push_back(w.primary);
    out.accent.push_back(w.accent);
    out.upper.push_back(w.upper);
  }
  return out;
}

template <typename T>
int Level(const std::vector<T>& a, const std::vector<T>& b) {
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())) return -1;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())) return 1;
  return 0;
}

}  // namespace

int CompareStringW(LCID, DWORD flags, LPCWSTR a, int cchA, LPCWSTR b, int cchB) {
  if (!a || !b || cchA < -1 || cchB < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~static_cast<DWORD>(NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (cchA == -1) cchA = lstrlenW(a);
  if (cchB == -1) cchB = lstrlenW(b);
  const Weighed x = Weigh(a, cchA, flags), y = Weigh(b, cchB, flags);
  int c = Level(x.primary, y.primary);
  if (!c && !(flags & NORM_IGNORENONSPACE)) c = Level(x.accent, y.accent);
  if (!c && !(flags & NORM_IGNORECASE)) c = Level(x.upper, y.upper);
  if (!c) {
    // Fewer hyphens and apostrophes first, then by where they stand.
    c = x.wordSort.size() < y.wordSort.size() ? -1 : x.wordSort.size() > y.wordSort.size() ? 1 : Level(x.wordSort, y.wordSort);
  }
  return c < 0 ? CSTR_LESS_THAN : c > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}
