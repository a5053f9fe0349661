// Locale information of the user: the measurement system and the decimal separator, answered
// from the Linux locale of the process (LC_ALL, then the category's own variable, then LANG).
// Programs and tests may name the user's locale themselves with QvSetUserLocaleName.
#pragma once

#include "platform/types/WinTypes.h"

typedef DWORD LCTYPE;

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_IMEASURE 0x0000000D  // "0" metric, "1" U.S. system
#define LOCALE_SDECIMAL 0x0000000E  // decimal separator
#define LOCALE_NOUSEROVERRIDE 0x80000000

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

// The value's text into data (cchData characters, terminator included); the answer is the
// number of characters written with the terminator. cchData 0 asks for that number without
// writing. 0 with ERROR_INSUFFICIENT_BUFFER when the buffer is too small, ERROR_INVALID_FLAGS
// for an unknown LCTYPE, ERROR_INVALID_PARAMETER for an unknown locale or a null buffer.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);

// Names the user's locale ("de_DE.UTF-8", "en_US", ...) in place of the environment; null goes
// back to the environment.
void QvSetUserLocaleName(const char* name);

// String comparison as the user's locale sorts (one table for every locale here): a word sort
// in which case and accents count only where the letters are equal ("alpha" < "Alpha" <
// "beta"), blanks, punctuation and symbols come before digits and digits before letters, and
// the hyphen and the apostrophe weigh only where the texts are otherwise equal ("coop" <
// "co-op" < "cop"). Lengths of -1 read up to the terminator. The answer is CSTR_LESS_THAN,
// CSTR_EQUAL or CSTR_GREATER_THAN; 0 with ERROR_INVALID_PARAMETER for a null text or a length
// below -1, ERROR_INVALID_FLAGS for flags it does not know.
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int cchA, LPCWSTR b, int cchB);
