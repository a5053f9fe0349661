// A text in a TrueType face the printer has no font for (no device font of it and no font
// mapping): drawn as dots, with the platform layer's fonts at the printer's resolution and
// thresholded to black and white, or measured as the face that the printer is to print it in
// when the document downloads TrueType faces. A face that is not installed is neither drawn nor
// measured (the layer would use another one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modules/grx/DeviceFont.h"
#include "platform/Win.h"

namespace grx {

// The dots of a drawn text: rows of width bytes, one per dot (1 black), and where they lie on
// the page (right and bottom exclusive).
struct STrueTypeDots {
  RECT Box = {};
  int nWidth = 0;
  int nHeight = 0;
  std::vector<uint8_t> Dots;
  bool IsBlack(int x, int y) const { return Dots[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)] != 0; }
};

// Whether the platform has the TrueType face installed (its name compared ignoring case).
bool IsTrueTypeFaceInstalled(const std::u16string& face);

// The box of the text in the face at a cell height of `height` dots, turned by quarter turns
// (1: running up), its top-left corner at `topLeft`; none when the face is not installed or the
// text takes no room.
std::optional<RECT> MeasureTrueTypeText(const std::u16string& face, int height, int quadrant, const std::u16string& text,
                                        POINT topLeft);
// The text drawn in that box; none as for MeasureTrueTypeText.
std::optional<STrueTypeDots> DrawTrueTypeText(const std::u16string& face, int height, int quadrant,
                                              const std::u16string& text, POINT topLeft);
// The face at a cell height of `height` dots described as a device font that needs no scaling:
// its metrics, and the advance in dots of each character of `text`; none when the face is not
// installed.
std::optional<SDeviceFont> TrueTypeFaceAsDeviceFont(const std::u16string& face, int height, const std::u16string& text);

}  // namespace grx
