// The framework's wide string and the platform's C-string helpers.
#include "platform/text/String.h"

#include <algorithm>

#include "platform/text/CodePage.h"

namespace {

// Converts byte by byte, one UTF-16 unit per byte. n alone sets the length, so zero bytes inside
// the range are converted too. The cast to BYTE keeps bytes from 0x80 up from turning negative
// where char is signed.
std::u16string FromAnsi(const char* s, size_t n) {
  std::u16string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out += AnsiToWide(static_cast<BYTE>(s[i]));
  return out;
}

// Besides the space this accepts only 9 to 13 (tab, line feed, vertical tab, form feed, carriage
// return), so a no-break space (0xA0) survives trimming.
bool IsSpace(WCHAR c) { return c == ' ' || (c >= 9 && c <= 13); }

// A null set acts as an empty one. The terminator ends the scan before it is compared, so a zero
// character is never in a set.
bool InSet(WCHAR c, LPCWSTR set) {
  for (; set && *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

// Maps one unit to one upper-case unit, so text never changes length. Comparisons and MakeUpper
// share it; characters outside the ranges below come back unchanged.
WCHAR QvFoldCase(WCHAR c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 32) : c;
  if (c < 0x100) {
    // The capital of 0xFF lies outside Latin-1, so the offset of 32 can't reach it. 0xF7 is the
    // division sign and has no case.
    if (c == 0xFF) return 0x178;
    if ((c >= 0xE0 && c <= 0xFE) && c != 0xF7) return static_cast<WCHAR>(c - 32);
    return c;
  }
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A: pairs (even upper, odd lower), except the runs that are offset by one.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<WCHAR>(c - 1);
    // These have no partner in the pair scheme and must leave before the parity rule, which would
    // turn 0x131 into 0x130.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? static_cast<WCHAR>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 32);  // Greek
  // Final sigma folds to the same capital as the ordinary one (0x3C3 - 32 = 0x3A3), so the two
  // compare equal ignoring case.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);  // Cyrillic
  // This row sits 80 above its capitals, not 32: 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  return c;
}

// Not an exact inverse of QvFoldCase: 0x3A3 always becomes 0x3C3, so a final sigma that was
// upper-cased doesn't come back.
WCHAR QvToLower(WCHAR c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<WCHAR>(c + 32) : c;
  if (c < 0x100) {
    if ((c >= 0xC0 && c <= 0xDE) && c != 0xD7) return static_cast<WCHAR>(c + 32);
    return c;
  }
  // Must precede the Latin Extended-A block, whose parity rule would turn this even value into
  // 0x179.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? c : static_cast<WCHAR>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<WCHAR>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<WCHAR>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<WCHAR>(c + 80);
  return c;
}

// Orders by the folded unit values, not by any language's rules. Null counts as empty text, and a
// count of 0 makes any two texts equal.
int QvCompareNoCaseN(LPCWSTR a, LPCWSTR b, size_t count) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (size_t i = 0; i < count; ++i) {
    WCHAR x = QvFoldCase(a[i]), y = QvFoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
    // x equals y here, so a zero means both texts end together; going on would read past their
    // terminators.
    if (!x) return 0;
  }
  return 0;
}

int QvCompareNoCase(LPCWSTR a, LPCWSTR b) { return QvCompareNoCaseN(a, b, SIZE_MAX); }

size_t qv_wcslen(LPCWSTR s) { return s ? std::char_traits<char16_t>::length(s) : 0; }
// Never reads beyond max units, so the text needs no terminator within that range.
size_t qv_wcsnlen(LPCWSTR s, size_t max) {
  size_t n = 0;
  while (s && n < max && s[n]) ++n;
  return n;
}
int lstrlenW(LPCWSTR s) { return static_cast<int>(qv_wcslen(s)); }
int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::char_traits<char>::length(s)) : 0; }
// d needs room for the text plus its terminator. A null s has length 0, so d simply becomes empty.
LPWSTR lstrcpyW(LPWSTR d, LPCWSTR s) {
  size_t n = qv_wcslen(s);
  std::copy(s, s + n, d);
  d[n] = 0;
  return d;
}
// count includes the terminator: with count 4, "hello" is stored as "hel". A count of 0 or less
// leaves d untouched, not even terminated.
LPWSTR lstrcpynW(LPWSTR d, LPCWSTR s, int count) {
  if (count <= 0) return d;
  size_t n = qv_wcsnlen(s, static_cast<size_t>(count - 1));
  std::copy(s, s + n, d);
  d[n] = 0;
  return d;
}
LPWSTR lstrcatW(LPWSTR d, LPCWSTR s) {
  lstrcpyW(d + qv_wcslen(d), s);
  return d;
}
int qv_wcscmp(LPCWSTR a, LPCWSTR b) { return qv_wcsncmp(a, b, SIZE_MAX); }
// Compares raw UTF-16 units, so case matters and "B" sorts before "a". Null counts as empty text.
int qv_wcsncmp(LPCWSTR a, LPCWSTR b, size_t count) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}
int lstrcmpW(LPCWSTR a, LPCWSTR b) { return qv_wcscmp(a, b); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return QvCompareNoCase(a, b); }
int _wcsicmp(LPCWSTR a, LPCWSTR b) { return QvCompareNoCase(a, b); }
int _wcsnicmp(LPCWSTR a, LPCWSTR b, size_t count) { return QvCompareNoCaseN(a, b, count); }
LPCWSTR qv_wcschr(LPCWSTR s, WCHAR ch) {
  for (;; ++s) {
    // Testing for a match before the end lets a search for 0 return the terminator's position.
    if (*s == ch) return s;
    if (!*s) return nullptr;
  }
}
LPCWSTR qv_wcsrchr(LPCWSTR s, WCHAR ch) {
  LPCWSTR last = nullptr;
  for (;; ++s) {
    if (*s == ch) last = s;
    if (!*s) return last;
  }
}
LPCWSTR qv_wcsstr(LPCWSTR s, LPCWSTR sub) {
  // An empty sub is found at once, at s itself.
  std::u16string_view v(s), w(sub);
  size_t p = v.find(w);
  return p == std::u16string_view::npos ? nullptr : s + p;
}

