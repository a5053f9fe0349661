// The common open-file dialog as the driver's pages and dialogs show it: the filter from a string
// resource ('|' between its parts), the current path as the initial file name, and the chosen
// full path handed back only when the user accepts.
#pragma once

#include "platform/Win.h"

// Shows the open-file dialog (explorer style, with `flags` added) for the owner. `path` is the
// initial file name; one too long for the dialog's buffer is not offered (a cut path would name
// another file). TRUE with the chosen path in `path`; FALSE (path unchanged) when cancelled.
BOOL BrowseOpenFile(HWND owner, UINT filterId, UINT titleId, LPCWSTR defaultExt, DWORD flags, CStringW& path);

// TRUE when the path names a regular file that may be run as a program (a directory, a device or
// a file without execute permission is none).
BOOL IsRunnableProgramFile(LPCWSTR path);
