// Device-font scaling, text layout in device dots and the barcode type rules, computed as the
// despooling device computes them.
#include "modules/grx/DeviceFont.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "abi/BarcodeData.h"
#include "platform/base/Math.h"

namespace grx {

namespace {

// (x, y) turned by quarter turns: (y, -x) for 1, (-x, -y) for 2, (-y, x) for 3.
POINT Turn(POINT p, int q) {
  // Masking with 3 lets any integer stand for a turn: 4 acts as 0 and -1 as 3. As y grows
  // downwards, one turn takes (1, 0) to (0, -1), so text with quadrant 1 runs up the page.
  switch (q & 3) {
    case 1: return {p.y, -p.x};
    case 2: return {-p.x, -p.y};
    case 3: return {-p.y, p.x};
    default: return p;
  }
}

// Checked again here because an SDeviceFont is plain data that any caller may fill in.
int Caps(const SDeviceFont& font) {
  return font.nXFormCaps >= kXFormNone && font.nXFormCaps <= kXFormScaleIso ? font.nXFormCaps : kXFormNone;
}

// Ten points for each dot of height error and 20 for each vertical magnification step above 1. For
// a font 20 dots high and a wanted height of 45, magnification 2 costs 5 * 10 + 20 = 70 and
// magnification 3 costs 15 * 10 + 40 = 190.
int Cost(const SDeviceFont& font, const STextScale& s, int height) {
  const int64_t achieved = MulDiv(font.nHeight, s.Scale.y, 4096);
  const int64_t cost = std::llabs(achieved - height) * 10 + (int64_t{s.Magnification.y} - 1) * 20;
  return static_cast<int>(std::min<int64_t>(cost, INT_MAX));
}

// Keeps a scale factor between 1/4096 and 64 times, so it is never 0 or negative.
int Clamp16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 1, 4096 * 64)); }

}  // namespace

