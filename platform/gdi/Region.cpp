// Regions as canonical bands of rectangles, their combination, and the clipping calls of a
// device context.
#include "platform/gdi/Region.h"

#include <algorithm>

#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Paint.h"

namespace {

// Corners may come in any order: (10, 5, 2, 8) becomes {2, 5, 10, 8}. Without this a reversed
// rectangle would count as empty in the QvRegionData constructor.
RECT Ordered(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// The x intervals that cover the band [y0, y1) of a canonical region (sorted, disjoint).
std::vector<std::pair<LONG, LONG>> BandOf(const std::vector<RECT>& rects, LONG y0) {
  // Testing y0 alone is enough, because Combine cuts at every top and bottom of its inputs, so no
  // rectangle begins or ends inside a band.
  std::vector<std::pair<LONG, LONG>> out;
  for (const RECT& r : rects)
    if (r.top <= y0 && y0 < r.bottom) out.push_back({r.left, r.right});
  std::sort(out.begin(), out.end());
  return out;
}

// Decides whether a point belongs to the result, given whether it lies in each operand. RGN_COPY
// falls to the default and takes the first operand alone.
bool In(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND:
      return a && b;
    case RGN_OR:
      return a || b;
    case RGN_XOR:
      return a != b;
    case RGN_DIFF:
      return a && !b;
    default:
      return a;
  }
}

std::shared_ptr<QvRegion> Lookup(HRGN region) {
  return QvLookupGdiObjectAs<QvRegion>(reinterpret_cast<HGDIOBJ>(region));
}

}  // namespace

