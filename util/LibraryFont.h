// The control library's one dialog font ("MS Shell Dlg", 8 points, or 10 on a Japanese system
// font) with its text metrics, made on first use and kept until the process ends; and the
// conversion from decipoints to screen pixels it is sized with.
#pragma once

#include "platform/Win.h"

#ifndef SHIFTJIS_CHARSET
#define SHIFTJIS_CHARSET 128
#endif

// The library's font object: empty until CreateLibraryFont makes its font.
extern CFont g_libraryFont;

// Builds the font and measures it on the screen; does nothing when the font exists.
void CreateLibraryFont();
HFONT GetLibraryFontHandle();
CFont* GetLibraryFont();
const TEXTMETRICW* GetLibraryTextMetrics();
// TRUE when the library's dialog font has the Shift-JIS character set.
BOOL IsJapaneseDialogFont();
// Gives the font back to the graphics objects while they still stand: at module detach, and
// before the framework's object map goes at process end. The next use makes it again.
void ReleaseLibraryFont();

// cx x LOGPIXELSX / 720 and cy x LOGPIXELSY / 720 of the screen, rounded; signs are kept.
SIZE DecipointsToPixels(SIZE decipoints);
