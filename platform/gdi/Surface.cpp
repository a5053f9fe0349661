// Pixel surfaces and the bitmaps over them: CreateBitmap, CreateCompatibleBitmap and
// CreateDIBSection.
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cstring>

#include "platform/base/LastError.h"
#include "platform/gdi/Paint.h"

QvSurface::QvSurface(int width, int height, bool mono, COLORREF fill)
    : width_(width), height_(height), mono_(mono), own_(static_cast<size_t>(width) * height) {
  rowZero_ = own_.data();
  rowStep_ = width;
  Fill(fill);
}

QvSurface::QvSurface(int width, int height, uint32_t* bits, bool bottomUp)
    : width_(width), height_(height), mono_(false) {
  rowStep_ = bottomUp ? -static_cast<ptrdiff_t>(width) : width;
  rowZero_ = bottomUp ? bits + static_cast<ptrdiff_t>(height - 1) * width : bits;
}

void QvSurface::Fill(COLORREF c) {
  const uint32_t p = Fit(QvPixelOf(c));
  for (int y = 0; y < height_; ++y) std::fill_n(Row(y), width_, p);
}

namespace {

bool UsableSize(int width, int height) {
  return width >= 0 && height >= 0 && int64_t{width} * height <= QV_SURFACE_PIXEL_LIMIT;
}

HBITMAP MakeBitmap(std::shared_ptr<QvBitmap> bitmap) {
  return reinterpret_cast<HBITMAP>(QvMakeGdiHandle(std::move(bitmap)));
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  const UINT depth = planes * bitsPerPixel;
  if (!UsableSize(width, height) || (depth != 1 && depth != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return QvDefaultBitmap();
  const bool mono = depth == 1;
  auto surface = std::make_shared<QvSurface>(width, height, mono, RGB(0, 0, 0));
  if (bits) {
    const auto* p = static_cast<const BYTE*>(bits);
    if (mono) {
      const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;  // whole WORDs
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          surface->Set(x, y, (p[y * stride + x / 8] >> (7 - x % 8)) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    } else {
      for (int y = 0; y < height; ++y) std::memcpy(surface->Row(y), p + static_cast<size_t>(y) * width * 4, width * 4u);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface->Row(y)[x] &= 0x00FFFFFFu;
    }
  }
  return MakeBitmap(std::make_shared<QvBitmap>(std::move(surface), mono ? 1 : 32));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!UsableSize(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return QvDefaultBitmap();
  const bool mono = c->surface && c->surface->Mono() && c->type == OBJ_MEMDC;
  return MakeBitmap(
      std::make_shared<QvBitmap>(std::make_shared<QvSurface>(width, height, mono, RGB(0, 0, 0)), mono ? 1 : 32));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (!info || section || offset != 0 || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, &info->bmiHeader, sizeof(h));
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || height == 0 || height > INT32_MAX ||
      h.biBitCount != 32 || h.biCompression != BI_RGB || !UsableSize(h.biWidth, static_cast<int>(height))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  (void)dc;
  auto bitmap = std::make_shared<QvBitmap>(nullptr, 32);
  bitmap->dibSection = true;
  bitmap->bottomUp = h.biHeight > 0;
  bitmap->dibBits.assign(static_cast<size_t>(h.biWidth) * static_cast<size_t>(height), 0);
  bitmap->surface =
      std::make_shared<QvSurface>(h.biWidth, static_cast<int>(height), bitmap->dibBits.data(), bitmap->bottomUp);
  if (bits) *bits = bitmap->dibBits.data();
  return MakeBitmap(std::move(bitmap));
}

std::shared_ptr<QvSurface> QvBitmapSurface(HBITMAP bitmap) {
  auto b = QvLookupGdiObjectAs<QvBitmap>(reinterpret_cast<HGDIOBJ>(bitmap));
  return b ? b->surface : nullptr;
}