QvRegionData::QvRegionData(const RECT& r) {
  // An empty or reversed rectangle leaves the list empty, so the list never holds a rectangle
  // without area. Callers that accept reversed corners pass them through Ordered first.
  if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

RECT QvRegionData::Box() const {
  // The empty region has to be answered here, since front() needs an element.
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT box = rects_.front();
  for (const RECT& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

// Right and bottom edges are outside: {0, 0, 10, 10} contains (9, 9) but not (10, 10).
bool QvRegionData::Contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void QvRegionData::Offset(int dx, int dy) {
  // Moving all rectangles by the same amount keeps their order and disjointness, so the form stays
  // canonical.
  for (RECT& r : rects_) r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Comparing the lists one by one is enough because equal areas have equal lists: Combine joins
// touching intervals and equal bands, which leaves one way to write an area.
bool QvRegionData::operator==(const QvRegionData& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

// Cuts the plane into bands at every top and bottom, and each band into intervals at every left
// and right, then keeps the pieces that In accepts. For {0,0,10,10} or {5,5,15,15} the cuts are y
// = 0, 5, 10, 15, and the bands give 0..10, 0..15 and 5..15, so three rectangles. With RGN_AND
// only the middle band keeps anything: {5,5,10,10}.
QvRegionData QvRegionData::Combine(const QvRegionData& a, const QvRegionData& b, int mode) {
  QvRegionData out;
  std::vector<LONG> ys;
  for (const auto* src : {&a, &b}) {
    if (src == &b && mode == RGN_COPY) break;
    for (const RECT& r : src->rects_) ys.push_back(r.top), ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  // Removing duplicates prevents bands of zero height.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> previous;  // the rectangles of the band above, to merge equal bands
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const LONG y0 = ys[i], y1 = ys[i + 1];
    const auto ia = BandOf(a.rects_, y0);
    const auto ib = mode == RGN_COPY ? std::vector<std::pair<LONG, LONG>>{} : BandOf(b.rects_, y0);
    std::vector<LONG> xs;
    for (auto& p : ia) xs.push_back(p.first), xs.push_back(p.second);
    for (auto& p : ib) xs.push_back(p.first), xs.push_back(p.second);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    auto covered = [](const std::vector<std::pair<LONG, LONG>>& band, LONG x) {
      for (auto& p : band)
        if (p.first <= x && x < p.second) return true;
      return false;
    };
    std::vector<RECT> row;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      // The left end of an interval speaks for all of it, since neither operand changes between
      // two neighbouring cuts.
      if (!In(mode, covered(ia, xs[k]), covered(ib, xs[k]))) continue;
      // Neighbouring kept intervals are joined, as in the middle band of the example, where 0..5,
      // 5..10 and 10..15 become 0..15. Equality and the merging of bands rely on this.
      if (!row.empty() && row.back().right == xs[k]) {
        row.back().right = xs[k + 1];
      } else {
        row.push_back(RECT{xs[k], y0, xs[k + 1], y1});
      }
    }
    // A band with the same intervals as the one just above, and touching it, extends it.
    bool same = !previous.empty() && previous.size() == row.size() && previous.front().bottom == y0;
    for (size_t k = 0; same && k < row.size(); ++k)
      same = previous[k].left == row[k].left && previous[k].right == row[k].right;
    if (same) {
      // The band above is still the tail of the output, so its rectangles are the last row.size()
      // entries, and only their bottoms have to move.
      for (size_t k = 0; k < row.size(); ++k) out.rects_[out.rects_.size() - row.size() + k].bottom = y1;
      // The copy must follow, or the next band would not be seen to touch this one.
      for (RECT& r : previous) r.bottom = y1;
    } else {
      out.rects_.insert(out.rects_.end(), row.begin(), row.end());
      // An empty row empties previous as well, so bands on both sides of a gap are never merged.
      previous = row;
    }
  }
  return out;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<QvRegion>();
  // A rectangle without area still gives a valid handle, to an empty region. That is handy for a
  // destination of CombineRgn, which must exist beforehand.
  r->data = QvRegionData(Ordered(left, top, right, bottom));
  return reinterpret_cast<HRGN>(QvMakeGdiHandle(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto r = Lookup(region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The contents are replaced in place, so the handle stays the same.
  r->data = QvRegionData(Ordered(left, top, right, bottom));
  return TRUE;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto d = Lookup(dest), ra = Lookup(a), rb = Lookup(b);
  // The second source is needed for every mode but RGN_COPY, where it may be null.
  if (mode < RGN_AND || mode > RGN_COPY || !d || !ra || (mode != RGN_COPY && !rb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // Combine builds its result apart and assigns it afterwards, so the destination may also be one
  // of the sources.
  d->data = QvRegionData::Combine(ra->data, rb ? rb->data : QvRegionData(), mode);
  return d->data.Kind();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto r = Lookup(region);
  if (!r) return ERROR;
  r->data.Offset(dx, dy);
  return r->data.Kind();
}

int GetRgnBox(HRGN region, LPRECT box) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto r = Lookup(region);
  if (!r || !box) return ERROR;
  *box = r->data.Box();
  return r->data.Kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto r = Lookup(region);
  return r && r->data.Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto r = Lookup(region);
  if (!r || !rect) return FALSE;
  // Touching edges do not count as overlap: {10, 0, 20, 10} does not meet {0, 0, 10, 10}. The
  // rectangle is not reordered, so one with reversed corners counts as empty.
  return !QvRegionData::Combine(r->data, QvRegionData(*rect), RGN_AND).Empty();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto ra = Lookup(a), rb = Lookup(b);
  if (!ra || !rb) return ERROR;
  return ra->data == rb->data;
}

// ---- Clipping of a device context ----

namespace {

// The rectangle in device coordinates of a logical one.
RECT DeviceRect(const QvDcState& s, int l, int t, int r, int b) {
  // A logical point moves by the viewport origin less the window origin. With origins 100 and 10
  // the shift is 90, and logical x 15 becomes device x 105.
  const int dx = s.viewportOrg.x - s.windowOrg.x, dy = s.viewportOrg.y - s.windowOrg.y;
  return Ordered(l + dx, t + dy, r + dx, b + dy);
}

// A context without a clipping region reports SIMPLEREGION, though its visible area may have
// another shape.
int ClipKind(const QvDeviceContext& c) { return c.state.clip ? c.state.clip->Kind() : SIMPLEREGION; }

// Runs fn on the context's clipping region (made the whole visible area when there is none).
template <class Fn>
int ChangeClip(HDC dc, Fn&& fn) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The function works on a copy, which is stored only if it returns true. The result goes into a
  // new object instead of the old one, so anything that still shares the old clip sees no change.
  QvRegionData current = c->state.clip ? *c->state.clip : QvVisibleDeviceRegion(*c);
  if (!fn(*c, current)) return ERROR;
  c->state.clip = std::make_shared<const QvRegionData>(std::move(current));
  return ClipKind(*c);
}

}  // namespace

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The call is recorded before its arguments are checked, so a rejected call on a recording
  // context appears in the list too.
  QvRecord(*c, "ExtSelectClipRgn", QvArgHandle(region), QvArgText(mode));
  if (!region) {
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    // No clip and an empty clip are opposites: without one the whole visible area can be drawn on,
    // with an empty one nothing can.
    c->state.clip.reset();
    return SIMPLEREGION;
  }
  auto r = Lookup(region);
  if (!r || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (mode == RGN_COPY) {
    // The clip gets its own copy of the data, so later changes to the region object do not reach
    // the context.
    c->state.clip = std::make_shared<const QvRegionData>(r->data);
  } else {
    // The region is taken in device coordinates, without the origin shift that IntersectClipRect
    // and ExcludeClipRect apply. When no clip is set, the visible area serves as the first
    // operand.
    const QvRegionData current = c->state.clip ? *c->state.clip : QvVisibleDeviceRegion(*c);
    c->state.clip = std::make_shared<const QvRegionData>(QvRegionData::Combine(current, r->data, mode));
  }
  return ClipKind(*c);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClip(dc, [&](QvDeviceContext& c, QvRegionData& clip) {
    QvRecord(c, "IntersectClipRect", QvArgText(left), QvArgText(top), QvArgText(right), QvArgText(bottom));
    // The recorded arguments stay logical; only the rectangle used for the intersection is
    // converted.
    clip = QvRegionData::Combine(clip, QvRegionData(DeviceRect(c.state, left, top, right, bottom)), RGN_AND);
    return true;
  });
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClip(dc, [&](QvDeviceContext& c, QvRegionData& clip) {
    QvRecord(c, "ExcludeClipRect", QvArgText(left), QvArgText(top), QvArgText(right), QvArgText(bottom));
    // A hole splits the clip: taking {3,3,6,6} out of {0,0,10,10} leaves four rectangles, one
    // above, two beside and one below.
    clip = QvRegionData::Combine(clip, QvRegionData(DeviceRect(c.state, left, top, right, bottom)), RGN_DIFF);
    return true;
  });
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  return ChangeClip(dc, [&](QvDeviceContext&, QvRegionData& clip) {
    // The shift is applied as given, without the origins. If there was no clip, a copy of the
    // visible area is moved and becomes the clip.
    clip.Offset(dx, dy);
    return true;
  });
}

int GetClipBox(HDC dc, LPRECT box) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c || !box) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return ERROR;
  }
  QvRegionData visible = QvVisibleDeviceRegion(*c);
  // The clip may reach beyond what can be drawn on, so the box is taken from its intersection with
  // the visible area.
  if (c->state.clip) visible = QvRegionData::Combine(visible, *c->state.clip, RGN_AND);
  RECT b = visible.Box();
  // This is the shift of DeviceRect, subtracted here to return from device to logical coordinates.
  const int dx = c->state.viewportOrg.x - c->state.windowOrg.x, dy = c->state.viewportOrg.y - c->state.windowOrg.y;
  *box = RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
  return visible.Kind();
}

int GetClipRgn(HDC dc, HRGN region) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  auto r = Lookup(region);
  if (!c || !r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // With no clip set the result is 0 and the caller's region keeps its contents; 1 means that it
  // received a copy.
  if (!c->state.clip) return 0;
  r->data = *c->state.clip;
  return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  // The -1 for a bad context is not zero, so a caller that only tests for non-zero would take it
  // for visible.
  if (!QvOpenCanvas(dc, canvas)) return -1;
  return canvas.Visible(x + canvas.ox, y + canvas.oy);
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!rect || !QvOpenCanvas(dc, canvas)) return FALSE;
  const RECT r = Ordered(rect->left + canvas.ox, rect->top + canvas.oy, rect->right + canvas.ox, rect->bottom + canvas.oy);
  bool any = false;
  // Spans calls back only for rows inside both the rectangle and the clip, so a single call proves
  // that something is visible.
  canvas.Spans(r, [&](int, int, int) { any = true; });
  return any;
}

// ---- Painting with regions ----

namespace {

// The function runs only when both the context and the region are found, with the mutex held
// throughout. The recording is done inside it, so calls that fail here leave no line.
template <class Fn>
BOOL WithRegion(HDC dc, HRGN region, Fn&& fn) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  auto r = Lookup(region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  fn(canvas, r->data);
  return TRUE;
}

// The region is in logical coordinates here, and the canvas offset moves it onto the surface. The
// rectangles are disjoint, which matters to InvertRgn: a pixel inverted twice would be back where
// it began.
void FillRegion(const QvCanvas& canvas, const QvRegionData& data, const QvBrushPaint& brush, DWORD rop) {
  for (const RECT& r : data.Rects())
    QvFillSurfaceRect(canvas, RECT{r.left + canvas.ox, r.top + canvas.oy, r.right + canvas.ox, r.bottom + canvas.oy},
                      brush, rop);
}

}  // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  return WithRegion(dc, region, [&](const QvCanvas& canvas, const QvRegionData& data) {
    QvRecord(*canvas.dc, "FillRgn", QvArgHandle(region), QvArgHandle(brush));
    FillRegion(canvas, data, QvBrushOf(*canvas.dc, brush, canvas), PATCOPY);
  });
}

