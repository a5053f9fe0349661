// The printf-style formatter behind CStringW::Format, wsprintfW, swprintf and the ANSI helper.
// Numbers are produced with std::to_chars, so the host's locale never changes the output.
#include "platform/text/Format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/String.h"

namespace {

// Largest output we produce; beyond it (a runaway width or precision) formatting fails
// instead of exhausting memory.
constexpr size_t kMaxOutput = size_t{1} << 24;
// Digits beyond this precision are always zeros for a double; they are padded, not computed.
constexpr int kMaxFloatDigits = 1100;

// For integers kNone, kL, kBigL, kW and kI32 all read 32 bits; kL and kW matter for strings and
// characters, where they force wide text.
enum class Len { kNone, kHH, kH, kL, kLL, kBigL, kW, kI32, kI64, kSize };

// One parsed directive. FormatCore fills it in the order of the text (flags, width, precision,
// length, type) and the Format functions only read it.
struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int prec = -1;  // -1: not given
  Len len = Len::kNone;
  WCHAR type = 0;
};

struct Options {
  bool narrowDefault = false;  // %s/%c are narrow (the ANSI formatter)
  bool floats = true;          // wsprintf has no floating-point conversions
};

// va_list is an array type on this machine; a struct lets it travel by reference.
struct Args {
  // Each va_arg moves this on for the whole format, so a directive must take exactly the type its
  // caller passed, or later directives read the wrong arguments.
  va_list ap;
};

// The single way into the output. A failure sticks: once a write would pass kMaxOutput, later
// writes do nothing, so callers need not test after each one; FormatCore checks at the end.
class Writer {
 public:
  explicit Writer(std::u16string& out) : out_(out) {}
  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }
  void Put(WCHAR c) {
    if (Room(1)) out_ += c;
  }
  void Put(std::u16string_view s) {
    if (Room(s.size())) out_ += s;
  }
  void PutAscii(std::string_view s) {
    if (!Room(s.size())) return;
    for (char c : s) out_ += static_cast<WCHAR>(static_cast<unsigned char>(c));
  }
  void Pad(WCHAR c, size_t n) {
    if (Room(n)) out_.append(n, c);
  }

 private:
  bool Room(size_t n) {
    // Compares with the room left rather than adding, so a huge n cannot wrap. The subtraction
    // holds because FormatCore starts with an empty string and growth goes through here.
    if (failed_ || n > kMaxOutput - out_.size()) failed_ = true;
    return !failed_;
  }
  std::u16string& out_;
  bool failed_ = false;
};

// Writes prefix + (zeros) + body padded to the width; zeros fill only when zeroFill is set.
void Emit(Writer& w, const Conversion& conv, std::u16string_view prefix, std::u16string_view body, bool zeroFill) {
  const size_t len = prefix.size() + body.size();
  const size_t width = static_cast<size_t>(conv.width);
  // Text longer than the width is not cut; the padding is just zero.
  const size_t pad = width > len ? width - len : 0;
  // Left alignment wins over zero fill, as zeros after a number would change its value.
  if (conv.left) {
    w.Put(prefix);
    w.Put(body);
    w.Pad(' ', pad);
  } else if (zeroFill) {
    // Zeros go between prefix and digits: "%05d" of -42 has prefix "-", body "42" and pad 2,
    // giving "-0042".
    w.Put(prefix);
    w.Pad('0', pad);
    w.Put(body);
  } else {
    w.Pad(' ', pad);
    w.Put(prefix);
    w.Put(body);
  }
}

std::u16string Widen(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (char c : s) r += static_cast<WCHAR>(static_cast<unsigned char>(c));
  return r;
}

