// Dialog units of the control library: the base units of a window's font and the conversion of
// rectangles between dialog units and pixels.
#pragma once

#include "platform/Win.h"

// The base units of the window's font (asked with WM_GETFONT): the average width of the
// 46-character sample, rounded, and the font's cell height; the system's dialog base units for
// a window without a font.
void GetFontBaseUnits(CWnd* pWnd, SIZE* pBase);
// x values times base width / 4, y values times base height / 8, each with MulDiv.
void DialogUnitsToPixels(CWnd* pWnd, RECT* r);
// The inverse: x values times 4 / base width, y values times 8 / base height.
void PixelsToDialogUnits(CWnd* pWnd, RECT* r);

// The largest size of the source's aspect ratio inside the box; an empty source gives 0 x 0.
void ScaleSizeToFit(SIZE* out, SIZE source, SIZE box);
