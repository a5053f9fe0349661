// Pixel surfaces and the bitmap objects over them. A surface holds 32-bit pixels in the order a
// 32-bit device-independent bitmap stores them (blue, green, red, unused: 0x00RRGGBB as a DWORD),
// rows top-down or, for a bottom-up DIB section, bottom-up in memory. A monochrome surface holds
// only black and white in the same form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/types/WinTypes.h"

// A pixel of a surface from a colour and back.
constexpr uint32_t QvPixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF QvColorOf(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

class QvSurface {
 public:
  // A surface of its own memory, filled with the colour.
  QvSurface(int width, int height, bool mono, COLORREF fill);
  // A surface over memory someone else owns (a DIB section's bits): stride in pixels, bottom-up
  // when the first row in memory is the bottom one.
  QvSurface(int width, int height, uint32_t* bits, bool bottomUp);
  QvSurface(const QvSurface&) = delete;
  QvSurface& operator=(const QvSurface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Mono() const { return mono_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Row y counted from the top.
  uint32_t* Row(int y) { return rowZero_ + static_cast<ptrdiff_t>(y) * rowStep_; }
  const uint32_t* Row(int y) const { return rowZero_ + static_cast<ptrdiff_t>(y) * rowStep_; }
  COLORREF Get(int x, int y) const { return QvColorOf(Row(y)[x]); }
  // Stores a colour; a monochrome surface keeps the nearer of black and white.
  void Set(int x, int y, COLORREF c) { Row(y)[x] = Fit(QvPixelOf(c)); }
  void SetPixelValue(int x, int y, uint32_t p) { Row(y)[x] = Fit(p); }
  uint32_t Fit(uint32_t p) const {
    if (!mono_) return p & 0x00FFFFFFu;
    const unsigned sum = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
    return sum >= 384 ? 0x00FFFFFFu : 0;
  }
  void Fill(COLORREF c);

 private:
  int width_;
  int height_;
  bool mono_;
  std::vector<uint32_t> own_;
  uint32_t* rowZero_;
  ptrdiff_t rowStep_;
};

// The largest surface the layer makes, in pixels.
constexpr int64_t QV_SURFACE_PIXEL_LIMIT = int64_t{1} << 26;

// A bitmap: a surface with the depth it reports (1 or 32 bits per pixel), and for a DIB section
// the memory its bits live in.
class QvBitmap : public QvGdiObject {
 public:
  explicit QvBitmap(std::shared_ptr<QvSurface> surface, int bitCount) : surface(std::move(surface)), bitCount(bitCount) {}
  DWORD ObjectType() const override { return OBJ_BITMAP; }
  std::shared_ptr<QvSurface> surface;
  int bitCount;
  bool dibSection = false;
  bool bottomUp = false;
  std::vector<uint32_t> dibBits;  // a DIB section's memory
  int selectedInto = 0;           // the number of memory contexts it is selected into
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmPlanes) == 16 && offsetof(BITMAP, bmBitsPixel) == 18 &&
              offsetof(BITMAP, bmBits) == 24);

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
static_assert(offsetof(DIBSECTION, dsBmih) == 32 && offsetof(DIBSECTION, dsBitfields) == 72 &&
              offsetof(DIBSECTION, dshSection) == 88 && offsetof(DIBSECTION, dsOffset) == 96 &&
              sizeof(DIBSECTION) == 104);

// A bitmap of width x height; planes x bitsPerPixel must be 1 (monochrome, bits in rows of
// whole WORDs, 1 = white) or 32 (colour, the pixel order above); bits may be null (black).
// Null with ERROR_INVALID_PARAMETER for another depth, a negative size or one too large.
[[nodiscard]] HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A colour bitmap for the context (monochrome for a memory context that holds its first
// monochrome bitmap), black; a 0 x 0 size gives a 1 x 1 monochrome bitmap.
[[nodiscard]] HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A 32-bit bitmap whose pixels the caller reaches at *bits (biHeight > 0 bottom-up, < 0 top-down).
// Only uncompressed 32-bit headers (BI_RGB) are made; null with ERROR_INVALID_PARAMETER for
// others. Section handles are not supported (null expected).
[[nodiscard]] HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// The surface behind a bitmap handle, null for a handle that is no bitmap.
std::shared_ptr<QvSurface> QvBitmapSurface(HBITMAP bitmap);
