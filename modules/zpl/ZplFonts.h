// The printer-resident fonts of the ZPL engine: the bitmap fonts A-H with their magnifications
// 1-10 and the scalable font 0, their metrics as the driver's font enumeration asks for them,
// the choice of a font and its size from a logical font, and text extents.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/WinTypes.h"

struct SZplFontFace {
  char cId;                // the font's name in the command language
  const char16_t* pszFace; // face name reported to the driver
  bool bScalable;
  int nHeight;    // bitmap: matrix height in dots; scalable: the nominal height (1000)
  int nWidth;     // bitmap: matrix width in dots
  int nGap;       // bitmap: gap between characters in dots
  int nAscent;    // bitmap: baseline in dots from the top; scalable: ascent per 1000 of height
};

// A font chosen for a logical font: the command language's height and width parameters.
struct SZplFontChoice {
  const SZplFontFace* pFace = nullptr;
  int nHeight = 0;  // h of ^A in dots
  int nWidth = 0;   // w of ^A in dots
  int nMagX = 1;    // bitmap magnifications
  int nMagY = 1;
  int nQuadrant = 0;  // 0-3, counter-clockwise quarter turns
  bool bExactFace = false;
  // A TrueType face downloaded into the printer in place of the scalable font: its object
  // ("E:NAME.TTF") and ascent in dots; the height and width are the scalable font's.
  std::string strObject;
  int nObjectAscent = 0;
};

class CZplFonts {
 public:
  static constexpr int kScalableHeight = 1000;
  static constexpr int kScalableAverage = 440;  // average advance per 1000 of height
  static constexpr int kMagnificationMask = static_cast<int>(0xFFF6FFFFu);  // values 1 to 10

  static int Count();
  static const SZplFontFace& At(int index);
  static const SZplFontFace& Scalable();
  // The face of that name (ignoring case, at most LF_FACESIZE characters read), or null.
  static const SZplFontFace* FindFace(const WCHAR* face);
  // The enumeration records of a face at its own size.
  static void Describe(const SZplFontFace& face, int dpi, ENUMLOGFONTEXW& font, TEXTMETRICW& metrics, int& type);
  // The font and size for a logical font; an unknown face gets the scalable font.
  static SZplFontChoice Choose(const LOGFONTW& font);
  // The quadrant (0-3) of an angle in tenths of a degree.
  static int Quadrant(int tenths);

  // Advance of a character of the scalable font per 1000 of height.
  static int ScalableAdvance(char32_t ch);
  // Width in dots of a text in the chosen font.
  static int TextWidth(const SZplFontChoice& choice, std::u16string_view text);
  static int CellHeight(const SZplFontChoice& choice);
  static int Ascent(const SZplFontChoice& choice);
  // The metrics of the chosen font at its chosen size.
  static void Metrics(const SZplFontChoice& choice, int dpi, TEXTMETRICW& metrics);
  // "^A<font><orientation>,<h>,<w>", or "^A@<orientation>,<h>,<w>,<object>" for a downloaded face.
  static std::string Command(const SZplFontChoice& choice);
  // The command language's orientation letter of a quadrant: N, B, I, R.
  static char Orientation(int quadrant);
};
