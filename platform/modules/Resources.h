// Resources of a loaded module (see ResourceFormat.h for the compiled form): finding, loading
// and locking them, and loading strings. A null module means the program itself.
#pragma once

#include "platform/types/WinTypes.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)

// name and type: MAKEINTRESOURCEW(id), "#123" (the id 123) or a name compared ignoring case.
// Null with ERROR_RESOURCE_DATA_NOT_FOUND (the module has no resources, or is unknown),
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// language 0 picks as FindResourceW does (the neutral language, US English, the first);
// otherwise that language, one of its primary language, or a neutral one, else
// ERROR_RESOURCE_LANG_NOT_FOUND.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes, valid while the module stays loaded (a read-only view).
[[nodiscard]] HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources need no freeing; FALSE, as the platform answers.
BOOL FreeResource(HGLOBAL data);

// Copies string resource id into buffer: at most cch-1 characters and a NUL; returns the
// characters copied (0 when the string is missing or empty, buffer then holds ""). With cch 0,
// buffer receives a read-only pointer to the string in the resource (not NUL-terminated) and
// the result is its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cch);