// Takes the magnitude and the sign apart, so that the sign can become a prefix. Precision zeros
// belong to the body and width zeros to Emit: "%#06x" of 255 gives body "ff", prefix "0x" and two
// zeros between them, "0x00ff".
void FormatInteger(Writer& w, const Conversion& conv, uint64_t magnitude, bool negative, bool isSigned) {
  int base = 10;
  if (conv.type == 'x' || conv.type == 'X' || conv.type == 'p') base = 16;
  if (conv.type == 'o') base = 8;
  const bool upper = conv.type == 'X' || conv.type == 'p';

  char digits[64];
  size_t n = 0;
  // Zero printed with precision 0 has no digits at all, so "%.0d" of 0 gives empty text.
  if (!(magnitude == 0 && conv.prec == 0)) {
    auto r = std::to_chars(digits, digits + sizeof(digits), magnitude, base);
    n = static_cast<size_t>(r.ptr - digits);
  }
  std::u16string body = Widen(std::string_view(digits, n));
  // std::to_chars writes lower-case digits, so upper case is made afterwards.
  if (upper)
    for (auto& c : body)
      if (c >= 'a' && c <= 'f') c = static_cast<WCHAR>(c - 32);
  if (conv.prec > 0 && body.size() < static_cast<size_t>(conv.prec))
    body.insert(0, static_cast<size_t>(conv.prec) - body.size(), u'0');
  // '#' with octal promises a leading zero. It is added just when precision has not supplied one,
  // and it also turns the empty body of "%#.0o" with 0 into "0".
  if (conv.alt && base == 8 && (body.empty() || body[0] != '0')) body.insert(0, 1, u'0');

  std::u16string prefix;
  if (negative)
    prefix = u"-";
  else if (isSigned && conv.plus)
    prefix = u"+";
  else if (isSigned && conv.space)
    prefix = u" ";
  // A zero value gets no 0x, as in C, and %p has no prefix.
  if (conv.alt && base == 16 && conv.type != 'p' && magnitude != 0) prefix += upper ? u"0X" : u"0x";
  // A given precision switches the '0' flag off: "%08.3d" of 5 is padded with spaces to "
  // 005".
  Emit(w, conv, prefix, body, conv.zero && !conv.left && conv.prec < 0);
}

// Removes trailing zeros of the fraction and then a trailing '.' (for %g without '#').
void TrimFraction(std::string& s) {
  // Without this test the zeros of a whole number would go as well and "100" would become "1".
  if (s.find('.') == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
}

// Formats a finite non-negative double in fixed or scientific notation with prec digits after
// the point; precisions beyond what a double can hold are padded with zeros.
std::string FixedOrScientific(double v, bool scientific, int prec) {
  const int computed = prec > kMaxFloatDigits ? kMaxFloatDigits : prec;
  // The 400 extra characters hold the up to 309 digits a double has before the point, the point
  // itself and the exponent.
  std::vector<char> buf(static_cast<size_t>(computed) + 400);
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                         scientific ? std::chars_format::scientific : std::chars_format::fixed, computed);
  std::string s(buf.data(), r.ptr);
  if (prec > computed) {
    const size_t extra = static_cast<size_t>(prec - computed);
    // In scientific form the padding belongs before the exponent: appended after it, the zeros
    // would change the exponent's value.
    const size_t at = scientific ? s.find('e') : s.size();
    s.insert(at, extra, '0');
  }
  return s;
}

