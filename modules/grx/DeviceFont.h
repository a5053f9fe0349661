// What the graphics stand-in knows of the printer's own objects: its device fonts (as the
// device's font database lists them, filled in by the caller as plain data), the names of its
// barcode types, how a font is scaled to a wanted height, how wide a text or a barcode comes
// out in dots, and the per-type barcode data rules. The arithmetic is the despooling device's,
// so that what is written lands where the device puts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win.h"

namespace grx {

// Transformations a device font allows (the font database's XFormCaps).
enum : int {
  kXFormNone = 0,
  kXFormMagnRot90 = 1,
  kXFormScaleRot90 = 2,
  kXFormScaleIsoRot90 = 3,
  kXFormScale = 4,
  kXFormScaleIso = 5,
};

// The barcode a barcode font stands for: a text in it prints as that barcode.
struct SBarcodeFont {
  int nType = 0;
  int nNarrow = 0;  // 0.001 mm
  int nRatio = 0;   // wide to narrow x 1000
  int nHeight = 0;  // bar height, percent of the text height
};

// One device font; its place in SRenderOptions::DeviceFonts is its font index.
struct SDeviceFont {
  std::u16string strFace;
  int nHeight = 0;  // cell height, dots
  int nInternalLeading = 0;
  int nAscent = 0;
  int nAveWidth = 0;  // dots
  int nXFormCaps = kXFormNone;
  std::vector<POINT> Magnifications;  // allowed (x, y) for magnified fonts; empty: any
  // Proportional fonts: the advance in dots of character nFirstWidthChar + i.
  bool bVariablePitch = false;
  int nFirstWidthChar = 0;
  std::vector<uint16_t> Widths;
  bool bSoft = false;                   // a soft font: a TrueType face downloaded at one size
  int nWeight = 400;
  std::optional<SBarcodeFont> Barcode;  // a barcode font
};

// A barcode type by the name the printer's driver gives it.
struct SBarcodeTypeName {
  int nType = 0;
  std::u16string strName;
};

// A font substitution of the printer: text in the TrueType face prints in device font nFont.
struct SFontSubstitution {
  std::u16string strFace;
  int nFont = -1;
};

// A counter font of the printer: text in a font of that name prints as a counter the printer
// steps by nIncrement every nRepeat labels, in the device font of face strDeviceFont.
struct SCounterFont {
  std::u16string strName;
  std::u16string strDeviceFont;
  int nIncrement = 0;
  int nRepeat = 1;
};

// A font at a size: what a text record carries about its font.
struct STextScale {
  POINT Magnification = {1, 1};
  POINT Scale = {4096, 4096};  // 4096 = 1.0
  int nQuadrant = 0;
  int nCost = 0;  // how far the achieved height lies from the wanted one (lower is better)
};

// Whether two face or type names are the same, ignoring the case of ASCII letters.
bool SameFaceName(const std::u16string& a, const std::u16string& b);

// The rectangle of that size at the origin turned about it by quarter turns (right and bottom
// exclusive), as the device turns glyph and barcode boxes.
RECT OrientedRect(POINT origin, SIZE size, int quadrant);

// Whether the font can be turned by quarter turns.
bool CanTurn(const SDeviceFont& font);
// The scale that brings the font nearest to a cell height of `height` dots, by the font's
// transformations; a font that cannot be turned keeps quadrant 0. Magnified fonts keep to their
// allowed magnifications when the font lists them.
STextScale ScaleFontToHeight(const SDeviceFont& font, int height, int quadrant);
// The font's metrics at a scale, in dots.
int ScaledAscent(const SDeviceFont& font, const STextScale& scale);
int ScaledHeight(const SDeviceFont& font, const STextScale& scale);
// The advance of one character in sixteenths of a dot at the scale (the device's rule).
int CharAdvance16(const SDeviceFont& font, int ch, const STextScale& scale);

// One text laid out as the device lays it out (justification 1): the baseline position of
// every glyph, the advances, and the text's box on the page.
struct STextLayout {
  std::vector<POINT> Positions;
  std::vector<int> Advances;  // sixteenths of a dot
  RECT Box = {};              // right and bottom exclusive
};
// Lays the characters out so that the text's box has its top-left corner at `topLeft`.
STextLayout LayoutText(const SDeviceFont& font, const STextScale& scale, std::u16string_view text, POINT topLeft);

// Where the barcode of a text in a barcode font lies, as the device places it: its corner is the
// ascent above the first glyph's baseline, its bars as high as the font's percentage of the
// text height. The data is the text as printed (empty when it does not suit the type: the box
// is then the corner alone).
struct SBarcodeFontPlacement {
  int nType = 0;
  int nNarrow = 0, nWide = 0, nHeight = 0;  // dots
  RECT Box = {};
};
SBarcodeFontPlacement PlaceBarcodeFontText(const SDeviceFont& font, const STextScale& scale, POINT firstGlyph,
                                           std::string_view data, int dpiY);

// Barcode type rules of the printer's driver.
bool IsKnownBarcodeType(int type);  // 1-73
bool IsFixedRatioBarcode(int type);
bool IsTwoDimensionalBarcode(int type);
// Types whose data the device takes without its first and last character.
bool IsFramedBarcode(int type);
// The symbol width in dots for a narrow and wide module, the data as the printer takes it and
// the record's data length, as the device computes the barcode's box.
int BarcodeWidth(int type, int narrow, int wide, std::string_view printerData, int dataLength);

}  // namespace grx
