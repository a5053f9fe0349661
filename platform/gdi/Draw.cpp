// The drawing calls on a device context: canvases, raster operations, pens and brushes, the
// context's state, lines, shapes, fills and bit-block transfers.
#include "platform/gdi/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/base/LastError.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Paint.h"
#include "platform/text/Utf.h"

// Draws lines, shapes, fills and pixel transfers onto the 32-bit pixel rows of a device context's
// surface. A state or drawing call takes this lock and looks up its context; for drawing,
// QvCanvasOf turns the context's origins and clips into offsets and visible rectangles. Pen and
// brush are then resolved against the context's state, and QvFillSurfaceRect, QvPenPixel and
// Transfer apply the raster operation while writing. The mutex is recursive, so a thread that
// holds it can make another of these calls. A canvas holds plain pointers to context and surface,
// so it is used only under the lock.
std::recursive_mutex& QvGdiMutex() {
  static auto* m = new std::recursive_mutex;  // lives to process exit, after every static user
  return *m;
}

std::shared_ptr<QvDeviceContext> QvLookupDC(HDC dc) {
  return QvLookupGdiObjectAs<QvDeviceContext>(reinterpret_cast<HGDIOBJ>(dc));
}

// Gives the part of the surface the system lets this context draw on, in coordinates relative to
// the context's own origin. The clip selected by the program is left out. With an origin of (10,
// 20) on a surface of 100 by 80 and no system clip, the result is (-10, -20, 90, 60). A context
// without a surface gives an empty region.
QvRegionData QvVisibleDeviceRegion(QvDeviceContext& dc) {
  const int w = dc.surface ? dc.surface->Width() : 0, h = dc.surface ? dc.surface->Height() : 0;
  QvRegionData visible(RECT{0, 0, w, h});
  if (dc.systemClip) visible = QvRegionData::Combine(visible, *dc.systemClip, RGN_AND);
  visible.Offset(-dc.origin.x, -dc.origin.y);
  return visible;
}

void QvCanvasOf(QvDeviceContext& dc, QvCanvas& canvas) {
  canvas.dc = &dc;
  canvas.surface = dc.surface.get();
  const QvDcState& s = dc.state;
  // These offsets take a logical point straight to a surface pixel. With a viewport origin of 5, a
  // window origin of 2 and a context origin of 10, ox is 13, so logical x 0 lands in surface
  // column 13.
  canvas.ox = s.viewportOrg.x - s.windowOrg.x + dc.origin.x;
  canvas.oy = s.viewportOrg.y - s.windowOrg.y + dc.origin.y;
  canvas.clip.clear();
  // A context without a surface ends with an empty clip list, and so has no visible pixels.
  if (!canvas.surface) return;
  const RECT whole{0, 0, canvas.surface->Width(), canvas.surface->Height()};
  // With neither clip set, the whole surface is the one visible rectangle and no region has to be
  // combined.
  if (!dc.systemClip && !s.clip) {
    if (whole.right > 0 && whole.bottom > 0) canvas.clip.push_back(whole);
    return;
  }
  QvRegionData visible(whole);
  if (dc.systemClip) visible = QvRegionData::Combine(visible, *dc.systemClip, RGN_AND);
  if (s.clip) {
    QvRegionData clip = *s.clip;
    // The program's clip is kept relative to the context's origin, the system clip in surface
    // coordinates. Only the former is moved, and on a copy, so the stored clip stays unchanged.
    clip.Offset(dc.origin.x, dc.origin.y);
    visible = QvRegionData::Combine(visible, clip, RGN_AND);
  }
  canvas.clip = visible.Rects();
}

bool QvOpenCanvas(HDC dc, QvCanvas& canvas) {
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The shared pointer ends with this call while the canvas keeps a plain one, which is why
  // callers take the lock before opening a canvas.
  QvCanvasOf(*c, canvas);
  return true;
}

// Combines pattern, source and destination by the truth table in bits 16 to 23 of the code. Table
// bit i is the result for pattern bit i & 4, source bit i & 2 and destination bit i & 1, and it is
// worked out for all 24 colour bits at once. SRCAND has the table 0x88, so bits 3 and 7 are set;
// together they give s & d whatever the pattern is.
uint32_t QvRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  const unsigned t = (rop >> 16) & 0xFF;
  switch (t) {  // the common ones directly
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0x00:
      return 0;
    case 0xFF:
      return 0x00FFFFFFu;
    default:
      break;
  }
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((t >> i) & 1)) continue;
    const uint32_t mp = (i & 4) ? p : ~p, ms = (i & 2) ? s : ~s, md = (i & 1) ? d : ~d;
    r |= mp & ms & md;
  }
  return r & 0x00FFFFFFu;
}

// The pen modes run from 1 to 16, and mode - 1 is a truth table of pen and destination. R2_XORPEN
// is 7, so t is 6 and the result is (p & ~d) | (~p & d). A mode outside the range is clamped to
// the nearest end.
uint32_t QvRop2(int mode, uint32_t p, uint32_t d) {
  if (mode == R2_COPYPEN) return p;
  const unsigned t = static_cast<unsigned>(std::clamp(mode, 1, 16) - 1);
  uint32_t r = 0;
  if (t & 8) r |= p & d;
  if (t & 4) r |= p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 1) r |= ~p & ~d;
  return r & 0x00FFFFFFu;
}

// Gives the brush's colour for one surface pixel, or false where the brush leaves the pixel alone:
// a null brush, or the gaps of a hatch in transparent mode. Callers must then skip the pixel,
// because out has not been set.
bool QvBrushPaint::At(int sx, int sy, uint32_t& out) const {
  if (none) return false;
  if (pattern) {
    const int w = pattern->Width(), h = pattern->Height();
    // The remainder of a negative number is negative in C++, so the size is added and the
    // remainder taken again. Three pixels left of the origin in a pattern 8 wide gives ((-3 % 8) +
    // 8) % 8 = 5, and the tiling runs on without a break across the origin.
    const int px = ((sx - orgX) % w + w) % w, py = ((sy - orgY) % h + h) % h;
    const uint32_t v = pattern->Row(py)[px];
    // On a colour surface a one-colour pattern takes the context's colours: a set pixel shows the
    // background colour, a clear one the text colour.
    out = monoPattern ? (v ? back : fore) : v;
    return true;
  }
  if (hatch >= 0) {
    const int x = ((sx - orgX) % 8 + 8) % 8, y = ((sy - orgY) % 8 + 8) % 8;
    // A hatch is an 8 by 8 cell: its last row, its last column, or one of the two diagonals. The
    // crossed styles join two of these.
    const bool h = y == 7, v = x == 7, f = x == y, b = x + y == 7;
    bool on = false;
    switch (hatch) {
      case HS_HORIZONTAL:
        on = h;
        break;
      case HS_VERTICAL:
        on = v;
        break;
      case HS_FDIAGONAL:
        on = f;
        break;
      case HS_BDIAGONAL:
        on = b;
        break;
      case HS_CROSS:
        on = h || v;
        break;
      default:
        on = f || b;
        break;
    }
    if (on) {
      out = solid;
      return true;
    }
    if (transparentGaps) return false;
    out = back;
    return true;
  }
  out = solid;
  return true;
}

