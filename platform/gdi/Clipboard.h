// The clipboard: one store of the process, opened by one thread at a time, holding one data
// handle per format. The clipboard owns the handles it is given: emptying it, or setting a
// format again, frees them (GlobalFree; DeleteObject for the bitmap and palette formats).
#pragma once

#include "platform/types/WinTypes.h"

enum : UINT {
  CF_TEXT = 1,
  CF_BITMAP = 2,
  CF_METAFILEPICT = 3,
  CF_OEMTEXT = 7,
  CF_DIB = 8,
  CF_PALETTE = 9,
  CF_UNICODETEXT = 13,
  CF_ENHMETAFILE = 14,
  CF_DIBV5 = 17,
};

// Opens the clipboard for this thread (again, when it already holds it); FALSE with
// ERROR_ACCESS_DENIED while another thread holds it open.
BOOL OpenClipboard(HWND newOwner);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN when this thread does not hold it open.
BOOL CloseClipboard();
// Frees every format's data and makes the opening window the owner; needs the clipboard open.
BOOL EmptyClipboard();
// Stores the handle as the format's data (freeing what the format held) and returns it; null
// with ERROR_CLIPBOARD_NOT_OPEN when the clipboard is not open, ERROR_INVALID_PARAMETER for
// format 0. A null handle marks the format as present without data.
HANDLE SetClipboardData(UINT format, HANDLE mem);
// The format's data; null when the format is absent (or has no data) and, with
// ERROR_CLIPBOARD_NOT_OPEN, when the clipboard is not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The window that emptied the clipboard last.
HWND GetClipboardOwner();
