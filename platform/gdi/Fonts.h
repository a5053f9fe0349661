// Fonts of the graphics interface: the screen and memory device contexts, device capabilities,
// logical fonts selected into any device context, their metrics and widths, the enumeration of
// the installed families and the font-file data. Faces are found with fontconfig (by family name,
// weight and italic; an unknown family falls back to the default sans face, and the face actually
// chosen is the one reported) and measured with FreeType from the outline's design units, so
// every size of one face gives consistent, linearly scaled metrics.
#pragma once

#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/types/WinTypes.h"

// GetDeviceCaps indexes.
enum : int {
  DRIVERVERSION = 0,
  TECHNOLOGY = 2,
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  BITSPIXEL = 12,
  PLANES = 14,
  NUMBRUSHES = 16,
  NUMPENS = 18,
  NUMFONTS = 22,
  NUMCOLORS = 24,
  RASTERCAPS = 38,
  ASPECTX = 40,
  ASPECTY = 42,
  ASPECTXY = 44,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113,
};
// TECHNOLOGY values.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// Logical-font precisions and qualities.
#define OUT_DEFAULT_PRECIS 0
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1

// The failure answer of SelectObject for objects that cannot be selected that way.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// The resolution and size of the screen the layer reports.
constexpr int QV_SCREEN_DPI = 96;
constexpr int QV_SCREEN_WIDTH = 1920;
constexpr int QV_SCREEN_HEIGHT = 1080;

struct QvFontFace;

// A logical font: the LOGFONTW it was made from and, once realised, the face chosen for it.
class QvFont : public QvGdiObject {
 public:
  explicit QvFont(const LOGFONTW& logFont) : logFont_(logFont) {}
  DWORD ObjectType() const override { return OBJ_FONT; }
  const LOGFONTW& LogFont() const { return logFont_; }

 private:
  friend struct QvFontAccess;
  LOGFONTW logFont_;
  std::shared_ptr<const QvFontFace> face_;  // set on first use, under the font engine's lock
};

// A device context for the screen (hwnd null, 96 dots per inch) or a window. Every call answers
// a new context of type OBJ_DC; ReleaseDC releases it. Null with ERROR_INVALID_WINDOW_HANDLE for
// a window handle that names no window.
[[nodiscard]] HDC GetDC(HWND window);
// 1 when the context came from GetDC for that window and is released; 0 otherwise.
int ReleaseDC(HWND window, HDC dc);
// A memory context (OBJ_MEMDC, a 1x1 surface) with the resolution of the given context, or of
// the screen when it is null; null with ERROR_INVALID_HANDLE for a handle that is no context.
[[nodiscard]] HDC CreateCompatibleDC(HDC dc);
// The capability of the context: LOGPIXELSX/Y (96 unless set), HORZRES/VERTRES (the surface size,
// the screen's size for screen contexts), HORZSIZE/VERTSIZE in millimetres, BITSPIXEL 24,
// PLANES 1, TECHNOLOGY DT_RASDISPLAY...; 0 for an unknown index, and 0 with ERROR_INVALID_HANDLE
// for a handle that is no context.
int GetDeviceCaps(HDC dc, int index);
// Sets what GetDeviceCaps answers for that index on that context (printer contexts give their
// resolution and page size this way). FALSE with ERROR_INVALID_HANDLE for a bad context.
BOOL QvSetDeviceCaps(HDC dc, int index, int value);