// Turns a brush object into what the fill loops need, with the colours the context has now. It
// must be called for each drawing call, since a later SetTextColor or SetBkColor changes how the
// same brush looks. Each style that can paint clears none; an object that is no brush, or a style
// not handled here, returns the paint as first made.
QvBrushPaint QvBrushOfObject(QvDeviceContext& dc, const std::shared_ptr<QvGdiObject>& object,
                             const QvCanvas& canvas) {
  QvBrushPaint paint;
  auto brush = std::dynamic_pointer_cast<QvBrush>(object);
  if (!brush) return paint;
  const LOGBRUSH& lb = brush->logBrush;
  paint.fore = QvPixelOf(dc.state.textColor);
  paint.back = QvPixelOf(dc.state.bkColor);
  // Patterns are anchored to the context's origin plus the brush origin. The viewport and window
  // origins play no part, so moving those does not shift the pattern.
  paint.orgX = dc.state.brushOrg.x + dc.origin.x;
  paint.orgY = dc.state.brushOrg.y + dc.origin.y;
  switch (lb.lbStyle) {
    case BS_SOLID:
      paint.none = false;
      paint.solid = QvPixelOf(brush->dcBrush ? dc.state.dcBrushColor : lb.lbColor);
      break;
    case BS_HATCHED:
      paint.none = false;
      paint.solid = QvPixelOf(lb.lbColor);
      paint.hatch = static_cast<int>(lb.lbHatch);
      paint.transparentGaps = dc.state.bkMode == TRANSPARENT;
      break;
    case BS_PATTERN:
      if (brush->pattern && brush->pattern->Width() > 0 && brush->pattern->Height() > 0) {
        paint.none = false;
        paint.pattern = brush->pattern;
        // The text and background colours replace the pattern's bits only when the target is a
        // colour surface; on a monochrome one the pixels are taken as they are.
        paint.monoPattern = brush->pattern->Mono() && !(canvas.surface && canvas.surface->Mono());
      }
      break;
    default:
      break;
  }
  return paint;
}

QvBrushPaint QvBrushOf(QvDeviceContext& dc, HBRUSH brush, const QvCanvas& canvas) {
  // A null handle means the brush selected into the context, which is how the shape calls and the
  // transfers ask for it.
  if (!brush) return QvBrushOfObject(dc, dc.state.brush, canvas);
  return QvBrushOfObject(dc, QvLookupBrush(brush), canvas);
}

// Resolves the selected pen against the context's state. A missing pen and PS_NULL both set none,
// which makes PenLine and the shape calls skip the outline.
QvPenPaint QvPenOf(QvDeviceContext& dc) {
  QvPenPaint paint;
  auto pen = std::dynamic_pointer_cast<QvPen>(dc.state.pen);
  if (!pen) {
    paint.none = true;
    return paint;
  }
  paint.style = pen->Style();
  paint.none = paint.style == PS_NULL;
  paint.width = pen->Width();
  paint.color = QvPixelOf(pen->dcPen ? dc.state.dcPenColor : pen->logPen.lopnColor);
  return paint;
}

// Fills a rectangle given in surface coordinates, cut to the canvas's visible rectangles by Spans.
// A null brush stops only an operation that uses the pattern, so BLACKNESS, WHITENESS and
// DSTINVERT work whatever the brush is.
void QvFillSurfaceRect(const QvCanvas& canvas, const RECT& r, const QvBrushPaint& brush, DWORD rop) {
  QvSurface& s = *canvas.surface;
  const bool usesPattern = QvRopUsesPattern(rop);
  if (usesPattern && brush.none) return;
  // A fill whose result depends on neither the position nor the old pixel is computed once and
  // written as a run; hatches, patterns and the other operations go pixel by pixel.
  const bool solidCopy = (rop == PATCOPY && !brush.pattern && brush.hatch < 0) || rop == BLACKNESS || rop == WHITENESS;
  canvas.Spans(r, [&](int x0, int x1, int y) {
    uint32_t* row = s.Row(y);
    if (solidCopy) {
      const uint32_t v = s.Fit(rop == BLACKNESS ? 0 : rop == WHITENESS ? 0xFFFFFFu : brush.solid);
      std::fill(row + x0, row + x1, v);
      return;
    }
    for (int x = x0; x < x1; ++x) {
      uint32_t p = 0;
      if (usesPattern && !brush.At(x, y, p)) continue;
      // Fit makes the result suit the surface, which matters when a colour is written to a
      // monochrome bitmap.
      row[x] = s.Fit(QvRop3(rop, p, 0, row[x]));
    }
  });
}

// Writes one pen pixel in surface coordinates with the context's SetROP2 mode. It tests the clip
// itself, so PenLine and DrawEllipse can pass points outside the surface.
void QvPenPixel(const QvCanvas& canvas, int sx, int sy, uint32_t color) {
  if (!canvas.Visible(sx, sy)) return;
  QvSurface& s = *canvas.surface;
  uint32_t& d = s.Row(sy)[sx];
  d = s.Fit(QvRop2(canvas.dc->state.rop2, color, d));
}

// ---- Recording ----

std::string QvArgText(int v) { return std::to_string(v); }
std::string QvArgText(UINT v) { return std::to_string(v); }
std::string QvArgText(long v) { return std::to_string(v); }
std::string QvArgText(unsigned long v) { return std::to_string(v); }
std::string QvArgText(const RECT* r) {
  if (!r) return "null";
  return "{" + std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom) + "}";
}
std::string QvArgText(const POINT* p, int count) {
  if (!p) return "null";
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? " " : "") + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
  return out + "]";
}
// Writes the text as quoted UTF-8, with quotes and backslashes escaped so that the end of the
// argument stays clear. The loop has no step of its own, because QvNextUtf16 moves i past the one
// or two units it reads.
std::string QvArgText(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const char32_t c = QvNextUtf16(text, i);
    if (c == U'"' || c == U'\\') out += '\\';
    if (c < 0x20) {
      out += "\\x" + std::to_string(static_cast<unsigned>(c));
      continue;
    }
    QvAppendUtf8(out, c);
  }
  return out + "\"";
}
// Names a handle by its kind instead of its value, so the recorded text does not depend on where
// objects happen to lie in memory. Solid brushes also show their colour.
std::string QvArgHandle(const void* handle) {
  if (!handle) return "null";
  const auto v = reinterpret_cast<uintptr_t>(handle);
  // A brush argument may be a system colour index plus one instead of a real handle, so these
  // small values are sorted out before the lookup: 16 is written as syscolor15.
  if (v <= QV_SYSCOLOR_COUNT) return "syscolor" + std::to_string(v - 1);
  std::shared_ptr<QvGdiObject> o = QvLookupGdiObject(reinterpret_cast<HGDIOBJ>(const_cast<void*>(handle)));
  if (auto brush = std::dynamic_pointer_cast<QvBrush>(o)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "brush#%06X", static_cast<unsigned>(QvPixelOf(brush->logBrush.lbColor)));
    return brush->logBrush.lbStyle == BS_SOLID && !brush->dcBrush ? buf : "brush";
  }
  if (std::dynamic_pointer_cast<QvPen>(o)) return "pen";
  if (std::dynamic_pointer_cast<QvFont>(o)) return "font";
  if (std::dynamic_pointer_cast<QvBitmap>(o)) return "bitmap";
  if (std::dynamic_pointer_cast<QvRegion>(o)) return "region";
  if (std::dynamic_pointer_cast<QvDeviceContext>(o)) return "dc";
  return "handle";
}

