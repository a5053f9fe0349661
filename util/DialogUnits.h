// Dialog units of a window's font and their conversion to pixels and back, and the fitting of
// one size into another with its aspect ratio kept.
#pragma once

#include "platform/Win.h"

// The window's font (WM_GETFONT) measured on the screen: the rounded average width of the 46
// letters A-Z a-t and the cell height; a window without a font gets the system's base units.
void GetFontBaseUnits(HWND window, SIZE* base);
// Horizontal values times base width / 4, vertical ones times base height / 8, and back.
void DialogUnitsToPixels(HWND window, RECT* rect);
void PixelsToDialogUnits(HWND window, RECT* rect);

// The largest size of the source's aspect ratio inside the box; an empty source gives 0 x 0.
void ScaleSizeToFit(SIZE* out, SIZE source, SIZE box);
