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
#include "platform/gdi/Paint.h"
#include "platform/gdi/Surface.h"

namespace {

// Hands out GDI handles from one shared table and gives the objects behind them their basic
// operations. Creators build a shared object and register it through QvMakeGdiHandle; later calls
// turn the handle back into a shared pointer with QvLookupGdiObject. Deleting removes the handle,
// while the object itself lives on as long as some shared pointer still holds it. The decisive
// checks of a deletion run under QvGdiMutex, because they depend on the count of contexts a bitmap
// is selected into.
CQvHandleTable<QvGdiObject>& Table() {
  // Lives to process exit, after every static user. A range of its own, far above the kernel
  // handles, so that the two never name each other.
  static auto* table = new CQvHandleTable<QvGdiObject>(uintptr_t{1} << 40);
  return *table;
}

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
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  // Looked up again under the lock, since another thread may have removed the handle after
  // GetObjectType saw it.
  std::shared_ptr<QvGdiObject> object = QvLookupGdiObject(handle);
  if (!object) return FALSE;
  if (object->bStock) return TRUE;
  // DeleteDC lowers this count, so a bitmap refused here can be deleted once the contexts holding
  // it are gone.
  if (auto bitmap = std::dynamic_pointer_cast<QvBitmap>(object); bitmap && bitmap->selectedInto > 0) return FALSE;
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
  // Clips the count to what is left after start, which the test above keeps above zero: 256
  // entries, start 250 and count 10 give 6.
  const size_t n = std::min<size_t>(count, size - start);
  std::memcpy(entries, p->entries.data() + start, n * sizeof(PALETTEENTRY));
  return static_cast<UINT>(n);
}

QvDeviceContext::QvDeviceContext(int width, int height, COLORREF fill)
    : type(OBJ_MEMDC), surface(std::make_shared<QvSurface>(width, height, false, fill)) {
  QvResetDcState(state);
}

QvDeviceContext::QvDeviceContext(DWORD type, std::shared_ptr<QvSurface> surface)
    : type(type), surface(std::move(surface)) {
  QvResetDcState(state);
}

int QvDeviceContext::Width() const { return surface ? surface->Width() : 0; }
int QvDeviceContext::Height() const { return surface ? surface->Height() : 0; }
bool QvDeviceContext::Contains(int x, int y) const { return surface && surface->Contains(x, y); }
// Needs a surface, as SetPixel does; Contains answers false without one. Coordinates go to the
// surface as they are, without adding origin.
COLORREF QvDeviceContext::Pixel(int x, int y) const { return surface->Get(x, y); }
void QvDeviceContext::SetPixel(int x, int y, COLORREF c) { surface->Set(x, y, c); }

HDC QvCreateSurfaceDC(int width, int height, COLORREF fill) {
  // Multiplied in 64 bits, because 65536 by 65536 would overflow an int before the comparison.
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > QV_SURFACE_PIXEL_LIMIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HDC>(QvMakeGdiHandle(std::make_shared<QvDeviceContext>(width, height, fill)));
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Gives up the bitmap's selection before the handle goes, or DeleteObject would keep refusing
  // the bitmap.
  if (auto bitmap = std::dynamic_pointer_cast<QvBitmap>(c->bitmap)) --bitmap->selectedInto;
  c->bitmap.reset();
  return QvReleaseGdiHandle(reinterpret_cast<HGDIOBJ>(dc));
}

BOOL LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC proc, LPARAM data) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Widened before subtracting, because the difference of two ints can exceed an int.
  const int64_t dx = int64_t{xEnd} - xStart, dy = int64_t{yEnd} - yStart;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t n = adx > ady ? adx : ady;
  // From (0, 0) to (4, 2) n is 4 and the y offsets are 4/8, 8/8, 12/8 and 16/8, cut to 0, 1, 1 and
  // 2, so proc gets (0,0), (1,1), (2,1) and (3,2). With equal ends n is 0 and the division is not
  // reached.
  for (int64_t i = 0; i < n; ++i) {
    // Offsets along each axis, rounded to the nearest with halves away from the start.
    const int64_t ox = (2 * i * adx + n) / (2 * n), oy = (2 * i * ady + n) / (2 * n);
    proc(static_cast<int>(xStart + (dx < 0 ? -ox : ox)), static_cast<int>(yStart + (dy < 0 ? -oy : oy)), data);
  }
  return TRUE;
}
