// The drawing calls of the graphics interface on a device context: its state (colours, modes,
// origins, SaveDC and RestoreDC), lines and shapes with the selected pen and brush, rectangle
// fills, and the bit-block transfers with every raster operation of three operands. Coordinates
// are logical (MM_TEXT: device = logical - window origin + viewport origin); right and bottom
// edges are exclusive, as the platform draws them.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Region.h"
#include "platform/types/WinTypes.h"

// Raster operations beyond the ones every caller of the layer knows.
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u

#define MM_TEXT 1

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
// The previous mode; 0 for a bad context or mode.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetMapMode(HDC dc, int mode);  // MM_TEXT only
int GetMapMode(HDC dc);

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// Saves the state and answers its level (1 for the first); 0 for a bad context.
int SaveDC(HDC dc);
// Restores a level (a negative one counts back from the latest) and drops the later ones;
// FALSE for a level that was not saved.
BOOL RestoreDC(HDC dc, int level);

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
// A line with the pen from the current position to the point, which is not drawn and becomes
// the current position.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, int count);
// Filled with the brush by the polygon fill mode (pixel centres inside), outlined with the pen.
BOOL Polygon(HDC dc, const POINT* points, int count);
// The rectangle's inside filled with the brush, its border drawn with the pen (a null pen leaves
// the right and bottom lines unfilled, as the platform does).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);

// A brush handle may be a system colour index + 1, as window classes give them.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Copies from the source context (null for the operations that use none) with the raster
// operation. A monochrome source becomes the destination's text colour (0 bits) and background
// colour (1 bits); a colour source copied to a monochrome bitmap gives white where it has the
// source context's background colour and black elsewhere. StretchBlt takes the pixel under each
// destination pixel's centre; negative sizes mirror.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