// --- CStringW -------------------------------------------------------------------------------

CStringW::CStringW(LPCWSTR text) {
  if (text) s_ = text;
}
// Takes exactly count units, embedded zeros included, so the caller must have that many readable.
CStringW::CStringW(LPCWSTR text, int count) {
  if (text && count > 0) s_.assign(text, static_cast<size_t>(count));
}
CStringW::CStringW(LPCSTR ansi) {
  if (ansi) s_ = FromAnsi(ansi, std::char_traits<char>::length(ansi));
}
CStringW::CStringW(LPCSTR ansi, int count) {
  if (ansi && count > 0) s_ = FromAnsi(ansi, static_cast<size_t>(count));
}
CStringW::CStringW(WCHAR ch, int repeat) {
  if (repeat > 0) s_.assign(static_cast<size_t>(repeat), ch);
}

CStringW& CStringW::operator=(LPCWSTR text) {
  if (!text) {
    s_.clear();
  } else {
    std::u16string tmp(text);  // the text may lie inside this string
    s_.swap(tmp);
  }
  return *this;
}
CStringW& CStringW::operator=(LPCSTR ansi) {
  s_ = ansi ? FromAnsi(ansi, std::char_traits<char>::length(ansi)) : std::u16string();
  return *this;
}
CStringW& CStringW::operator=(WCHAR ch) {
  s_.assign(1, ch);
  return *this;
}

CStringW& CStringW::operator+=(LPCWSTR text) {
  if (text) {
    // The copy keeps the source intact if text points into s_, whose buffer may move as it grows.
    std::u16string tmp(text);
    s_ += tmp;
  }
  return *this;
}
CStringW& CStringW::operator+=(LPCSTR ansi) {
  if (ansi) s_ += FromAnsi(ansi, std::char_traits<char>::length(ansi));
  return *this;
}
void CStringW::Append(LPCWSTR text, int count) {
  if (text && count > 0) {
    std::u16string tmp(text, static_cast<size_t>(count));
    s_ += tmp;
  }
}

