// Windows-1252 and UTF-8 conversions behind MultiByteToWideChar and WideCharToMultiByte.
#include "platform/text/CodePage.h"

#include <string>

#include "platform/base/LastError.h"
#include "platform/text/Utf.h"

namespace {

// 0x80-0x9F of Windows-1252; the undefined five map to themselves.
const WCHAR kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                         0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                         0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// CP_OEMCP shares the 1252 table with CP_ACP, so both conversion functions treat these three
// values alike.
bool IsAnsiPage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_1252; }

// A run of ASCII from s[from] is the same characters in either encoding: appended a run at a time
// rather than a character at a time. Returns where the run ends (from when s[from] is no ASCII).
template <typename Char, typename Out>
size_t AppendAsciiRun(const Char* s, size_t from, size_t n, Out& out) {
  // Char must be unsigned here: with a plain signed char, bytes from 0x80 up would be negative and
  // pass as ASCII.
  size_t end = from;
  while (end < n && s[end] < 0x80) ++end;
  const size_t at = out.size();
  out.resize(at + (end - from));
  for (size_t k = from; k < end; ++k) out[at + (k - from)] = static_cast<typename Out::value_type>(s[k]);
  return end;
}

// Decodes UTF-8 to UTF-16; invalid sequences become U+FFFD (or fail with the strict flag).
bool DecodeUtf8(const unsigned char* s, size_t n, std::u16string& out, bool strict) {
  // One unit per input byte is enough room: a four-byte sequence gives two units, and an invalid
  // byte gives one.
  out.reserve(out.size() + n);
  size_t i = 0;
  while (i < n) {
    if (const size_t end = AppendAsciiRun(s, i, n, out); end > i) {
      i = end;
      continue;
    }
    unsigned c = s[i];
    unsigned cp = 0xFFFD;
    // Failure is the default: one U+FFFD for one byte, after which decoding resumes at the next
    // byte. E2 82 41 therefore gives U+FFFD, U+FFFD, 'A', and the 'A' is not swallowed.
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      // C0 and C1 could begin only overlong forms, and F5 and up only values beyond U+10FFFF, so
      // the lead range leaves them out.
      size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (i + need <= n) {
        unsigned v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          if ((s[i + k] & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          // Six payload bits join per trailing byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
          v = (v << 6) | (s[i + k] & 0x3F);
        }
        // The smallest value that needs this length; a lower one is an overlong form, such as E0
        // 80 80 for zero.
        const unsigned minv = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
        if (ok && v >= minv && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    // A properly encoded U+FFFD (EF BF BD) has len 3, so strict mode accepts it and fails on
    // undecodable bytes alone.
    if (cp == 0xFFFD && len == 1 && c >= 0x80 && strict) return false;
    QvAppendUtf16(out, cp);
    i += len;
  }
  return true;
}

void EncodeUtf8(const WCHAR* s, size_t n, std::string& out) {
  out.reserve(out.size() + n);
  const std::u16string_view text(s, n);
  for (size_t i = 0; i < n;) {
    if (const size_t end = AppendAsciiRun(s, i, n, out); end > i) {
      i = end;
      continue;
    }
    // QvNextUtf16 moves i forward itself, which is why the loop header has no step.
    QvAppendUtf8(out, QvNextUtf16(text, i));
  }
}

}  // namespace

WCHAR AnsiToWide(BYTE b) {
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
  return b;
}

// Searches the table backwards from AnsiToWide: U+2122 stands at index 25 and gives 0x99. U+0080
// is not in the table, so it fails although it is below 0xA0.
BOOL WideToAnsi(WCHAR ch, BYTE* out) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    *out = static_cast<BYTE>(ch);
    return TRUE;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == ch) {
      *out = static_cast<BYTE>(0x80 + i);
      return TRUE;
    }
  }
  *out = '?';
  return FALSE;
}

UINT GetACP() { return CP_1252; }

// Converts into a local string first, so dst stays untouched on every failure and a size query
// runs the same conversion as a real call.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst, int cchWideChar) {
  if (!src || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With a negative count the NUL is part of n and gets converted and counted; with an explicit
  // count no terminator is added.
  size_t n = cbMultiByte < 0 ? std::char_traits<char>::length(src) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  if (IsAnsiPage(codePage)) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = AnsiToWide(bytes[i]);
  } else if (codePage == CP_UTF8) {
    if (!DecodeUtf8(bytes, n, out, (flags & MB_ERR_INVALID_CHARS) != 0)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Must come before the size check, which would otherwise report a query as a buffer that is too
  // small.
  if (cchWideChar == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(dst, out.size());
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst, int cbMultiByte,
                        LPCSTR defaultChar, LPBOOL usedDefault) {
  if (!src || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cchWideChar < 0 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(cchWideChar);
  std::string out;
  BOOL usedDef = FALSE;
  if (IsAnsiPage(codePage)) {
    out.reserve(n);
    const char def = defaultChar ? *defaultChar : '?';
    for (size_t i = 0; i < n; ++i) {
      BYTE b;
      if (WideToAnsi(src[i], &b)) {
        out += static_cast<char>(b);
      } else {
        out += def;
        usedDef = TRUE;
        // A surrogate pair is one character and gives one default character.
        if (src[i] >= 0xD800 && src[i] <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
      }
    }
  } else if (codePage == CP_UTF8) {
    // UTF-8 can express every character, so asking for a default character is refused as a bad
    // parameter.
    if (defaultChar || usedDefault) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    EncodeUtf8(src, n, out);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Set before the size checks, so a size query or a too small buffer reports it as well.
  if (usedDefault) *usedDefault = usedDef;
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(dst, out.size());
  return static_cast<int>(out.size());
}

std::string QvUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text.data(), text.size(), out);
  return out;
}

// Non-strict decoding cannot fail, so the result is ignored. The view's length rules: embedded
// NULs are converted too.
std::u16string QvUtf8ToUtf16(std::string_view text) {
  std::u16string out;
  DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, false);
  return out;
}
