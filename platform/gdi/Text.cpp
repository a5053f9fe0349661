// TextOutW, ExtTextOutW and DrawTextW: characters laid out by the font functions' advances and
// drawn from their coverage images in the text colour.
#include "platform/gdi/Text.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Paint.h"
#include "platform/gdi/TextRun.h"
#include "platform/text/String.h"
#include "platform/text/Utf.h"

namespace {

std::u32string Decode(std::u16string_view text, std::vector<size_t>* unitOf = nullptr) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (unitOf) unitOf->push_back(i);
    out += QvNextUtf16(text, i);
  }
  return out;
}

uint32_t Blend(uint32_t d, uint32_t c, unsigned a) {
  auto mix = [&](int shift) {
    const unsigned dc = (d >> shift) & 0xFF, cc = (c >> shift) & 0xFF;
    return ((cc * a + dc * (255 - a) + 127) / 255) << shift;
  };
  return mix(0) | mix(8) | mix(16);
}

// Draws characters [from, to) of a run with their pen positions (surface x of each character)
// on the baseline, in the colour.
void DrawGlyphs(const QvCanvas& canvas, const QvTextRun& run, const std::vector<int>& penX, size_t from, size_t to,
                int baseline, uint32_t color) {
  QvSurface& s = *canvas.surface;
  const bool mono = s.Mono();
  for (size_t i = from; i < to && i < run.glyphs.size(); ++i) {
    const QvGlyphImage* g = run.glyphs[i].get();
    if (!g || g->width == 0) continue;
    const int x0 = penX[i] + g->left, y0 = baseline - g->top;
    for (const RECT& c : canvas.clip) {
      const int l = std::max<int>(x0, c.left), r = std::min<int>(x0 + g->width, c.right);
      const int t = std::max<int>(y0, c.top), b = std::min<int>(y0 + g->height, c.bottom);
      for (int y = t; y < b; ++y) {
        uint32_t* row = s.Row(y);
        const uint8_t* cov = g->coverage.data() + static_cast<size_t>(y - y0) * g->width - x0;
        for (int x = l; x < r; ++x) {
          const unsigned a = cov[x];
          if (a == 0) continue;
          if (mono) {
            if (a >= 128) row[x] = s.Fit(color);
          } else {
            row[x] = a == 255 ? color : Blend(row[x], color, a);
          }
        }
      }
    }
  }
}

// The underline and strike-out of characters [from, to).
void DrawDecorations(const QvCanvas& canvas, const QvTextRun& run, int left, int right, int baseline, uint32_t color) {
  const QvBrushPaint solid = QvSolidPaint(color);
  if (run.underline)
    QvFillSurfaceRect(canvas, RECT{left, baseline + run.underlineOffset, right, baseline + run.underlineOffset + run.underlineThickness},
                      solid, PATCOPY);
  if (run.strikeOut)
    QvFillSurfaceRect(canvas, RECT{left, baseline - run.strikeOffset, right, baseline - run.strikeOffset + run.underlineThickness},
                      solid, PATCOPY);
}

}  // namespace

UINT SetTextAlign(HDC dc, UINT align) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  QvRecord(*c, "SetTextAlign", QvArgText(align));
  return std::exchange(c->state.textAlign, align);
}