// ---- The context's state ----

namespace {

// Runs fn(context) under the lock; `failure` for a handle that is no context.
template <class R, class Fn>
R WithDC(HDC dc, R failure, Fn&& fn) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return fn(*c);
}

// Runs fn(canvas) under the lock; FALSE for a handle that is no context.
template <class Fn>
BOOL WithCanvas(HDC dc, Fn&& fn) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  return fn(canvas);
}

template <class T>
T SetMode(HDC dc, T QvDcState::*member, T value, T low, T high) {
  // Stores a mode only when it lies in low to high and returns the one it replaces. The result 0
  // marks a failure, as the lowest value accepted for each of these modes is 1.
  return WithDC(dc, T{0}, [&](QvDeviceContext& c) {
    if (value < low || value > high) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return T{0};
    }
    return std::exchange(c.state.*member, value);
  });
}

template <class T>
T GetMode(HDC dc, T QvDcState::*member) {
  return WithDC(dc, T{0}, [&](QvDeviceContext& c) { return c.state.*member; });
}

// Serves the viewport, window and brush origins through a member pointer. The old point is stored
// before the change, and previous may be null; with relative set, x and y are added to the present
// point.
BOOL SetPoint(HDC dc, POINT QvDcState::*member, int x, int y, bool relative, LPPOINT previous) {
  return WithDC(dc, FALSE, [&](QvDeviceContext& c) {
    POINT& p = c.state.*member;
    if (previous) *previous = p;
    p = relative ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
  });
}

BOOL GetPoint(HDC dc, POINT QvDcState::*member, LPPOINT out) {
  return WithDC(dc, FALSE, [&](QvDeviceContext& c) {
    if (!out) return FALSE;
    *out = c.state.*member;
    return TRUE;
  });
}

// A raster operation's code keeps its truth table in bits 16..23 and nothing above.
bool RopValid(DWORD rop) {
  // Flag bits above the 24-bit code, such as CAPTUREBLT, make the call fail instead of being
  // ignored.
  if ((rop >> 24) == 0) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Lets callers give the corners in either order: left 10 and right 4 become 4 and 10.
RECT Ordered(LONG l, LONG t, LONG r, LONG b) { return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return WithDC(dc, CLR_INVALID, [&](QvDeviceContext& c) {
    QvRecord(c, "SetTextColor", QvArgText(static_cast<UINT>(color)));
    // Only the three colour bytes are kept, so the stored value can be compared and converted
    // without regard to the high byte.
    return std::exchange(c.state.textColor, color & 0x00FFFFFFu);
  });
}
COLORREF GetTextColor(HDC dc) { return WithDC(dc, CLR_INVALID, [](QvDeviceContext& c) { return c.state.textColor; }); }
COLORREF SetBkColor(HDC dc, COLORREF color) {
  return WithDC(dc, CLR_INVALID, [&](QvDeviceContext& c) {
    QvRecord(c, "SetBkColor", QvArgText(static_cast<UINT>(color)));
    return std::exchange(c.state.bkColor, color & 0x00FFFFFFu);
  });
}
COLORREF GetBkColor(HDC dc) { return WithDC(dc, CLR_INVALID, [](QvDeviceContext& c) { return c.state.bkColor; }); }
int SetBkMode(HDC dc, int mode) {
  return WithDC(dc, 0, [&](QvDeviceContext& c) {
    QvRecord(c, "SetBkMode", QvArgText(mode));
    if (mode != TRANSPARENT && mode != OPAQUE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(c.state.bkMode, mode);
  });
}
int GetBkMode(HDC dc) { return GetMode(dc, &QvDcState::bkMode); }
int SetROP2(HDC dc, int mode) { return SetMode(dc, &QvDcState::rop2, mode, int{R2_BLACK}, int{R2_WHITE}); }
int GetROP2(HDC dc) { return GetMode(dc, &QvDcState::rop2); }
int SetPolyFillMode(HDC dc, int mode) { return SetMode(dc, &QvDcState::polyFillMode, mode, int{ALTERNATE}, int{WINDING}); }
int GetPolyFillMode(HDC dc) { return GetMode(dc, &QvDcState::polyFillMode); }
int SetStretchBltMode(HDC dc, int mode) {
  return SetMode(dc, &QvDcState::stretchMode, mode, int{BLACKONWHITE}, int{HALFTONE});
}
int GetStretchBltMode(HDC dc) { return GetMode(dc, &QvDcState::stretchMode); }
// MM_TEXT is the only mode accepted, so one logical unit is one pixel. That is why the conversions
// in these calls are plain additions of origins, with no scaling.
int SetMapMode(HDC dc, int mode) {
  return WithDC(dc, 0, [&](QvDeviceContext&) {
    if (mode != MM_TEXT) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return MM_TEXT;
  });
}
int GetMapMode(HDC dc) { return WithDC(dc, 0, [](QvDeviceContext&) { return MM_TEXT; }); }

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetPoint(dc, &QvDcState::viewportOrg, x, y, false, previous);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetPoint(dc, &QvDcState::viewportOrg, origin); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return SetPoint(dc, &QvDcState::viewportOrg, dx, dy, true, previous);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetPoint(dc, &QvDcState::windowOrg, x, y, false, previous);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetPoint(dc, &QvDcState::windowOrg, origin); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return SetPoint(dc, &QvDcState::windowOrg, dx, dy, true, previous);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetPoint(dc, &QvDcState::brushOrg, x, y, false, previous);
}
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin) { return GetPoint(dc, &QvDcState::brushOrg, origin); }

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  return WithDC(dc, FALSE, [&](QvDeviceContext& c) {
    if (!points || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
      // The result is relative to the context, so the context's own place on the surface is not
      // added here, unlike in QvCanvasOf.
      points[i].x += c.state.viewportOrg.x - c.state.windowOrg.x;
      points[i].y += c.state.viewportOrg.y - c.state.windowOrg.y;
    }
    return TRUE;
  });
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  return WithDC(dc, FALSE, [&](QvDeviceContext& c) {
    if (!points || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
      points[i].x -= c.state.viewportOrg.x - c.state.windowOrg.x;
      points[i].y -= c.state.viewportOrg.y - c.state.windowOrg.y;
    }
    return TRUE;
  });
}

// Saves a copy of the whole drawing state and returns the new depth, which RestoreDC accepts as a
// positive level. The first save returns 1.
int SaveDC(HDC dc) {
  return WithDC(dc, 0, [](QvDeviceContext& c) {
    QvRecord(c, "SaveDC");
    c.saved.push_back(c.state);
    return static_cast<int>(c.saved.size());
  });
}