// Builds the sign as prefix and the absolute value as body, then lets Emit pad, so zero fill lands
// behind the sign. The type picks the style; upper-case types are written in lower case first and
// converted at the end.
void FormatFloat(Writer& w, const Conversion& conv, double v) {
  const WCHAR t = conv.type;
  const bool upper = t == 'F' || t == 'E' || t == 'G' || t == 'A';
  // The sign bit is used instead of a comparison with zero, so -0.0 prints as "-0.000000".
  const bool negative = std::signbit(v);
  std::u16string prefix;
  if (negative)
    prefix = u"-";
  else if (conv.plus)
    prefix = u"+";
  else if (conv.space)
    prefix = u" ";
  const double a = std::fabs(v);

  std::string body;
  bool finite = std::isfinite(a);
  if (!finite) {
    body = std::isnan(a) ? "nan" : "inf";
  } else if (t == 'f' || t == 'F') {
    body = FixedOrScientific(a, false, conv.prec < 0 ? 6 : conv.prec);
    if (conv.alt && body.find('.') == std::string::npos) body += '.';
  } else if (t == 'e' || t == 'E') {
    body = FixedOrScientific(a, true, conv.prec < 0 ? 6 : conv.prec);
    // '#' keeps the point even with no digits after it; in scientific form it goes before the 'e',
    // as in "1.e+05".
    if (conv.alt && body.find('.') == std::string::npos) body.insert(body.find('e'), 1, '.');
  } else if (t == 'g' || t == 'G') {
    int p = conv.prec < 0 ? 6 : conv.prec;
    if (p == 0) p = 1;
    // The exponent the value has once rounded to p significant digits decides the style.
    std::string sci = FixedOrScientific(a, true, p - 1);
    // Taken from the rounded text, not from the value: 999999.7 with %g has exponent 5 but rounds
    // to 1.00000e+06, so x is 6, not below p, and the result is "1e+06".
    const int x = std::atoi(sci.c_str() + sci.find('e') + 1);
    if (x < p && x >= -4) {
      // Leaves p significant digits in total: 1234.5 with p 6 has x 3, so two decimals are
      // printed, "1234.50", and trimming gives "1234.5".
      body = FixedOrScientific(a, false, p - 1 - x);
      if (!conv.alt) TrimFraction(body);
      else if (body.find('.') == std::string::npos) body += '.';
    } else {
      const size_t e = sci.find('e');
      std::string mant = sci.substr(0, e);
      // Trims the mantissa apart from the exponent, whose own trailing zeros (as in "e+10") must
      // stay.
      if (!conv.alt) TrimFraction(mant);
      else if (mant.find('.') == std::string::npos) mant += '.';
      body = mant + sci.substr(e);
    }
  } else {  // 'a' / 'A'
    std::vector<char> buf(static_cast<size_t>(conv.prec < 0 ? 0 : std::min(conv.prec, kMaxFloatDigits)) + 64);
    auto r = conv.prec < 0 ? std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::hex)
                           : std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::hex,
                                           std::min(conv.prec, kMaxFloatDigits));
    body.assign(buf.data(), r.ptr);
    if (conv.alt && body.find('.') == std::string::npos) body.insert(body.find('p'), 1, '.');
    // std::to_chars writes hexadecimal floats without 0x. Put in the prefix, it stays in front of
    // any zero padding.
    prefix += u"0x";
  }
  if (upper)
    for (auto& c : body)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (upper && (t == 'A'))
    for (auto& c : prefix)
      if (c == 'x') c = 'X';
  // "inf" and "nan" are padded with spaces even with the '0' flag, since zeros before them would
  // make no number.
  Emit(w, conv, prefix, Widen(body), finite && conv.zero && !conv.left);
}

void FormatString(Writer& w, const Conversion& conv, bool narrow, const void* p) {
  std::u16string body;
  if (!p) {
    body = u"(null)";
    if (conv.prec >= 0 && body.size() > static_cast<size_t>(conv.prec)) body.resize(static_cast<size_t>(conv.prec));
  } else if (narrow) {
    const auto* s = static_cast<const unsigned char*>(p);
    for (size_t i = 0; s[i] && (conv.prec < 0 || i < static_cast<size_t>(conv.prec)); ++i) body += AnsiToWide(s[i]);
  } else {
    const auto* s = static_cast<const WCHAR*>(p);
    // For strings precision is the largest number of characters taken, not a minimum as for
    // integers.
    const size_t n = conv.prec < 0 ? qv_wcslen(s) : qv_wcsnlen(s, static_cast<size_t>(conv.prec));
    body.assign(s, n);
  }
  Emit(w, conv, u"", body, false);
}

bool IsDigit(WCHAR c) { return c >= '0' && c <= '9'; }

// Reads a decimal number, saturating at INT_MAX.
int ReadNumber(LPCWSTR& f) {
  // n is at most INT_MAX before each step, so n * 10 plus a digit fits in 64 bits.
  int64_t n = 0;
  while (IsDigit(*f)) {
    n = n * 10 + (*f - '0');
    if (n > INT_MAX) n = INT_MAX;
    ++f;
  }
  return static_cast<int>(n);
}

bool IsIntegerType(WCHAR t) {
  return t == 'd' || t == 'i' || t == 'u' || t == 'x' || t == 'X' || t == 'o';
}
bool IsFloatType(WCHAR t) {
  return t == 'f' || t == 'F' || t == 'e' || t == 'E' || t == 'g' || t == 'G' || t == 'a' || t == 'A';
}

