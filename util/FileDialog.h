// The file dialogs of the driver's pages and dialogs: the system's open or save dialog, explorer
// style, with a filter from a string resource ('|' between its parts), a default extension and
// the path both as the initial file and as the answer; and the test a program file must pass.
#pragma once

#include "platform/Win.h"

// FALSE, the path unchanged, when the user cancels. filterId 0 shows no filter; defExt is the
// extension without its dot (null for none); title 0 keeps the system's title. A path longer
// than the dialog's buffer starts the dialog empty rather than cut (a cut path would name
// another file).
BOOL DrvChooseFile(CWnd* owner, BOOL save, UINT filterId, LPCWSTR defExt, DWORD flags, CStringW& path, UINT title = 0);

// TRUE when the path names a regular file that may be run as a program (a directory, a device or
// a file without execute permission is none).
BOOL IsRunnableProgramFile(LPCWSTR path);