BOOL RestoreDC(HDC dc, int level) {
  return WithDC(dc, FALSE, [&](QvDeviceContext& c) {
    QvRecord(c, "RestoreDC", QvArgText(level));
    const int count = static_cast<int>(c.saved.size());
    // Negative levels count back from the newest save. With three saved, -1 gives 3 + (-1) + 1 =
    // 3, the newest, and -3 gives 1, the oldest.
    const int target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The state returned to and every newer one leave the stack: restoring level 2 of 3 keeps just
    // the first. Level 0 and levels beyond the stack are refused above, before anything changes.
    c.state = std::move(c.saved[static_cast<size_t>(target - 1)]);
    c.saved.resize(static_cast<size_t>(target - 1));
    return TRUE;
  });
}

// ---- Pixels ----

COLORREF GetPixel(HDC dc, int x, int y) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return CLR_INVALID;
  const int sx = x + canvas.ox, sy = y + canvas.oy;
  // A pixel that is clipped away reads as CLR_INVALID, just like a bad handle; only the bad handle
  // sets an error here.
  if (!canvas.Visible(sx, sy)) return CLR_INVALID;
  return canvas.surface->Get(sx, sy);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return CLR_INVALID;
  QvRecord(*canvas.dc, "SetPixel", QvArgText(x), QvArgText(y), QvArgText(static_cast<UINT>(color)));
  const int sx = x + canvas.ox, sy = y + canvas.oy;
  if (!canvas.Visible(sx, sy)) return CLR_INVALID;
  canvas.surface->Set(sx, sy, color & 0x00FFFFFFu);
  // The pixel is read back because the surface may not be able to hold the colour exactly, as with
  // a monochrome bitmap; the caller learns what was really stored.
  return canvas.surface->Get(sx, sy);
}

// ---- Lines ----

namespace {

// Dash patterns of the styled cosmetic pens: lengths of on and off runs.
const std::vector<int>& DashOf(UINT style) {
  // Even entries are drawn runs and odd entries gaps, and each list has an even length so that it
  // can repeat. The dash, dash-dot and dash-dot-dot patterns all repeat after 24 pixels, the
  // dotted one after 6. An empty list means a solid line.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH:
      return dash;
    case PS_DOT:
      return dot;
    case PS_DASHDOT:
      return dashDot;
    case PS_DASHDOTDOT:
      return dashDotDot;
    default:
      return solid;
  }
}

// Draws one line of the pen from a to b (logical), b excluded, continuing the dash pattern at
// `step` (the count of points drawn before in the same call).
void PenLine(const QvCanvas& canvas, const QvPenPaint& pen, POINT a, POINT b, int64_t& step, bool includeEnd) {
  if (pen.none) return;
  // A pen wider than one pixel is drawn solid here, whatever its style.
  const std::vector<int>& dash = pen.width > 1 ? DashOf(PS_SOLID) : DashOf(pen.style);
  int period = 0;
  for (int d : dash) period += d;
  const bool opaqueGaps = canvas.dc->state.bkMode == OPAQUE;
  const uint32_t gapColor = QvPixelOf(canvas.dc->state.bkColor);
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // The line takes one step per pixel along its longer axis, so it has no holes. The sums are made
  // in 64 bits because the difference of two coordinates can exceed an int.
  const int64_t n = std::max(adx, ady);
  // The end point is normally left out so that joined segments do not draw their common point
  // twice, which would undo itself under R2_XORPEN. With includeEnd a line of length zero still
  // draws its one point.
  const int64_t last = includeEnd ? n : n - 1;
  if (n == 0 && !includeEnd) return;
  // A line very far off the surface is cut to what could reach it.
  if (n > (int64_t{1} << 26)) return;
  for (int64_t i = 0; i <= last; ++i) {
    // Both offsets are rounded to the nearest pixel on their absolute values, and the sign is put
    // back afterwards, so opposite directions mirror each other. From (0, 0) to (5, 2), n is 5 and
    // the y offsets for i = 0 to 4 are 0, 0, 1, 1, 2.
    const int64_t ox = n ? (2 * i * adx + n) / (2 * n) : 0, oy = n ? (2 * i * ady + n) / (2 * n) : 0;
    const int x = static_cast<int>(a.x + (dx < 0 ? -ox : ox)) + canvas.ox;
    const int y = static_cast<int>(a.y + (dy < 0 ? -oy : oy)) + canvas.oy;
    bool on = true;
    if (period > 0) {
      // Finds the run that holds this step by taking off the run lengths in turn. For PS_DASH,
      // step 20 lies past the 18 drawn pixels and so in the gap; step 24 starts the pattern again.
      int64_t at = step % period;
      for (size_t k = 0; k < dash.size(); ++k) {
        if (at < dash[k]) {
          on = k % 2 == 0;
          break;
        }
        at -= dash[k];
      }
    }
    // The step counts gaps and clipped pixels too, so the dashes stay in place when only part of a
    // line is visible.
    ++step;
    // Gaps are painted in the background colour in opaque mode and left untouched in transparent
    // mode.
    if (!on && !opaqueGaps) continue;
    const uint32_t color = on ? pen.color : gapColor;
    if (pen.width <= 1) {
      QvPenPixel(canvas, x, y, color);
    } else {
      // A wide pen puts a square on each point. Width 3 covers one pixel on either side of the
      // line; width 4 covers two before it and one after.
      const int half = pen.width / 2;
      for (int yy = y - half; yy < y - half + pen.width; ++yy)
        for (int xx = x - half; xx < x - half + pen.width; ++xx) QvPenPixel(canvas, xx, yy, color);
    }
  }
}

// Draws the segments between the points with one running dash count, so a pattern carries on
// around the corners. Starting from the current position needs one point, otherwise two. Only that
// form moves the current position, to the last point given.
BOOL Lines(HDC dc, const POINT* points, int count, bool close, bool fromCurrent, const char* name) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    if (!points || count < (fromCurrent ? 1 : 2)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    QvRecord(*canvas.dc, name, QvArgText(points, count));
    const QvPenPaint pen = QvPenOf(*canvas.dc);
    int64_t step = 0;
    POINT from = fromCurrent ? canvas.dc->state.position : points[0];
    for (int i = fromCurrent ? 0 : 1; i < count; ++i) {
      PenLine(canvas, pen, from, points[i], step, false);
      from = points[i];
    }
    if (close) PenLine(canvas, pen, from, points[0], step, false);
    if (fromCurrent) canvas.dc->state.position = points[count - 1];
    return TRUE;
  });
}

}  // namespace

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDC(dc, FALSE, [&](QvDeviceContext& c) {
    QvRecord(c, "MoveToEx", QvArgText(x), QvArgText(y));
    if (previous) *previous = c.state.position;
    c.state.position = POINT{x, y};
    return TRUE;
  });
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) { return GetPoint(dc, &QvDcState::position, position); }

BOOL LineTo(HDC dc, int x, int y) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    QvRecord(*canvas.dc, "LineTo", QvArgText(x), QvArgText(y));
    int64_t step = 0;
    PenLine(canvas, QvPenOf(*canvas.dc), canvas.dc->state.position, POINT{x, y}, step, false);
    // The position moves to the end point although that pixel was not drawn; the next LineTo
    // starts there and draws it.
    canvas.dc->state.position = POINT{x, y};
    return TRUE;
  });
}

BOOL Polyline(HDC dc, const POINT* points, int count) { return Lines(dc, points, count, false, false, "Polyline"); }
BOOL PolylineTo(HDC dc, const POINT* points, int count) { return Lines(dc, points, count, false, true, "PolylineTo"); }

