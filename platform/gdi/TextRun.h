// The glyphs of a text in a context's selected font, as the text calls draw them: the advance
// of each character (the very advances that GetTextExtentPoint32W adds up) and its coverage
// image, rasterised by FreeType from the outline without hinting.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/types/WinTypes.h"

struct QvGlyphImage {
  int left = 0;  // from the pen position to the image's first column
  int top = 0;   // rows above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width x height, 0 .. 255
};

struct QvTextRun {
  std::vector<int> advances;  // one per character
  std::vector<std::shared_ptr<const QvGlyphImage>> glyphs;  // one per character when asked for
  TEXTMETRICW tm{};
  int underlineOffset = 1;  // rows below the baseline of the underline's top
  int underlineThickness = 1;
  int strikeOffset = 0;  // rows above the baseline of the strike-out line's top
  bool underline = false;
  bool strikeOut = false;
};

// Lays out the characters in the selected font; false (with the last error) for a bad context
// or when no face is installed.
bool QvShapeText(HDC dc, std::u32string_view text, bool wantGlyphs, QvTextRun& run);