// Reads the argument in the width the length modifier names and hands FormatInteger a 64-bit
// magnitude. A modifier that is narrower or wider than the argument passed would misread the list.
void TakeInteger(Writer& w, const Conversion& conv, Args& args) {
  const bool isSigned = conv.type == 'd' || conv.type == 'i';
  uint64_t u = 0;
  int64_t s = 0;
  switch (conv.len) {
    case Len::kHH:
      // Variadic calls promote char and short to int, so an int is read and then cut down: "%hhd"
      // of 300 prints 44.
      if (isSigned) s = static_cast<signed char>(va_arg(args.ap, int));
      else u = static_cast<unsigned char>(va_arg(args.ap, unsigned));
      break;
    case Len::kH:
      if (isSigned) s = static_cast<short>(va_arg(args.ap, int));
      else u = static_cast<unsigned short>(va_arg(args.ap, unsigned));
      break;
    case Len::kLL:
    case Len::kI64:
      if (isSigned) s = va_arg(args.ap, long long);
      else u = va_arg(args.ap, unsigned long long);
      break;
    case Len::kSize:
      if (isSigned) s = static_cast<int64_t>(va_arg(args.ap, intptr_t));
      else u = static_cast<uint64_t>(va_arg(args.ap, uintptr_t));
      break;
    default:  // none, l, w, L, I32: 32-bit, as LONG is on the platform
      if (isSigned) s = va_arg(args.ap, int);
      else u = va_arg(args.ap, unsigned);
      break;
  }
  if (isSigned) {
    const bool negative = s < 0;
    // Negates in unsigned arithmetic, since -s would overflow for the smallest int64_t; this gives
    // its magnitude, 2^63.
    u = negative ? (~static_cast<uint64_t>(s) + 1) : static_cast<uint64_t>(s);
    FormatInteger(w, conv, u, negative, true);
  } else {
    FormatInteger(w, conv, u, false, false);
  }
}