// ---- Shapes ----

namespace {

// Fills the pixels whose centres lie inside the polygon (surface coordinates).
void FillPolygon(const QvCanvas& canvas, const std::vector<POINT>& pts, bool winding, const QvBrushPaint& brush) {
  // Works row by row: it collects where the polygon's edges cross the middle of the row, sorts the
  // crossings, and fills between neighbours that enclose the inside. The edge from the last point
  // back to the first is included, so callers need not repeat the first point.
  if (brush.none || pts.size() < 3) return;
  LONG top = pts[0].y, bottom = pts[0].y;
  for (const POINT& p : pts) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  const int h = canvas.surface->Height();
  // Only rows on the surface are visited, so a polygon reaching far outside costs no extra rows.
  top = std::max<LONG>(top, 0);
  bottom = std::min<LONG>(bottom, h);
  std::vector<std::pair<double, int>> crossings;
  for (LONG y = top; y < bottom; ++y) {
    // The vertices have whole coordinates and the test line lies at a half, so it never passes
    // through a vertex. Each crossing counts once, and horizontal edges can be left out.
    const double cy = y + 0.5;
    crossings.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      const POINT& a = pts[i];
      const POINT& b = pts[(i + 1) % pts.size()];
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
      if (cy < y0 || cy >= y1) continue;
      const double x = a.x + (cy - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    int wind = 0;
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      wind += crossings[k].second;
      // The winding rule fills where the downward and upward edges passed so far do not cancel
      // out. The alternate rule fills every other gap: after the first crossing, after the third,
      // and so on.
      const bool inside = winding ? wind != 0 : (k % 2 == 0);
      if (!inside) continue;
      // Pixels whose centre x + 0.5 lies in [x0, x1).
      const LONG x0 = static_cast<LONG>(std::ceil(crossings[k].first - 0.5));
      // Both ends are rounded the same way, so two polygons sharing an edge neither overlap nor
      // leave a gap there. Crossings at 2.0 and 5.0 give ceil(1.5) = 2 and ceil(4.5) = 5, which
      // fills pixels 2, 3 and 4.
      const LONG x1 = static_cast<LONG>(std::ceil(crossings[k + 1].first - 0.5));
      if (x0 < x1) QvFillSurfaceRect(canvas, RECT{x0, y, x1, y + 1}, brush, PATCOPY);
    }
  }
}

}  // namespace

BOOL Polygon(HDC dc, const POINT* points, int count) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    // Two points are accepted: FillPolygon ignores them, and the outline goes there and back.
    if (!points || count < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    QvRecord(*canvas.dc, "Polygon", QvArgText(points, count));
    std::vector<POINT> surf(points, points + count);
    for (POINT& p : surf) p = POINT{p.x + canvas.ox, p.y + canvas.oy};
    // The inside is filled first so that the outline lies on top of it. The fill takes surface
    // points, whereas PenLine adds the canvas offsets itself and is given the logical ones.
    FillPolygon(canvas, surf, canvas.dc->state.polyFillMode == WINDING, QvBrushOf(*canvas.dc, nullptr, canvas));
    const QvPenPaint pen = QvPenOf(*canvas.dc);
    int64_t step = 0;
    for (int i = 0; i < count; ++i) PenLine(canvas, pen, points[i], points[(i + 1) % count], step, false);
    return TRUE;
  });
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    QvRecord(*canvas.dc, "Rectangle", QvArgText(left), QvArgText(top), QvArgText(right), QvArgText(bottom));
    const RECT r = Ordered(left, top, right, bottom);
    const QvPenPaint pen = QvPenOf(*canvas.dc);
    const QvBrushPaint brush = QvBrushOf(*canvas.dc, nullptr, canvas);
    if (pen.none) {
      // Without a pen the platform fills one pixel less to the right and bottom.
      QvFillSurfaceRect(canvas, RECT{r.left + canvas.ox, r.top + canvas.oy, r.right - 1 + canvas.ox, r.bottom - 1 + canvas.oy},
                        brush, PATCOPY);
      return TRUE;
    }
    const int w = pen.width;
    // The fill stops short of the frame by the pen's width on each side, so the pen's raster
    // operation meets the old pixels and not the fresh fill.
    QvFillSurfaceRect(canvas,
                      RECT{r.left + w + canvas.ox, r.top + w + canvas.oy, r.right - w + canvas.ox, r.bottom - w + canvas.oy},
                      brush, PATCOPY);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
    // The frame lies inside the rectangle, w pixels wide.
    QvPenPaint thin = pen;
    thin.width = 1;
    int64_t step = 0;
    // Each pass draws a ring one pixel further in, until the width is reached or the rectangle is
    // used up. A pen 20 wide on a 10 by 10 rectangle stops after 5 rings.
    for (int k = 0; k < w && r.left + k < r.right - k && r.top + k < r.bottom - k; ++k) {
      const POINT tl{r.left + k, r.top + k}, tr{r.right - 1 - k, r.top + k};
      const POINT br{r.right - 1 - k, r.bottom - 1 - k}, bl{r.left + k, r.bottom - 1 - k};
      PenLine(canvas, thin, tl, tr, step, false);
      PenLine(canvas, thin, tr, br, step, false);
      PenLine(canvas, thin, br, bl, step, false);
      // Each side leaves its end to the next one. In a rectangle one pixel by one, all four sides
      // have length zero and would draw nothing, so the last side then includes its end point.
      PenLine(canvas, thin, bl, tl, step, tl.x == tr.x || tl.y == bl.y);
    }
    return TRUE;
  });
}

