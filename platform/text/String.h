// The framework's wide string: a counted UTF-16 text with the framework's operations
// (parts, search, case, trimming, formatting, the buffer protocol of GetBuffer/ReleaseBuffer).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/types/WinTypes.h"

class CStringW {
 public:
  CStringW() = default;
  CStringW(const CStringW&) = default;
  CStringW(CStringW&&) noexcept = default;
  CStringW(LPCWSTR text);                 // null gives an empty string
  CStringW(LPCWSTR text, int count);      // count characters (stops at none: may hold NULs)
  CStringW(LPCSTR ansi);                  // converted from the ANSI code page
  CStringW(LPCSTR ansi, int count);
  CStringW(WCHAR ch, int repeat = 1);
  CStringW(std::u16string_view text) : s_(text) {}
  ~CStringW() = default;

  CStringW& operator=(const CStringW&) = default;
  CStringW& operator=(CStringW&&) noexcept = default;
  CStringW& operator=(LPCWSTR text);
  CStringW& operator=(LPCSTR ansi);
  CStringW& operator=(WCHAR ch);

  // Access.
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  WCHAR GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
  void SetAt(int i, WCHAR ch) { s_.at(static_cast<size_t>(i)) = ch; }
  WCHAR operator[](int i) const { return GetAt(i); }
  operator LPCWSTR() const { return s_.c_str(); }
  LPCWSTR GetString() const { return s_.c_str(); }
  const std::u16string& Str() const { return s_; }
  std::u16string& Str() { return s_; }

  // Concatenation.
  CStringW& operator+=(const CStringW& other) { s_ += other.s_; return *this; }
  CStringW& operator+=(LPCWSTR text);
  CStringW& operator+=(WCHAR ch) { s_ += ch; return *this; }
  CStringW& operator+=(LPCSTR ansi);
  void Append(LPCWSTR text, int count);
  void AppendChar(WCHAR ch) { s_ += ch; }
  friend CStringW operator+(const CStringW& a, const CStringW& b);
  friend CStringW operator+(const CStringW& a, LPCWSTR b);
  friend CStringW operator+(LPCWSTR a, const CStringW& b);
  friend CStringW operator+(const CStringW& a, WCHAR b);
  friend CStringW operator+(WCHAR a, const CStringW& b);

  // Comparison: Compare is by code unit; CompareNoCase folds case by QvFoldCase.
  int Compare(LPCWSTR text) const;
  int CompareNoCase(LPCWSTR text) const;
  friend bool operator==(const CStringW& a, const CStringW& b) { return a.s_ == b.s_; }
  friend bool operator==(const CStringW& a, LPCWSTR b);
  friend bool operator<(const CStringW& a, const CStringW& b) { return a.s_ < b.s_; }

  // Parts; out-of-range arguments are clamped, as the framework does.
  CStringW Mid(int first) const;
  CStringW Mid(int first, int count) const;
  CStringW Left(int count) const;
  CStringW Right(int count) const;
  CStringW SpanIncluding(LPCWSTR set) const;
  CStringW SpanExcluding(LPCWSTR set) const;
  CStringW Tokenize(LPCWSTR delimiters, int& start) const;

  // Search: -1 when not found.
  int Find(WCHAR ch, int start = 0) const;
  int Find(LPCWSTR sub, int start = 0) const;
  int ReverseFind(WCHAR ch) const;
  int FindOneOf(LPCWSTR set) const;

  // Changes in place.
  CStringW& MakeUpper();
  CStringW& MakeLower();
  CStringW& MakeReverse();
  CStringW& Trim();
  CStringW& Trim(WCHAR ch);
  CStringW& Trim(LPCWSTR set);
  CStringW& TrimLeft();
  CStringW& TrimLeft(WCHAR ch);
  CStringW& TrimLeft(LPCWSTR set);
  CStringW& TrimRight();
  CStringW& TrimRight(WCHAR ch);
  CStringW& TrimRight(LPCWSTR set);
  int Replace(WCHAR from, WCHAR to);
  int Replace(LPCWSTR from, LPCWSTR to);
  int Remove(WCHAR ch);
  int Insert(int index, WCHAR ch);
  int Insert(int index, LPCWSTR text);
  int Delete(int index, int count = 1);
  void Truncate(int length);

  // Formatting with the platform's wide-printf meaning (see platform/text/Format.h).
  void Format(LPCWSTR format, ...);
  void FormatV(LPCWSTR format, va_list args);
  void AppendFormat(LPCWSTR format, ...);

  // Loads string resource id from the framework's resource module; FALSE when missing.
  BOOL LoadString(UINT id);
  BOOL LoadString(HINSTANCE module, UINT id);

  // Buffer protocol: GetBuffer gives at least minLength+1 writable characters;
  // ReleaseBuffer(-1) takes the length up to the first NUL.
  LPWSTR GetBuffer(int minLength = 0);
  LPWSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void Preallocate(int length) { s_.reserve(static_cast<size_t>(length)); }

  // Narrow text in the ANSI code page.
  std::string ToAnsi() const;
  // UTF-8, for Linux-facing uses (file names, logs).
  std::string ToUtf8() const;
  static CStringW FromUtf8(std::string_view utf8);

 private:
  std::u16string s_;
};

typedef CStringW CString;

// The one case-folding rule of the system: the simple one-to-one upper-case mapping of ASCII,
// Latin-1 (U+00FF folds to U+0178, U+00DF and U+00B5 to themselves), Latin Extended-A,
// basic Greek and Cyrillic. Every other character folds to itself.
WCHAR QvFoldCase(WCHAR ch);
WCHAR QvToLower(WCHAR ch);
// Case-insensitive comparison of NUL-terminated texts by QvFoldCase; <0, 0, >0.
int QvCompareNoCase(LPCWSTR a, LPCWSTR b);
int QvCompareNoCaseN(LPCWSTR a, LPCWSTR b, size_t count);

// C-string helpers of the platform (names as the platform has them).
int lstrlenW(LPCWSTR text);
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int count);  // copies at most count-1 and a NUL
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrlenA(LPCSTR text);
size_t qv_wcslen(LPCWSTR text);
size_t qv_wcsnlen(LPCWSTR text, size_t max);
int _wcsicmp(LPCWSTR a, LPCWSTR b);
int _wcsnicmp(LPCWSTR a, LPCWSTR b, size_t count);
int qv_wcscmp(LPCWSTR a, LPCWSTR b);
int qv_wcsncmp(LPCWSTR a, LPCWSTR b, size_t count);
LPCWSTR qv_wcschr(LPCWSTR text, WCHAR ch);
LPCWSTR qv_wcsrchr(LPCWSTR text, WCHAR ch);
LPCWSTR qv_wcsstr(LPCWSTR text, LPCWSTR sub);