CStringW operator+(const CStringW& a, const CStringW& b) {
  CStringW r(a);
  r += b;
  return r;
}
CStringW operator+(const CStringW& a, LPCWSTR b) {
  CStringW r(a);
  r += b;
  return r;
}
CStringW operator+(LPCWSTR a, const CStringW& b) {
  CStringW r(a);
  r += b;
  return r;
}
CStringW operator+(const CStringW& a, WCHAR b) {
  CStringW r(a);
  r += b;
  return r;
}
CStringW operator+(WCHAR a, const CStringW& b) {
  CStringW r(a, 1);
  r += b;
  return r;
}
// Null equals an empty string. The full length counts here, while Compare stops at the first zero:
// "a", zero, "b" differs from "a" here but Compare gives 0.
bool operator==(const CStringW& a, LPCWSTR b) { return a.s_ == (b ? std::u16string_view(b) : std::u16string_view()); }

int CStringW::Compare(LPCWSTR text) const { return qv_wcscmp(s_.c_str(), text); }
int CStringW::CompareNoCase(LPCWSTR text) const { return QvCompareNoCase(s_.c_str(), text); }

CStringW CStringW::Mid(int first) const { return Mid(first, GetLength()); }
// Out-of-range arguments are clipped, not rejected: Mid(3, 10) of "hello" gives "lo". first is
// clipped before len - first is taken, so that can't go negative, and subtracting avoids the
// overflow first + count could cause.
CStringW CStringW::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  const int len = GetLength();
  if (first > len) first = len;
  if (count > len - first) count = len - first;
  return CStringW(std::u16string_view(s_).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}
CStringW CStringW::Left(int count) const { return Mid(0, count); }
CStringW CStringW::Right(int count) const {
  if (count < 0) count = 0;
  const int len = GetLength();
  if (count > len) count = len;
  return Mid(len - count, count);
}
CStringW CStringW::SpanIncluding(LPCWSTR set) const {
  int i = 0;
  while (i < GetLength() && InSet(s_[static_cast<size_t>(i)], set)) ++i;
  return Left(i);
}
// With a null set nothing stops the scan and the whole string is returned; SpanIncluding then
// returns an empty one.
CStringW CStringW::SpanExcluding(LPCWSTR set) const {
  int i = 0;
  while (i < GetLength() && !InSet(s_[static_cast<size_t>(i)], set)) ++i;
  return Left(i);
}
// start is the caller's cursor, carried from call to call. For "a,,b" split at ",", start 0 gives
// "a" and moves to 2; the next call skips the second comma, gives "b" and sets 5; the third gives
// an empty string and -1. Runs of delimiters thus never produce empty tokens.
CStringW CStringW::Tokenize(LPCWSTR delimiters, int& start) const {
  const int len = GetLength();
  if (start < 0 || start >= len) {
    start = -1;
    return CStringW();
  }
  int i = start;
  while (i < len && InSet(s_[static_cast<size_t>(i)], delimiters)) ++i;
  if (i >= len) {
    start = -1;
    return CStringW();
  }
  int j = i;
  while (j < len && !InSet(s_[static_cast<size_t>(j)], delimiters)) ++j;
  // Steps over the delimiter that ended the token. At the end of the text this gives len + 1,
  // which the first test of the next call turns into -1.
  start = j + 1;
  return Mid(i, j - i);
}

int CStringW::Find(WCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t p = s_.find(ch, static_cast<size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}
int CStringW::Find(LPCWSTR sub, int start) const {
  // Unlike the single-character search, start may equal the length, where an empty sub is still
  // found.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}
int CStringW::ReverseFind(WCHAR ch) const {
  size_t p = s_.rfind(ch);
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}
int CStringW::FindOneOf(LPCWSTR set) const {
  for (size_t i = 0; i < s_.size(); ++i)
    if (InSet(s_[i], set)) return static_cast<int>(i);
  return -1;
}

CStringW& CStringW::MakeUpper() {
  for (auto& c : s_) c = QvFoldCase(c);
  return *this;
}
CStringW& CStringW::MakeLower() {
  for (auto& c : s_) c = QvToLower(c);
  return *this;
}
CStringW& CStringW::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}
// Cutting the right end first leaves fewer characters for the left trim to move.
CStringW& CStringW::Trim() { return TrimRight().TrimLeft(); }
CStringW& CStringW::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CStringW& CStringW::Trim(LPCWSTR set) { return TrimRight(set).TrimLeft(set); }
CStringW& CStringW::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}
CStringW& CStringW::TrimLeft(WCHAR ch) {
  size_t i = 0;
  while (i < s_.size() && s_[i] == ch) ++i;
  s_.erase(0, i);
  return *this;
}
CStringW& CStringW::TrimLeft(LPCWSTR set) {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  s_.erase(0, i);
  return *this;
}
CStringW& CStringW::TrimRight() {
  while (!s_.empty() && IsSpace(s_.back())) s_.pop_back();
  return *this;
}
CStringW& CStringW::TrimRight(WCHAR ch) {
  while (!s_.empty() && s_.back() == ch) s_.pop_back();
  return *this;
}
CStringW& CStringW::TrimRight(LPCWSTR set) {
  while (!s_.empty() && InSet(s_.back(), set)) s_.pop_back();
  return *this;
}
int CStringW::Replace(WCHAR from, WCHAR to) {
  int n = 0;
  for (auto& c : s_)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}