namespace {

// The pixels of an ellipse inscribed in the surface rectangle: for each row, the span of pixel
// centres inside it.
bool EllipseSpan(const RECT& r, LONG y, LONG& x0, LONG& x1) {
  // Half sizes are kept as fractions so that ellipses of odd width stay symmetrical. In a 4 by 4
  // rectangle at the origin, row 0 has a half width of about 1.32 around x = 2 and covers pixels 1
  // and 2; row 1, at about 1.94, covers 0 to 3.
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  if (rx <= 0 || ry <= 0) return false;
  const double cx = r.left + rx, cy = r.top + ry;
  const double t = (y + 0.5 - cy) / ry;
  const double q = 1.0 - t * t;
  // A row whose centre lies outside the ellipse has no span, and x0 and x1 are then left as they
  // were.
  if (q < 0) return false;
  const double half = rx * std::sqrt(q);
  x0 = static_cast<LONG>(std::ceil(cx - half - 0.5));
  x1 = static_cast<LONG>(std::floor(cx + half - 0.5)) + 1;
  return x0 < x1;
}

void DrawEllipse(const QvCanvas& canvas, const RECT& logical) {
  const RECT r{logical.left + canvas.ox, logical.top + canvas.oy, logical.right + canvas.ox, logical.bottom + canvas.oy};
  const QvPenPaint pen = QvPenOf(*canvas.dc);
  const QvBrushPaint brush = QvBrushOf(*canvas.dc, nullptr, canvas);
  const LONG top = std::max<LONG>(r.top, 0), bottom = std::min<LONG>(r.bottom, canvas.surface->Height());
  for (LONG y = top; y < bottom; ++y) {
    LONG x0, x1;
    if (!EllipseSpan(r, y, x0, x1)) continue;
    if (pen.none) {
      QvFillSurfaceRect(canvas, RECT{x0, y, x1, y + 1}, brush, PATCOPY);
      continue;
    }
    // The outline: pixels of the row that the rows above or below do not cover.
    LONG a0 = x1, a1 = x0, b0 = x1, b1 = x0;
    // A neighbouring row outside the ellipse counts as covering nothing, which makes the top and
    // bottom rows all outline.
    const bool above = EllipseSpan(r, y - 1, a0, a1), below = EllipseSpan(r, y + 1, b0, b1);
    const LONG in0 = std::max(above ? a0 : x1, below ? b0 : x1);
    const LONG in1 = std::min(above ? a1 : x0, below ? b1 : x0);
    // The first and last pixel of a row belong to the outline even when both neighbouring rows are
    // wider. In the 4 by 4 ellipse, row 1 fills pixels 1 and 2 and draws 0 and 3 with the pen; row
    // 0 has no fill at all.
    const LONG fill0 = std::max(x0 + 1, in0), fill1 = std::min(x1 - 1, in1);
    if (fill0 < fill1) QvFillSurfaceRect(canvas, RECT{fill0, y, fill1, y + 1}, brush, PATCOPY);
    for (LONG x = x0; x < x1; ++x)
      if (x < fill0 || x >= fill1) QvPenPixel(canvas, static_cast<int>(x), static_cast<int>(y), pen.color);
  }
}

}  // namespace

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    QvRecord(*canvas.dc, "Ellipse", QvArgText(left), QvArgText(top), QvArgText(right), QvArgText(bottom));
    DrawEllipse(canvas, Ordered(left, top, right, bottom));
    return TRUE;
  });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    QvRecord(*canvas.dc, "RoundRect", QvArgText(left), QvArgText(top), QvArgText(right), QvArgText(bottom),
             QvArgText(width), QvArgText(height));
    const RECT r = Ordered(left, top, right, bottom);
    const QvBrushPaint brush = QvBrushOf(*canvas.dc, nullptr, canvas);
    const QvPenPaint pen = QvPenOf(*canvas.dc);
    // The corner ellipse is held between zero and the rectangle's own size. A size as large as the
    // rectangle leaves no straight sides, and a size of zero skips the corners below.
    const LONG ew = std::min<LONG>(std::max(width, 0), r.right - r.left), eh = std::min<LONG>(std::max(height, 0), r.bottom - r.top);
    const LONG hw = ew / 2, hh = eh / 2;
    // The straight parts, then the four corner quarters of the corner ellipse.
    QvFillSurfaceRect(canvas, RECT{r.left + hw + canvas.ox, r.top + 1 + canvas.oy, r.right - hw + canvas.ox, r.bottom - 1 + canvas.oy}, brush, PATCOPY);
    // The two bands cross in the middle and paint it twice. With PATCOPY the second pass writes
    // the same pixels, so the overlap does not show.
    QvFillSurfaceRect(canvas, RECT{r.left + 1 + canvas.ox, r.top + hh + canvas.oy, r.right - 1 + canvas.ox, r.bottom - hh + canvas.oy}, brush, PATCOPY);
    int64_t step = 0;
    PenLine(canvas, pen, POINT{r.left + hw, r.top}, POINT{r.right - hw, r.top}, step, false);
    PenLine(canvas, pen, POINT{r.left + hw, r.bottom - 1}, POINT{r.right - hw, r.bottom - 1}, step, false);
    PenLine(canvas, pen, POINT{r.left, r.top + hh}, POINT{r.left, r.bottom - hh}, step, false);
    PenLine(canvas, pen, POINT{r.right - 1, r.top + hh}, POINT{r.right - 1, r.bottom - hh}, step, false);
    if (ew > 0 && eh > 0) {
      const RECT corners[4] = {{r.left, r.top, r.left + ew, r.top + eh}, {r.right - ew, r.top, r.right, r.top + eh},
                               {r.left, r.bottom - eh, r.left + ew, r.bottom}, {r.right - ew, r.bottom - eh, r.right, r.bottom}};
      // Each corner draws a whole ellipse but is cut to the outer quarter listed here, so its
      // other three quarters do not spill into the straight parts.
      const RECT parts[4] = {{r.left, r.top, r.left + hw, r.top + hh}, {r.right - hw, r.top, r.right, r.top + hh},
                             {r.left, r.bottom - hh, r.left + hw, r.bottom}, {r.right - hw, r.bottom - hh, r.right, r.bottom}};
      for (int i = 0; i < 4; ++i) {
        QvCanvas part = canvas;
        const RECT clipTo{parts[i].left + canvas.ox, parts[i].top + canvas.oy, parts[i].right + canvas.ox, parts[i].bottom + canvas.oy};
        part.clip = QvRegionData::Combine(QvRegionData(clipTo), QvRegionData(), RGN_COPY).Rects();
        std::vector<RECT> cut;
        for (const RECT& c : canvas.clip) {
          // The quarter is intersected with every visible rectangle of the context, so the corners
          // respect the clip as the rest of the shape does.
          const RECT x{std::max(c.left, clipTo.left), std::max(c.top, clipTo.top), std::min(c.right, clipTo.right), std::min(c.bottom, clipTo.bottom)};
          if (x.left < x.right && x.top < x.bottom) cut.push_back(x);
        }
        part.clip = cut;
        DrawEllipse(part, corners[i]);
      }
    }
    return TRUE;
  });
}

// ---- Rectangle fills ----

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    if (!rect) return FALSE;
    QvRecord(*canvas.dc, "FillRect", QvArgText(rect), QvArgHandle(brush));
    const RECT r{rect->left + canvas.ox, rect->top + canvas.oy, rect->right + canvas.ox, rect->bottom + canvas.oy};
    // The brush comes from the argument alone. Unlike QvBrushOf, this call does not fall back on
    // the context's selected brush; a handle that resolves to no brush fails.
    auto object = QvLookupBrush(brush);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    QvFillSurfaceRect(canvas, r, QvBrushOfObject(*canvas.dc, object, canvas), PATCOPY);
    return TRUE;
  });
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    if (!rect) return FALSE;
    QvRecord(*canvas.dc, "FrameRect", QvArgText(rect), QvArgHandle(brush));
    auto object = QvLookupBrush(brush);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    const RECT r{rect->left + canvas.ox, rect->top + canvas.oy, rect->right + canvas.ox, rect->bottom + canvas.oy};
    // An empty or reversed rectangle succeeds without drawing, as the strips below would otherwise
    // lie outside it.
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    const QvBrushPaint paint = QvBrushOfObject(*canvas.dc, object, canvas);
    QvFillSurfaceRect(canvas, RECT{r.left, r.top, r.right, r.top + 1}, paint, PATCOPY);
    QvFillSurfaceRect(canvas, RECT{r.left, r.bottom - 1, r.right, r.bottom}, paint, PATCOPY);
    // The side strips leave out the first and last row, which the horizontal strips have already
    // painted.
    QvFillSurfaceRect(canvas, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, paint, PATCOPY);
    QvFillSurfaceRect(canvas, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, paint, PATCOPY);
    return TRUE;
  });
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    if (!rect) return FALSE;
    QvRecord(*canvas.dc, "InvertRect", QvArgText(rect));
    const RECT r{rect->left + canvas.ox, rect->top + canvas.oy, rect->right + canvas.ox, rect->bottom + canvas.oy};
    // DSTINVERT uses no pattern, so the empty brush is ignored and calling twice on the same
    // rectangle brings the old colours back.
    QvFillSurfaceRect(canvas, r, QvBrushPaint{}, DSTINVERT);
    return TRUE;
  });
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    QvRecord(*canvas.dc, "PatBlt", QvArgText(x), QvArgText(y), QvArgText(width), QvArgText(height),
             QvArgText(static_cast<UINT>(rop)));
    if (!RopValid(rop)) return FALSE;
    // There is no source bitmap here, so an operation that needs one, such as SRCCOPY, is refused.
    if (QvRopUsesSource(rop)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // A negative size reaches to the left or upwards: x = 10 with a width of -4 fills columns 6 to
    // 9.
    const RECT r = Ordered(x + canvas.ox, y + canvas.oy, x + width + canvas.ox, y + height + canvas.oy);
    QvFillSurfaceRect(canvas, r, QvBrushOf(*canvas.dc, nullptr, canvas), rop);
    return TRUE;
  });
}