// Formats fmt into out; false on a bad format or oversized output.
bool FormatCore(std::u16string& out, LPCWSTR f, Args& args, const Options& opt) {
  out.clear();
  if (!f) return false;
  Writer w(out);
  while (*f && !w.Failed()) {
    if (*f != '%') {
      w.Put(*f++);
      continue;
    }
    // Kept so that an unknown or unfinished directive can be copied out as written.
    LPCWSTR start = f++;
    if (*f == '%') {
      w.Put(u'%');
      ++f;
      continue;
    }
    Conversion conv;
    // Flags may come in any order and repeat. A '0' here is a flag, so the width starts at the
    // first digit from 1 to 9.
    for (;; ++f) {
      if (*f == '-') conv.left = true;
      else if (*f == '+') conv.plus = true;
      else if (*f == ' ') conv.space = true;
      else if (*f == '#') conv.alt = true;
      else if (*f == '0') conv.zero = true;
      else break;
    }
    if (*f == '*') {
      ++f;
      const int v = va_arg(args.ap, int);
      // A negative '*' width means left alignment with its absolute value. INT_MIN has no positive
      // counterpart, so it becomes INT_MAX.
      if (v < 0) {
        conv.left = true;
        conv.width = v == INT_MIN ? INT_MAX : -v;
      } else {
        conv.width = v;
      }
    } else {
      conv.width = ReadNumber(f);
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        ++f;
        const int v = va_arg(args.ap, int);
        // A negative '*' precision counts as none given, so the type's default applies.
        conv.prec = v < 0 ? -1 : v;
      } else {
        conv.prec = ReadNumber(f);  // "." alone is precision 0
      }
    }
    // Precision needs its own check because its zeros go into temporary strings before the Writer
    // sees them; width is padded by the Writer itself, which refuses it in time.
    if (conv.prec > static_cast<int>(kMaxOutput)) {  // would pad beyond the output limit
      w.Fail();
      break;
    }
    switch (*f) {
      case 'h':
        ++f;
        if (*f == 'h') {
          ++f;
          conv.len = Len::kHH;
        } else {
          conv.len = Len::kH;
        }
        break;
      case 'l':
        ++f;
        if (*f == 'l') {
          ++f;
          conv.len = Len::kLL;
        } else {
          conv.len = Len::kL;
        }
        break;
      case 'L': ++f; conv.len = Len::kBigL; break;
      case 'w': ++f; conv.len = Len::kW; break;
      case 'j': ++f; conv.len = Len::kI64; break;
      case 'z':
      case 't': ++f; conv.len = Len::kSize; break;
      case 'I':
        // The tests stop at the first mismatch, so a format that ends after 'I' is not read beyond
        // its NUL.
        if (f[1] == '6' && f[2] == '4') {
          f += 3;
          conv.len = Len::kI64;
        } else if (f[1] == '3' && f[2] == '2') {
          f += 3;
          conv.len = Len::kI32;
        } else {
          ++f;
          conv.len = Len::kSize;
        }
        break;
      default: break;
    }
    conv.type = *f;
    if (!conv.type) {  // the format ends inside a directive: copy what is there
      w.Put(std::u16string_view(start, static_cast<size_t>(f - start)));
      break;
    }
    ++f;
    const WCHAR t = conv.type;
    if (IsIntegerType(t)) {
      TakeInteger(w, conv, args);
    } else if (t == 'p') {
      // Sixteen digits as a precision give leading zeros that the width cannot change, and they
      // make FormatInteger ignore the '0' flag. A larger width still pads with spaces.
      conv.prec = 16;
      conv.alt = false;
      conv.plus = conv.space = false;
      FormatInteger(w, conv, reinterpret_cast<uintptr_t>(va_arg(args.ap, void*)), false, false);
    } else if (IsFloatType(t) && opt.floats) {
      FormatFloat(w, conv, va_arg(args.ap, double));
    } else if (t == 's' || t == 'S') {
      // The comparison works as an exclusive or: %S is narrow in the wide formatter, and %s is
      // narrow in the ANSI one. The modifiers below override either.
      bool narrow = (t == 'S') != opt.narrowDefault;
      if (conv.len == Len::kH) narrow = true;
      if (conv.len == Len::kL || conv.len == Len::kW) narrow = false;
      FormatString(w, conv, narrow, va_arg(args.ap, const void*));
    } else if (t == 'c' || t == 'C') {
      bool narrow = (t == 'C') != opt.narrowDefault;
      if (conv.len == Len::kH) narrow = true;
      if (conv.len == Len::kL || conv.len == Len::kW) narrow = false;
      const int v = va_arg(args.ap, int);
      // A named variable, because the view passed to Emit points at it. Its length is fixed at 1,
      // so a NUL character is written too.
      const WCHAR ch = narrow ? AnsiToWide(static_cast<BYTE>(v)) : static_cast<WCHAR>(v);
      Emit(w, conv, u"", std::u16string_view(&ch, 1), false);
    } else if (t == 'n') {
      (void)va_arg(args.ap, void*);  // accepted, never written through
    } else {
      w.Put(std::u16string_view(start, static_cast<size_t>(f - start)));
    }
  }
  // Partial output is dropped, so a failed call leaves an empty string.
  if (w.Failed()) {
    out.clear();
    return false;
  }
  return true;
}

// Formats into a buffer of its own first: the format or an argument may lie inside out.
int FormatWide(std::u16string& out, LPCWSTR fmt, va_list ap, const Options& opt) {
  Args args;
  // Works on a copy, so the caller's list is not used up and can be read again.
  va_copy(args.ap, ap);
  std::u16string result;
  const bool ok = FormatCore(result, fmt, args, opt);
  va_end(args.ap);
  // Swapped in after formatting is over, as arguments may have pointed at the old text until then.
  // On failure the result is already empty.
  out.swap(result);
  return ok ? static_cast<int>(out.size()) : -1;
}

}  // namespace

int QvFormatV(std::u16string& out, LPCWSTR fmt, va_list args) { return FormatWide(out, fmt, args, Options{}); }

// Gives back no status: a failed format and one with empty output both return an empty string.
std::u16string QvFormat(LPCWSTR fmt, ...) {
  std::u16string out;
  va_list ap;
  va_start(ap, fmt);
  QvFormatV(out, fmt, ap);
  va_end(ap);
  return out;
}

int QvFormatAV(std::string& out, LPCSTR fmt, va_list args) {
  if (!fmt) {
    out.clear();
    return -1;
  }
  // Formats as wide text and converts at the end, so one formatter serves both kinds. The widened
  // format is a copy, and out is assigned last; both may therefore overlap with out.
  const std::u16string wideFmt = CStringW(fmt).Str();
  Options opt;
  opt.narrowDefault = true;
  std::u16string wide;
  const int n = FormatWide(wide, wideFmt.c_str(), args, opt);
  out = n < 0 ? std::string() : CStringW(wide).ToAnsi();
  // Counts the ANSI bytes rather than the wide characters formatted before the conversion.
  return n < 0 ? -1 : static_cast<int>(out.size());
}

