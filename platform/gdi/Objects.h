// Pens, brushes, stock objects and the system colours of the graphics interface. The system
// colours are one fixed table (the platform's standard scheme), so that every window is drawn in
// the same colours on every machine.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/types/WinTypes.h"

// Pen styles.
enum : UINT {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_STYLE_MASK = 0x0F,
};
// Brush styles and hatches.
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
// Mix modes of the pen (SetROP2).
enum : int {
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};
// Stock objects.
enum : int {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  HOLLOW_BRUSH = NULL_BRUSH,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  OEM_FIXED_FONT = 10,
  ANSI_FIXED_FONT = 11,
  ANSI_VAR_FONT = 12,
  SYSTEM_FONT = 13,
  DEVICE_DEFAULT_FONT = 14,
  DEFAULT_PALETTE = 15,
  SYSTEM_FIXED_FONT = 16,
  DEFAULT_GUI_FONT = 17,
  DC_BRUSH = 18,
  DC_PEN = 19,
};
// System colours.
enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_DESKTOP = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_3DFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_3DSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DHILIGHT = 20,
  COLOR_3DHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};
constexpr int QV_SYSCOLOR_COUNT = 31;

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
typedef LOGPEN* LPLOGPEN;
typedef LOGBRUSH* LPLOGBRUSH;
static_assert(sizeof(LOGPEN) == 16 && offsetof(LOGPEN, lopnWidth) == 4 && offsetof(LOGPEN, lopnColor) == 12);
static_assert(sizeof(LOGBRUSH) == 16 && offsetof(LOGBRUSH, lbColor) == 4 && offsetof(LOGBRUSH, lbHatch) == 8);

class QvPen : public QvGdiObject {
 public:
  explicit QvPen(const LOGPEN& lp) : logPen(lp) {}
  DWORD ObjectType() const override { return OBJ_PEN; }
  UINT Style() const { return logPen.lopnStyle & PS_STYLE_MASK; }
  int Width() const { return logPen.lopnWidth.x > 1 ? static_cast<int>(logPen.lopnWidth.x) : 1; }
  LOGPEN logPen;
  bool dcPen = false;  // the stock DC pen: its colour is the context's
};

class QvBrush : public QvGdiObject {
 public:
  DWORD ObjectType() const override { return OBJ_BRUSH; }
  LOGBRUSH logBrush{};
  std::shared_ptr<QvSurface> pattern;  // a pattern brush's bitmap (monochrome: text and background colours)
  bool dcBrush = false;                // the stock DC brush: its colour is the context's
};

[[nodiscard]] HPEN CreatePen(int style, int width, COLORREF color);
[[nodiscard]] HPEN CreatePenIndirect(const LOGPEN* logPen);
[[nodiscard]] HBRUSH CreateSolidBrush(COLORREF color);
// Null with ERROR_INVALID_PARAMETER for an unknown hatch.
[[nodiscard]] HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush that repeats the bitmap (copied); null with ERROR_INVALID_HANDLE for a bad bitmap.
[[nodiscard]] HBRUSH CreatePatternBrush(HBITMAP bitmap);
[[nodiscard]] HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush);
// A stock object; null for an index that names none. Stock objects are never deleted.
HGDIOBJ GetStockObject(int index);
// The colour of the scheme (the standard one until SetSysColors); 0 for an index that names none.
DWORD GetSysColor(int index);
// Sets count colours of the scheme (elements[i] to colors[i]); the system colour brushes follow,
// and every top-level window gets WM_SYSCOLORCHANGE. An index that names no colour is passed
// over; FALSE with ERROR_INVALID_PARAMETER for a negative count or missing arrays.
BOOL SetSysColors(int count, const INT* elements, const COLORREF* colors);
// What SetSysColors tells of a change: the window system registers the sending of
// WM_SYSCOLORCHANGE to every top-level window (platform/ui/SysColorNotice.cpp).
void QvSetSysColorChangeHandler(void (*handler)());
// One brush per system colour, never deleted; null for an index that names none.
HBRUSH GetSysColorBrush(int index);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
COLORREF GetDCBrushColor(HDC dc);
COLORREF GetDCPenColor(HDC dc);

// The bitmap that a memory context holds before any other is selected (1 x 1 monochrome).
HBITMAP QvDefaultBitmap();