// ---- Bit-block transfers ----

namespace {

// The source offset (0 .. srcSpan - 1) that destination step i of destSpan takes: the source
// pixel under the destination pixel's centre.
int64_t Sample(int64_t i, int64_t destSpan, int64_t srcSpan) { return (2 * i + 1) * srcSpan / (2 * destSpan); }

// Transfers with a per-pixel source: src(x, y, out) answers the source pixel for a step of the
// destination rectangle (false: none there).
template <class Src>
void Transfer(const QvCanvas& canvas, int64_t destLeft, int64_t destTop, int64_t dw, int64_t dh, DWORD rop, Src&& src) {
  // Runs one raster operation over the destination rectangle for both the blits and StretchDIBits.
  // The caller works out 64-bit edges, and src turns an offset within the rectangle into a source
  // pixel.
  const QvBrushPaint brush = QvBrushOf(*canvas.dc, nullptr, canvas);
  const bool usesPattern = QvRopUsesPattern(rop);
  if (usesPattern && brush.none) return;
  QvSurface& s = *canvas.surface;
  const int64_t l = std::max<int64_t>(destLeft, INT32_MIN), t = std::max<int64_t>(destTop, INT32_MIN);
  // Edges beyond the range of a LONG are clamped to it. The offsets passed to src are still taken
  // from the unclamped left and top, so the picture does not shift.
  const RECT r{static_cast<LONG>(std::clamp<int64_t>(l, INT32_MIN, INT32_MAX)),
               static_cast<LONG>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)),
               static_cast<LONG>(std::clamp<int64_t>(destLeft + dw, INT32_MIN, INT32_MAX)),
               static_cast<LONG>(std::clamp<int64_t>(destTop + dh, INT32_MIN, INT32_MAX))};
  canvas.Spans(r, [&](int x0, int x1, int y) {
    uint32_t* row = s.Row(y);
    for (int x = x0; x < x1; ++x) {
      uint32_t sp = 0, pp = 0;
      // Where there is no source pixel, or the brush has a gap, the destination keeps its old
      // value.
      if (!src(x - destLeft, y - destTop, sp)) continue;
      if (usesPattern && !brush.At(x, y, pp)) continue;
      row[x] = s.Fit(QvRop3(rop, pp, sp, row[x]));
    }
  });
}

BOOL Blit(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth, int srcHeight,
          DWORD rop, bool stretch) {
  return WithCanvas(dc, [&](QvCanvas& canvas) {
    if (stretch) {
      QvRecord(*canvas.dc, "StretchBlt", QvArgText(x), QvArgText(y), QvArgText(width), QvArgText(height),
               QvArgHandle(source), QvArgText(xSrc), QvArgText(ySrc), QvArgText(srcWidth), QvArgText(srcHeight),
               QvArgText(static_cast<UINT>(rop)));
    } else {
      QvRecord(*canvas.dc, "BitBlt", QvArgText(x), QvArgText(y), QvArgText(width), QvArgText(height),
               QvArgHandle(source), QvArgText(xSrc), QvArgText(ySrc), QvArgText(static_cast<UINT>(rop)));
    }
    if (!RopValid(rop)) return FALSE;
    const int64_t dw = std::llabs(width), dh = std::llabs(height);
    // A negative width moves the left edge back: x = 10 with width -4 starts at 6 and covers 4
    // pixels. The addition is made in 64 bits so that it cannot overflow.
    const int64_t destLeft = int64_t{x} + (width < 0 ? width : 0) + canvas.ox;
    const int64_t destTop = int64_t{y} + (height < 0 ? height : 0) + canvas.oy;
    // Operations such as PATCOPY or BLACKNESS need no source, so the source handle is not looked
    // up and may be null.
    if (!QvRopUsesSource(rop)) {
      Transfer(canvas, destLeft, destTop, dw, dh, rop, [](int64_t, int64_t, uint32_t&) { return true; });
      return TRUE;
    }
    std::shared_ptr<QvDeviceContext> from = QvLookupDC(source);
    if (!from) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (dw == 0 || dh == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
    QvCanvas sc;
    // The source gets a canvas too, so its origins and clip apply to reading: pixels clipped away
    // there are not copied. The shared pointer from keeps that context alive until the transfer
    // ends.
    QvCanvasOf(*from, sc);
    if (!sc.surface) return TRUE;
    const QvSurface& ss = *sc.surface;
    const int64_t sw = std::llabs(srcWidth), sh = std::llabs(srcHeight);
    const int64_t srcLeft = int64_t{xSrc} + (srcWidth < 0 ? srcWidth : 0) + sc.ox;
    const int64_t srcTop = int64_t{ySrc} + (srcHeight < 0 ? srcHeight : 0) + sc.oy;
    // The picture is mirrored only when the signs differ; if both widths are negative, the two
    // reversals cancel out.
    const bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);
    // The colour conversions between monochrome and colour bitmaps.
    const bool monoToColor = ss.Mono() && !canvas.surface->Mono();
    const bool colorToMono = !ss.Mono() && canvas.surface->Mono();
    const uint32_t fore = QvPixelOf(canvas.dc->state.textColor), back = QvPixelOf(canvas.dc->state.bkColor);
    const uint32_t sourceBack = QvPixelOf(from->state.bkColor);
    const bool same = sw == dw && sh == dh;
    // Copying within one surface reads from a snapshot, so that overlapping copies are right.
    std::vector<uint32_t> snapshot;
    int64_t snapLeft = 0, snapTop = 0, snapW = 0;
    if (sc.surface == canvas.surface) {
      // Only the part of the source rectangle that lies on the surface is saved, so scrolling a
      // small area does not copy the whole surface. The snapshot's left and top are taken off
      // again when it is read.
      snapLeft = std::max<int64_t>(0, srcLeft);
      snapTop = std::max<int64_t>(0, srcTop);
      const int64_t snapRight = std::min<int64_t>(ss.Width(), srcLeft + sw), snapBottom = std::min<int64_t>(ss.Height(), srcTop + sh);
      if (snapRight > snapLeft && snapBottom > snapTop) {
        snapW = snapRight - snapLeft;
        snapshot.resize(static_cast<size_t>(snapW * (snapBottom - snapTop)));
        for (int64_t yy = snapTop; yy < snapBottom; ++yy)
          std::memcpy(&snapshot[static_cast<size_t>((yy - snapTop) * snapW)], ss.Row(static_cast<int>(yy)) + snapLeft,
                      sizeof(uint32_t) * static_cast<size_t>(snapW));
      }
    }
    Transfer(canvas, destLeft, destTop, dw, dh, rop, [&](int64_t i, int64_t j, uint32_t& out) {
      int64_t u = same ? i : Sample(i, dw, sw), v = same ? j : Sample(j, dh, sh);
      // Mirroring is applied after scaling, within the source rectangle: for a width of 10, offset
      // 0 becomes 9.
      if (mirrorX) u = sw - 1 - u;
      if (mirrorY) v = sh - 1 - v;
      const int64_t sx = srcLeft + u, sy = srcTop + v;
      if (!sc.Visible(static_cast<int>(sx), static_cast<int>(sy)) || sx != static_cast<int>(sx) || sy != static_cast<int>(sy))
        return false;
      // An empty snapshot means that the surfaces differ, or that the source rectangle misses the
      // surface; in the latter case the visibility test has already turned the pixel away.
      uint32_t p = snapshot.empty() ? ss.Row(static_cast<int>(sy))[sx]
                                    : snapshot[static_cast<size_t>((sy - snapTop) * snapW + (sx - snapLeft))];
      if (monoToColor) p = p ? back : fore;
      if (colorToMono) p = (p & 0x00FFFFFFu) == sourceBack ? 0x00FFFFFFu : 0;
      out = p;
      return true;
    });
    return TRUE;
  });
}

}  // namespace

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  // The source size is the destination size, signs included, so a BitBlt is never scaled or
  // mirrored.
  return Blit(dc, x, y, width, height, source, xSrc, ySrc, width, height, rop, false);
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  return Blit(dc, x, y, width, height, source, xSrc, ySrc, srcWidth, srcHeight, rop, true);
}

