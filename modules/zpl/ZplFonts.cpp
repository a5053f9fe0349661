// Font table, metrics and font choice of the ZPL engine.
#include "modules/zpl/ZplFonts.h"

#include <algorithm>
#include <cstring>

#include "modules/zpl/ZplText.h"

namespace {

// Turns a logical font into a printer font with a size and quarter turn, then measures text and
// builds the font command from that choice. Choose looks the face up by name, and the
// SZplFontChoice it returns is what the width, height, ascent, metrics and command methods read.
// Bitmap faces grow by whole magnifications of their dot matrix, while the scalable face is
// computed from values per 1000 of height. The tables are constant and no state is kept between
// calls. An object name set on a choice changes its ascent and command, not its measured width or
// cell height.
const SZplFontFace kFaces[] = {
    {'A', u"ZPL A", false, 9, 5, 1, 7},     {'B', u"ZPL B", false, 11, 7, 2, 11},
    {'D', u"ZPL D", false, 18, 10, 2, 14},  {'E', u"ZPL E", false, 28, 15, 5, 23},
    {'F', u"ZPL F", false, 26, 13, 3, 21},  {'G', u"ZPL G", false, 60, 40, 8, 48},
    {'H', u"ZPL H", false, 21, 13, 6, 21},  {'0', u"ZPL 0", true, CZplFonts::kScalableHeight, 0, 0, 770},
};
// Must stay the position of the '0' row in kFaces, since Scalable and the fallback in Choose rely
// on it.
constexpr int kScalableIndex = 7;

// Advances of the scalable font per 1000 of height for the characters 32 to 126: the larger of
// the printer's metrics and those of the renderers that draw the printer language, so that a
// text's measured box holds its ink however it is drawn.
const short kAdvance[95] = {
    250, 333, 356, 500, 500, 833, 667, 250, 333, 333, 500, 500, 333, 800, 333, 278,  // space to /
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 500, 500, 500, 500,  // 0 to ?
    833, 556, 556, 556, 611, 500, 500, 611, 611, 278, 444, 556, 500, 778, 611, 611,  // @ to O
    556, 611, 611, 556, 500, 611, 556, 833, 556, 556, 500, 333, 500, 333, 438, 500,  // P to _
    333, 500, 500, 444, 500, 500, 278, 500, 500, 278, 278, 444, 278, 778, 500, 500,  // ` to o
    500, 500, 333, 444, 278, 500, 444, 667, 444, 444, 389, 292, 250, 292, 438,       // p to ~
};
// Latin-1 letters 192-255 measure as their base letter (0 = its own width below).
const char kBase[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 'P', 0,
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    'o', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 'p', 'y',
};

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Cuts the name to cap - 1 characters and always ends it with a zero, so cap must be at least 1.
void CopyName(WCHAR* dst, size_t cap, const char16_t* src) {
  size_t i = 0;
  for (; src[i] && i + 1 < cap; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// Rounds to the nearest whole number for values that are not negative: 23100 / 1000 gives 23.
int RoundDiv(long long a, long long b) { return static_cast<int>((a + b / 2) / b); }

}  // namespace

int CZplFonts::Count() { return static_cast<int>(sizeof(kFaces) / sizeof(kFaces[0])); }
// An index out of range is clamped: -1 gives the first face, 99 the last.
const SZplFontFace& CZplFonts::At(int index) { return kFaces[std::clamp(index, 0, Count() - 1)]; }
const SZplFontFace& CZplFonts::Scalable() { return kFaces[kScalableIndex]; }

const SZplFontFace* CZplFonts::FindFace(const WCHAR* face) {
  if (!face) return nullptr;
  // The count stops at LF_FACESIZE because a name that fills its array has no terminator.
  size_t n = 0;
  while (n < LF_FACESIZE && face[n]) ++n;
  for (const SZplFontFace& f : kFaces) {
    size_t len = std::char_traits<char16_t>::length(f.pszFace);
    if (len != n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = Fold(face[i]) == Fold(f.pszFace[i]);
    if (same) return &f;
  }
  return nullptr;
}

void CZplFonts::Describe(const SZplFontFace& f, int dpi, ENUMLOGFONTEXW& font, TEXTMETRICW& tm, int& type) {
  std::memset(&font, 0, sizeof(font));
  std::memset(&tm, 0, sizeof(tm));
  LOGFONTW& lf = font.elfLogFont;
  CopyName(lf.lfFaceName, LF_FACESIZE, f.pszFace);
  CopyName(font.elfFullName, LF_FULLFACESIZE, f.pszFace);
  CopyName(font.elfStyle, LF_FACESIZE, u"Regular");
  CopyName(font.elfScript, LF_FACESIZE, u"Western");
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_DEVICE_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  tm.tmWeight = FW_NORMAL;
  tm.tmDigitizedAspectX = dpi;
  tm.tmDigitizedAspectY = dpi;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = u'?';
  tm.tmBreakChar = u' ';
  tm.tmCharSet = ANSI_CHARSET;
  if (f.bScalable) {
    // Metrics per 1000 of height; bit 0 of the pitch clear: proportional.
    lf.lfHeight = f.nHeight;
    lf.lfWidth = kScalableAverage;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    tm.tmHeight = f.nHeight;
    tm.tmAscent = f.nAscent;
    // Ascent and descent add up to the height: 770 + 230 = 1000.
    tm.tmDescent = 1000 - f.nAscent;
    tm.tmAveCharWidth = kScalableAverage;
    tm.tmMaxCharWidth = 750;
    tm.tmPitchAndFamily = FF_SWISS;
    type = DEVICE_FONTTYPE;
  } else {
    // Bit 0 of the pitch set: fixed pitch. The advance is the matrix width and the gap.
    lf.lfHeight = f.nHeight;
    lf.lfWidth = f.nWidth + f.nGap;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    tm.tmHeight = f.nHeight;
    tm.tmAscent = f.nAscent;
    tm.tmDescent = f.nHeight - f.nAscent;
    tm.tmAveCharWidth = f.nWidth + f.nGap;
    tm.tmMaxCharWidth = f.nWidth + f.nGap;
    tm.tmPitchAndFamily = FF_MODERN | 1;
    type = RASTER_FONTTYPE | DEVICE_FONTTYPE;
  }
}

// Rounds to the nearest quarter turn. The remainder of a negative angle is negative, so a full
// turn is added: -900 becomes 2700, quadrant 3. The last remainder wraps angles close to a full
// turn: 3200 gives 4, hence 0.
int CZplFonts::Quadrant(int tenths) {
  int a = tenths % 3600;
  if (a < 0) a += 3600;
  return ((a + 450) / 900) % 4;
}

SZplFontChoice CZplFonts::Choose(const LOGFONTW& lf) {
  SZplFontChoice c;
  c.pFace = FindFace(lf.lfFaceName);
  c.bExactFace = c.pFace != nullptr;
  if (!c.pFace) c.pFace = &Scalable();
  c.nQuadrant = Quadrant(lf.lfEscapement);
  // The sign of the height is dropped; widening comes first because the lowest 32-bit value has no
  // positive counterpart.
  const long long height = lf.lfHeight < 0 ? -static_cast<long long>(lf.lfHeight) : lf.lfHeight;
  const SZplFontFace& f = *c.pFace;
  if (f.bScalable) {
    // A height of zero means 30 dots.
    c.nHeight = height > 0 ? static_cast<int>(std::clamp<long long>(height, 10, 32000)) : 30;
    // The logical width is an average advance, so it is scaled up by 1000 / 440: 22 gives 22220 /
    // 440 = 50. Without a positive width the characters take the height as their width.
    c.nWidth = lf.lfWidth > 0 ? static_cast<int>(std::clamp<long long>(
                                    (static_cast<long long>(lf.lfWidth) * 1000 + kScalableAverage / 2) /
                                        kScalableAverage,
                                    10, 32000))
                              : c.nHeight;
  } else {
    // Rounds to the nearest magnification: for font A, 9 dots high, 20 gives 24 / 9 = 2 and 23
    // gives 27 / 9 = 3.
    c.nMagY = height > 0 ? static_cast<int>(std::clamp<long long>((height + f.nHeight / 2) / f.nHeight, 1, 10)) : 1;
    const int advance = f.nWidth + f.nGap;
    // The width is compared with the advance, gap included: for font A, 15 gives (15 + 3) / 6 = 3.
    // Without a positive width the vertical magnification is used.
    c.nMagX = lf.lfWidth > 0 ? static_cast<int>(std::clamp<long long>((lf.lfWidth + advance / 2) / advance, 1, 10))
                             : c.nMagY;
    c.nHeight = f.nHeight * c.nMagY;
    // The gap is left out here, unlike in the advance: font A magnified 3 times is 15 wide but
    // advances 18.
    c.nWidth = f.nWidth * c.nMagX;
  }
  return c;
}

int CZplFonts::ScalableAdvance(char32_t ch) {
  if (ch >= 32 && ch <= 126) return kAdvance[ch - 32];
  if (ch == 160) return kAdvance[0];
  if (ch >= 192 && ch <= 255) {
    char base = kBase[ch - 192];
    // Base letters are ASCII, so they index kAdvance directly: character 201 has base E, entry 37,
    // advance 500.
    if (base) return kAdvance[base - 32];
    if (ch == 198) return 1000;         // AE
    if (ch == 230) return 778;          // ae
    if (ch == 215 || ch == 247) return 500;  // multiplication and division signs
    // Only character 223 gets here, the other zero entries of kBase being handled above.
    return 556;
  }
  return 611;
}

int CZplFonts::TextWidth(const SZplFontChoice& c, std::u16string_view text) {
  if (!c.pFace) return 0;
  long long sum = 0;
  long long count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    // A surrogate pair counts as one character: D83D DE00 becomes 1F600. An unpaired half is
    // measured by itself.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    ++count;
    if (c.pFace->bScalable) sum += ScalableAdvance(ch);
  }
  // Scaling the sum rounds once per text: "AB" at width 30 is 1112 * 30 / 1000 = 33, where
  // rounding each letter would give 34.
  if (c.pFace->bScalable) return RoundDiv(sum * c.nWidth, 1000);
  // The last character's gap counts too: three characters of font A magnified twice take 3 * 6 * 2
  // = 36 dots. The result is capped at the largest int.
  return static_cast<int>(std::min<long long>(count * (c.pFace->nWidth + c.pFace->nGap) * c.nMagX, 0x7FFFFFFF));
}

int CZplFonts::CellHeight(const SZplFontChoice& c) {
  if (!c.pFace) return 0;
  return c.pFace->bScalable ? c.nHeight : c.pFace->nHeight * c.nMagY;
}

int CZplFonts::Ascent(const SZplFontChoice& c) {
  // A downloaded object's ascent is already in dots, so it is returned unscaled and before the
  // face is looked at.
  if (!c.strObject.empty()) return c.nObjectAscent;
  if (!c.pFace) return 0;
  return c.pFace->bScalable ? RoundDiv(static_cast<long long>(c.pFace->nAscent) * c.nHeight, 1000)
                            : c.pFace->nAscent * c.nMagY;
}

void CZplFonts::Metrics(const SZplFontChoice& c, int dpi, TEXTMETRICW& tm) {
  ENUMLOGFONTEXW font;
  int type = 0;
  Describe(c.pFace ? *c.pFace : Scalable(), dpi, font, tm, type);
  // Without a face, the scalable font's metrics at nominal size stand.
  if (!c.pFace) return;
  tm.tmHeight = CellHeight(c);
  tm.tmAscent = Ascent(c);
  // Taken from the rounded ascent so that both still add up to the height: 30 - 23 = 7.
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  if (c.pFace->bScalable) {
    tm.tmAveCharWidth = RoundDiv(static_cast<long long>(kScalableAverage) * c.nWidth, 1000);
    tm.tmMaxCharWidth = RoundDiv(750LL * c.nWidth, 1000);
  } else {
    tm.tmAveCharWidth = (c.pFace->nWidth + c.pFace->nGap) * c.nMagX;
    tm.tmMaxCharWidth = tm.tmAveCharWidth;
  }
}

char CZplFonts::Orientation(int quadrant) {
  static const char kLetters[4] = {'N', 'B', 'I', 'R'};
  // The mask keeps the index within the four letters for any quadrant value.
  return kLetters[quadrant & 3];
}

std::string CZplFonts::Command(const SZplFontChoice& c) {
  std::string out = "^A";
  // An object name takes precedence over the face's letter, and its name must then follow the
  // size.
  out += !c.strObject.empty() ? '@' : c.pFace ? c.pFace->cId : '0';
  out += Orientation(c.nQuadrant);
  out += ",";
  out += CZplText::Pair(c.nHeight, c.nWidth);
  if (!c.strObject.empty()) out += "," + c.strObject;
  return out;
}
