// The mapping between the system's paths (drive letter, '\') and Linux paths: the system root
// behind drive C:, the Linux root behind drive Z:, case-insensitive lookup of names, the
// process's current directory and the standard folders.
//
// Drive C: is the system root folder. It is chosen, first match wins, by QvSetSystemRoot, by the
// environment variable QV_SYSTEM_ROOT, by $XDG_DATA_HOME/qvdriver/root, by
// $HOME/.local/share/qvdriver/root, and last by /tmp/qvdriver-<uid>/root. It is created with its
// standard folders when first used: C:\Windows, C:\Windows\System32, C:\Temp, C:\ProgramData,
// C:\Program Files, C:\Users\<user>\Documents (and AppData\Roaming, AppData\Local beside it).
// Drive Z: is the Linux root "/". Other drives and UNC paths (\\server\share) are not reachable.
//
// Path syntax is the platform's: '/' is read as '\', "." and ".." are resolved by text, a
// component that ends in one '.' loses it, and the last component loses trailing dots and
// blanks. Paths longer than MAX_PATH - 1 characters are refused unless they begin with "\\?\".
// Names that the platform forbids (control characters, < > : " | ? *, unpaired surrogates)
// give ERROR_INVALID_NAME.
//
// The current directory is the layer's own, kept in platform form for the whole process; it is
// not the Linux working directory of the process, which the layer never changes. It starts as
// the platform form of the Linux working directory.
#pragma once

#include <string>

#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

// Sets the Linux folder behind drive C: (made absolute; created when missing).
void QvSetSystemRoot(std::string linuxDir);
// The Linux folder behind drive C:, absolute, without a trailing '/' (unless it is "/").
std::string QvSystemRootLinux();

// The full platform form of a path: drive or UNC root, components with "." and ".." resolved,
// relative forms completed from the current directory. A trailing '\' is kept. FALSE with *err
// (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND) when the text is no path.
bool QvFullPlatformPath(LPCWSTR path, CStringW& full, DWORD* err);

// The Linux path of a platform path. Each component is taken as written when it exists, else
// the directory is searched for a name equal to it ignoring case (QvFoldCase; the smallest such
// name by byte order when several differ only in case). Components that are not found keep the
// case given. *err (may be null) is set to:
//   0                     every component exists (forCreate: every component but the last);
//   ERROR_FILE_NOT_FOUND  only the last component is missing (never with forCreate);
//   ERROR_PATH_NOT_FOUND  a folder on the way is missing or is no folder;
// and, with an empty result: ERROR_BAD_NETPATH (UNC), ERROR_PATH_NOT_FOUND (a drive other than
// C: and Z:, empty path), ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE.
// A path written with a trailing '\' maps with a trailing '/'.
std::string QvPathToLinux(LPCWSTR winPath, bool forCreate, DWORD* err);

// The platform form of a Linux path (a relative one is taken from the Linux working directory):
// "C:\..." when it lies in the system root, else "Z:\...". Linux names that hold characters the
// platform forbids are carried over unchanged (such a path does not map back).
CStringW QvPathFromLinux(const std::string& linuxPath);

// The current directory in platform form, without a trailing '\' except at a root ("C:\").
CStringW QvCurrentDirectory();
// Makes an existing folder current; 0 or the error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_DIRECTORY when the path is a file, ...).
DWORD QvSetCurrentDirectory(LPCWSTR path);

// The standard folders, in platform form without a trailing '\'. They are created on demand.
enum class QvFolder {
  Windows,        // C:\Windows
  System,         // C:\Windows\System32
  Temp,           // C:\Temp
  CommonAppData,  // C:\ProgramData
  ProgramFiles,   // C:\Program Files
  Profile,        // C:\Users\<user>
  Documents,      // C:\Users\<user>\Documents
  AppData,        // C:\Users\<user>\AppData\Roaming
  LocalAppData,   // C:\Users\<user>\AppData\Local
};
// The folder's path; empty with *err set when it cannot be created.
CStringW QvStandardFolder(QvFolder folder, DWORD* err = nullptr);
// The platform path of a standard folder (C:\Windows\System32 for the system folder), without
// looking at or making it.
CStringW QvStandardFolderPath(QvFolder folder);

// The platform error code for a Linux errno value.
DWORD QvErrnoToError(int errnoValue);

// UTF-16 name <-> Linux name (UTF-8). FALSE when the name holds an unpaired surrogate.
bool QvNameToLinux(std::u16string_view name, std::string& out);
std::u16string QvNameFromLinux(std::string_view name);
// TRUE when a name can be a platform file name (no forbidden character, no unpaired surrogate).
bool QvIsValidPlatformName(std::u16string_view name);
