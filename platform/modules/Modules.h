// The module loader: modules are ELF shared objects that keep their platform file names
// (qvPDLM11.DLL, qvR_LM11.DLL, ZPL.DLL). Loading maps the object, reads its compiled resources
// from the file and runs its entry QvDllMain (DLL_PROCESS_ATTACH); the same file loaded again
// counts a reference. FreeLibrary of the last reference detaches and unmaps it. Modules still
// attached when the process ends are detached (newest first) before their static objects go.
//
// Name lookup of a bare file name (no '\' or '/'): the built-in modules of the layer, an
// already loaded module of that file name, the current directory, the system directory. A name
// without an extension gets ".DLL"; a trailing '.' means "no extension".
#pragma once

#include "platform/types/WinTypes.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

// The module entry point that LoadLibraryW calls after mapping a module and FreeLibrary calls
// before unmapping it. A module without it is a resource-only module.
extern "C" BOOL QvDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#define QV_DLLMAIN_SYMBOL "QvDllMain"

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

// Null with ERROR_MOD_NOT_FOUND (no such file), ERROR_BAD_FORMAT (not a loadable ELF object),
// ERROR_PROC_NOT_FOUND (a symbol it needs is missing), ERROR_DLL_INIT_FAILED (its entry said no),
// ERROR_INVALID_IMAGE_HASH (an installed file changed since it was installed:
// platform/files/InstalledFiles.h).
[[nodiscard]] HMODULE LoadLibraryW(LPCWSTR fileName);
// The data-file flags map the resources only: no code, no entry call, no exports. A module
// already loaded normally is returned (with one more reference) instead.
[[nodiscard]] HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// Only the module's own exports (not those of what it links); ERROR_PROC_NOT_FOUND otherwise.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// No reference is added. Null gives the program itself.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The module's full platform path. Truncated to size-1 characters and a NUL when it does not
// fit: the result is then size and the last error ERROR_INSUFFICIENT_BUFFER. Null = the program.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Layer-internal: the compiled resources of a loaded module (null module = the program), valid
// while the module stays loaded. Null with ERROR_RESOURCE_DATA_NOT_FOUND for an unknown handle.
class QvResourceBlob;
const QvResourceBlob* QvModuleResources(HMODULE module, DWORD* err);