UINT GetTextAlign(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return c->state.textAlign;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return FALSE;
  if ((!text && count > 0) || count > 0x7FFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string_view view(text ? text : u"", count);
  QvDeviceContext& c = *canvas.dc;
  QvRecord(c, "ExtTextOutW", QvArgText(x), QvArgText(y), QvArgText(options), QvArgText(rect), QvArgText(view));
  std::vector<size_t> unitOf;
  const std::u32string chars = Decode(view, &unitOf);
  QvTextRun run;
  if (!QvShapeText(dc, chars, true, run)) return FALSE;
  if (dx) {
    // The caller's spacing: the advance of a character is the sum over its units.
    for (size_t i = 0; i < chars.size(); ++i) {
      const size_t end = i + 1 < chars.size() ? unitOf[i + 1] : view.size();
      int64_t sum = 0;
      for (size_t u = unitOf[i]; u < end; ++u) sum += dx[u];
      run.advances[i] = static_cast<int>(std::clamp<int64_t>(sum, -(1 << 24), 1 << 24));
    }
  }
  int64_t width = 0;
  for (int a : run.advances) width += a;
  const UINT align = c.state.textAlign;
  int64_t left = (align & TA_UPDATECP) ? c.state.position.x : x;
  const int64_t top0 = (align & TA_UPDATECP) ? c.state.position.y : y;
  if ((align & TA_CENTER) == TA_CENTER) {
    left -= width / 2;
  } else if (align & TA_RIGHT) {
    left -= width;
  }
  int64_t baseline = top0 + run.tm.tmAscent;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    baseline = top0;
  } else if (align & TA_BOTTOM) {
    baseline = top0 - run.tm.tmDescent;
  }
  if (align & TA_UPDATECP) {
    // The current position moves past the text (for left-aligned text; back for right-aligned).
    c.state.position.x = static_cast<LONG>((align & TA_CENTER) == TA_CENTER ? c.state.position.x
                                           : (align & TA_RIGHT)             ? left
                                                                            : left + width);
  }
  if (rect && (options & ETO_OPAQUE)) QvFillSurfaceRect(canvas, canvas.ToSurface(*rect), QvSolidPaint(QvPixelOf(c.state.bkColor)), PATCOPY);
  const QvCanvas drawOn = rect && (options & ETO_CLIPPED) ? canvas.Within(canvas.ToSurface(*rect)) : canvas;
  const int sx = static_cast<int>(std::clamp<int64_t>(left + canvas.ox, INT32_MIN / 2, INT32_MAX / 2));
  const int sb = static_cast<int>(std::clamp<int64_t>(baseline + canvas.oy, INT32_MIN / 2, INT32_MAX / 2));
  const int sw = static_cast<int>(std::clamp<int64_t>(width, -(1 << 28), 1 << 28));
  if (c.state.bkMode == OPAQUE && !chars.empty())
    QvFillSurfaceRect(drawOn, RECT{sx, sb - run.tm.tmAscent, sx + sw, sb + run.tm.tmDescent}, QvSolidPaint(QvPixelOf(c.state.bkColor)),
                      PATCOPY);
  std::vector<int> penX(chars.size());
  int64_t pen = sx;
  for (size_t i = 0; i < chars.size(); ++i) {
    penX[i] = static_cast<int>(std::clamp<int64_t>(pen, INT32_MIN / 2, INT32_MAX / 2));
    pen += run.advances[i];
  }
  const uint32_t color = QvPixelOf(c.state.textColor);
  DrawGlyphs(drawOn, run, penX, 0, chars.size(), sb, color);
  if (!chars.empty()) DrawDecorations(drawOn, run, sx, sx + sw, sb, color);
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  if (count < 0 || !size || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<size_t> unitOf;
  const std::u32string chars = Decode(std::u16string_view(text ? text : u"", static_cast<size_t>(count)), &unitOf);
  QvTextRun run;
  if (!QvShapeText(dc, chars, false, run)) return FALSE;
  int64_t sum = 0;
  int fitting = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    sum += run.advances[i];
    const size_t end = i + 1 < chars.size() ? unitOf[i + 1] : static_cast<size_t>(count);
    if (sum <= maxExtent) fitting = static_cast<int>(end);
    if (dx)
      for (size_t u = unitOf[i]; u < end; ++u) dx[u] = static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
  }
  if (fit) *fit = fitting;
  size->cx = static_cast<LONG>(std::min<int64_t>(sum, INT32_MAX));
  size->cy = run.tm.tmHeight;
  return TRUE;
}

// ---- DrawTextW ----

