// Graphics-interface objects of the layer: the table of GDI objects behind HGDIOBJ values
// (DeleteObject, GetObjectType), logical palettes, device contexts over a pixel surface with
// GetPixel and StretchDIBits, and the line DDA. A device context draws on a surface of 32-bit
// pixels: its own (QvCreateSurfaceDC), a memory context's selected bitmap, or a window's; the
// window system and the printer contexts build on the same object.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/types/WinTypes.h"

// Object types of GetObjectType.
enum : DWORD {
  OBJ_PEN = 1,
  OBJ_BRUSH = 2,
  OBJ_DC = 3,
  OBJ_METADC = 4,
  OBJ_PAL = 5,
  OBJ_FONT = 6,
  OBJ_BITMAP = 7,
  OBJ_REGION = 8,
  OBJ_METAFILE = 9,
  OBJ_MEMDC = 10,
};

#define GDI_ERROR 0xFFFFFFFFu

// One object of the graphics interface.
class QvGdiObject {
 public:
  virtual ~QvGdiObject() = default;
  virtual DWORD ObjectType() const = 0;
  bool bStock = false;  // a stock object: DeleteObject leaves it
};

// Registers an object and returns its new handle (never null). The GDI handles are their own
// table: no kernel call accepts them.
HGDIOBJ QvMakeGdiHandle(std::shared_ptr<QvGdiObject> object);
std::shared_ptr<QvGdiObject> QvLookupGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> QvLookupGdiObjectAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(QvLookupGdiObject(handle));
}
// Removes the handle whatever its kind; FALSE (ERROR_INVALID_HANDLE) when it is not open.
BOOL QvReleaseGdiHandle(HGDIOBJ handle);

// The kind of the object (OBJ_...), 0 with ERROR_INVALID_HANDLE for a handle that names none.
DWORD GetObjectType(HGDIOBJ handle);
// Deletes a pen, brush, font, bitmap, region or palette; FALSE for a handle that names none,
// for a bitmap selected into a memory context, and for a device context (DeleteDC deletes
// those). A stock object stays (TRUE).
BOOL DeleteObject(HGDIOBJ handle);

// A logical palette.
class QvPalette : public QvGdiObject {
 public:
  DWORD ObjectType() const override { return OBJ_PAL; }
  std::vector<PALETTEENTRY> entries;
};
// A palette with the record's entries; null (ERROR_INVALID_PARAMETER) for a version other than
// 0x300 or no entries.
[[nodiscard]] HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies count entries from start; with entries null, the number of entries of the palette.
// 0 for a handle that is not a palette or a start past the last entry.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

class QvFont;
class QvSurface;
class QvRegionData;

// Background modes, polygon fill modes and stretch modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// What a device context holds that SaveDC saves and RestoreDC brings back.
struct QvDcState {
  std::shared_ptr<QvFont> font;  // kept while selected, even when its handle is deleted
  std::shared_ptr<QvGdiObject> pen;
  std::shared_ptr<QvGdiObject> brush;
  std::map<UINT, HGDIOBJ> selected;
  std::map<int, int> caps;
  COLORREF textColor = 0;
  COLORREF bkColor = 0x00FFFFFFu;
  COLORREF dcBrushColor = 0x00FFFFFFu;
  COLORREF dcPenColor = 0;
  int bkMode = OPAQUE;
  int rop2 = 13;  // R2_COPYPEN
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;
  POINT position{};
  POINT viewportOrg{};
  POINT windowOrg{};
  POINT brushOrg{};
  std::shared_ptr<const QvRegionData> clip;  // device coordinates; null: no clipping region
};

// A device context: a surface drawn on, where the context's device point (0, 0) lies on it
// (a window's client area inside its top-level surface), what the system lets it draw on, and
// the state of the drawing calls. A memory context draws on its selected bitmap.
class QvDeviceContext : public QvGdiObject {
 public:
  // A context over a 32-bit surface of its own (a printer page or a test's canvas).
  QvDeviceContext(int width, int height, COLORREF fill);
  // A context of that kind over a surface (a window's, or a memory context's bitmap).
  QvDeviceContext(DWORD type, std::shared_ptr<QvSurface> surface);
  DWORD ObjectType() const override { return type; }
  int Width() const;
  int Height() const;
  bool Contains(int x, int y) const;
  COLORREF Pixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF c);

  DWORD type = OBJ_MEMDC;
  std::shared_ptr<QvSurface> surface;
  std::shared_ptr<QvGdiObject> bitmap;  // a memory context's selected bitmap
  POINT origin{};                       // the device point (0, 0) on the surface
  std::shared_ptr<const QvRegionData> systemClip;  // surface coordinates; null: the whole surface
  HWND window = nullptr;
  bool fromGetDC = false;
  QvDcState state;
  std::vector<QvDcState> saved;
  std::shared_ptr<std::vector<std::string>> recording;  // the calls of a recording context
};

// The one lock of the drawing calls: every context, surface and object is used under it.
std::recursive_mutex& QvGdiMutex();
// Sets a state to what a new context starts with: the default font, a black pen, a white brush.
void QvResetDcState(QvDcState& state);

// A new device context over a surface of that size filled with the colour; null
// (ERROR_INVALID_PARAMETER) for a negative size or one of more than 2^26 pixels.
HDC QvCreateSurfaceDC(int width, int height, COLORREF fill = RGB(255, 255, 255));
// FALSE (ERROR_INVALID_HANDLE) for a handle that is not a device context.
BOOL DeleteDC(HDC dc);
// The colour at the logical point (x, y); CLR_INVALID outside the surface or the clipping
// region, or for a handle that is no context. SetPixel answers the colour stored (the nearer of
// black and white on a monochrome bitmap).
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Stretches the source rectangle of a packed bitmap (header, colour table, then the bits at
// `bits`) onto the destination rectangle (logical coordinates), nearest pixel, clipped. Source
// coordinates count from the bitmap's first stored row (the bottom row of a bottom-up bitmap);
// negative destination or source sizes mirror. Uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32 bits
// with a colour table of RGB colours; every raster operation of three operands (the brush is
// the context's). Returns the number of source rows, or 0 (ERROR_INVALID_PARAMETER) for an unusable
// header, bit count, colour use or raster operation (ERROR_INVALID_HANDLE for a bad context).
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// The line DDA: reports every point of the line from the start up to, but not including, the
// end (none when they are the same point): max(|dx|, |dy|) points, one per step along the
// longer axis, the other coordinate rounded to the nearest (halves away from the start).
typedef void(CALLBACK* LINEDDAPROC)(int x, int y, LPARAM data);
BOOL LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC proc, LPARAM data);