// ---- Packed bitmaps ----

namespace {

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
        // The leftmost pixel is the highest bit: x = 10 is in byte 1 at bit 7 - 2 = 5.
        index = (p[x / 8] >> (7 - x % 8)) & 1;
        break;
      case 4:
        // Two pixels share a byte, and the even column has the high half.
        index = (x % 2 == 0) ? (p[x / 2] >> 4) : (p[x / 2] & 0x0F);
        break;
      case 8:
        index = p[x];
        break;
      case 16: {
        const unsigned v = p[2 * x] | (p[2 * x + 1] << 8);
        // Five bits are widened by repeating the top bits at the bottom, so the full range is
        // reached: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
        auto expand = [](unsigned five) { return static_cast<BYTE>((five << 3) | (five >> 2)); };
        return RGB(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
      }
      case 24:
        // The bytes are stored blue, green, red, the reverse of the order RGB takes. With 32 bits
        // the fourth byte is ignored.
        return RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
      case 32:
        return RGB(p[4 * x + 2], p[4 * x + 1], p[4 * x]);
      default:
        return 0;
    }
    // An index past the end of the colour table gives black instead of reading beyond the count.
    if (index >= colorCount) return 0;
    RGBQUAD q;
    std::memcpy(&q, colors + index, sizeof(q));
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
};

}  // namespace

// Draws a bitmap in memory onto the context. It checks the header, describes the pixels in a
// DibSource, works out both rectangles in 64 bits and lets Transfer fetch the colours one by one.
// Only uncompressed bitmaps with a direct colour table are taken. A refused or zero-sized call
// returns 0.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return 0;
  QvRecord(*canvas.dc, "StretchDIBits", QvArgText(xDest), QvArgText(yDest), QvArgText(destWidth),
           QvArgText(destHeight), QvArgText(xSrc), QvArgText(ySrc), QvArgText(srcWidth), QvArgText(srcHeight),
           QvArgText(static_cast<UINT>(rop)));
  if (!bits || !info || usage != DIB_RGB_COLORS || !RopValid(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, &info->bmiHeader, sizeof(h));
  const int bitCount = h.biBitCount;
  const bool knownDepth =
      bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
  // The height INT32_MIN is refused because its absolute value does not fit an int. A header
  // longer than BITMAPINFOHEADER is accepted, and just its first 40 bytes are read.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
      h.biCompression != BI_RGB || !knownDepth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DibSource src;
  src.bits = static_cast<const BYTE*>(bits);
  src.width = h.biWidth;
  src.height = std::abs(h.biHeight);
  // A positive height means that the bottom row is stored first, a negative one that the top row
  // is.
  src.bottomUp = h.biHeight > 0;
  src.bitCount = bitCount;
  // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits, and (120 + 31)
  // / 32 * 4 gives 16 bytes, one more than the pixels need.
  src.stride = ((static_cast<size_t>(h.biWidth) * bitCount + 31) / 32) * 4;
  // The colour table follows the header at the size the header states, so longer headers work as
  // well.
  src.colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
  // A zero biClrUsed means a full table, which is 256 colours for 8 bits. Depths above 8 store
  // colours directly and have no table to look in.
  src.colorCount = bitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t{1} << bitCount)) : 0;

  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;
  const int64_t dw = std::llabs(destWidth), dh = std::llabs(destHeight);
  const int64_t sw = std::llabs(srcWidth), sh = std::llabs(srcHeight);
  const int64_t destLeft = (destWidth > 0 ? xDest : int64_t{xDest} + destWidth) + canvas.ox;
  const int64_t destTop = (destHeight > 0 ? yDest : int64_t{yDest} + destHeight) + canvas.oy;
  const int64_t srcLeft = srcWidth > 0 ? xSrc : int64_t{xSrc} + srcWidth;
  const int64_t srcLow = srcHeight > 0 ? ySrc : int64_t{ySrc} + srcHeight;  // in the bitmap's own row order
  const bool mirrorX = (destWidth < 0) != (srcWidth < 0);
  const bool mirrorY = (destHeight < 0) != (srcHeight < 0);
  Transfer(canvas, destLeft, destTop, dw, dh, rop, [&](int64_t k, int64_t i, uint32_t& out) {
    int64_t t = Sample(i, dh, sh);
    if (mirrorY) t = sh - 1 - t;
    // t counts from the top of the source rectangle; a bottom-up bitmap stores its top last.
    const int64_t row = src.bottomUp ? srcLow + (sh - 1 - t) : srcLow + t;
    // Rows and columns outside the bitmap give no pixel, so a source rectangle that is too large
    // leaves that part of the destination unchanged.
    if (row < 0 || row >= src.height) return false;
    int64_t u = Sample(k, dw, sw);
    if (mirrorX) u = sw - 1 - u;
    const int64_t column = srcLeft + u;
    if (column < 0 || column >= src.width) return false;
    out = QvPixelOf(src.At(static_cast<int>(column), static_cast<int>(row)));
    return true;
  });
  // The result is the height of the source rectangle asked for, without regard to clipping or to
  // rows outside the bitmap.
  return static_cast<int>(sh);
}
