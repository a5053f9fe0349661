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
