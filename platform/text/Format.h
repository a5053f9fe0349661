// Formatted text with the platform's wide-printf meaning, independent of the host's C locale.
//
// Conversions: %s wide string, %S narrow (ANSI 1252) string, %c wide char, %C narrow char
// (%hs/%hc always narrow, %ls/%lc/%ws/%wc always wide); %d %i %u %x %X %o; %p (the pointer as
// 16 upper-case hexadecimal digits); %f %F %e %E %g %G %a %A; %%. Flags - + 0 space #, width and
// precision, both also as '*'. Length modifiers: hh h l ll L w j z t I I32 I64.
//
// As on the platform:
//   - 'l' on an integer is 32-bit (LONG); 64-bit values need ll, I64, j, or z/I/t for sizes.
//   - A null string pointer prints "(null)".
//   - Floating point always uses '.' as the decimal point; exponents have at least two digits;
//     infinities print "inf" and NaNs "nan" (upper case for %F %E %G %A).
//   - 'L' reads a double (the platform's long double is a double).
// Divergences, kept deliberately:
//   - %n is accepted and its pointer taken, but nothing is written through it.
//   - An unknown conversion is copied to the output as written and takes no argument.
//   - A CStringW cannot be passed through "..." (the compiler refuses it); pass GetString().
#pragma once

#include <cstdarg>
// The host's own wide functions come first: the standard library takes their addresses, and
// these overloads (for UTF-16 text) must not be visible to it then.
#include <cwchar>
#include <string>

#include "platform/types/WinTypes.h"

// Formats into out (replacing its contents); returns the length, or -1 (out empty) when fmt is
// null or the result would exceed 16 Mi characters (a runaway width or precision).
int QvFormatV(std::u16string& out, LPCWSTR fmt, va_list args);
std::u16string QvFormat(LPCWSTR fmt, ...);

// The same for ANSI text: %s and %c are narrow, %S and %C wide (converted to 1252, '?' for
// characters that code page lacks).
int QvFormatAV(std::string& out, LPCSTR fmt, va_list args);
std::string QvFormatA(LPCSTR fmt, ...);

// The platform's wsprintf: output of at most 1023 characters and a NUL (longer output is cut),
// no floating-point conversions (a float conversion is copied as written and takes no argument).
// Returns the number of characters stored, without the NUL.
#define QV_WSPRINTF_LIMIT 1024
int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...);
int wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args);

// Bounded formatting that never writes past count characters (the NUL included). Returns the
// length when the whole output fits; -1 when it was cut (buf then holds the first count-1
// characters and a NUL), when buf is null or count is 0 (nothing written), or on a bad format
// (buf empty). errno is EINVAL for bad arguments.
int swprintf(LPWSTR buf, size_t count, LPCWSTR fmt, ...);
int vswprintf(LPWSTR buf, size_t count, LPCWSTR fmt, va_list args);

// The platform's secure bounded form: at most maxCount characters (or as many as fit when
// maxCount is _TRUNCATE) into a buffer of sizeInWords. Output that does not fit and was not asked
// to be cut empties the buffer and returns -1 with errno ERANGE.
#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<size_t>(-1))
#endif
int _snwprintf_s(LPWSTR buf, size_t sizeInWords, size_t maxCount, LPCWSTR fmt, ...);
int _vsnwprintf_s(LPWSTR buf, size_t sizeInWords, size_t maxCount, LPCWSTR fmt, va_list args);
// The length that the output would have, without the NUL; -1 on a bad format.
int _scwprintf(LPCWSTR fmt, ...);
int _vscwprintf(LPCWSTR fmt, va_list args);
