// Graphics-interface objects of the layer: the table of GDI objects behind HGDIOBJ values
// (DeleteObject, GetObjectType), logical palettes, device contexts over a pixel surface with
// GetPixel and StretchDIBits, and the line DDA. A device context here is a surface of 24-bit
// colours that the layer creates on request (QvCreateSurfaceDC); the window system and the
// printer contexts build on the same object.
#pragma once

#include <memory>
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
// and for a device context (DeleteDC deletes those).
BOOL DeleteObject(HGDIOBJ handle);

// A logical palette.
class QvPalette : public QvGdiObject {
 public:
  DWORD ObjectType() const override { return OBJ_PAL; }
  std::vector<PALETTEENTRY> entries;
};
// A palette with the record's entries; null (ERROR_INVALID_PARAMETER) for a version other than
// 0x300 or no entries.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies count entries from start; with entries null, the number of entries of the palette.
// 0 for a handle that is not a palette or a start past the last entry.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// A device context over a surface of width x height colours (COLORREF, row 0 at the top).
class QvDeviceContext : public QvGdiObject {
 public:
  QvDeviceContext(int width, int height, COLORREF fill);
  DWORD ObjectType() const override { return OBJ_MEMDC; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  COLORREF Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void SetPixel(int x, int y, COLORREF c) { pixels_[static_cast<size_t>(y) * width_ + x] = c; }

 private:
  int width_;
  int height_;
  std::vector<COLORREF> pixels_;
};
// A new device context over a surface of that size filled with the colour; null
// (ERROR_INVALID_PARAMETER) for a negative size or one of more than 2^26 pixels.
HDC QvCreateSurfaceDC(int width, int height, COLORREF fill = RGB(255, 255, 255));
// FALSE (ERROR_INVALID_HANDLE) for a handle that is not a device context.
BOOL DeleteDC(HDC dc);
// The colour at (x, y); CLR_INVALID outside the surface or for a handle that is no context.
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Stretches the source rectangle of a packed bitmap (header, colour table, then the bits at
// `bits`) onto the destination rectangle, nearest pixel, clipped to the surface. Source
// coordinates count from the bitmap's first stored row (the bottom row of a bottom-up bitmap);
// negative destination or source sizes mirror. Uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32 bits
// with a colour table of RGB colours; SRCCOPY, NOTSRCCOPY, SRCPAINT, SRCAND, BLACKNESS and
// WHITENESS. Returns the number of source rows, or 0 (ERROR_INVALID_PARAMETER) for an unusable
// header, bit count, colour use or raster operation (ERROR_INVALID_HANDLE for a bad context).
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// The line DDA: reports every point of the line from the start up to, but not including, the
// end (none when they are the same point): max(|dx|, |dy|) points, one per step along the
// longer axis, the other coordinate rounded to the nearest (halves away from the start).
typedef void(CALLBACK* LINEDDAPROC)(int x, int y, LPARAM data);
BOOL LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC proc, LPARAM data);
