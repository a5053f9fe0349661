// Number conversions of the C runtime with the numeric locale the system selects ("English"):
// '.' is always the decimal point, whatever the host process's C locale says. Also the
// numeric-locale setting itself, recorded without touching the host's locale, and swscanf.
//
// As the C runtime: leading white space (space, \t \n \v \f \r) is skipped, an optional sign
// follows; base 0 takes "0x" as hexadecimal and a leading "0" as octal; *end points after the
// last character used (at the text itself when nothing converts, with a result of 0); results
// out of range are clamped (LONG_MIN/LONG_MAX, ULONG_MAX, +-HUGE_VAL) with errno ERANGE; a base
// other than 0 or 2-36 gives 0 with errno EINVAL. Only ASCII digits are digits.
#pragma once

#include <clocale>  // the LC_* categories of _wsetlocale
#include <cstdarg>
// The host's own wide functions come first: the standard library takes their addresses, and
// these overloads (for UTF-16 text) must not be visible to it then.
#include <cwchar>
#include <string>

#include "platform/types/WinTypes.h"

// Wide text to numbers. 'long' is 32-bit on the platform, so the LONG forms clamp to 32 bits.
int _wtoi(LPCWSTR text);
LONG _wtol(LPCWSTR text);
LONGLONG _wtoi64(LPCWSTR text);
double _wtof(LPCWSTR text);
LONG wcstol(LPCWSTR text, LPWSTR* end, int base);
// A leading '-' negates in unsigned arithmetic ("-1" gives ULONG_MAX), as the C runtime does.
ULONG wcstoul(LPCWSTR text, LPWSTR* end, int base);
LONGLONG _wcstoi64(LPCWSTR text, LPWSTR* end, int base);
ULONGLONG _wcstoui64(LPCWSTR text, LPWSTR* end, int base);
LONGLONG wcstoll(LPCWSTR text, LPWSTR* end, int base);
ULONGLONG wcstoull(LPCWSTR text, LPWSTR* end, int base);
// Decimal and hexadecimal ("0x1.8p3") floating point, "inf", "infinity", "nan", "nan(...)".
double wcstod(LPCWSTR text, LPWSTR* end);

// Narrow (ANSI) text to numbers, with the same rules.
int QvAtoi(LPCSTR text);
LONG QvAtol(LPCSTR text);
double QvAtof(LPCSTR text);
LONG QvStrtol(LPCSTR text, char** end, int base);
ULONG QvStrtoul(LPCSTR text, char** end, int base);
double QvStrtod(LPCSTR text, char** end);

// Numbers to wide text in radix 2-36 (lower-case letters). Only radix 10 shows a sign; other
// radices show the value's bits as unsigned (_itow(-1, buf, 16) gives "ffffffff"). The unsized
// forms need a buffer of 33 (65 for 64-bit values) characters; a bad radix gives an empty text.
LPWSTR _itow(int value, LPWSTR buf, int radix);
LPWSTR _ltow(LONG value, LPWSTR buf, int radix);
LPWSTR _ultow(ULONG value, LPWSTR buf, int radix);
LPWSTR _i64tow(LONGLONG value, LPWSTR buf, int radix);
LPWSTR _ui64tow(ULONGLONG value, LPWSTR buf, int radix);
// Sized forms: 0, EINVAL (null buffer, size 0, bad radix) or ERANGE (too small; buf emptied).
errno_t _itow_s(int value, LPWSTR buf, size_t size, int radix);
errno_t _ltow_s(LONG value, LPWSTR buf, size_t size, int radix);
errno_t _ultow_s(ULONG value, LPWSTR buf, size_t size, int radix);
errno_t _i64tow_s(LONGLONG value, LPWSTR buf, size_t size, int radix);
errno_t _ui64tow_s(ULONGLONG value, LPWSTR buf, size_t size, int radix);

// The C runtime's locale setting, as a record only: the host's own C locale never changes, and
// every conversion of this layer keeps '.' as the decimal point. Categories are the host's LC_*
// values. Known names: "C", "" (the system default), "English", "English_<country>[.1252]",
// "en-US", "en_US"; the English names answer "English_United States.1252" (or the country
// given). Another name answers null and changes nothing, as for a locale the runtime lacks.
// A null locale asks for the current name. The answer stays valid until the next call.
LPCWSTR _wsetlocale(int category, LPCWSTR locale);

// Reads input as the format says; returns the number of fields stored, or -1 when the input
// ends before the first conversion. Conversions: %d %i %u %o %x %X (hh h l ll I64 z; 'l' is
// 32-bit), %f %e %g %a (float*, with l or L double*), %s and %[set] (WCHAR*, with h or as %S
// char* in 1252), %c (width characters, no NUL), %p, %n, %%, and '*' to skip a field. Integer
// fields out of range of their target are clamped; white space in the format matches any run
// of white space in the input.
int swscanf(LPCWSTR input, LPCWSTR format, ...);
int vswscanf(LPCWSTR input, LPCWSTR format, va_list args);
