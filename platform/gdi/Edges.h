// The 3-D look of the platform's controls: DrawEdge, DrawFrameControl (buttons, check and radio
// marks, scroll arrows, the combo button, caption buttons), DrawFocusRect, and icons drawn with
// DrawIconEx, all in the fixed system colours.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/types/WinTypes.h"

// Edges and the sides to draw.
enum : UINT {
  BDR_RAISEDOUTER = 0x0001,
  BDR_SUNKENOUTER = 0x0002,
  BDR_RAISEDINNER = 0x0004,
  BDR_SUNKENINNER = 0x0008,
  BDR_OUTER = 0x0003,
  BDR_INNER = 0x000C,
  BDR_RAISED = 0x0005,
  BDR_SUNKEN = 0x000A,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
  EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
  EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
  BF_LEFT = 0x0001,
  BF_TOP = 0x0002,
  BF_RIGHT = 0x0004,
  BF_BOTTOM = 0x0008,
  BF_TOPLEFT = BF_TOP | BF_LEFT,
  BF_TOPRIGHT = BF_TOP | BF_RIGHT,
  BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
  BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
  BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
  BF_DIAGONAL = 0x0010,
  BF_MIDDLE = 0x0800,
  BF_SOFT = 0x1000,
  BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000,
  BF_MONO = 0x8000,
};
// Frame-control kinds and states.
enum : UINT {
  DFC_CAPTION = 1,
  DFC_MENU = 2,
  DFC_SCROLL = 3,
  DFC_BUTTON = 4,
  DFC_POPUPMENU = 5,
  DFCS_CAPTIONCLOSE = 0x0000,
  DFCS_CAPTIONMIN = 0x0001,
  DFCS_CAPTIONMAX = 0x0002,
  DFCS_CAPTIONRESTORE = 0x0003,
  DFCS_CAPTIONHELP = 0x0004,
  DFCS_SCROLLUP = 0x0000,
  DFCS_SCROLLDOWN = 0x0001,
  DFCS_SCROLLLEFT = 0x0002,
  DFCS_SCROLLRIGHT = 0x0003,
  DFCS_SCROLLCOMBOBOX = 0x0005,
  DFCS_SCROLLSIZEGRIP = 0x0008,
  DFCS_BUTTONCHECK = 0x0000,
  DFCS_BUTTONRADIOIMAGE = 0x0001,
  DFCS_BUTTONRADIOMASK = 0x0002,
  DFCS_BUTTONRADIO = 0x0004,
  DFCS_BUTTON3STATE = 0x0008,
  DFCS_BUTTONPUSH = 0x0010,
  DFCS_INACTIVE = 0x0100,
  DFCS_PUSHED = 0x0200,
  DFCS_CHECKED = 0x0400,
  DFCS_TRANSPARENT = 0x0800,
  DFCS_HOT = 0x1000,
  DFCS_ADJUSTRECT = 0x2000,
  DFCS_FLAT = 0x4000,
  DFCS_MONO = 0x8000,
};
// DrawIconEx flags.
enum : UINT { DI_MASK = 0x0001, DI_IMAGE = 0x0002, DI_NORMAL = 0x0003, DI_COMPAT = 0x0004, DI_DEFAULTSIZE = 0x0008 };

// Draws the edges on the chosen sides (BF_ADJUST moves the rectangle inside them); FALSE for a
// bad context or a null rectangle.
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
// Draws a frame control of that kind and state inside the rectangle (check and radio marks as a
// centred square of the rectangle's smaller side, at most 13 pixels). FALSE for an unknown kind.
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
// Inverts every other pixel of the rectangle's border (drawn twice, it is gone).
BOOL DrawFocusRect(HDC dc, const RECT* rect);

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;
static_assert(sizeof(ICONINFO) == 32 && offsetof(ICONINFO, hbmMask) == 16 && offsetof(ICONINFO, hbmColor) == 24);

// An icon from a mask (AND: 1 keeps the background) and a colour bitmap (XOR), both copied; a
// monochrome icon (no colour bitmap) has a mask twice as high with the XOR half below. Null with
// ERROR_INVALID_PARAMETER for a missing mask.
[[nodiscard]] HICON CreateIconIndirect(PICONINFO info);
BOOL DestroyIcon(HICON icon);
// Copies of the icon's bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, PICONINFO info);
// Draws the icon stretched to cx x cy (0: its own size): the mask ANDed, the image XORed; with a
// brush, into a filled square first (flicker-free drawing). FALSE for a bad context or icon.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