BOOL PaintRgn(HDC dc, HRGN region) {
  return WithRegion(dc, region, [&](const QvCanvas& canvas, const QvRegionData& data) {
    QvRecord(*canvas.dc, "PaintRgn", QvArgHandle(region));
    // The null handle stands for the brush selected in the context.
    FillRegion(canvas, data, QvBrushOf(*canvas.dc, nullptr, canvas), PATCOPY);
  });
}

BOOL InvertRgn(HDC dc, HRGN region) {
  return WithRegion(dc, region, [&](const QvCanvas& canvas, const QvRegionData& data) {
    QvRecord(*canvas.dc, "InvertRgn", QvArgHandle(region));
    // DSTINVERT depends on the destination alone, so a default paint, which holds no brush, is
    // enough.
    FillRegion(canvas, data, QvBrushPaint{}, DSTINVERT);
  });
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  return WithRegion(dc, region, [&](const QvCanvas& canvas, const QvRegionData& data) {
    QvRecord(*canvas.dc, "FrameRgn", QvArgHandle(region), QvArgHandle(brush), QvArgText(width), QvArgText(height));
    // The frame: the region less the region shrunk by the frame's size (each pixel whose
    // neighbourhood of that size leaves the region).
    QvRegionData inner = data;
    // The shifts are -width, 0 and width, and likewise for the height, nine in all. For a size of
    // 0 the step is still 1, which ends the loop after one pass; with a negative size it does not
    // run, so the frame is empty.
    for (int dx = -width; dx <= width; dx += std::max(1, width))
      for (int dy = -height; dy <= height; dy += std::max(1, height)) {
        QvRegionData moved = data;
        moved.Offset(dx, dy);
        // Only pixels covered by all the moved copies stay. For {0,0,10,10} and a size of 1, the
        // copies at {1,1,11,11} and {-1,-1,9,9} leave {1,1,9,9}, and the frame is the ring one
        // pixel wide around it.
        inner = QvRegionData::Combine(inner, moved, RGN_AND);
      }
    FillRegion(canvas, QvRegionData::Combine(data, inner, RGN_DIFF), QvBrushOf(*canvas.dc, brush, canvas), PATCOPY);
  });
}