std::string QvFormatA(LPCSTR fmt, ...) {
  std::string out;
  va_list ap;
  va_start(ap, fmt);
  QvFormatAV(out, fmt, ap);
  va_end(ap);
  return out;
}

// The buffer's size is not passed, so buf must have room for QV_WSPRINTF_LIMIT characters unless
// the caller knows the output is shorter. A failed format leaves out empty, so buf gets "" and the
// result is 0.
int wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args) {
  if (!buf) return 0;
  Options opt;
  opt.floats = false;
  std::u16string out;
  FormatWide(out, fmt, args, opt);
  const size_t n = std::min(out.size(), static_cast<size_t>(QV_WSPRINTF_LIMIT - 1));
  out.copy(buf, n);
  buf[n] = 0;
  return static_cast<int>(n);
}

int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = wvsprintfW(buf, fmt, ap);
  va_end(ap);
  return n;
}

int _vsnwprintf_s(LPWSTR buf, size_t sizeInWords, size_t maxCount, LPCWSTR fmt, va_list args) {
  if (!buf || sizeInWords == 0 || !fmt) {
    if (buf && sizeInWords) buf[0] = 0;
    errno = EINVAL;
    return -1;
  }
  // The output is complete before buf is touched, so an argument may point into buf.
  std::u16string out;
  if (FormatWide(out, fmt, args, Options{}) < 0) {
    buf[0] = 0;
    errno = EINVAL;
    return -1;
  }
  const bool truncate = maxCount == _TRUNCATE;
  // One place is kept for the NUL. With maxCount below the buffer size, maxCount is the limit.
  const size_t allowed = truncate ? sizeInWords - 1 : std::min(maxCount, sizeInWords - 1);
  if (out.size() <= allowed) {
    out.copy(buf, out.size());
    buf[out.size()] = 0;
    return static_cast<int>(out.size());
  }
  // For "hello" in a buffer of 4: maxCount 10 empties it with ERANGE, maxCount 2 stores "he", and
  // _TRUNCATE stores "hel". The last two return -1 without touching errno here.
  if (!truncate && maxCount >= sizeInWords) {
    // Asked for more than the buffer holds and not allowed to cut: the platform empties it.
    buf[0] = 0;
    errno = ERANGE;
    return -1;
  }
  out.copy(buf, allowed);
  buf[allowed] = 0;
  return -1;
}

int _snwprintf_s(LPWSTR buf, size_t sizeInWords, size_t maxCount, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = _vsnwprintf_s(buf, sizeInWords, maxCount, fmt, ap);
  va_end(ap);
  return n;
}

int vswprintf(LPWSTR buf, size_t count, LPCWSTR fmt, va_list args) {
  // _TRUNCATE makes output that is too long get cut to count - 1 characters instead of emptying
  // the buffer.
  return _vsnwprintf_s(buf, count, _TRUNCATE, fmt, args);
}

int swprintf(LPWSTR buf, size_t count, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vswprintf(buf, count, fmt, ap);
  va_end(ap);
  return n;
}

int _vscwprintf(LPCWSTR fmt, va_list args) {
  std::u16string out;
  // Produces the whole text to measure it, so the length agrees with what the other functions
  // write.
  return FormatWide(out, fmt, args, Options{});
}

int _scwprintf(LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = _vscwprintf(fmt, ap);
  va_end(ap);
  return n;
}

// --- CStringW formatting ---------------------------------------------------------------------

void CStringW::FormatV(LPCWSTR format, va_list args) {
  QvFormatV(s_, format, args);  // safe when the arguments point into this string
}

void CStringW::Format(LPCWSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  FormatV(format, ap);
  va_end(ap);
}

void CStringW::AppendFormat(LPCWSTR format, ...) {
  // A separate string, because the arguments may point into s_. When formatting fails it is empty
  // and s_ keeps its text.
  std::u16string out;
  va_list ap;
  va_start(ap, format);
  QvFormatV(out, format, ap);
  va_end(ap);
  s_ += out;
}
