// Edges, frame controls, focus rectangles and icons, drawn straight onto the canvas in the fixed
// system colours.
#include "platform/gdi/Edges.h"

#include <algorithm>
#include <cmath>

#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Paint.h"

namespace {

// Draws control edges, frame controls, focus rectangles and icons onto the surface behind a device
// context. DrawEdge, DrawFrameControl, DrawFocusRect and DrawIconEx each take the GDI mutex, open
// a canvas, check their arguments and turn logical coordinates into surface ones; the helpers then
// work in surface coordinates with exclusive right and bottom edges. Edges, arrows, ticks and
// glyphs come down to one-colour rectangle fills, while the focus rectangle and icons change
// pixels in the surface rows. Edge and ButtonFace return the rectangle left inside them, which
// places the next layer. Icons live in the GDI handle table with their own copies of the bitmaps,
// from CreateIconIndirect until DestroyIcon.
uint32_t Sys(int index) { return QvPixelOf(GetSysColor(index)); }

// The rectangle must already be in surface coordinates; nothing here adds the canvas origin.
void Fill(const QvCanvas& canvas, const RECT& surfaceRect, uint32_t color) {
  QvFillSurfaceRect(canvas, surfaceRect, QvSolidPaint(color), PATCOPY);
}

// One ring of an edge, one pixel wide, on the chosen sides: the bottom and right lines take the
// corners they share with the top and left ones.
void Ring(const QvCanvas& canvas, const RECT& r, UINT sides, uint32_t topLeft, uint32_t bottomRight) {
  // An empty rectangle has no border: with left and right both 5, the right line would land on
  // column 4, outside it.
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (sides & BF_BOTTOM) Fill(canvas, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  if (sides & BF_RIGHT) Fill(canvas, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  if (sides & BF_TOP) Fill(canvas, RECT{r.left, r.top, r.right - ((sides & BF_RIGHT) ? 1 : 0), r.top + 1}, topLeft);
  if (sides & BF_LEFT) Fill(canvas, RECT{r.left, r.top, r.left + 1, r.bottom - ((sides & BF_BOTTOM) ? 1 : 0)}, topLeft);
}

// Draws an edge on a surface rectangle and answers the rectangle inside it.
RECT Edge(const QvCanvas& canvas, RECT r, UINT edge, UINT flags) {
  const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  const UINT sides = flags & BF_RECT;
  // Only the sides that are drawn move in, so an edge with BF_TOP alone leaves the other three
  // sides of the returned rectangle where they were.
  auto shrink = [&](RECT& x) {
    if (sides & BF_LEFT) ++x.left;
    if (sides & BF_TOP) ++x.top;
    if (sides & BF_RIGHT) --x.right;
    if (sides & BF_BOTTOM) --x.bottom;
  };
  const bool soft = flags & BF_SOFT;
  if (outer) {
    uint32_t tl, br;
    // BF_MONO is tested before BF_FLAT here and for the inner ring, so it wins when both are set.
    // BF_SOFT matters only in the raised branches, where it swaps the two light colours between
    // the outer and inner ring.
    if (flags & BF_MONO) {
      tl = br = Sys(COLOR_WINDOWFRAME);
    } else if (flags & BF_FLAT) {
      tl = br = Sys(COLOR_BTNSHADOW);
    } else if (outer & BDR_RAISEDOUTER) {
      tl = Sys(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT);
      br = Sys(COLOR_3DDKSHADOW);
    } else {
      tl = Sys(COLOR_BTNSHADOW);
      br = Sys(COLOR_BTNHIGHLIGHT);
    }
    Ring(canvas, r, sides, tl, br);
    shrink(r);
  }
  if (inner) {
    uint32_t tl, br;
    if (flags & BF_MONO) {
      tl = br = Sys(COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
      tl = br = Sys(COLOR_BTNFACE);
    } else if (inner & BDR_RAISEDINNER) {
      tl = Sys(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT);
      br = Sys(COLOR_BTNSHADOW);
    } else {
      tl = Sys(COLOR_3DDKSHADOW);
      br = Sys(COLOR_3DLIGHT);
    }
    Ring(canvas, r, sides, tl, br);
    shrink(r);
  }
  if (flags & BF_MIDDLE) Fill(canvas, r, Sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  return r;
}

// A filled triangle pointing in a direction, its base `width` wide and centred on (cx, cy).
void Arrow(const QvCanvas& canvas, int cx, int cy, int height, UINT direction, uint32_t color) {
  for (int k = 0; k < height; ++k) {
    // Row (or column) k from the top (or left): the tip of an up or left arrow comes first.
    const int half = (direction == DFCS_SCROLLUP || direction == DFCS_SCROLLLEFT) ? k : height - 1 - k;
    switch (direction) {
      case DFCS_SCROLLUP:
        Fill(canvas, RECT{cx - half, cy - height / 2 + k, cx + half + 1, cy - height / 2 + k + 1}, color);
        break;
      case DFCS_SCROLLDOWN:
        Fill(canvas, RECT{cx - half, cy - height / 2 + k, cx + half + 1, cy - height / 2 + k + 1}, color);
        break;
      case DFCS_SCROLLLEFT:
        Fill(canvas, RECT{cx - height / 2 + k, cy - half, cx - height / 2 + k + 1, cy + half + 1}, color);
        break;
      default:
        Fill(canvas, RECT{cx - height / 2 + k, cy - half, cx - height / 2 + k + 1, cy + half + 1}, color);
        break;
    }
  }
}

// The face of a push button or scroll arrow: raised, or sunken while pushed.
RECT ButtonFace(const QvCanvas& canvas, const RECT& r, UINT state) {
  const UINT flat = (state & DFCS_FLAT) ? BF_FLAT : 0;
  const UINT mono = (state & DFCS_MONO) ? BF_MONO : 0;
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
    // A pushed button: a dark frame and a shadow inside it, the face shifted.
    if (flat | mono) return Edge(canvas, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | flat | mono);
    Ring(canvas, r, BF_RECT, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DDKSHADOW));
    const RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Ring(canvas, in, BF_RECT, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
    const RECT face{in.left + 1, in.top + 1, in.right - 1, in.bottom - 1};
    Fill(canvas, face, Sys(COLOR_BTNFACE));
    return face;
  }
  return Edge(canvas, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT | flat | mono);
}

// Centres a square of at most 13 pixels in r: in a 20 x 30 rectangle it starts 3 pixels from the
// left and 8 from the top.
void CheckBox(const QvCanvas& canvas, const RECT& r, UINT state) {
  const int size = std::min<int>({r.right - r.left, r.bottom - r.top, 13});
  if (size <= 0) return;
  const int x = r.left + (r.right - r.left - size) / 2, y = r.top + (r.bottom - r.top - size) / 2;
  const RECT box{x, y, x + size, y + size};
  const bool grey = state & (DFCS_INACTIVE | DFCS_PUSHED);
  // The third state shows only with DFCS_CHECKED as well: a grey field with a shadow-coloured
  // tick. DFCS_BUTTON3STATE alone looks like an ordinary empty box.
  const bool third = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
  // The flat or mono box has one ring and the normal one has two, so a full 13-pixel box keeps an
  // inside of 11 or 9 pixels. The tick is centred in that inside, 2 or 1 pixels from its edge.
  const RECT in = (state & (DFCS_FLAT | DFCS_MONO))
                      ? Edge(canvas, box, BDR_SUNKENOUTER, BF_RECT | BF_FLAT)
                      : Edge(canvas, box, EDGE_SUNKEN, BF_RECT);
  Fill(canvas, in, Sys(grey || third ? COLOR_BTNFACE : COLOR_WINDOW));
  if (!(state & DFCS_CHECKED)) return;
  // The mark: a tick of 7 x 7 pixels, three pixels thick, centred in the box.
  const uint32_t color = Sys((state & DFCS_INACTIVE) || third ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
  const int mx = in.left + (in.right - in.left - 7) / 2, my = in.top + (in.bottom - in.top - 7) / 2;
  static const int kTickTop[7] = {2, 3, 4, 3, 2, 1, 0};  // the top row of each column's three pixels
  // Each column is a three-pixel strip starting at its table row. Column 2 starts lowest, at row
  // 4, and ends on row 6, the last of the seven.
  for (int c = 0; c < 7; ++c) Fill(canvas, RECT{mx + c, my + kTickTop[c], mx + c + 1, my + kTickTop[c] + 3}, color);
}

// Classifies each pixel of the centred square by the distance of its centre from the middle: outer
// ring, inner ring, dot or face. At the full size of 12 the radius c is 6, so the rings begin
// beyond 5 and beyond 4.
void RadioButton(const QvCanvas& canvas, const RECT& r, UINT state) {
  const int size = std::min<int>({r.right - r.left, r.bottom - r.top, 12});
  if (size <= 0) return;
  const int x0 = r.left + (r.right - r.left - size) / 2, y0 = r.top + (r.bottom - r.top - size) / 2;
  const double c = size / 2.0;
  const bool grey = state & (DFCS_INACTIVE | DFCS_PUSHED);
  const uint32_t face = Sys(grey ? COLOR_BTNFACE : COLOR_WINDOW);
  const uint32_t dot = Sys((state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Pixels outside the circle are left as they were, so the corners of the square keep the
      // background.
      if (d > c) continue;
      // Splits the rings along the diagonal from bottom left to top right, which gives the sunken
      // look: shadow on the upper left half, light on the lower right.
      const bool topLeft = dx + dy < 0;
      uint32_t color;
      // The mask form paints the whole disc with 0, so this test has to come before the rings and
      // the dot.
      if (state & DFCS_BUTTONRADIOMASK) {
        color = 0;
      } else if (d > c - 1) {
        color = Sys(topLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      } else if (d > c - 2) {
        color = Sys(topLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      } else if ((state & DFCS_CHECKED) && d <= c / 3 + 0.5) {
        color = dot;
      } else {
        color = face;
      }
      Fill(canvas, RECT{x0 + x, y0 + y, x0 + x + 1, y0 + y + 1}, color);
    }
  }
}

// A caption button's glyph: a cross, a bar, a box, two boxes or a question mark, in lines.
void CaptionGlyph(const QvCanvas& canvas, const RECT& face, UINT which, uint32_t color) {
  const int w = face.right - face.left, h = face.bottom - face.top;
  const int s = std::max(2, std::min(w, h) / 2), x = face.left + (w - s) / 2, y = face.top + (h - s) / 2;
  switch (which) {
    case DFCS_CAPTIONCLOSE:
      // Two diagonals, each two pixels wide in every row. They mirror each other over columns x to
      // x + s, so the cross is one pixel wider than it is high.
      for (int k = 0; k < s; ++k) {
        Fill(canvas, RECT{x + k, y + k, x + k + 2, y + k + 1}, color);
        Fill(canvas, RECT{x + s - 1 - k, y + k, x + s + 1 - k, y + k + 1}, color);
      }
      break;
    case DFCS_CAPTIONMIN:
      Fill(canvas, RECT{x, y + s - 2, x + s, y + s}, color);
      break;
    case DFCS_CAPTIONMAX:
      Ring(canvas, RECT{x, y, x + s, y + s}, BF_RECT, color, color);
      // A second line under the ring's top one makes the title bar of the box two pixels thick.
      Fill(canvas, RECT{x, y + 1, x + s, y + 2}, color);
      break;
    case DFCS_CAPTIONRESTORE:
      // Both boxes have sides of s - 2 and are offset by two pixels; neither is filled, so the
      // lines of both stay visible where they overlap.
      Ring(canvas, RECT{x + 2, y, x + s, y + s - 2}, BF_RECT, color, color);
      Ring(canvas, RECT{x, y + 2, x + s - 2, y + s}, BF_RECT, color, color);
      break;
    default:  // help: a question mark's hook and dot
      Fill(canvas, RECT{x + 1, y, x + s - 1, y + 1}, color);
      Fill(canvas, RECT{x + s - 2, y, x + s - 1, y + s / 2}, color);
      // The stem stops before row s - 2, which leaves one empty row above the dot. With s = 6 the
      // stem is row 3, the gap row 4 and the dot row 5.
      Fill(canvas, RECT{x + s / 2, y + s / 2, x + s / 2 + 1, y + s - 2}, color);
      Fill(canvas, RECT{x + s / 2, y + s - 1, x + s / 2 + 1, y + s}, color);
      break;
  }
}

}  // namespace

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Recorded before drawing, so the log holds the rectangle as the caller passed it and not the
  // one BF_ADJUST writes back.
  QvRecord(*canvas.dc, "DrawEdge", QvArgText(static_cast<const RECT*>(rect)), QvArgText(edge), QvArgText(flags));
  if (flags & BF_DIAGONAL) {
    // A diagonal edge: one line from corner to corner in the edge's first colour.
    const uint32_t color = Sys((edge & (BDR_RAISEDOUTER | BDR_RAISEDINNER)) ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    const RECT r = canvas.ToSurface(*rect);
    const int n = std::min<int>(r.right - r.left, r.bottom - r.top);
    // Climbs at 45 degrees from the bottom left corner for as many pixels as the smaller side has:
    // 6 pixels in a 10 x 6 rectangle. This branch returns before BF_ADJUST is looked at, so the
    // caller's rectangle stays unchanged.
    for (int k = 0; k < n; ++k) Fill(canvas, RECT{r.left + k, r.bottom - 1 - k, r.left + k + 1, r.bottom - k}, color);
    return TRUE;
  }
  const RECT inside = Edge(canvas, canvas.ToSurface(*rect), edge, flags);
  // Subtracting the canvas origin takes the inside rectangle back from surface to logical
  // coordinates, the ones the caller works in.
  if (flags & BF_ADJUST) *rect = RECT{inside.left - canvas.ox, inside.top - canvas.oy, inside.right - canvas.ox, inside.bottom - canvas.oy};
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QvRecord(*canvas.dc, "DrawFrameControl", QvArgText(static_cast<const RECT*>(rect)), QvArgText(type), QvArgText(state));
  const RECT r = canvas.ToSurface(*rect);
  // The low byte selects the control within its type; the state flags start at 0x0100 and are
  // tested on the whole of `state`.
  const UINT kind = state & 0xFF;
  switch (type) {
    case DFC_BUTTON:
      // The push bit is tested first, then the radio bits; a button kind with none of them, such
      // as DFCS_BUTTONCHECK or DFCS_BUTTON3STATE, falls through to the check box.
      if (kind & DFCS_BUTTONPUSH) {
        const RECT face = ButtonFace(canvas, r, state);
        if (state & DFCS_ADJUSTRECT)
          *rect = RECT{face.left - canvas.ox, face.top - canvas.oy, face.right - canvas.ox, face.bottom - canvas.oy};
      } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        RadioButton(canvas, r, state);
      } else {
        CheckBox(canvas, r, state);
      }
      return TRUE;
    case DFC_SCROLL: {
      if (kind == DFCS_SCROLLSIZEGRIP) {
        Fill(canvas, r, Sys(COLOR_BTNFACE));
        const int n = std::min<int>(r.right - r.left, r.bottom - r.top);
        // Diagonals four pixels apart, the first starting two pixels from the right edge on the
        // bottom row. Each climbs to the right, a shadow pixel with a highlight pixel beside it.
        for (int d = 2; d < n; d += 4)
          for (int k = 0; k < d && k < n; ++k) {
            Fill(canvas, RECT{r.right - d + k, r.bottom - 1 - k, r.right - d + k + 1, r.bottom - k}, Sys(COLOR_BTNSHADOW));
            Fill(canvas, RECT{r.right - d + k + 1, r.bottom - 1 - k, r.right - d + k + 2, r.bottom - k}, Sys(COLOR_BTNHIGHLIGHT));
          }
        return TRUE;
      }
      const RECT face = ButtonFace(canvas, r, state);
      const int size = std::min<int>(face.right - face.left, face.bottom - face.top);
      // A quarter of the face's smaller side, rounded up. A 16 x 16 button has a 12 x 12 face,
      // which gives an arrow 3 pixels high with a base of 5.
      const int height = std::max(1, (size + 3) / 4);
      const int shift = (state & DFCS_PUSHED) ? 1 : 0;
      const int cx = (face.left + face.right - 1) / 2 + shift, cy = (face.top + face.bottom - 1) / 2 + shift;
      const UINT direction = kind == DFCS_SCROLLCOMBOBOX ? UINT{DFCS_SCROLLDOWN} : kind & 3;
      if (state & DFCS_INACTIVE) {
        // The highlight copy goes first, one pixel down and right, so that the grey arrow covers
        // most of it and leaves an embossed rim. In the other order the highlight would hide part
        // of the grey arrow.
        Arrow(canvas, cx + 1, cy + 1, height, direction, Sys(COLOR_BTNHIGHLIGHT));
        Arrow(canvas, cx, cy, height, direction, Sys(COLOR_GRAYTEXT));
      } else {
        Arrow(canvas, cx, cy, height, direction, Sys(COLOR_BTNTEXT));
      }
      return TRUE;
    }
    case DFC_CAPTION: {
      const RECT face = ButtonFace(canvas, r, state);
      const int shift = (state & DFCS_PUSHED) ? 1 : 0;
      const RECT moved{face.left + shift, face.top + shift, face.right + shift, face.bottom + shift};
      CaptionGlyph(canvas, moved, kind, Sys((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      // Menu marks are drawn black on white, as masks for the caller to colour.
      Fill(canvas, r, 0x00FFFFFFu);
      const int cx = (r.left + r.right - 1) / 2, cy = (r.top + r.bottom - 1) / 2;
      const int s = std::max(1, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
      if (kind == 0) {  // the submenu arrow
        Arrow(canvas, cx, cy, s + 1, DFCS_SCROLLRIGHT, 0);
      } else if (kind == 1) {  // the check mark
        static const int kTickTop[7] = {2, 3, 4, 3, 2, 1, 0};
        // The same tick as in the check box, spanning cx - 3 to cx + 3; each strip ends three rows
        // below its start, at cy + kTickTop[c].
        for (int c = 0; c < 7; ++c) Fill(canvas, RECT{cx - 3 + c, cy - 3 + kTickTop[c], cx - 2 + c, cy + kTickTop[c]}, 0);
      } else {  // the bullet
        Fill(canvas, RECT{cx - s / 2, cy - s / 2, cx - s / 2 + s, cy - s / 2 + s}, 0);
      }
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QvRecord(*canvas.dc, "DrawFocusRect", QvArgText(rect));
  const RECT r = canvas.ToSurface(*rect);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  QvSurface& s = *canvas.surface;
  auto invert = [&](int x, int y) {
    // The pattern depends on surface coordinates and not on the rectangle's corner, so a second
    // call with the same rectangle hits the same pixels. Comparing with 0 also works for negative
    // sums, whose remainder is -1. Visibility is checked before the row is touched.
    if ((x + y) % 2 != 0 || !canvas.Visible(x, y)) return;
    uint32_t& p = s.Row(y)[x];
    p = s.Fit(p ^ 0x00FFFFFFu);
  };
  // Every pixel of the border once, every other one inverted.
  for (LONG x = r.left; x < r.right; ++x) {
    invert(x, r.top);
    // For a rectangle one pixel high the top and bottom rows coincide, and inverting twice would
    // erase the line. The side loops skip the corners and guard a width of one pixel for the same
    // reason.
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
  return TRUE;
}

// ---- Icons ----

namespace {

class QvIcon : public QvGdiObject {
 public:
  DWORD ObjectType() const override { return 0; }  // a window-manager object, not a GDI one
  ICONINFO info{};
  std::shared_ptr<QvSurface> mask;   // AND bits: white keeps the background
  std::shared_ptr<QvSurface> color;  // XOR bits; null for a monochrome icon
  int width = 0;
  int height = 0;
};

// Copies `height` rows starting at row `top`, keeping the width and the monochrome setting. The
// caller must make sure that from has rows up to top + height.
std::shared_ptr<QvSurface> CopyOf(const QvSurface& from, int top, int height) {
  auto out = std::make_shared<QvSurface>(from.Width(), height, from.Mono(), RGB(0, 0, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < from.Width(); ++x) out->Row(y)[x] = from.Row(top + y)[x];
  return out;
}

}  // namespace

HICON CreateIconIndirect(PICONINFO info) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<QvSurface> mask = QvBitmapSurface(info->hbmMask);
  std::shared_ptr<QvSurface> color = info->hbmColor ? QvBitmapSurface(info->hbmColor) : nullptr;
  // A mask is needed even when there is a colour bitmap, and a colour handle that yields no
  // surface is an error; it does not turn the icon into a monochrome one.
  if (!mask || (info->hbmColor && !color) || mask->Width() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<QvIcon>();
  icon->info = *info;
  icon->width = mask->Width();
  if (color) {
    icon->height = std::min(mask->Height(), color->Height());
    icon->mask = CopyOf(*mask, 0, icon->height);
    icon->color = CopyOf(*color, 0, icon->height);
  } else {
    // A 32 x 64 mask gives a 32 x 32 icon: rows 0 to 31 are the AND part and rows 32 to 63 the XOR
    // part. `color` is therefore set here too, and GetIconInfo and DrawIconEx dereference it
    // without a test.
    icon->height = mask->Height() / 2;
    icon->mask = CopyOf(*mask, 0, icon->height);
    icon->color = CopyOf(*mask, icon->height, icon->height);
  }
  return reinterpret_cast<HICON>(QvMakeGdiHandle(std::move(icon)));
}

BOOL DestroyIcon(HICON icon) {
  // The typed lookup comes first so that a handle to some other kind of GDI object is refused here
  // and not released.
  if (!QvLookupGdiObjectAs<QvIcon>(reinterpret_cast<HGDIOBJ>(icon))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return QvReleaseGdiHandle(reinterpret_cast<HGDIOBJ>(icon));
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  auto i = QvLookupGdiObjectAs<QvIcon>(reinterpret_cast<HGDIOBJ>(icon));
  if (!i || !info) {
    SetLastError(i ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *info = i->info;
  auto make = [](const QvSurface& s) {
    auto b = std::make_shared<QvBitmap>(CopyOf(s, 0, s.Height()), s.Mono() ? 1 : 32);
    return reinterpret_cast<HBITMAP>(QvMakeGdiHandle(std::move(b)));
  };
  // The struct copy above still carries the handles given at creation; both are replaced by new
  // bitmaps. Each successful call makes two more handles, which the caller has to delete.
  info->hbmMask = make(*i->mask);
  info->hbmColor = make(*i->color);
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  auto i = QvLookupGdiObjectAs<QvIcon>(reinterpret_cast<HGDIOBJ>(icon));
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  QvRecord(*canvas.dc, "DrawIconEx", QvArgText(x), QvArgText(y), QvArgText(cx), QvArgText(cy), QvArgHandle(brush),
           QvArgText(flags));
  // A zero or negative size means the icon's own, separately for each direction.
  const int w = cx > 0 ? cx : i->width, h = cy > 0 ? cy : i->height;
  if (flags == 0) flags = DI_NORMAL;
  const RECT r = canvas.ToSurface(RECT{x, y, x + w, y + h});
  // The background has to be filled before the pixel loop, because the AND step keeps what is
  // already there wherever the mask is white. A brush that cannot be looked up just leaves the old
  // background.
  if (brush) {
    if (auto b = QvLookupBrush(brush)) QvFillSurfaceRect(canvas, r, QvBrushOfObject(*canvas.dc, b, canvas), PATCOPY);
  }
  QvSurface& s = *canvas.surface;
  canvas.Spans(r, [&](int x0, int x1, int yy) {
    // Picks the icon row under the destination pixel's centre. Drawing 32 rows into 16, offset 0
    // gives 1 * 32 / 32 = 1 and offset 15 gives 31, so the result stays below the icon's height.
    // The 64-bit products keep large sizes from overflowing.
    const int v = static_cast<int>((2 * int64_t{yy - r.top} + 1) * i->height / (2 * int64_t{h}));
    uint32_t* row = s.Row(yy);
    for (int xx = x0; xx < x1; ++xx) {
      // Measured from r.left and not from the span's start x0, so a clipped icon shows the same
      // pixels as an unclipped one.
      const int u = static_cast<int>((2 * int64_t{xx - r.left} + 1) * i->width / (2 * int64_t{w}));
      uint32_t d = row[xx];
      // With both flags, a white mask and black image keep the background, a black mask gives the
      // image's colour, and white in both inverts the background. DI_IMAGE alone overwrites the
      // pixel with the image.
      if (flags & DI_MASK) d &= i->mask->Row(v)[u];
      if (flags & DI_IMAGE) d = (flags & DI_MASK) ? d ^ i->color->Row(v)[u] : i->color->Row(v)[u];
      row[xx] = s.Fit(d);
    }
  });
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