int CStringW::Replace(LPCWSTR from, LPCWSTR to) {
  // An empty search text would match at every position, and the loop below would not end.
  if (!from || !*from) return 0;
  // Both are copied because they may point into s_, which changes during the loop. A null
  // replacement deletes the matches.
  std::u16string f(from), t(to ? to : u"");
  int n = 0;
  size_t p = 0;
  while ((p = s_.find(f, p)) != std::u16string::npos) {
    s_.replace(p, f.size(), t);
    // Continues after the inserted text, so replacing "a" with "aa" ends. Matches don't overlap:
    // "aaa" with "aa" to "b" gives "ba" and a count of 1.
    p += t.size();
    ++n;
  }
  return n;
}
int CStringW::Remove(WCHAR ch) {
  const size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}
int CStringW::Insert(int index, WCHAR ch) {
  // A negative index inserts at the front and one past the end appends.
  index = std::clamp(index, 0, GetLength());
  s_.insert(s_.begin() + index, ch);
  return GetLength();
}
int CStringW::Insert(int index, LPCWSTR text) {
  index = std::clamp(index, 0, GetLength());
  if (text) {
    std::u16string tmp(text);
    s_.insert(static_cast<size_t>(index), tmp);
  }
  return GetLength();
}
int CStringW::Delete(int index, int count) {
  if (index < 0) index = 0;
  // The index test matters because erase throws for a position past the end; a count that is too
  // large is cut to what remains.
  if (count > 0 && index < GetLength()) s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}
void CStringW::Truncate(int length) {
  if (length >= 0 && length < GetLength()) s_.resize(static_cast<size_t>(length));
}

LPWSTR CStringW::GetBuffer(int minLength) {
  // The buffer holds at least minLength characters plus room for a NUL, and keeps the text.
  if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
  // Units added by the resize are zero, so ReleaseBuffer with a negative length can find where the
  // text ends. Until then the string keeps the enlarged length. The pointer lasts only until the
  // string is next resized.
  return s_.data();
}
LPWSTR CStringW::GetBufferSetLength(int length) {
  s_.resize(static_cast<size_t>(std::max(length, 0)));
  return s_.data();
}
void CStringW::ReleaseBuffer(int newLength) {
  // A negative length means "up to the first zero", searched within the current size only.
  if (newLength < 0) newLength = static_cast<int>(qv_wcsnlen(s_.c_str(), s_.size()));
  // A length beyond the buffer's size is ignored instead of growing the string.
  if (newLength <= GetLength()) s_.resize(static_cast<size_t>(newLength));
}

// Yields one byte per UTF-16 unit, so a character stored as a surrogate pair becomes two bytes.
std::string CStringW::ToAnsi() const {
  std::string out;
  out.reserve(s_.size());
  for (WCHAR c : s_) {
    BYTE b;
    WideToAnsi(c, &b);
    out += static_cast<char>(b);
  }
  return out;
}

std::string CStringW::ToUtf8() const { return QvUtf16ToUtf8(s_); }

CStringW CStringW::FromUtf8(std::string_view utf8) {
  CStringW r;
  // Fills s_ directly, since the constructors from char text would read the bytes as ANSI.
  r.s_ = QvUtf8ToUtf16(utf8);
  return r;
}
