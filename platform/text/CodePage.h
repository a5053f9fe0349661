// The ANSI code page of the system (Windows-1252) and the conversions between it and UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define CP_1252 1252
#define MB_PRECOMPOSED 0x1
#define MB_ERR_INVALID_CHARS 0x8
#define WC_NO_BEST_FIT_CHARS 0x400

// Maps one byte of the ANSI code page to UTF-16. The five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
WCHAR AnsiToWide(BYTE b);
// Maps a UTF-16 character to its ANSI byte; FALSE (and '?') when the code page lacks it.
BOOL WideToAnsi(WCHAR ch, BYTE* out);

// As the platform: cbMultiByte/cchWideChar of -1 means "up to and including the NUL";
// a zero output size asks for the needed size; a too small buffer fails with
// ERROR_INSUFFICIENT_BUFFER. Code pages CP_ACP, 1252 and CP_UTF8 are known.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst, int cchWideChar);
// Unmappable characters become the default character ('?' unless given) and set *usedDefault.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst, int cbMultiByte,
                        LPCSTR defaultChar, LPBOOL usedDefault);
UINT GetACP();

// UTF-16 to UTF-8 and back in one pass, as WideCharToMultiByte and MultiByteToWideChar with
// CP_UTF8 and no flags convert them (a lone surrogate, an invalid sequence: U+FFFD).
std::string QvUtf16ToUtf8(std::u16string_view text);
std::u16string QvUtf8ToUtf16(std::string_view text);
