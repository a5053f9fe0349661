// The model's data files beside the module, the printer forms made from media, and the small
// helpers that the driver's parts share: the trace sink, the documents folder, list and number
// helpers, text trimming, message boxes, the process-wide decimal separator, font-description
// conversion and file existence.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "driver/PrnObjects.h"
#include "platform/Win.h"
#include "util/DecimalSeparator.h"
#include "util/FileName.h"

class CDev;

// The data file of a model with the extension (dot included): in the folder of modulePath, the
// first two characters of the module's file name, the six characters of the device code and the
// extension. When that file does not open, the device code's last character is replaced by '_',
// then its last two, and so on up to all six: 7 tries. The first file that opens for reading
// (others may read it but not write it) is the result; the empty path when none does.
CFileName FindModelDataFile(const CFileName& modulePath, const char devType[6], LPCWSTR ext);
// Empty when a data file of the name (compared ignoring case) put into that folder would be the
// one FindModelDataFile finds; else the name of the file the model reads in its place: one that
// comes first in the order and opens, or for a name the order never tries (a '_' before a
// character of the code) the first name of the order.
CStringW ModelDataFileReadInstead(const CFileName& modulePath, const char devType[6], LPCWSTR ext, const CStringW& name);

// The size and imageable area of the printer form of a medium, in 1/1000 mm: the medium's size,
// less its left, top, right and bottom margins (each kept within the size, and overlapping
// margins giving an empty area rather than an inverted one).
void MediumToFormArea(const SPrnMedium& medium, SIZEL& size, RECTL& imageableArea);
// The margins of a medium (0.01 mm), kept as four ints in its reserved bytes.
RECT GetMediumMargins(const SPrnMedium& medium);

// Debug trace sink: does nothing.
void DrvTrace(LPCWSTR format, ...);

// The user's documents folder, or the empty string when it cannot be resolved.
CStringW GetMyDocumentsFolder();

// The value at a of the line through (b, d) and (c, e), rounded, in unsigned 32-bit arithmetic:
// d + ((a - b) x (e - d) + (c - b) / 2) / (c - b). A line of one point (b = c) gives d.
DWORD InterpolateRounded(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e);

// The value when the list holds it, else the default (a null list gives the default).
int ValueInListOr(int value, int defaultValue, const int* list, int count);
// TRUE when the list holds the value (a null list: FALSE).
BOOL IsValueInList(int value, const int* list, int count);

// A signed base-10 integer that makes up the whole text but for blanks on both sides; FALSE
// (value unchanged) for an empty text, anything else in it, or a number beyond 32 bits.
BOOL ParseDecimal(LPCWSTR text, int& value);

// Removes leading and trailing blanks in place; TRUE when something is left.
BOOL TrimText(LPWSTR text);
// The same for a fixed text field of capacity characters: it reads and writes nothing beyond
// the field, and a field without a terminator is cut to capacity - 1 characters.
BOOL TrimTextField(LPWSTR field, size_t capacity);
template <size_t N>
BOOL TrimTextField(WCHAR (&field)[N]) {
  return TrimTextField(field, N);
}

// TRUE when the file reads as a font-cartridge description: an INI text whose first cartridge
// section ("Font Cartridge0") names its cartridge.
BOOL IsCartridgeDescriptionFile(LPCWSTR path);
// The most bytes a font cartridge description holds: its sections are looked up by number with
// gaps of at most 49 and its values are at most 1024 characters, so hundreds of cartridges and
// their fonts take a few hundred KiB at most. A larger file is refused, installed or not, so that
// no print reads (and hashes) megabytes of it.
constexpr ULONGLONG kMaxCartridgeDescriptionBytes = 1u << 20;

// The error box for a file a dialog could not read or write, with the path: what the error
// names (nothing there, a folder, no regular file, access denied), else the message otherwiseId.
void ShowFileError(LPCWSTR path, DWORD error, UINT otherwiseId);

// A message of a format string resource, through the library message box with an OK button.
int ShowMessageId(HWND owner, UINT formatId, ...);
// An OK message box with the warning icon (a refusal of what was entered) over the dialog,
// whose caption and format are string resources, the text formatted with the arguments (at most
// 1023 characters and the terminator); then the control gets the focus. The button pressed.
int ShowMessageAndFocus(CWnd* dialog, CWnd* control, UINT captionId, UINT formatId, ...);
// A message of a format string resource formatted into at most 1023 characters, shown with an
// empty title and the given message-box type; the button pressed.
int DrvMessageBox(HWND owner, UINT type, UINT formatId, ...);
// Tells the user that a collection of the sheet was not saved: another sheet or program changed
// the same entries while this one was open (CDev::strSaveConflict names it).
void ReportSaveConflict(CDev& dev);
// Tells the user, in an error box, that what a sheet or dialog changed could not be saved, and
// why (the store's error; 0 for one not known).
void ReportSaveFailure(DWORD error);
// The size of the window's client area in pixels; 0 x 0 without a window.
CSize GetClientSize(CWnd* window);

// A wide text into a fixed field of `capacity` characters: at most capacity - 1 of them and a
// terminator (a null text gives an empty field); the rest of the field is cleared.
void CopyTextField(WCHAR* field, size_t capacity, const WCHAR* text);

// The numeric members of a logical font (all but the face name), between either character form.
template <class To, class From>
void CopyLogFontNumbers(To& out, const From& in) {
  out.lfHeight = in.lfHeight;
  out.lfWidth = in.lfWidth;
  out.lfEscapement = in.lfEscapement;
  out.lfOrientation = in.lfOrientation;
  out.lfWeight = in.lfWeight;
  out.lfItalic = in.lfItalic;
  out.lfUnderline = in.lfUnderline;
  out.lfStrikeOut = in.lfStrikeOut;
  out.lfCharSet = in.lfCharSet;
  out.lfOutPrecision = in.lfOutPrecision;
  out.lfClipPrecision = in.lfClipPrecision;
  out.lfQuality = in.lfQuality;
  out.lfPitchAndFamily = in.lfPitchAndFamily;
}

// Copies the numeric members and converts the face name from the ANSI code page (at most 31
// characters and the terminator).
void LogFontAToW(const LOGFONTA& in, LOGFONTW& out);

// TRUE when the path names an existing file or folder.
BOOL FileExists(LPCWSTR path);

// Scales a point by two fractions (x in the low, y in the high 32 bits of each 64-bit value)
// with MulDiv, then turns it by the orientation code.
void ScalePoint(POINT& point, uint64_t numerators, uint64_t denominators, int orientation);

// Gives every user of the machine read, write and delete access to a file (and nothing more:
// not the right to change its permissions or owner). FALSE with the last error on failure.
BOOL GrantEveryoneAccess(LPCWSTR path);
