// Regions of the graphics interface: sets of pixels kept as bands of disjoint rectangles
// (sorted by top, then left, with equal bands merged), so that two regions that cover the same
// pixels hold the same rectangles. CombineRgn's five modes, the clipping calls of a device
// context and painting with regions.
#pragma once

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/types/WinTypes.h"

// Region kinds that the region calls answer.
enum : int { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
#define RGN_ERROR ERROR
// CombineRgn modes.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// The pixels of a region, in canonical bands.
class QvRegionData {
 public:
  QvRegionData() = default;
  explicit QvRegionData(const RECT& r);
  const std::vector<RECT>& Rects() const { return rects_; }
  bool Empty() const { return rects_.empty(); }
  int Kind() const { return rects_.empty() ? NULLREGION : rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
  RECT Box() const;
  bool Contains(int x, int y) const;
  void Offset(int dx, int dy);
  bool operator==(const QvRegionData& other) const;
  // The result of one of the CombineRgn modes on two regions.
  static QvRegionData Combine(const QvRegionData& a, const QvRegionData& b, int mode);

 private:
  std::vector<RECT> rects_;
};

class QvRegion : public QvGdiObject {
 public:
  DWORD ObjectType() const override { return OBJ_REGION; }
  QvRegionData data;
};

// A rectangular region (corners in any order); null with ERROR_NOT_ENOUGH_MEMORY never happens.
[[nodiscard]] HRGN CreateRectRgn(int left, int top, int right, int bottom);
[[nodiscard]] HRGN CreateRectRgnIndirect(const RECT* rect);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// dest := a mode b (b unused for RGN_COPY); the kind of the result, ERROR for a bad handle or mode.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);

// Clipping of a device context. Regions are in device coordinates, rectangles in logical ones.
// SelectClipRgn copies the region (null removes the clipping region) and answers the kind of the
// new clipping region; ExtSelectClipRgn combines it with the current one by the mode.
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The smallest rectangle around what can be drawn on, in logical coordinates, and its kind.
int GetClipBox(HDC dc, LPRECT box);
// Copies the clipping region into `region`: 1, 0 when the context has none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
// Whether any pixel of the point or rectangle (logical coordinates) can be drawn on.
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// Painting with regions (logical coordinates offset by the context's origins).
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
