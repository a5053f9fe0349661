// What the drawing calls share inside the layer: the canvas of one call (the surface, the offset
// from logical to surface coordinates and the rectangles it may draw on), the raster operations
// as truth tables, the brush as a source of pattern pixels, and the recording of calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"

// The context behind a handle, null when it is none (the caller holds QvGdiMutex()).
std::shared_ptr<QvDeviceContext> QvLookupDC(HDC dc);

// Where one call draws.
struct QvCanvas {
  QvDeviceContext* dc = nullptr;
  QvSurface* surface = nullptr;
  int ox = 0;  // surface x = logical x + ox
  int oy = 0;
  std::vector<RECT> clip;  // surface coordinates, disjoint; empty: nothing is drawn

  bool Visible(int sx, int sy) const {
    for (const RECT& r : clip)
      if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) return true;
    return false;
  }
  // The same canvas drawing only inside a surface rectangle as well.
  QvCanvas Within(const RECT& r) const {
    QvCanvas out = *this;
    out.clip.clear();
    for (const RECT& c : clip) {
      const RECT x{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right), std::min(c.bottom, r.bottom)};
      if (x.left < x.right && x.top < x.bottom) out.clip.push_back(x);
    }
    return out;
  }
  RECT ToSurface(const RECT& r) const { return RECT{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy}; }
  // Calls fn(x0, x1, y) for each visible span of the surface rectangle.
  template <class Fn>
  void Spans(const RECT& r, Fn&& fn) const {
    for (const RECT& c : clip) {
      const LONG l = std::max(r.left, c.left), t = std::max(r.top, c.top);
      const LONG rr = std::min(r.right, c.right), b = std::min(r.bottom, c.bottom);
      for (LONG y = t; y < b && l < rr; ++y) fn(static_cast<int>(l), static_cast<int>(rr), static_cast<int>(y));
    }
  }
};

// The canvas of a context: its transform and the intersection of the surface, the system's
// region and the clipping region. False for a handle that is no context (ERROR_INVALID_HANDLE).
bool QvOpenCanvas(HDC dc, QvCanvas& canvas);
void QvCanvasOf(QvDeviceContext& dc, QvCanvas& canvas);
// The region a context may draw on, in device coordinates.
QvRegionData QvVisibleDeviceRegion(QvDeviceContext& dc);

// The result of a raster operation of three operands (bits 16..23 of the code: the truth table
// over pattern, source and destination) and of a pen mix mode (R2_...), on 24-bit pixels.
uint32_t QvRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d);
uint32_t QvRop2(int mode, uint32_t p, uint32_t d);
inline bool QvRopUsesSource(DWORD rop) {
  const unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
inline bool QvRopUsesPattern(DWORD rop) {
  const unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// The pixels of a brush on one context.
struct QvBrushPaint {
  bool none = true;  // a null brush paints nothing
  uint32_t solid = 0;
  std::shared_ptr<QvSurface> pattern;
  bool monoPattern = false;
  int hatch = -1;
  bool transparentGaps = false;  // a hatch's gaps in the transparent background mode
  uint32_t fore = 0;             // monochrome patterns and hatch gaps: text and background colour
  uint32_t back = 0;
  int orgX = 0;  // the brush origin on the surface
  int orgY = 0;
  // The pattern pixel at a surface point; false where the brush leaves the pixel alone.
  bool At(int sx, int sy, uint32_t& out) const;
};
// A brush of one colour.
inline QvBrushPaint QvSolidPaint(uint32_t color) {
  QvBrushPaint b;
  b.none = false;
  b.solid = color;
  return b;
}
// The brush as the context paints it: a handle, or the selected one when brush is null.
QvBrushPaint QvBrushOf(QvDeviceContext& dc, HBRUSH brush, const QvCanvas& canvas);
QvBrushPaint QvBrushOfObject(QvDeviceContext& dc, const std::shared_ptr<QvGdiObject>& brush, const QvCanvas& canvas);
// The object behind a brush handle, or behind a system colour index + 1.
std::shared_ptr<QvBrush> QvLookupBrush(HBRUSH brush);
// The pen's colour, width and style on that context.
struct QvPenPaint {
  bool none = false;
  uint32_t color = 0;
  int width = 1;
  UINT style = PS_SOLID;
};
QvPenPaint QvPenOf(QvDeviceContext& dc);

// Fills a surface rectangle of the canvas with the brush under a raster operation of the pattern
// and the destination (PATCOPY when the brush is simply painted).
void QvFillSurfaceRect(const QvCanvas& canvas, const RECT& r, const QvBrushPaint& brush, DWORD rop);
// Applies the pen's mix mode at a surface point.
void QvPenPixel(const QvCanvas& canvas, int sx, int sy, uint32_t color);

// Recording of the calls made on a recording context.
std::string QvArgText(int v);
std::string QvArgText(UINT v);
std::string QvArgText(long v);
std::string QvArgText(unsigned long v);
std::string QvArgText(const RECT* r);
std::string QvArgText(const POINT* p, int count);
std::string QvArgText(std::u16string_view text);
std::string QvArgHandle(const void* handle);
template <class... A>
void QvRecord(QvDeviceContext& dc, const char* name, const A&... args) {
  if (!dc.recording) return;
  std::string line = name;
  line += '(';
  bool first = true;
  ((line += (first ? "" : ", "), line += args, first = false), ...);
  line += ')';
  dc.recording->push_back(std::move(line));
}
