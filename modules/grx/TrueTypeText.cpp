// Drawing a text in a TrueType face as dots, through the platform layer's fonts and surfaces.
#include "modules/grx/TrueTypeText.h"

#include <algorithm>
#include <set>

#include "platform/gdi/FaceDC.h"

namespace grx {

namespace {

// Measures a text in a named TrueType face, renders it to one byte per dot, or describes the face
// as a device font. Each exported function builds its own face context at the cell height it needs
// and goes on only when HasAskedFace confirms the face, so no state is kept between calls.
// Measuring and drawing share the same extent and box helpers, so equal arguments give equal
// boxes.
LOGFONTW FaceFont(const std::u16string& face, int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;  // positive: the cell height
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
  return lf;
}

// A context with the face at a cell height selected.
class CFaceContext : public QvFaceDC {
 public:
  CFaceContext(const std::u16string& face, int height) : QvFaceDC(FaceFont(face, height)) {}
};

}  // namespace

bool IsTrueTypeFaceInstalled(const std::u16string& face) {
  // The length test comes before the context is built, because FaceFont would cut a longer name to
  // 31 characters and the lookup would then be for a different name.
  return !face.empty() && face.size() < LF_FACESIZE && CFaceContext(face, 32).HasAskedFace();
}

namespace {

// The text's extent in the face's context; none for a text that takes no room.
std::optional<SIZE> Extent(const CFaceContext& context, const std::u16string& text) {
  SIZE extent{};
  // Extents below one dot count as failure, so callers can use both sides directly as bitmap
  // dimensions.
  if (!GetTextExtentPoint32W(context.Get(), text.c_str(), static_cast<int>(text.size()), &extent) || extent.cx < 1 ||
      extent.cy < 1)
    return std::nullopt;
  return extent;
}

// Odd quadrants swap the sides while the top-left corner stays put: a 100 by 20 extent at (10, 10)
// with quadrant 1 ends at right 30, bottom 110.
RECT TurnedBox(SIZE extent, int quadrant, POINT topLeft) {
  const bool turned = quadrant % 2 != 0;
  return RECT{topLeft.x, topLeft.y, topLeft.x + (turned ? extent.cy : extent.cx), topLeft.y + (turned ? extent.cx : extent.cy)};
}

}  // namespace

std::optional<RECT> MeasureTrueTypeText(const std::u16string& face, int height, int quadrant, const std::u16string& text,
                                        POINT topLeft) {
  if (height < 1 || text.empty() || face.size() >= LF_FACESIZE) return std::nullopt;
  CFaceContext context(face, height);
  if (!context.HasAskedFace()) return std::nullopt;
  const std::optional<SIZE> extent = Extent(context, text);
  if (!extent) return std::nullopt;
  return TurnedBox(*extent, quadrant, topLeft);
}

std::optional<STrueTypeDots> DrawTrueTypeText(const std::u16string& face, int height, int quadrant,
                                              const std::u16string& text, POINT topLeft) {
  if (height < 1 || text.empty() || face.size() >= LF_FACESIZE) return std::nullopt;
  CFaceContext context(face, height);
  if (!context.HasAskedFace()) return std::nullopt;
  HDC dc = context.Get();
  const std::optional<SIZE> extent = Extent(context, text);
  if (!extent) return std::nullopt;
  const int w = extent->cx, h = extent->cy;

  // Black on white into a top-down 32-bit picture of the text's extent.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, which is why the loop below can index the pixels
  // as y * w + x.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!picture || !bits) {
    if (picture) DeleteObject(picture);
    return std::nullopt;
  }
  HGDIOBJ oldPicture = SelectObject(dc, picture);
  // Transparent mode leaves the dots between the strokes untouched, so the surface must be white
  // before the text goes on, or the threshold would have no light background to tell them by.
  PatBlt(dc, 0, 0, w, h, WHITENESS);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));

  // Dots at least half dark are black; the turn as the device turns text boxes.
  const bool turned = quadrant % 2 != 0;
  STrueTypeDots out;
  out.nWidth = turned ? h : w;
  out.nHeight = turned ? w : h;
  out.Dots.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      // The weights add up to 1000, so white stays 255; a pixel of 127 in all three channels
      // becomes black and one of 128 stays white.
      const int grey = (static_cast<int>((p >> 16) & 0xFF) * 299 + static_cast<int>((p >> 8) & 0xFF) * 587 +
                        static_cast<int>(p & 0xFF) * 114) / 1000;
      if (grey >= 128) continue;
      int dx = x, dy = y;
      // Maps an upright dot into the turned picture. With w = 10 and h = 4, quadrant 1 sends (0,
      // 0) to (0, 9), the bottom-left of a picture 4 wide and 10 high.
      switch (quadrant & 3) {
        case 1: dx = y, dy = w - 1 - x; break;          // running up
        case 2: dx = w - 1 - x, dy = h - 1 - y; break;  // upside down
        case 3: dx = h - 1 - y, dy = x; break;          // running down
        default: break;
      }
      out.Dots[static_cast<size_t>(dy) * static_cast<size_t>(out.nWidth) + static_cast<size_t>(dx)] = 1;
    }
  // The bitmap has to leave the context before it is deleted, since GDI does not delete one that
  // is still selected.
  SelectObject(dc, oldPicture);
  DeleteObject(picture);
  out.Box = TurnedBox(*extent, quadrant, topLeft);
  return out;
}

std::optional<SDeviceFont> TrueTypeFaceAsDeviceFont(const std::u16string& face, int height, const std::u16string& text) {
  if (height < 1 || face.size() >= LF_FACESIZE) return std::nullopt;
  CFaceContext context(face, height);
  TEXTMETRICW tm{};
  if (!context.HasAskedFace() || !GetTextMetricsW(context.Get(), &tm)) return std::nullopt;
  SDeviceFont f;
  f.strFace = face;
  f.nHeight = tm.tmHeight;
  f.nInternalLeading = tm.tmInternalLeading;
  f.nAscent = tm.tmAscent;
  f.nAveWidth = tm.tmAveCharWidth;
  f.nXFormCaps = kXFormScale;
  f.bVariablePitch = true;
  // An empty text has no smallest or largest character to dereference, so the font goes back with
  // its metrics alone.
  if (text.empty()) return f;
  // One width per character from the text's smallest to its largest, each measured once.
  const auto [low, high] = std::minmax_element(text.begin(), text.end());
  f.nFirstWidthChar = *low;
  // Characters inside the range that the text does not use, or that fail to measure, keep the
  // average width: "AZ" makes 26 entries, of which 24 are never measured.
  f.Widths.assign(static_cast<size_t>(*high - *low) + 1, static_cast<uint16_t>(std::max<LONG>(tm.tmAveCharWidth, 0)));
  for (const char16_t c : std::set<char16_t>(text.begin(), text.end())) {
    SIZE extent{};
    if (GetTextExtentPoint32W(context.Get(), &c, 1, &extent))
      f.Widths[static_cast<size_t>(c - *low)] = static_cast<uint16_t>(std::clamp<LONG>(extent.cx, 0, 0xFFFF));
  }
  return f;
}

}  // namespace grx
