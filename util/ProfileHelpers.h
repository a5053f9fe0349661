// Profile helpers: the platform's private-profile functions with a default file ("Win.ini"
// when the file is null) and numbered keys (the key prefix followed by the index in decimal),
// the file-first INI readers and writers, and the searches of a string array.
#pragma once

#include "platform/Win.h"

// File last, "Win.ini" when it is null.
int CtlGetProfileInt(int defaultValue, LPCWSTR key, LPCWSTR section, LPCWSTR file = nullptr);
// The value read into 1024 characters; the default when missing.
CStringW CtlGetProfileString(LPCWSTR defaultValue, LPCWSTR key, LPCWSTR section, LPCWSTR file = nullptr);
// The value copied into the buffer; the platform's result (characters copied).
DWORD CtlGetProfileStringBuf(LPWSTR buffer, DWORD size, LPCWSTR defaultValue, LPCWSTR key, LPCWSTR section,
                             LPCWSTR file = nullptr);
// The value as decimal text.
BOOL CtlWriteProfileInt(int value, LPCWSTR key, LPCWSTR section, LPCWSTR file = nullptr);
BOOL CtlWriteProfileString(LPCWSTR text, LPCWSTR key, LPCWSTR section, LPCWSTR file = nullptr);

// The same for the numbered key prefix + index ("%s%i").
int CtlGetProfileIntAt(int defaultValue, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file = nullptr);
CStringW CtlGetProfileStringAt(LPCWSTR defaultValue, LPCWSTR keyPrefix, int index, LPCWSTR section,
                               LPCWSTR file = nullptr);
DWORD CtlGetProfileStringBufAt(LPWSTR buffer, DWORD size, LPCWSTR defaultValue, LPCWSTR keyPrefix, int index,
                               LPCWSTR section, LPCWSTR file = nullptr);
BOOL CtlWriteProfileIntAt(int value, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file = nullptr);
BOOL CtlWriteProfileStringAt(LPCWSTR text, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file = nullptr);

// File first, passed on as given.
CStringW CtlReadIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue);
// The value text (default: the default as "%i") read as a signed decimal: leading blanks, an
// optional sign, digits up to the first other character, 0 when there are none; values beyond
// the 32-bit range stop at its limits.
int CtlReadIniInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int defaultValue);
BOOL CtlWriteIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR text);
BOOL CtlWriteIniInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value);

// Index of the first element equal to the text (exactly, or ignoring case); -1 when none.
INT_PTR CtlFindString(const CStringArray& array, LPCWSTR text);
INT_PTR CtlFindStringNoCase(const CStringArray& array, LPCWSTR text);