// A logical font; null with ERROR_INVALID_PARAMETER for a null record. The face is chosen when
// the font is first measured.
[[nodiscard]] HFONT CreateFontIndirectW(const LOGFONTW* logFont);
[[nodiscard]] HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName);
// Selects a font, pen, brush or bitmap (a memory context's only, and one context's at a time)
// into the context and returns the object of that kind it held before; a region becomes the
// clipping region and its kind is answered. A context starts with the default font (the default
// sans face, 12 points), the black pen and the white brush. Null with ERROR_INVALID_HANDLE for a
// bad context or object, null with ERROR_INVALID_PARAMETER for an object of a kind that is not
// selected this way or a bitmap that cannot be selected there.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The object of that kind (OBJ_FONT, OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP) selected into the context;
// null when there is none or the context is bad.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// The default font of every context (the SYSTEM_FONT stock object).
HFONT QvDefaultFont();
// For a font: copies at most `size` bytes of its LOGFONTW and answers the count (with buffer
// null, sizeof(LOGFONTW)); the same with a pen's LOGPEN, a brush's LOGBRUSH, a bitmap's BITMAP
// (a DIB section's DIBSECTION when the buffer is large enough for it). For a palette: its entry count as a WORD. 0 with ERROR_INVALID_HANDLE
// for a handle that names no object, 0 for other kinds.
int GetObjectW(HANDLE object, int size, LPVOID buffer);

// The metrics of the selected font at the context's resolution. lfHeight < 0 asks for that
// em height, > 0 for that cell height (tmHeight), 0 for 12 points. TMPF_FIXED_PITCH is set for a
// VARIABLE-pitch face. FALSE with ERROR_INVALID_HANDLE for a bad context, with
// ERROR_INVALID_PARAMETER for a null record, with ERROR_FILE_NOT_FOUND when no face is installed.
BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
// Copies the chosen face's family name (at most count - 1 characters and a NUL) and answers the
// number of characters copied with the NUL; with name null, the length of the name with the NUL.
// 0 with ERROR_INVALID_HANDLE for a bad context, ERROR_INVALID_PARAMETER for count < 1.
int GetTextFaceW(HDC dc, int count, LPWSTR name);
// Advance widths of the characters first .. last (inclusive) in pixels. FALSE with
// ERROR_INVALID_PARAMETER for last < first, a null buffer or a range above U+10FFFF.
BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
// A, B and C widths of the characters first .. last; A + B + C is the advance width and B is at
// least 1. Outline faces only.
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths);
// The extent of the first `count` characters: cx the sum of their advance widths (a surrogate
// pair counts as one character), cy the font's tmHeight. FALSE with ERROR_INVALID_PARAMETER for
// count < 0, a null size, or a null text with count > 0.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentPointW(HDC dc, LPCWSTR text, int count, LPSIZE size);

#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20
// Makes the faces of a font file usable by this process (whatever the flags) and answers their
// number; 0 with ERROR_FILE_NOT_FOUND for a file that is missing or holds no readable face.
// RemoveFontResourceExW forgets such a file again; FALSE for a file that was not added.
int AddFontResourceExW(LPCWSTR fileName, DWORD flags, PVOID reserved);
BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD flags, PVOID reserved);

// Calls proc for each installed outline family (face null or empty: one call per family, with
// its regular style) or for each style of the named family, with an ENUMLOGFONTW, a
// NEWTEXTMETRICW (ntmSizeEM = the face's units per em; metrics at 12 points on the context) and
// the font type (TRUETYPE_FONTTYPE for TrueType and OpenType faces). Stops when proc answers 0
// and returns the last answer (1 when nothing was enumerated). 0 with ERROR_INVALID_HANDLE for a
// bad context, ERROR_INVALID_PARAMETER for a null proc.
int EnumFontFamiliesW(HDC dc, LPCWSTR face, FONTENUMPROCW proc, LPARAM data);
// The same by a LOGFONTW (lfFaceName and lfCharSet; DEFAULT_CHARSET for every character set),
// with an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW.
int EnumFontFamiliesExW(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW proc, LPARAM data, DWORD flags);

// Data of the selected font's file: table 0 is the whole file, otherwise a table by its tag (the
// four characters with the first in the low byte). With buffer null or size 0, the size of the
// file or table; otherwise copies at most `size` bytes from offset and answers the count (0 at
// the end). GDI_ERROR with ERROR_INVALID_HANDLE for a bad context, ERROR_INVALID_PARAMETER for
// an offset past the end, ERROR_NOT_SUPPORTED for a missing table or a face without tables.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);
