// PNG pictures of surfaces through libpng's simplified writer, which writes no time chunk.
#include "platform/gdi/Png.h"

#include <cstring>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/gdi/Paint.h"
#include "platform/gdi/PngFunctions.h"

// Loads libpng on first use and writes surfaces through it. A context's picture goes from
// QvWriteDCPng, which finds the surface under the lock, to QvWriteSurfacePng, which packs the
// pixels into RGB bytes and passes them to the library. The function table is shared by all
// callers, and null from it has to be checked before any call.
const QvPngFunctions* QvPngLibrary() {
  static QvLazyTable<QvPngFunctions> table("libpng16.so.16", [](QvLazyLibrary& library, QvPngFunctions& t) {
    return true QV_PNG_FUNCTIONS(QV_LAZY_BIND);
  });
  return table.Get();
}

bool QvWriteSurfacePng(const QvSurface& surface, const char* path, std::string* error) {
  if (!path || !*path || surface.Width() <= 0 || surface.Height() <= 0) {
    if (error) *error = "no path or an empty picture";
    return false;
  }
  const QvPngFunctions* png = QvPngLibrary();
  if (!png) {
    if (error) *error = std::string("cannot write ") + path + ": the PNG library (libpng16.so.16) cannot be loaded";
    return false;
  }
  const int w = surface.Width(), h = surface.Height();
  // The cast makes the whole product a size_t, so it cannot overflow an int. Rows follow each
  // other without padding.
  std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = surface.Row(y);
    png_byte* out = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      // A pixel 0x123456 becomes the bytes 12, 34, 56.
      out[3 * x] = static_cast<png_byte>(row[x] >> 16);
      out[3 * x + 1] = static_cast<png_byte>(row[x] >> 8);
      out[3 * x + 2] = static_cast<png_byte>(row[x]);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // The stride of 0 tells libpng that the rows are packed.
  const bool ok = png->png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
  // The message lies inside image, so it is read before the cleanup.
  if (!ok && error) *error = std::string("cannot write ") + path + ": " + image.message;
  png->png_image_free(&image);
  return ok;
}

BOOL QvWriteDCPng(HDC dc, const char* path) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c || !c->surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!QvWriteSurfacePng(*c->surface, path, nullptr)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
