// Locale-independent number parsing and printing, the recorded numeric locale and swscanf.
// Floating-point text goes through strtod_l with a "C" locale object made once, so the host's
// setlocale never changes a result.
#include "platform/text/Number.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>
#include <algorithm>

#include "platform/text/CodePage.h"
#include "platform/text/String.h"

namespace {

// Tab to carriage return and the space, whatever the locale; wide spaces such as U+00A0 do not
// count.
template <class Ch>
bool IsSpaceCh(Ch c) {
  return c == ' ' || (c >= 9 && c <= 13);
}

template <class Ch>
int DigitValue(Ch c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A') + 10;
  // Above the largest base, 36, so the digit test in ScanInteger ends at such a character without
  // a check of its own.
  return 99;
}

// A scan before it is fitted to a type. Keeping magnitude, sign and overflow apart lets ScanCore
// clamp one scan to different targets, and leaves errno to ToSigned and ToUnsigned.
struct IntScan {
  uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;  // the magnitude does not fit 64 bits
  bool badBase = false;
  size_t used = 0;  // characters taken; 0 when nothing converted
};

// Reads [white space][sign][prefix]digits from at most max characters of s.
template <class Ch>
IntScan ScanInteger(const Ch* s, int base, size_t max = SIZE_MAX) {
  IntScan r;
  if (base < 0 || base == 1 || base > 36) {
    r.badBase = true;
    return r;
  }
  size_t i = 0;
  // Reports a NUL past max, so a field width ends the number just as the end of the text does, and
  // s[k] is not read beyond it.
  auto at = [&](size_t k) -> Ch { return k < max ? s[k] : Ch(0); };
  while (at(i) && IsSpaceCh(at(i))) ++i;
  if (at(i) == '+' || at(i) == '-') {
    r.negative = at(i) == '-';
    ++i;
  }
  // The prefix is taken only when a hexadecimal digit follows. In "0xg" the scan therefore reads
  // the "0" and stops at the 'x', with used 1.
  if ((base == 0 || base == 16) && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') &&
      DigitValue(at(i + 2)) < 16) {
    i += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped, as it is a digit itself: base 0 reads "017" as 15 and a lone
    // "0" as 0.
    base = at(i) == '0' ? 8 : 10;
  }
  const size_t firstDigit = i;
  const uint64_t limit = std::numeric_limits<uint64_t>::max();
  for (int d; (d = DigitValue(at(i))) < base; ++i) {
    const auto ud = static_cast<uint64_t>(d);
    const auto ub = static_cast<uint64_t>(base);
    // Tests by division before multiplying, so nothing wraps. The loop goes on after an overflow,
    // so that used covers the whole number; magnitude has no meaning from then on, and overflow
    // must be checked first.
    if (r.magnitude > (limit - ud) / ub) r.overflow = true;
    else r.magnitude = r.magnitude * ub + ud;
  }
  // Without digits the white space and sign are given back as well: "  -x" has used 0, so the end
  // pointer stays at the start of the text.
  r.used = i > firstDigit ? i : 0;
  return r;
}

// Clamps a scan to a signed range; sets errno on overflow or a bad base.
int64_t ToSigned(const IntScan& r, int64_t min, int64_t max) {
  if (r.badBase) {
    errno = EINVAL;
    return 0;
  }
  if (r.negative) {
    // The magnitude of min, reached without negating min itself, which would overflow for
    // INT64_MIN. For INT32_MIN it is 2147483647 + 1.
    const uint64_t lim = static_cast<uint64_t>(-(min + 1)) + 1;
    if (r.overflow || r.magnitude > lim) {
      errno = ERANGE;
      return min;
    }
    // A magnitude equal to lim may not fit int64_t as a positive number, so min is returned
    // directly.
    return r.magnitude == lim ? min : -static_cast<int64_t>(r.magnitude);
  }
  if (r.overflow || r.magnitude > static_cast<uint64_t>(max)) {
    errno = ERANGE;
    return max;
  }
  return static_cast<int64_t>(r.magnitude);
}

uint64_t ToUnsigned(const IntScan& r, uint64_t max) {
  if (r.badBase) {
    errno = EINVAL;
    return 0;
  }
  if (r.overflow || r.magnitude > max) {
    errno = ERANGE;
    return max;
  }
  // A minus sign wraps within the target's width, as in C: "-1" with max 0xFFFFFFFF gives
  // 0xFFFFFFFF. The mask brings "-0" back to 0; it needs max to be of the form 2^k - 1.
  return r.negative ? (max - r.magnitude + 1) & max : r.magnitude;
}

template <class Ch>
void SetEnd(const Ch* text, size_t used, Ch** end) {
  if (end) *end = const_cast<Ch*>(text + used);
}

// Shared by the wide and narrow signed parsers: scan, report the end, then clamp. errno is set on
// failure and left alone on success, so a caller that tests it must clear it first.
template <class Ch>
int64_t ParseSigned(const Ch* text, Ch** end, int base, int64_t min, int64_t max) {
  if (!text) {
    // A null text gives a null end pointer, so the caller's variable is not left unset.
    SetEnd<Ch>(text, 0, end);
    errno = EINVAL;
    return 0;
  }
  IntScan r = ScanInteger(text, base);
  // Set before clamping, so a number out of range still reports where it ended.
  SetEnd(text, r.used, end);
  return ToSigned(r, min, max);
}

template <class Ch>
uint64_t ParseUnsigned(const Ch* text, Ch** end, int base, uint64_t max) {
  if (!text) {
    SetEnd<Ch>(text, 0, end);
    errno = EINVAL;
    return 0;
  }
  IntScan r = ScanInteger(text, base);
  SetEnd(text, r.used, end);
  return ToUnsigned(r, max);
}

locale_t CLocale() {
  // Made on first use, once even with several threads, and kept until the process ends.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// strtod of the "C" locale over an ASCII copy of at most max characters of the wide text.
double ScanDouble(LPCWSTR text, size_t max, size_t* used) {
  std::string narrow;
  // Stops at the first non-ASCII character, which no number contains. Each wide character becomes
  // one byte, so an offset in the copy is also an offset in the wide text; that is how used is
  // found.
  for (size_t i = 0; i < max && text[i] && text[i] < 0x80; ++i) narrow += static_cast<char>(text[i]);
  char* e = nullptr;
  const double v = strtod_l(narrow.c_str(), &e, CLocale());
  *used = static_cast<size_t>(e - narrow.c_str());
  return v;
}

// Writes the digits lowest first into tmp and copies them back to front. Errors are returned, not
// put in errno, and leave an empty string when buf has room for one.
template <class U>
errno_t UnsignedToText(U value, bool negative, LPWSTR buf, size_t size, int radix) {
  if (!buf || size == 0) return EINVAL;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return EINVAL;
  }
  // The longest case is 64 binary digits; a sign fits too.
  WCHAR tmp[70];
  size_t n = 0;
  // The body runs once before the test, so 0 gives "0" rather than nothing.
  do {
    const int d = static_cast<int>(value % static_cast<U>(radix));
    tmp[n++] = static_cast<WCHAR>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= static_cast<U>(radix);
  } while (value);
  if (negative) tmp[n++] = '-';
  // The NUL needs a place too: -12 in radix 10 has n 3 and fails in a buffer of 3.
  if (n + 1 > size) {
    buf[0] = 0;
    return ERANGE;
  }
  for (size_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  buf[n] = 0;
  return 0;
}

template <class S, class U>
errno_t SignedToText(S value, LPWSTR buf, size_t size, int radix) {
  // A minus sign is written in radix 10 alone. In other radixes the bits are printed as unsigned,
  // so -1 as int32_t in radix 16 gives "ffffffff".
  const bool negative = radix == 10 && value < 0;
  U bits = static_cast<U>(value);
  // Negated as unsigned, so the smallest value of S gets its true magnitude without overflow.
  if (negative) bits = static_cast<U>(~bits + 1);
  return UnsignedToText<U>(bits, negative, buf, size, radix);
}

constexpr size_t kUnsizedBuffer = 65;  // any value in any radix, with its sign and NUL

}  // namespace

// --- wide text to numbers ---------------------------------------------------------------------

LONG wcstol(LPCWSTR text, LPWSTR* end, int base) {
  // LONG is 32 bits here, so the limits are those of int32_t whatever the host's long is:
  // "3000000000" gives 2147483647 and ERANGE.
  return static_cast<LONG>(ParseSigned<WCHAR>(text, end, base, INT32_MIN, INT32_MAX));
}
ULONG wcstoul(LPCWSTR text, LPWSTR* end, int base) {
  return static_cast<ULONG>(ParseUnsigned<WCHAR>(text, end, base, UINT32_MAX));
}
LONGLONG _wcstoi64(LPCWSTR text, LPWSTR* end, int base) {
  return ParseSigned<WCHAR>(text, end, base, INT64_MIN, INT64_MAX);
}
ULONGLONG _wcstoui64(LPCWSTR text, LPWSTR* end, int base) {
  return ParseUnsigned<WCHAR>(text, end, base, UINT64_MAX);
}
LONGLONG wcstoll(LPCWSTR text, LPWSTR* end, int base) { return _wcstoi64(text, end, base); }
ULONGLONG wcstoull(LPCWSTR text, LPWSTR* end, int base) { return _wcstoui64(text, end, base); }
// Saturates like wcstol. Text without a number gives 0, the same as "0", so callers that must tell
// them apart need the end pointer of wcstol.
int _wtoi(LPCWSTR text) { return static_cast<int>(wcstol(text, nullptr, 10)); }
LONG _wtol(LPCWSTR text) { return wcstol(text, nullptr, 10); }
LONGLONG _wtoi64(LPCWSTR text) { return _wcstoi64(text, nullptr, 10); }

double wcstod(LPCWSTR text, LPWSTR* end) {
  if (!text) {
    if (end) *end = nullptr;
    errno = EINVAL;
    return 0;
  }
  size_t used = 0;
  // SIZE_MAX means no field width. When nothing converts, used is 0 and the end pointer is the
  // start of the text.
  const double v = ScanDouble(text, SIZE_MAX, &used);
  if (end) *end = const_cast<LPWSTR>(text + used);
  return v;
}
double _wtof(LPCWSTR text) { return wcstod(text, nullptr); }

// --- narrow text to numbers -------------------------------------------------------------------

LONG QvStrtol(LPCSTR text, char** end, int base) {
  return static_cast<LONG>(ParseSigned<char>(text, end, base, INT32_MIN, INT32_MAX));
}
ULONG QvStrtoul(LPCSTR text, char** end, int base) {
  return static_cast<ULONG>(ParseUnsigned<char>(text, end, base, UINT32_MAX));
}
int QvAtoi(LPCSTR text) { return static_cast<int>(QvStrtol(text, nullptr, 10)); }
LONG QvAtol(LPCSTR text) { return QvStrtol(text, nullptr, 10); }
double QvStrtod(LPCSTR text, char** end) {
  if (!text) {
    if (end) *end = nullptr;
    errno = EINVAL;
    return 0;
  }
  // Narrow text needs no copy, so strtod_l sets the end pointer in the caller's own text.
  return strtod_l(text, end, CLocale());
}
double QvAtof(LPCSTR text) { return QvStrtod(text, nullptr); }

// --- numbers to wide text ---------------------------------------------------------------------

errno_t _itow_s(int value, LPWSTR buf, size_t size, int radix) {
  return SignedToText<int32_t, uint32_t>(value, buf, size, radix);
}
errno_t _ltow_s(LONG value, LPWSTR buf, size_t size, int radix) {
  return SignedToText<int32_t, uint32_t>(value, buf, size, radix);
}
errno_t _ultow_s(ULONG value, LPWSTR buf, size_t size, int radix) {
  return UnsignedToText<uint32_t>(value, false, buf, size, radix);
}
errno_t _i64tow_s(LONGLONG value, LPWSTR buf, size_t size, int radix) {
  return SignedToText<int64_t, uint64_t>(value, buf, size, radix);
}
errno_t _ui64tow_s(ULONGLONG value, LPWSTR buf, size_t size, int radix) {
  return UnsignedToText<uint64_t>(value, false, buf, size, radix);
}
// The forms without a size pass kUnsizedBuffer whatever the caller's buffer holds, so buf must
// have room for the longest result in that radix: 33 characters for 32 binary digits and the NUL.
// A bad radix leaves an empty string.
LPWSTR _itow(int value, LPWSTR buf, int radix) {
  _itow_s(value, buf, kUnsizedBuffer, radix);
  return buf;
}
LPWSTR _ltow(LONG value, LPWSTR buf, int radix) {
  _ltow_s(value, buf, kUnsizedBuffer, radix);
  return buf;
}
LPWSTR _ultow(ULONG value, LPWSTR buf, int radix) {
  _ultow_s(value, buf, kUnsizedBuffer, radix);
  return buf;
}
// In radix 2 a negative value takes 64 digits and the NUL, the full 65 characters, so buf must be
// that large for such calls.
LPWSTR _i64tow(LONGLONG value, LPWSTR buf, int radix) {
  _i64tow_s(value, buf, kUnsizedBuffer, radix);
  return buf;
}
LPWSTR _ui64tow(ULONGLONG value, LPWSTR buf, int radix) {
  _ui64tow_s(value, buf, kUnsizedBuffer, radix);
  return buf;
}

// --- the recorded locale ----------------------------------------------------------------------

namespace {

// Remembers which locale was asked for, without changing the host's, so parsing and printing here
// do not depend on it. The lock guards names and answers.
struct LocaleRecord {
  std::mutex lock;
  // The named categories of the runtime, in the order its composite names list them.
  static constexpr int kCount = 5;
  const int categories[kCount] = {LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
  // Matched to categories and names by index, so the three must stay in the same order.
  const char16_t* labels[kCount] = {u"LC_COLLATE", u"LC_CTYPE", u"LC_MONETARY", u"LC_NUMERIC", u"LC_TIME"};
  std::u16string names[kCount] = {u"C", u"C", u"C", u"C", u"C"};
  // Answers handed out, one per category and one for LC_ALL; each stays put until the next call.
  std::array<std::u16string, kCount + 1> answers;
};

LocaleRecord& Record() {
  // A function-local static is built on first use, so it is ready even for calls made while other
  // globals are being constructed.
  static LocaleRecord r;
  return r;
}

// The canonical name for a requested one, or empty when the name is not known.
std::u16string CanonicalLocale(std::u16string_view name) {
  // "C" is matched exactly, while the English names below ignore case.
  if (name == u"C") return u"C";
  static constexpr std::u16string_view kDefault = u"English_United States.1252";
  if (name.empty()) return std::u16string(kDefault);
  auto ieq = [](std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && QvCompareNoCaseN(std::u16string(a).c_str(), std::u16string(b).c_str(), a.size()) == 0;
  };
  if (ieq(name, u"English") || ieq(name, u"en-US") || ieq(name, u"en_US")) return std::u16string(kDefault);
  constexpr std::u16string_view kPrefix = u"English_";
  if (name.size() > kPrefix.size() && ieq(name.substr(0, kPrefix.size()), kPrefix)) {
    // The country is kept as typed and not checked against a list: "english_Canada" becomes
    // "English_Canada.1252".
    std::u16string country(name.substr(kPrefix.size()));
    const size_t dot = country.find(u'.');
    if (dot != std::u16string::npos) {
      if (country.substr(dot + 1) != u"1252") return std::u16string();  // only the ANSI code page exists
      country.resize(dot);
    }
    // Catches a name such as "English_.1252", which has a code page but no country.
    if (country.empty()) return std::u16string();
    return u"English_" + country + u".1252";
  }
  return std::u16string();
}

}  // namespace

// Sets when locale is given, then answers with the name now recorded; a null locale just asks. An
// index of -1 stands for LC_ALL, which writes to the five categories together.
LPCWSTR _wsetlocale(int category, LPCWSTR locale) {
  LocaleRecord& r = Record();
  std::lock_guard<std::mutex> hold(r.lock);
  int index = -1;
  for (int i = 0; i < LocaleRecord::kCount; ++i)
    if (r.categories[i] == category) index = i;
  if (index < 0 && category != LC_ALL) {
    errno = EINVAL;
    return nullptr;
  }
  if (locale) {
    std::u16string name = CanonicalLocale(locale);
    // An unknown name returns null before anything is stored, so the record keeps its former
    // names.
    if (name.empty()) return nullptr;
    if (index >= 0) {
      r.names[index] = name;
    } else {
      for (auto& n : r.names) n = name;
    }
  }
  // The answer is copied to storage of its own because the returned pointer is read after the lock
  // is released. LC_ALL uses the extra last slot.
  std::u16string& answer = r.answers[index >= 0 ? static_cast<size_t>(index) : LocaleRecord::kCount];
  if (index >= 0) {
    answer = r.names[index];
  } else {
    bool same = true;
    for (const auto& n : r.names) same = same && n == r.names[0];
    // Equal categories answer with one plain name; otherwise the answer lists them as
    // "LC_COLLATE=C;LC_CTYPE=..." with semicolons between.
    if (same) {
      answer = r.names[0];
    } else {
      answer.clear();
      for (int i = 0; i < LocaleRecord::kCount; ++i) {
        if (i) answer += u';';
        answer += r.labels[i];
        answer += u'=';
        answer += r.names[i];
      }
    }
  }
  return answer.c_str();
}

// --- swscanf ----------------------------------------------------------------------------------

namespace {

// Fewer kinds than the formatter has: ScanCore maps w to kL, j and I64 to kLL, and I32 to kNone.
enum class ScanLen { kNone, kHH, kH, kL, kLL, kBigL, kSize };

// The input and how far it has been used. Peek gives 0 at the end, and pos must not be moved past
// that NUL.
struct Scanner {
  LPCWSTR in;
  size_t pos = 0;
  WCHAR Peek() const { return in[pos]; }
  void SkipSpace() {
    while (in[pos] && IsSpaceCh(in[pos])) ++pos;
  }
};

// Lets the list pass by reference into helpers such as StoreClamped, even where va_list is an
// array type.
struct VaBox {
  va_list ap;
};

template <class T>
void StoreClamped(VaBox& box, int64_t v, bool isSigned, uint64_t u) {
  // Takes the target pointer itself, so it must be called once per stored field, and not for a
  // suppressed one.
  T* p = va_arg(box.ap, T*);
  if constexpr (std::is_signed_v<T>) {
    if (!isSigned) {
      *p = u > static_cast<uint64_t>(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max()
                                                                   : static_cast<T>(u);
    } else {
      *p = v < std::numeric_limits<T>::min()   ? std::numeric_limits<T>::min()
           : v > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max()
                                               : static_cast<T>(v);
    }
  } else {
    (void)v;
    *p = u > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : static_cast<T>(u);
  }
}

// Parses a scan set from f (just after '['); false when the set has no closing ']'.
bool ReadScanSet(LPCWSTR& f, std::u16string& set, bool& negate) {
  negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  LPCWSTR begin = f;
  if (*f == ']') ++f;  // a leading ']' is a member
  while (*f && *f != ']') ++f;
  if (!*f) return false;
  // Stored as written; InScanSet works out the ranges. For "^]ab]" negate is true and the set is
  // "]ab".
  set.assign(begin, static_cast<size_t>(f - begin));
  ++f;
  return true;
}

bool InScanSet(WCHAR c, const std::u16string& set) {
  for (size_t i = 0; i < set.size(); ++i) {
    // "a-z" is a range; a '-' first or last is itself
    if (i + 2 < set.size() && set[i + 1] == '-') {
      WCHAR lo = set[i], hi = set[i + 2];
      // A range given backwards, such as "z-a", means the same as "a-z".
      if (lo > hi) std::swap(lo, hi);
      if (c >= lo && c <= hi) return true;
      // Together with the loop's own step this passes the three characters of the range, so its
      // '-' and its end are not tested as members.
      i += 2;
      continue;
    }
    if (set[i] == c) return true;
  }
  return false;
}

// Walks the format and the input side by side. A mismatch ends the scan and returns the fields
// stored so far, which keep their values; input that ends before a first conversion is tried
// returns -1.
int ScanCore(LPCWSTR input, LPCWSTR f, VaBox& box) {
  if (!input || !f) {
    errno = EINVAL;
    return -1;
  }
  Scanner sc{input};
  int stored = 0;
  bool anyConversion = false;  // a conversion has been attempted with input present
  // So "%d" gives -1 on empty input but 0 on "x", where there was input that did not match.
  auto inputEnded = [&]() { return !anyConversion && stored == 0 ? -1 : stored; };
  while (*f) {
    if (IsSpaceCh(*f)) {
      while (IsSpaceCh(*f)) ++f;
      // White space in the format matches a run of any length, none included, so it does not fail
      // at the end of the input.
      sc.SkipSpace();
      continue;
    }
    if (*f != '%') {
      if (!sc.Peek()) return inputEnded();
      if (sc.Peek() != *f) return stored;
      ++sc.pos;
      ++f;
      continue;
    }
    ++f;
    if (*f == '%') {
      sc.SkipSpace();
      if (!sc.Peek()) return inputEnded();
      if (sc.Peek() != '%') return stored;
      ++sc.pos;
      ++f;
      continue;
    }
    bool suppress = false;
    if (*f == '*') {
      suppress = true;
      ++f;
    }
    size_t width = 0;
    while (*f >= '0' && *f <= '9') {
      // Capped so that the next multiplication by ten cannot wrap round to a small width.
      width = std::min<size_t>(width * 10 + static_cast<size_t>(*f - '0'), SIZE_MAX / 16);
      ++f;
    }
    ScanLen len = ScanLen::kNone;
    switch (*f) {
      case 'h':
        ++f;
        len = ScanLen::kH;
        if (*f == 'h') {
          ++f;
          len = ScanLen::kHH;
        }
        break;
      case 'l':
        ++f;
        len = ScanLen::kL;
        if (*f == 'l') {
          ++f;
          len = ScanLen::kLL;
        }
        break;
      case 'L': ++f; len = ScanLen::kBigL; break;
      case 'w': ++f; len = ScanLen::kL; break;
      case 'j': ++f; len = ScanLen::kLL; break;
      case 'z':
      case 't': ++f; len = ScanLen::kSize; break;
      case 'I':
        if (f[1] == '6' && f[2] == '4') {
          f += 3;
          len = ScanLen::kLL;
        } else if (f[1] == '3' && f[2] == '2') {
          f += 3;
          len = ScanLen::kNone;
        } else {
          ++f;
          len = ScanLen::kSize;
        }
        break;
      default: break;
    }
    const WCHAR t = *f;
    if (!t) return stored;  // a format cut inside a directive
    ++f;
    if (t == 'n') {
      // Stores how many input characters have been used. It is handled before the test for the end
      // of input, so it works there too, and it does not add to the returned count.
      if (!suppress) *va_arg(box.ap, int*) = static_cast<int>(sc.pos);
      continue;
    }
    // %c and %[ take white space as data, so it is skipped for the other types alone.
    if (t != 'c' && t != 'C' && t != '[') sc.SkipSpace();
    if (!sc.Peek()) return inputEnded();
    anyConversion = true;
    // No width, or a width of 0, means no limit.
    const size_t max = width ? width : SIZE_MAX;
    LPCWSTR here = input + sc.pos;

    if (t == 'd' || t == 'i' || t == 'u' || t == 'o' || t == 'x' || t == 'X' || t == 'p') {
      // Base 0 lets %i detect the base from the prefix: "0x1F" reads as 31 and "010" as 8.
      const int base = t == 'd' || t == 'u' ? 10 : t == 'i' ? 0 : t == 'o' ? 8 : 16;
      IntScan r = ScanInteger(here, base, max);
      if (!r.used) return stored;
      sc.pos += r.used;
      // A suppressed field uses up input but takes no argument and is not counted.
      if (suppress) continue;
      const bool isSigned = t == 'd' || t == 'i';
      const int64_t sv = ToSigned(r, INT64_MIN, INT64_MAX);
      const uint64_t uv = ToUnsigned(r, UINT64_MAX);
      if (t == 'p') {
        *va_arg(box.ap, void**) = reinterpret_cast<void*>(static_cast<uintptr_t>(uv));
      } else if (isSigned) {
        switch (len) {
          case ScanLen::kHH: StoreClamped<signed char>(box, sv, true, uv); break;
          case ScanLen::kH: StoreClamped<short>(box, sv, true, uv); break;
          case ScanLen::kLL: StoreClamped<long long>(box, sv, true, uv); break;
          case ScanLen::kSize: StoreClamped<intptr_t>(box, sv, true, uv); break;
          // No modifier, l, w, L and I32 all store 32 bits, so a %ld target must be a LONG, not a
          // 64-bit host long.
          default: StoreClamped<int32_t>(box, sv, true, uv); break;
        }
      } else {
        // Unsigned fields take "-n" as the C runtime does: negated in the target's width.
        auto store = [&](auto* p, uint64_t maxv) {
          using T = std::remove_pointer_t<decltype(p)>;
          // Clamped again from the raw scan with the target's own limit: for %hu "-5" gives 65531
          // and "70000" gives 65535.
          const uint64_t v = ToUnsigned(r, maxv);
          *p = static_cast<T>(v);
        };
        switch (len) {
          case ScanLen::kHH: store(va_arg(box.ap, unsigned char*), UINT8_MAX); break;
          case ScanLen::kH: store(va_arg(box.ap, unsigned short*), UINT16_MAX); break;
          case ScanLen::kLL: store(va_arg(box.ap, unsigned long long*), UINT64_MAX); break;
          case ScanLen::kSize: store(va_arg(box.ap, uintptr_t*), UINTPTR_MAX); break;
          default: store(va_arg(box.ap, uint32_t*), UINT32_MAX); break;
        }
      }
      ++stored;
    } else if (t == 'f' || t == 'F' || t == 'e' || t == 'E' || t == 'g' || t == 'G' || t == 'a' || t == 'A') {
      size_t used = 0;
      const double v = ScanDouble(here, max, &used);
      if (!used) return stored;
      sc.pos += used;
      if (suppress) continue;
      if (len == ScanLen::kL || len == ScanLen::kBigL || len == ScanLen::kLL)
        *va_arg(box.ap, double*) = v;
      else
        *va_arg(box.ap, float*) = static_cast<float>(v);
      ++stored;
    } else if (t == 's' || t == 'S' || t == 'c' || t == 'C' || t == '[') {
      // h forces narrow text, while l or w makes %S and %C wide. A plain %[ stores wide
      // characters.
      const bool narrow = len == ScanLen::kH || ((t == 'S' || t == 'C') && len != ScanLen::kL);
      std::u16string set;
      bool negate = false;
      // Read even for a suppressed field, because it moves f past the closing ']'.
      if (t == '[' && !ReadScanSet(f, set, negate)) return stored;
      size_t n = 0;
      if (t == 'c' || t == 'C') {
        // Takes exactly this many characters, white space included, and stores them without a NUL.
        const size_t want = width ? width : 1;
        while (n < want && here[n]) ++n;
        if (n < want) return stored;  // fewer characters than asked for
      } else {
        while (n < max && here[n]) {
          const WCHAR c = here[n];
          // Stops at the first character that does not belong: for a set, one whose membership
          // equals negate; for %s, white space.
          if (t == '[' ? InScanSet(c, set) == negate : IsSpaceCh(c)) break;
          ++n;
        }
        if (!n) return stored;
      }
      sc.pos += n;
      if (suppress) continue;
      const bool terminate = t != 'c' && t != 'C';
      if (narrow) {
        // No size is passed, so the target must hold the characters matched, plus a NUL for %s and
        // %[. A width in the format bounds that: "%9s" needs 10.
        char* p = va_arg(box.ap, char*);
        for (size_t i = 0; i < n; ++i) {
          BYTE b;
          // The result is ignored because b is set to '?' when 1252 lacks the character. One byte
          // is written per UTF-16 unit, so the count stays n.
          WideToAnsi(here[i], &b);
          p[i] = static_cast<char>(b);
        }
        if (terminate) p[n] = 0;
      } else {
        WCHAR* p = va_arg(box.ap, WCHAR*);
        for (size_t i = 0; i < n; ++i) p[i] = here[i];
        if (terminate) p[n] = 0;
      }
      ++stored;
    } else {
      return stored;  // unknown conversion
    }
  }
  return stored;
}

}  // namespace

int vswscanf(LPCWSTR input, LPCWSTR format, va_list args) {
  VaBox box;
  // Reads from a copy, so the caller's list stays where it was and the caller still ends it.
  va_copy(box.ap, args);
  const int n = ScanCore(input, format, box);
  va_end(box.ap);
  return n;
}

int swscanf(LPCWSTR input, LPCWSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = vswscanf(input, format, ap);
  va_end(ap);
  return n;
}