bool SameFaceName(const std::u16string& a, const std::u16string& b) {
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Turned boxes include the origin dot itself. A 10 x 4 box at (0, 0) with one turn has its far
// corner (9, 3) go to (3, -9), which gives left 0, top -9, right 4, bottom 1: 4 wide and 10 high.
RECT OrientedRect(POINT origin, SIZE size, int q) {
  if ((q & 3) == 0) return {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  // As the device turns rectangles: the inclusive corners turned, normalised, made exclusive.
  const POINT a = Turn({0, 0}, q), b = Turn({size.cx - 1, size.cy - 1}, q);
  return {origin.x + std::min(a.x, b.x), origin.y + std::min(a.y, b.y), origin.x + std::max(a.x, b.x) + 1,
          origin.y + std::max(a.y, b.y) + 1};
}

bool CanTurn(const SDeviceFont& font) {
  const int caps = Caps(font);
  return caps == kXFormMagnRot90 || caps == kXFormScaleRot90 || caps == kXFormScaleIsoRot90;
}

// The width follows from the wanted height in the font's own proportions. Height and average width
// are raised to at least 1 as divisors, so a font without metrics does not divide by zero.
STextScale ScaleFontToHeight(const SDeviceFont& font, int height, int quadrant) {
  STextScale s;
  const int fh = std::max(font.nHeight, 1);
  const int fw = std::max(font.nAveWidth, 1);
  const int h = height;
  const int w = MulDiv(font.nAveWidth, h, fh);
  switch (Caps(font)) {
    case kXFormMagnRot90: {
      // Rounds to the nearest whole factor, at least 1: a font 20 dots high wanted at 45 gives (45
      // + 10) / 20 = 2.
      s.Magnification = {std::max((w + fw / 2) / fw, 1), std::max((h + fh / 2) / fh, 1)};
      s.Scale = {s.Magnification.x * 4096, s.Magnification.y * 4096};
      // A usable entry in the list replaces the rounded factor. If every entry is outside 1 to 64,
      // the rounded factor stays.
      if (!font.Magnifications.empty()) {
        // The nearest allowed magnification; ties keep the earlier one.
        int best = INT_MAX;
        for (const POINT& m : font.Magnifications) {
          if (m.x < 1 || m.y < 1 || m.x > 64 || m.y > 64) continue;
          STextScale c;
          c.Magnification = m;
          c.Scale = {m.x * 4096, m.y * 4096};
          const int cost = Cost(font, c, h);
          if (cost < best) best = cost, s.Magnification = c.Magnification, s.Scale = c.Scale;
        }
      }
      break;
    }
    case kXFormScaleRot90:
    case kXFormScale:
      // The factors are in 4096ths: 30 dots from a font of 20 gives 6144 in y. The x factor comes
      // from w, which is already in whole dots, so it can differ slightly from y.
      s.Scale = {Clamp16(MulDiv(w, 4096, fw)), Clamp16(MulDiv(h, 4096, fh))};
      break;
    case kXFormScaleIsoRot90:
    case kXFormScaleIso: {
      // One factor for both axes, taken from the height alone.
      const int v = Clamp16(MulDiv(h, 4096, fh));
      s.Scale = {v, v};
      break;
    }
    default:
      break;
  }
  s.nQuadrant = CanTurn(font) ? (quadrant & 3) : 0;
  // Computed last, from the final scale. Scaled fonts keep Magnification 1 and so pay for height
  // error only; a font without transformations pays for the whole difference, 250 for 20 dots
  // where 45 are wanted.
  s.nCost = Cost(font, s, h);
  return s;
}

int ScaledAscent(const SDeviceFont& font, const STextScale& scale) { return MulDiv(font.nAscent, scale.Scale.y, 4096); }
int ScaledHeight(const SDeviceFont& font, const STextScale& scale) { return MulDiv(font.nHeight, scale.Scale.y, 4096); }

// A character outside the width table takes the width of the space, and if that is outside too,
// the average width. Adding 2048 before the shift rounds to the nearest sixteenth: width 10 at
// scale 6144 gives 240, which is 15 dots.
int CharAdvance16(const SDeviceFont& font, int ch, const STextScale& scale) {
  int64_t width = font.nAveWidth;
  if (font.bVariablePitch && !font.Widths.empty()) {
    const int64_t n = static_cast<int64_t>(font.Widths.size());
    const int64_t i = int64_t{ch} - font.nFirstWidthChar, space = 32 - int64_t{font.nFirstWidthChar};
    if (i >= 0 && i < n)
      width = font.Widths[static_cast<size_t>(i)];
    else if (space >= 0 && space < n)
      width = font.Widths[static_cast<size_t>(space)];
  }
  return static_cast<int>((width * 16 * scale.Scale.x + 2048) >> 12);
}

namespace {

// The glyphs from a first baseline position, placed as the device places them: positions in
// sixteenths of a dot, each rounded as ((p + 8) / 16) with the division truncating.
STextLayout PlaceGlyphs(const SDeviceFont& font, const STextScale& scale, std::u16string_view text, POINT first) {
  STextLayout out;
  const int q = scale.nQuadrant & 3;
  const int ascent = ScaledAscent(font, scale);
  const int cellHeight = static_cast<int>((int64_t{font.nHeight} * 16 * scale.Scale.y + 2048) >> 12);
  // The offset from a glyph's baseline position to the corner of its cell, turned along with the
  // text.
  const POINT up = Turn({0, -ascent}, q);
  // The running position stays in sixteenths, so rounding errors do not add up. From 0 with
  // advances of 168 (10.5 dots), the glyphs land on 0, 11, 21 and 32.
  int64_t px = int64_t{first.x} * 16, py = int64_t{first.y} * 16;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first position is used as given, because the rounding would move negative ones: -5 would
    // become (-80 + 8) / 16 = -4.
    const POINT at = i == 0 ? first : POINT{static_cast<LONG>((px + 8) / 16), static_cast<LONG>((py + 8) / 16)};
    const int advance = CharAdvance16(font, text[i], scale);
    out.Positions.push_back(at);
    out.Advances.push_back(advance);
    const RECT glyph = OrientedRect({at.x + up.x, at.y + up.y}, {(advance + 8) / 16, (cellHeight + 8) / 16}, q);
    // The box starts as the first glyph's own rectangle, since a union with the zeroed box would
    // pull in the page origin. An empty text keeps the zero box.
    out.Box = i == 0 ? glyph
                     : RECT{std::min(out.Box.left, glyph.left), std::min(out.Box.top, glyph.top),
                            std::max(out.Box.right, glyph.right), std::max(out.Box.bottom, glyph.bottom)};
    const POINT step = Turn({advance, 0}, q);
    px += step.x;
    py += step.y;
  }
  return out;
}

}  // namespace

STextLayout LayoutText(const SDeviceFont& font, const STextScale& scale, std::u16string_view text, POINT topLeft) {
  // Once from the origin to find where the box lies, then from the first position that puts the
  // box's corner at topLeft.
  // The rounding of later positions depends on where the first one lies, so the corner is
  // checked once more from there.
  const STextLayout probe = PlaceGlyphs(font, scale, text, {0, 0});
  // With an unturned font of ascent 15 the probe's box begins at (0, -15), so a corner wanted at
  // (100, 50) puts the first baseline at (100, 65).
  POINT first = {topLeft.x - probe.Box.left, topLeft.y - probe.Box.top};
  STextLayout out = PlaceGlyphs(font, scale, text, first);
  // At most two corrections, each by the remaining offset; after that the latest layout is
  // returned as it is.
  for (int i = 0; i < 2 && (out.Box.left != topLeft.x || out.Box.top != topLeft.y); ++i) {
    first = {first.x + topLeft.x - out.Box.left, first.y + topLeft.y - out.Box.top};
    out = PlaceGlyphs(font, scale, text, first);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Barcodes

SBarcodeFontPlacement PlaceBarcodeFontText(const SDeviceFont& font, const STextScale& scale, POINT firstGlyph,
                                           std::string_view data, int dpiY) {
  SBarcodeFontPlacement p;
  if (!font.Barcode) return p;
  const SBarcodeFont& b = *font.Barcode;
  p.nType = b.nType;
  // The device's arithmetic: the corner, the text height and the modules in whole dots.
  const POINT corner = Turn({0, -MulDiv(font.nAscent, scale.Scale.y, 4096)}, scale.nQuadrant);
  const POINT at = {firstGlyph.x + corner.x, firstGlyph.y + corner.y};
  // The bar height is a percentage of the text height without the internal leading, not of the
  // whole cell.
  const int textHeight = MulDiv(font.nHeight - font.nInternalLeading, scale.Scale.y, 4096);
  p.nHeight = std::clamp(MulDiv(textHeight, b.nHeight, 100), 0, 65535);
  const int tenths = b.nNarrow / 10;
  // nNarrow is in 0.001 mm, tenths in 0.01 mm, and an inch has 2540 of those. At 300 dpi, 250
  // gives (25 * 300 + 1270) / 2540 = 3 dots.
  p.nNarrow = std::clamp(static_cast<int>((int64_t{std::abs(tenths)} * dpiY + 1270) / 2540), 0, 255);
  // Fixed-ratio types ignore the font's ratio and use twice the narrow module. Otherwise a ratio
  // of 2500 makes 4 dots into 10.
  p.nWide = std::clamp(IsFixedRatioBarcode(b.nType) ? 2 * p.nNarrow : MulDiv(p.nNarrow, b.nRatio, 1000), 0, 255);
  const std::string printed = barcodedata::PrinterData(b.nType, data);
  // The length formulas count the first and last characters that the printer does not take for
  // framed types, so three characters count as five.
  const int framed = static_cast<int>(data.size()) + (IsFramedBarcode(b.nType) ? 2 : 0);
  const int width = data.empty() ? 0 : BarcodeWidth(b.nType, p.nNarrow, p.nWide, printed, framed);
  p.Box = OrientedRect(at, {width, p.nHeight}, scale.nQuadrant);
  return p;
}

bool IsKnownBarcodeType(int t) { return t >= 1 && t <= 73; }

bool IsFixedRatioBarcode(int t) {
  return (t >= 8 && t <= 11) || (t >= 20 && t <= 33) || (t >= 36 && t <= 39) || t == 47 || t == 48 || t == 63 ||
         (t >= 67 && t <= 73);
}

bool IsTwoDimensionalBarcode(int t) { return barcodedata::IsTwoDimensional(t); }

bool IsFramedBarcode(int t) { return barcodedata::IsFramed(t); }

// An exact width from barcodedata wins, and the formulas below serve only where it returns a
// negative value. An unknown type or a module of 0 gives 1 before n is used as a divisor.
int BarcodeWidth(int type, int n, int wide, std::string_view printerData, int L) {
  if (!IsKnownBarcodeType(type) || n <= 0) return 1;
  if (const int exact = barcodedata::SymbolWidth(type, n, wide, printerData); exact >= 0) return exact;
  // The wide to narrow ratio in tenths, cut off: 7 to 3 gives 23.
  const int r = wide * 10 / n;
  switch (type) {
    // For five characters, n = 2 and wide = 5, r is 25 and the width is (820 * 2 + 5) / 10 = 164
    // dots.
    case 1: return ((L * (2 * r + 70) + 4 * r + 60 + (L + 1) * 10) * n + 5) / 10;
    case 2:
    // Characters are counted in pairs, an odd one taking a whole pair: five characters count as
    // three pairs.
    case 64: return (((L + 1) / 2) * (4 * r * n + 60 * n) + r * n + 60 * n + 5) / 10;
    case 4:
    case 7: return (L * (60 * n + 3 * n * r) + (L + 1) * 10 * n + 5) / 10;
    case 8: return n * ((L + 2) * 9 + 1);
    case 9: case 10: case 11: case 36: case 37: case 38: case 47: case 48: return n * ((L + 1) * 11 + 13);
    case 19: return (L * n * 1462) / 100;
    case 20: return 67 * n;
    case 23:
    case 26: return 95 * n;
    case 29: return 51 * n;
    case 32: return 47 * n;
    case 33: return 20 * n;
    case 21: case 22: case 24: case 25: case 27: case 28: case 30: case 31: {
      // These types are a base symbol, a gap of nine modules and an add-on. By the formulas, type
      // 24 with n = 2 is type 23 (190) + 18 + type 33 (40) = 248 dots.
      const int base = type <= 22 ? 20 : type <= 25 ? 23 : type <= 28 ? 26 : 29;
      const int addOn = (type == 21 || type == 24 || type == 27 || type == 30) ? 33 : 32;
      return BarcodeWidth(base, n, wide, printerData, L) + 9 * n + BarcodeWidth(addOn, n, wide, printerData, L);
    }
    case 42: return (L * n * 1088) / 100;
    case 46: return (L * n * 1262) / 100;
    // The formula of type 2 with the count fixed at seven pairs, so the data length has no
    // influence.
    case 49: return (7 * (4 * r * n + 60 * n) + r * n + 60 * n + 5) / 10;
    case 67: return (L * n * 1066) / 100;
    case 69: return (L * n * 738) / 100;
    case 70: return (L * n * 569) / 100;
    case 68: case 71: case 72: case 73: return 10;
    default: return 1;
  }
}

}  // namespace grx
