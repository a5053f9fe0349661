// Version information of module files, read from the file without loading its code: the
// VS_VERSIONINFO resource (RT_VERSION, id 1) and the queries into it.
//
// The resource is a tree of blocks, each {WORD wLength, WORD wValueLength, WORD wType,
// WCHAR szKey[] with its NUL, padding to 32 bits, the value, padding, the children}. The root
// "VS_VERSION_INFO" holds VS_FIXEDFILEINFO; its children are "StringFileInfo" (one table per
// language and code page, "040904B0", of key/value texts) and "VarFileInfo" ("Translation": a
// list of DWORDs, the language in the low word and the code page in the high word).
#pragma once

#include <cstddef>

#include "platform/types/WinTypes.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwSignature) == 0);
static_assert(offsetof(VS_FIXEDFILEINFO, dwStrucVersion) == 4);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionLS) == 12);
static_assert(offsetof(VS_FIXEDFILEINFO, dwProductVersionMS) == 16);
static_assert(offsetof(VS_FIXEDFILEINFO, dwProductVersionLS) == 20);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileFlagsMask) == 24);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileFlags) == 28);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileOS) == 32);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileType) == 36);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileSubtype) == 40);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileDateMS) == 44);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileDateLS) == 48);

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VS_FF_DEBUG 0x1u
#define VS_FF_PRERELEASE 0x2u
#define VS_FF_PATCHED 0x4u
#define VS_FF_PRIVATEBUILD 0x8u
#define VS_FF_INFOINFERRED 0x10u
#define VS_FF_SPECIALBUILD 0x20u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0u
#define VFT_APP 1u
#define VFT_DLL 2u
#define VFT_DRV 3u

// The size of the file's version resource (the buffer GetFileVersionInfoW needs); *handle is
// set to 0. 0 with ERROR_FILE_NOT_FOUND (no such file), ERROR_RESOURCE_DATA_NOT_FOUND (not a
// module file, or no resources, or a malformed version resource), ERROR_RESOURCE_TYPE_NOT_FOUND
// (resources without version information).
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies up to len bytes of the version resource into data. A shorter buffer receives the
// beginning, its root length cut to what was copied, so queries stay inside it.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD len, LPVOID data);
// subBlock "\" gives the VS_FIXEDFILEINFO; "\VarFileInfo\Translation" the DWORD list (len in
// bytes); "\StringFileInfo\040904B0\FileVersion" a text (len in characters, its NUL included).
// Keys compare ignoring case. The block's size is its root wLength.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT len);

// The same query on a block of known size (every read stays inside [block, block + size)).
BOOL QvVerQueryValueBounded(const void* block, size_t size, LPCWSTR subBlock, LPVOID* buffer, PUINT len);
