// The GDI object table, palettes, surface device contexts, StretchDIBits and the line DDA.
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/HandleTable.h"
#include "platform/base/LastError.h"

namespace {

CQvHandleTable<QvGdiObject>& Table() {
  // Lives to process exit, after every static user. A range of its own, far above the kernel
  // handles, so that the two never name each other.
  static auto* table = new CQvHandleTable<QvGdiObject>(uintptr_t{1} << 40);
  return *table;
}

std::shared_ptr<QvDeviceContext> LookupDC(HDC dc) {
  return QvLookupGdiObjectAs<QvDeviceContext>(reinterpret_cast<HGDIOBJ>(dc));
}

// A source bitmap as StretchDIBits reads it.
struct DibSource {
  const BYTE* bits;
  int width;
  int height;  // rows stored
  bool bottomUp;
  int bitCount;
  size_t stride;
  const RGBQUAD* colors;
  size_t colorCount;

  // The colour of column x of stored row `row`.
  COLORREF At(int x, int row) const {
    const BYTE* p = bits + static_cast<size_t>(row) * stride;
    size_t index = 0;
    switch (bitCount) {
      case 1:
        index = (p[x / 8] >> (7 - x % 8)) & 1;
        break;
      case 4:
        index = (x % 2 == 0) ? (p[x / 2] >> 4) : (p[x / 2] & 0x0F);
        break;
      case 8:
        index = p[x];
        break;
      case 16: {
        const unsigned v = p[2 * x] | (p[2 * x + 1] << 8);
        auto expand = [](unsigned five) { return static_cast<BYTE>((five << 3) | (five >> 2)); };
        return RGB(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
      }
      case 24:
        return RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
      case 32:
        return RGB(p[4 * x + 2], p[4 * x + 1], p[4 * x]);
      default:
        return 0;
    }
    if (index >= colorCount) return 0;
    RGBQUAD q;
    std::memcpy(&q, colors + index, sizeof(q));
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
};

bool Combine(DWORD rop, COLORREF dst, COLORREF src, COLORREF& out) {
  switch (rop) {
    case SRCCOPY:
      out = src;
      return true;
    case NOTSRCCOPY:
      out = ~src & 0x00FFFFFFu;
      return true;
    case SRCPAINT:
      out = dst | src;
      return true;
    case SRCAND:
      out = dst & src;
      return true;
    case BLACKNESS:
      out = 0;
      return true;
    case WHITENESS:
      out = 0x00FFFFFFu;
      return true;
    default:
      return false;
  }
}

// The source offset (0 .. srcSpan - 1) that destination step i of destSpan takes: the source
// pixel under the destination pixel's centre.
int64_t Sample(int64_t i, int64_t destSpan, int64_t srcSpan) { return (2 * i + 1) * srcSpan / (2 * destSpan); }

}  // namespace

HGDIOBJ QvMakeGdiHandle(std::shared_ptr<QvGdiObject> object) {
  return reinterpret_cast<HGDIOBJ>(Table().Add(std::move(object)));
}

std::shared_ptr<QvGdiObject> QvLookupGdiObject(HGDIOBJ handle) {
  return Table().Find(reinterpret_cast<uintptr_t>(handle));
}

BOOL QvReleaseGdiHandle(HGDIOBJ handle) { return Table().Remove(reinterpret_cast<uintptr_t>(handle)); }

DWORD GetObjectType(HGDIOBJ handle) {
  std::shared_ptr<QvGdiObject> object = QvLookupGdiObject(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return object->ObjectType();
}

BOOL DeleteObject(HGDIOBJ handle) {
  const DWORD type = GetObjectType(handle);
  if (type == 0) return FALSE;
  if (type == OBJ_DC || type == OBJ_MEMDC || type == OBJ_METADC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return QvReleaseGdiHandle(handle);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != QV_LOGPALETTE_VERSION || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<QvPalette>();
  object->entries.resize(palette->palNumEntries);
  std::memcpy(object->entries.data(), palette->palPalEntry, sizeof(PALETTEENTRY) * palette->palNumEntries);
  return reinterpret_cast<HPALETTE>(QvMakeGdiHandle(std::move(object)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  std::shared_ptr<QvPalette> p = QvLookupGdiObjectAs<QvPalette>(reinterpret_cast<HGDIOBJ>(palette));
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const size_t size = p->entries.size();
  if (!entries) return static_cast<UINT>(size);
  if (start >= size) return 0;
  const size_t n = std::min<size_t>(count, size - start);
  std::memcpy(entries, p->entries.data() + start, n * sizeof(PALETTEENTRY));
  return static_cast<UINT>(n);
}

QvDeviceContext::QvDeviceContext(int width, int height, COLORREF fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

HDC QvCreateSurfaceDC(int width, int height, COLORREF fill) {
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 26)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HDC>(QvMakeGdiHandle(std::make_shared<QvDeviceContext>(width, height, fill)));
}

BOOL DeleteDC(HDC dc) {
  if (!LookupDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return QvReleaseGdiHandle(reinterpret_cast<HGDIOBJ>(dc));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  std::shared_ptr<QvDeviceContext> c = LookupDC(dc);
  if (!c || !c->Contains(x, y)) return CLR_INVALID;
  return c->Pixel(x, y);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  std::shared_ptr<QvDeviceContext> c = LookupDC(dc);
  if (!c || !c->Contains(x, y)) return CLR_INVALID;
  c->SetPixel(x, y, color & 0x00FFFFFFu);
  return color & 0x00FFFFFFu;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  std::shared_ptr<QvDeviceContext> c = LookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  COLORREF probe;
  if (!bits || !info || usage != DIB_RGB_COLORS || !Combine(rop, 0, 0, probe)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bitCount = h.biBitCount;
  const bool knownDepth =
      bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
      h.biCompression != BI_RGB || !knownDepth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DibSource src;
  src.bits = static_cast<const BYTE*>(bits);
  src.width = h.biWidth;
  src.height = std::abs(h.biHeight);
  src.bottomUp = h.biHeight > 0;
  src.bitCount = bitCount;
  src.stride = ((static_cast<size_t>(h.biWidth) * bitCount + 31) / 32) * 4;
  src.colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
  src.colorCount = bitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t{1} << bitCount)) : 0;

  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;
  const int64_t dw = std::llabs(destWidth), dh = std::llabs(destHeight);
  const int64_t sw = std::llabs(srcWidth), sh = std::llabs(srcHeight);
  const int64_t destLeft = destWidth > 0 ? xDest : int64_t{xDest} + destWidth;
  const int64_t destTop = destHeight > 0 ? yDest : int64_t{yDest} + destHeight;
  const int64_t srcLeft = srcWidth > 0 ? xSrc : int64_t{xSrc} + srcWidth;
  const int64_t srcLow = srcHeight > 0 ? ySrc : int64_t{ySrc} + srcHeight;  // in the bitmap's own row order
  const bool mirrorX = (destWidth < 0) != (srcWidth < 0);
  const bool mirrorY = (destHeight < 0) != (srcHeight < 0);

  // Only the destination steps that fall on the surface.
  const int64_t iFirst = std::max<int64_t>(0, -destTop), iEnd = std::min<int64_t>(dh, c->Height() - destTop);
  const int64_t kFirst = std::max<int64_t>(0, -destLeft), kEnd = std::min<int64_t>(dw, c->Width() - destLeft);
  for (int64_t i = iFirst; i < iEnd; ++i) {
    const int64_t y = destTop + i;
    int64_t t = Sample(i, dh, sh);
    if (mirrorY) t = sh - 1 - t;
    // t counts from the top of the source rectangle; a bottom-up bitmap stores its top last.
    const int64_t row = src.bottomUp ? srcLow + (sh - 1 - t) : srcLow + t;
    if (row < 0 || row >= src.height) continue;
    for (int64_t k = kFirst; k < kEnd; ++k) {
      const int64_t x = destLeft + k;
      int64_t u = Sample(k, dw, sw);
      if (mirrorX) u = sw - 1 - u;
      const int64_t column = srcLeft + u;
      if (column < 0 || column >= src.width) continue;
      COLORREF out;
      Combine(rop, c->Pixel(static_cast<int>(x), static_cast<int>(y)),
              src.At(static_cast<int>(column), static_cast<int>(row)), out);
      c->SetPixel(static_cast<int>(x), static_cast<int>(y), out);
    }
  }
  return static_cast<int>(sh);
}

BOOL LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC proc, LPARAM data) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t dx = int64_t{xEnd} - xStart, dy = int64_t{yEnd} - yStart;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t n = adx > ady ? adx : ady;
  for (int64_t i = 0; i < n; ++i) {
    // Offsets along each axis, rounded to the nearest with halves away from the start.
    const int64_t ox = (2 * i * adx + n) / (2 * n), oy = (2 * i * ady + n) / (2 * n);
    proc(static_cast<int>(xStart + (dx < 0 ? -ox : ox)), static_cast<int>(yStart + (dy < 0 ? -oy : oy)), data);
  }
  return TRUE;
}