namespace {

struct Line {
  size_t from;  // characters of the display text
  size_t to;
  bool ellipsis = false;
};

// The text as shown: prefixes taken out, with the index of the underlined character.
std::u32string StripPrefixes(const std::u32string& text, UINT format, size_t& underlined) {
  underlined = std::u32string::npos;
  if (format & DT_NOPREFIX) return text;
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != U'&') underlined = out.size();
    } else if (text[i] == U'&') {
      continue;  // a lone prefix at the end shows nothing
    }
    out += text[i];
  }
  if (format & DT_HIDEPREFIX) underlined = std::u32string::npos;
  return out;
}

}  // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  QvCanvas canvas;
  if (!QvOpenCanvas(dc, canvas)) return 0;
  if (!rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With DT_TABSTOP, bits 8 to 15 are the tab stop in average character widths, not flags.
  const int tabChars = (format & DT_TABSTOP) ? std::max<int>(1, static_cast<int>((format >> 8) & 0xFF)) : 8;
  if (format & DT_TABSTOP) format &= ~0xFF00u;
  const size_t length = count < 0 ? qv_wcslen(text) : static_cast<size_t>(count);
  const std::u16string_view view(text ? text : u"", length);
  QvDeviceContext& c = *canvas.dc;
  QvRecord(c, "DrawTextW", QvArgText(view), QvArgText(rect), QvArgText(format));
  size_t underlined;
  std::u32string shown = StripPrefixes(Decode(view), format, underlined);
  const bool single = format & DT_SINGLELINE;
  // Line ends are not drawn; in one line they are left out.
  QvTextRun run;
  if (!QvShapeText(dc, shown, !(format & DT_CALCRECT), run)) return 0;
  const int avg = std::max<int>(1, run.tm.tmAveCharWidth);
  const int tabWidth = avg * tabChars;
  const bool expandTabs = format & DT_EXPANDTABS;
  std::vector<int> adv = run.advances;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == U'\r' || shown[i] == U'\n' || (shown[i] == U'\t' && expandTabs)) adv[i] = 0;
  // The width of characters [from, to) from a line start (tabs to the next stop).
  auto widthOf = [&](size_t from, size_t to) {
    int64_t w = 0;
    for (size_t i = from; i < to; ++i) w = shown[i] == U'\t' && expandTabs ? (w / tabWidth + 1) * tabWidth : w + adv[i];
    return w;
  };
  const int64_t boxWidth = int64_t{rect->right} - rect->left;
  // Lines: hard breaks, then words wrapped to the width.
  std::vector<Line> lines;
  size_t start = 0;
  auto isBreak = [&](size_t i) { return !single && (shown[i] == U'\r' || shown[i] == U'\n'); };
  while (start <= shown.size()) {
    size_t end = start;
    while (end < shown.size() && !isBreak(end)) ++end;
    if ((format & DT_WORDBREAK) && !single) {
      size_t from = start;
      while (true) {
        if (widthOf(from, end) <= boxWidth) {
          lines.push_back({from, end});
          break;
        }
        // The last space that lets the words before it fit; failing that, the first one.
        size_t cut = std::u32string::npos;
        for (size_t i = from + 1; i < end; ++i) {
          if (shown[i] != U' ') continue;
          if (widthOf(from, i) <= boxWidth || cut == std::u32string::npos) cut = i;
          if (widthOf(from, i) > boxWidth) break;
        }
        if (cut == std::u32string::npos) {
          lines.push_back({from, end});
          break;
        }
        size_t lineEnd = cut;
        while (lineEnd > from && shown[lineEnd - 1] == U' ') --lineEnd;
        lines.push_back({from, lineEnd});
        from = cut;
        while (from < end && shown[from] == U' ') ++from;
        if (from == end) break;
      }
    } else {
      lines.push_back({start, end});
    }
    if (end >= shown.size()) break;
    // CR LF is one break.
    start = end + ((shown[end] == U'\r' && end + 1 < shown.size() && shown[end + 1] == U'\n') ? 2 : 1);
    if (start == shown.size()) break;
  }
  const int lineHeight = run.tm.tmHeight + ((format & DT_EXTERNALLEADING) ? run.tm.tmExternalLeading : 0);
  // End ellipses: a line too wide keeps the characters that fit before "...".
  const char32_t dot = U'.';
  int dotWidth = 0;
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    QvTextRun dots;
    if (QvShapeText(dc, std::u32string_view(&dot, 1), false, dots)) dotWidth = dots.advances[0];
  }
  for (Line& line : lines) {
    if (!(format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) || widthOf(line.from, line.to) <= boxWidth)
      continue;
    line.ellipsis = true;
    while (line.to > line.from && widthOf(line.from, line.to) + 3 * dotWidth > boxWidth) --line.to;
  }
  int64_t maxWidth = 0;
  for (const Line& line : lines) maxWidth = std::max<int64_t>(maxWidth, widthOf(line.from, line.to) + (line.ellipsis ? 3 * dotWidth : 0));
  const int64_t total = static_cast<int64_t>(lines.size()) * lineHeight;
  int64_t top = rect->top;
  if (single && (format & DT_VCENTER)) {
    top = rect->top + (int64_t{rect->bottom} - rect->top - lineHeight) / 2;
  } else if (single && (format & DT_BOTTOM)) {
    top = int64_t{rect->bottom} - lineHeight;
  }
  if (format & DT_CALCRECT) {
    rect->right = static_cast<LONG>(std::clamp<int64_t>(rect->left + maxWidth, INT32_MIN, INT32_MAX));
    rect->bottom = static_cast<LONG>(std::clamp<int64_t>(rect->top + total, INT32_MIN, INT32_MAX));
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
  }
  const QvCanvas drawOn = (format & DT_NOCLIP) ? canvas : canvas.Within(canvas.ToSurface(*rect));
  const uint32_t color = QvPixelOf(c.state.textColor);
  const bool opaque = c.state.bkMode == OPAQUE;
  // Dots for the ellipses, drawn from their own glyph.
  QvTextRun dots;
  if (dotWidth > 0) QvShapeText(dc, std::u32string_view(&dot, 1), true, dots);
  std::vector<int> penX(shown.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const int64_t w = widthOf(line.from, line.to) + (line.ellipsis ? 3 * dotWidth : 0);
    int64_t left = rect->left;
    if (format & DT_CENTER) {
      left = rect->left + (boxWidth - w) / 2;
    } else if (format & DT_RIGHT) {
      left = rect->right - w;
    }
    const int lineTop = static_cast<int>(std::clamp<int64_t>(top + static_cast<int64_t>(k) * lineHeight + canvas.oy, INT32_MIN / 2, INT32_MAX / 2));
    const int sx = static_cast<int>(std::clamp<int64_t>(left + canvas.ox, INT32_MIN / 2, INT32_MAX / 2));
    const int baseline = lineTop + run.tm.tmAscent;
    if (opaque && w > 0)
      QvFillSurfaceRect(drawOn, RECT{sx, lineTop, static_cast<LONG>(sx + w), lineTop + run.tm.tmHeight},
                        QvSolidPaint(QvPixelOf(c.state.bkColor)), PATCOPY);
    int64_t pen = 0;
    for (size_t i = line.from; i < line.to; ++i) {
      penX[i] = static_cast<int>(sx + pen);
      pen = shown[i] == U'\t' && expandTabs ? (pen / tabWidth + 1) * tabWidth : pen + adv[i];
    }
    if (!(format & DT_PREFIXONLY)) {
      DrawGlyphs(drawOn, run, penX, line.from, line.to, baseline, color);
      if (line.ellipsis) {
        std::vector<int> dotX{0};
        for (int d = 0; d < 3; ++d) {
          dotX[0] = static_cast<int>(sx + pen + d * dotWidth);
          DrawGlyphs(drawOn, dots, dotX, 0, 1, baseline, color);
        }
      }
      DrawDecorations(drawOn, run, sx, static_cast<int>(sx + w), baseline, color);
    }
    if (underlined >= line.from && underlined < line.to && underlined != std::u32string::npos) {
      const int ux = penX[underlined];
      QvFillSurfaceRect(drawOn, RECT{ux, baseline + 1, ux + adv[underlined], baseline + 2}, QvSolidPaint(color), PATCOPY);
    }
  }
  const int64_t bottom = top + total - rect->top;
  return static_cast<int>(std::clamp<int64_t>((single && (format & (DT_VCENTER | DT_BOTTOM))) ? bottom : total, 0, INT32_MAX));
}
