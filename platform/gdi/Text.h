// Drawing text: TextOutW, ExtTextOutW and DrawTextW in the selected font, colours and modes. A
// drawn text is exactly as wide as GetTextExtentPoint32W says: both add the same advances.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/types/WinTypes.h"

// Text alignment (SetTextAlign).
enum : UINT {
  TA_NOUPDATECP = 0,
  TA_UPDATECP = 1,
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
};
// ExtTextOutW options.
enum : UINT { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004 };
// DrawTextW formats.
enum : UINT {
  DT_TOP = 0x00000000,
  DT_LEFT = 0x00000000,
  DT_CENTER = 0x00000001,
  DT_RIGHT = 0x00000002,
  DT_VCENTER = 0x00000004,
  DT_BOTTOM = 0x00000008,
  DT_WORDBREAK = 0x00000010,
  DT_SINGLELINE = 0x00000020,
  DT_EXPANDTABS = 0x00000040,
  DT_TABSTOP = 0x00000080,
  DT_NOCLIP = 0x00000100,
  DT_EXTERNALLEADING = 0x00000200,
  DT_CALCRECT = 0x00000400,
  DT_NOPREFIX = 0x00000800,
  DT_INTERNAL = 0x00001000,
  DT_EDITCONTROL = 0x00002000,
  DT_PATH_ELLIPSIS = 0x00004000,
  DT_END_ELLIPSIS = 0x00008000,
  DT_MODIFYSTRING = 0x00010000,
  DT_WORD_ELLIPSIS = 0x00040000,
  DT_HIDEPREFIX = 0x00100000,
  DT_PREFIXONLY = 0x00200000,
};

// GDI_ERROR for a bad context.
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// The text at (x, y) by the alignment; in the opaque background mode its cell is filled with
// the background colour first. ExtTextOutW: ETO_OPAQUE fills the rectangle with the background
// colour, ETO_CLIPPED keeps the text inside it; dx (one advance per UTF-16 unit, null for the
// font's) spaces the characters. FALSE for a bad context, count < 0, or text null with count > 0.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);

// Draws formatted text in the rectangle: lines broken at CR/LF (or one line), words wrapped to
// the width (DT_WORDBREAK; a word wider than the rectangle keeps its own line), tabs expanded,
// "&" prefixes underlining the next character ("&&" is one "&"), an end ellipsis where a line is
// too wide, left, centred or right, and with DT_SINGLELINE top, vertically centred or bottom.
// DT_CALCRECT only measures: the rectangle's right and bottom become the text's extent. Answers
// the height of the text (from the rectangle's top to the text's bottom with DT_VCENTER or
// DT_BOTTOM); 0 for a bad context, a null rectangle, or a null text with count != 0. count -1:
// up to the NUL.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// How many characters of the text fit in maxExtent (fit may be null) with each one's running
// extent (dx may be null), and the extent of the whole text.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
