// The font functions of the graphics interface over fontconfig (finding faces) and FreeType
// (reading their design metrics, character maps, advances and file data), with the per-context
// state they need: the selected objects and the device capabilities.
#include "platform/gdi/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/base/Math.h"
#include "platform/text/String.h"
#include "platform/text/Utf.h"
#include "platform/gdi/Paint.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/TextRun.h"
#include "platform/modules/LazyLibrary.h"

// FreeType and fontconfig are opened the first time a font is looked for (most processes that
// print with printer fonts never are); the process's font engine below is their only user.
namespace {

// The one list feeds both the members of SFreeTypeFunctions and their binding in FreeTypeLibrary,
// so a function added here gets both. A call through Ft() to a function missing from the list does
// not compile.
#define QV_FREETYPE_FUNCTIONS(X) \
  X(FT_Done_Face) \
  X(FT_Done_FreeType) \
  X(FT_Get_Advance) \
  X(FT_Get_Char_Index) \
  X(FT_Get_First_Char) \
  X(FT_Get_Font_Format) \
  X(FT_Get_Next_Char) \
  X(FT_Get_Sfnt_Name) \
  X(FT_Get_Sfnt_Name_Count) \
  X(FT_Get_Sfnt_Table) \
  X(FT_Init_FreeType) \
  X(FT_Load_Glyph) \
  X(FT_Load_Sfnt_Table) \
  X(FT_New_Face) \
  X(FT_Outline_EmboldenXY) \
  X(FT_Outline_Transform) \
  X(FT_Render_Glyph) \
  X(FT_Select_Charmap) \
  X(FT_Set_Char_Size)

// Expanded from the list with the member macro; FreeTypeLibrary expands the same list with the
// bind macro, so a member and its binding cannot drift apart.
struct SFreeTypeFunctions {
  QV_FREETYPE_FUNCTIONS(QV_LAZY_MEMBER)
};

// Works as the FreeType list does: SFontconfigFunctions and the binding in FontconfigLibrary are
// both expanded from it.
#define QV_FONTCONFIG_FUNCTIONS(X) \
  X(FcConfigDestroy) \
  X(FcConfigSetCurrent) \
  X(FcConfigSubstitute) \
  X(FcDefaultSubstitute) \
  X(FcFini) \
  X(FcFontList) \
  X(FcFontMatch) \
  X(FcFontSetDestroy) \
  X(FcInitLoadConfigAndFonts) \
  X(FcObjectSetBuild) \
  X(FcObjectSetDestroy) \
  X(FcPatternAddBool) \
  X(FcPatternAddInteger) \
  X(FcPatternAddString) \
  X(FcPatternCreate) \
  X(FcPatternDestroy) \
  X(FcPatternGetBool) \
  X(FcPatternGetInteger) \
  X(FcPatternGetString) \
  X(FcWeightFromOpenType)

struct SFontconfigFunctions {
  QV_FONTCONFIG_FUNCTIONS(QV_LAZY_MEMBER)
};

// Null when the library cannot be loaded or lacks one of the functions.
const SFreeTypeFunctions* FreeTypeLibrary() {
  // The table is a function-local static, so the library is asked for at the first call and later
  // calls get the same answer. The list expands directly after `true`, so the bind macro has to
  // bring its own joining operator.
  static QvLazyTable<SFreeTypeFunctions> table("libfreetype.so.6", [](QvLazyLibrary& library, SFreeTypeFunctions& t) {
    return true QV_FREETYPE_FUNCTIONS(QV_LAZY_BIND);
  });
  return table.Get();
}

// Null under the same conditions as FreeTypeLibrary. The FontEngine constructor tests both and
// leaves its handles null if either is missing.
const SFontconfigFunctions* FontconfigLibrary() {
  static QvLazyTable<SFontconfigFunctions> table("libfontconfig.so.1",
                                                 [](QvLazyLibrary& library, SFontconfigFunctions& t) {
                                                   return true QV_FONTCONFIG_FUNCTIONS(QV_LAZY_BIND);
                                                 });
  return table.Get();
}

// The tables once the font engine has found both libraries: every face and configuration the
// calls below are given comes from an engine that did.
const SFreeTypeFunctions& Ft() { return *FreeTypeLibrary(); }
// Dereferences without a test, so it may be reached only behind a check of config_ or of something
// that came from it; Ft() likewise depends on library_ or an open face.
const SFontconfigFunctions& Fc() { return *FontconfigLibrary(); }

}  // namespace

// What the layer knows of one face of one font file, read once: names, design metrics in font
// units, style and character range.
struct QvFontFace {
  std::string path;
  // FreeType's combined index: the low 16 bits pick the face in a collection, the bits above them
  // the named instance of a variable face. Face 0, instance 3 is 0x30000.
  int index = 0;
  std::u16string family;    // the family as the face's own name table gives it (name 1)
  std::u16string style;     // name 2
  std::u16string fullName;  // name 4
  bool sfnt = false;
  bool cff = false;
  // GlyphOf and WithFace both go by this flag, so it has to agree with the character map
  // DescribeFace managed to select.
  bool symbol = false;  // only a symbol character map
  // Design units to the em square. ScaleFont divides by it, which is why DescribeFace puts 2048 in
  // place of a figure that is not positive.
  int unitsPerEm = 2048;
  // Together with winDescent this is the cell height a positive lfHeight is measured against;
  // DescribeFace makes sure the sum is above zero.
  int winAscent = 0;  // the cell above and below the baseline
  int winDescent = 0;
  int lineAscent = 0;  // the typographic line, for the external leading
  // Counted downwards as a positive number, the reverse of the sign FreeType and the hhea table
  // use.
  int lineDescent = 0;
  int lineGap = 0;
  // At least 1 once DescribeFace is done, because ScaleFont divides a requested lfWidth by it.
  int avgWidth = 0;
  int maxAdvance = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool fixedPitch = false;
  BYTE familyBits = FF_DONTCARE;
  // For a symbol face the range is given in codes folded down from F000..F0FF, so it can be
  // compared with ordinary 8-bit characters.
  WCHAR firstChar = 0x20;
  WCHAR lastChar = 0xFF;
  WCHAR defaultChar = 0x20;
  WCHAR breakChar = 0x20;
  DWORD unicodeRanges[4] = {};
  DWORD codePages[2] = {};
};

// Gives FaceOf the slot in which a font keeps its realised face, so that a font is matched once
// and not at each measurement.
struct QvFontAccess {
  static std::shared_ptr<const QvFontFace>& Face(QvFont& font) { return font.face_; }
};

namespace {

constexpr size_t kOpenFaceLimit = 8;    // FreeType faces kept open
// On reaching this size the whole cache is dropped and refilled by later lookups; there is no
// order of age to keep.
constexpr size_t kMatchCacheLimit = 512;
constexpr int64_t kHeightLimit = 1 << 24;  // pixel sizes beyond this are clamped

// Folds unit by unit, so the length stays the same and the result can serve as a cache key as well
// as for comparison.
std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = QvFoldCase(c);
  return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) { return FoldName(a) == FoldName(b); }

// The loop has no step of its own: QvNextUtf16 moves i past the one or two units it reads.
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) QvAppendUtf8(out, QvNextUtf16(text, i));
  return out;
}

// Decodes NUL-terminated UTF-8 and puts U+FFFD where a sequence breaks off; null gives an empty
// string. For E2 82 AC the lead leaves 2 with two bytes to come, then 0x82, then 0x20AC.
std::u16string FromUtf8(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t cp = *p++;
    int more = 0;
    if (cp >= 0xF0 && cp <= 0xF4) {
      cp &= 0x07, more = 3;
    } else if (cp >= 0xE0) {
      cp &= 0x0F, more = 2;
    } else if (cp >= 0xC2 && cp < 0xE0) {
      cp &= 0x1F, more = 1;
    } else if (cp >= 0x80) {
      // A continuation byte without a lead, or the leads C0 and C1, which could only spell
      // overlong forms.
      cp = 0xFFFD;
    }
    for (; more > 0; --more) {
      // The offending byte is not consumed, so it is decoded afresh as the start of the next
      // character. This also stops at the terminating NUL, which is no continuation byte, so a
      // truncated name is not read past its end.
      if ((*p & 0xC0) != 0x80) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (*p++ & 0x3F);
    }
    // Surrogate code points and values past the last Unicode one have no UTF-16 form of their own,
    // so they become U+FFFD before the append.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    QvAppendUtf16(out, cp);
  }
  return out;
}

// The face name as a LOGFONTW holds it: up to the NUL, at most LF_FACESIZE characters.
std::u16string FaceNameOf(const WCHAR* name) {
  if (!name) return {};
  return std::u16string(name, qv_wcsnlen(name, LF_FACESIZE));
}

// Cuts a long name and ends it with a NUL in every case. The capacity counts the NUL and must be
// at least 1, since capacity - 1 would wrap at 0.
void CopyName(WCHAR* dst, size_t capacity, std::u16string_view src) {
  const size_t n = std::min(src.size(), capacity - 1);
  std::copy_n(src.data(), n, dst);
  dst[n] = 0;
}

// Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2, and clamps to the int range, because
// converting a double outside it is undefined.
int RoundToInt(double v) {
  const double r = std::floor(v + 0.5);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// Names of an sfnt name table: the Windows Unicode records (US English first), else the
// Macintosh Roman ones.
std::u16string SfntName(FT_Face face, FT_UShort nameId) {
  const FT_UInt count = Ft().FT_Get_Sfnt_Name_Count(face);
  // Scores rank the candidates: 4 for Windows US English, 3 for another Windows language, 2 for
  // Macintosh Roman English. Only a strictly higher score replaces the best, so among equals the
  // first record in the table stays.
  int bestScore = 0;
  std::u16string best;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (Ft().FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != nameId || !n.string) continue;
    std::u16string text;
    int score = 0;
    if (n.platform_id == TT_PLATFORM_MICROSOFT &&
        (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_SYMBOL_CS)) {
      score = n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
      // The Windows strings are big-endian UTF-16: bytes 00 41 give U+0041. The k + 1 bound leaves
      // out an odd byte at the end instead of reading beyond the string.
      for (FT_UInt k = 0; k + 1 < n.string_len; k += 2)
        text += static_cast<char16_t>((n.string[k] << 8) | n.string[k + 1]);
    } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN &&
               n.language_id == TT_MAC_LANGID_ENGLISH) {
      score = 2;
      // Each byte is taken as the character of the same number, which is right for the ASCII part
      // of Mac Roman.
      for (FT_UInt k = 0; k < n.string_len; ++k) text += static_cast<char16_t>(n.string[k]);
    } else {
      continue;
    }
    // A name stops at an embedded NUL.
    text.resize(std::min(text.size(), text.find(u'\0')));
    // An empty name does not count, so a blank record cannot push out a usable one of a lower
    // score.
    if (score > bestScore && !text.empty()) {
      bestScore = score;
      best = std::move(text);
    }
  }
  return best;
}

// The family bits of tmPitchAndFamily from the PANOSE classification, else the IBM class.
BYTE FamilyBits(const TT_OS2* os2, bool fixedPitch) {
  if (fixedPitch) return FF_MODERN;
  if (!os2) return FF_DONTCARE;
  switch (os2->panose[0]) {
    case 2:  // Latin text
      // PANOSE proportion 9 is monospaced, the same test DescribeFace uses for fixedPitch.
      if (os2->panose[3] == 9) return FF_MODERN;
      // Serif styles 11 to 15 are the sans-serif ones, 2 to 10 those with serifs; 0 and 1 say
      // nothing about it.
      if (os2->panose[1] >= 11 && os2->panose[1] <= 15) return FF_SWISS;
      if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return FF_ROMAN;
      break;
    case 3:
      return FF_SCRIPT;
    case 4:
    case 5:
      return FF_DECORATIVE;
    default:
      break;
  }
  switch (os2->sFamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return FF_ROMAN;
    case 8:
      return FF_SWISS;
    case 10:
      return FF_SCRIPT;
    case 9:
    case 12:
      return FF_DECORATIVE;
    default:
      return FF_DONTCARE;
  }
}

// The glyph of a character; a symbol face maps U+0020..U+00FF onto its F020..F0FF range.
FT_UInt GlyphOf(FT_Face face, const QvFontFace& facts, char32_t ch) {
  FT_UInt g = Ft().FT_Get_Char_Index(face, ch);
  if (g == 0 && facts.symbol && ch < 0x100) g = Ft().FT_Get_Char_Index(face, 0xF000 | ch);
  return g;
}

// Reads the facts of an open face.
std::shared_ptr<QvFontFace> DescribeFace(FT_Face face, const std::string& path, int index) {
  auto f = std::make_shared<QvFontFace>();
  f->path = path;
  f->index = index;
  f->sfnt = FT_IS_SFNT(face);
  const char* format = Ft().FT_Get_Font_Format(face);
  f->cff = format && std::strcmp(format, "CFF") == 0;
  f->unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;

  if (f->sfnt) {
    f->family = SfntName(face, TT_NAME_ID_FONT_FAMILY);
    f->style = SfntName(face, TT_NAME_ID_FONT_SUBFAMILY);
    f->fullName = SfntName(face, TT_NAME_ID_FULL_NAME);
  }
  // Fonts without a name table, and name tables without a readable record, fall back on the names
  // FreeType gives.
  if (f->family.empty()) f->family = FromUtf8(face->family_name);
  if (f->style.empty()) f->style = face->style_name ? FromUtf8(face->style_name) : u"Regular";
  if (f->fullName.empty()) f->fullName = f->family + u" " + f->style;
  // A LOGFONTW holds LF_FACESIZE - 1 characters and the NUL. Cutting the family here keeps the
  // stored name equal to the one an enumeration hands out, so that asking for it again matches.
  if (f->family.size() >= LF_FACESIZE) f->family.resize(LF_FACESIZE - 1);

  const auto* os2 = static_cast<const TT_OS2*>(Ft().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an OS/2 table that is not there with version 0xFFFF; from here on a null os2
  // means there is none.
  if (os2 && os2->version == 0xFFFFu) os2 = nullptr;
  const auto* hhea = static_cast<const TT_HoriHeader*>(Ft().FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));

  f->lineAscent = hhea ? hhea->Ascender : face->ascender;
  // The descender is negative below the baseline in both sources, so it is negated: -434 becomes
  // 434.
  f->lineDescent = hhea ? -hhea->Descender : -face->descender;
  // Without hhea the gap is what the line height has beyond ascent and descent: height 1200,
  // ascender 900 and descender -250 leave 50.
  f->lineGap = hhea ? hhea->Line_Gap : std::max(0, face->height - face->ascender + face->descender);
  if (f->lineDescent < 0) f->lineDescent = 0;
  // The cell comes from the first source with a positive sum: the Windows figures of OS/2, the
  // typographic line, the bounding box, and last a split of the em.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    f->winAscent = os2->usWinAscent;
    f->winDescent = os2->usWinDescent;
  } else if (f->lineAscent + f->lineDescent > 0) {
    f->winAscent = f->lineAscent;
    f->winDescent = f->lineDescent;
  } else if (face->bbox.yMax - face->bbox.yMin > 0) {
    f->winAscent = std::max<int>(0, static_cast<int>(face->bbox.yMax));
    f->winDescent = std::max<int>(0, static_cast<int>(-face->bbox.yMin));
  }
  if (f->winAscent + f->winDescent <= 0) {
    // Four fifths above the baseline and the rest below, taken by subtraction so that the two add
    // up to the em: 2048 gives 1638 and 410.
    f->winAscent = f->unitsPerEm * 4 / 5;
    f->winDescent = f->unitsPerEm - f->winAscent;
  }

  f->maxAdvance = face->max_advance_width > 0 ? face->max_advance_width : f->unitsPerEm;
  f->fixedPitch = FT_IS_FIXED_WIDTH(face) || (os2 && os2->panose[0] == 2 && os2->panose[3] == 9);
  f->familyBits = FamilyBits(os2, f->fixedPitch);

  int weight = os2 ? os2->usWeightClass : 0;
  // A weight class of 7 becomes 700. A value still outside 1..1000 is given up for the bold flag
  // of the face.
  if (weight > 0 && weight < 10) weight *= 100;  // the old 1..9 scale
  if (weight <= 0 || weight > 1000) weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
  f->weight = weight;
  // Bit 0 of fsSelection marks an italic face; either sign is enough.
  f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 || (os2 && (os2->fsSelection & 1));
  if (os2) {
    f->unicodeRanges[0] = static_cast<DWORD>(os2->ulUnicodeRange1);
    f->unicodeRanges[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
    f->unicodeRanges[2] = static_cast<DWORD>(os2->ulUnicodeRange3);
    f->unicodeRanges[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
    // The code page fields came with version 1 of the table; for version 0 they stay zero.
    if (os2->version >= 1) {
      f->codePages[0] = static_cast<DWORD>(os2->ulCodePageRange1);
      f->codePages[1] = static_cast<DWORD>(os2->ulCodePageRange2);
    }
  }

  // The character range from the character map (the basic plane; symbol codes as 0x00..0xFF).
  if (Ft().FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    if (Ft().FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) f->symbol = true;
  }
  FT_UInt glyph = 0;
  FT_ULong code = Ft().FT_Get_First_Char(face, &glyph);
  bool any = false;
  FT_ULong first = 0, last = 0;
  // The walk ends when FreeType returns glyph 0 for the end of the map, or at the first code past
  // the basic plane.
  while (glyph != 0 && code <= 0xFFFF) {
    FT_ULong c = code;
    // First and last are tracked by comparison and not taken from the ends of the walk, because
    // folding F020 to 0x20 can put a later code below an earlier one.
    if (f->symbol && c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
    if (!any || c < first) first = c;
    if (!any || c > last) last = c;
    any = true;
    code = Ft().FT_Get_Next_Char(face, code, &glyph);
  }
  if (any) {
    f->firstChar = static_cast<WCHAR>(first);
    f->lastChar = static_cast<WCHAR>(last);
  }
  // A face without a space breaks at its first character instead. GlyphOf needs the symbol flag
  // set above to find the space of a symbol face at F020.
  f->breakChar = GlyphOf(face, *f, 0x20) ? 0x20 : f->firstChar;
  // The OS/2 default character exists from version 2 on, and zero there means none was named.
  f->defaultChar = (os2 && os2->version >= 2 && os2->usDefaultChar) ? static_cast<WCHAR>(os2->usDefaultChar)
                                                                    : f->breakChar;

  // The average width: the face's own figure, else the mean advance of the Latin letters.
  f->avgWidth = os2 ? os2->xAvgCharWidth : 0;
  if (f->avgWidth <= 0) {
    int64_t sum = 0, n = 0;
    for (char32_t c = u'a'; c <= u'z'; ++c) {
      FT_Fixed adv = 0;
      const FT_UInt g = GlyphOf(face, *f, c);
      if (g && Ft().FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) == 0) sum += adv, ++n;
    }
    // With no Latin letters either, half the widest advance serves; the line after it guards
    // against a result of zero.
    f->avgWidth = n ? static_cast<int>(sum / n) : f->maxAdvance / 2;
  }
  if (f->avgWidth <= 0) f->avgWidth = std::max(1, f->unitsPerEm / 2);
  return f;
}

// One logical font measured at one resolution.
struct Scaled {
  std::shared_ptr<const QvFontFace> face;
  // Differs from sy only when the font asks for a width of its own.
  double sx = 0;  // pixels per font unit
  double sy = 0;
  // Height of the em square in pixels; the cell height less this is the internal leading.
  int emPixels = 0;
  bool boldSim = false;
  TEXTMETRICW tm{};
};

// Turns the size asked for into a scale and fills the text metrics with it. A negative lfHeight is
// the em height, a positive one the cell height, and 0 stands for 12 points: at 96 dpi that is
// MulDiv(12, 96, 72) = 16, so -16, and with 2048 units to the em sy is 16/2048. The facts must
// have a positive cell, em and average width, as DescribeFace leaves them.
Scaled ScaleFont(const std::shared_ptr<const QvFontFace>& face, const LOGFONTW& lf, int dpiX, int dpiY) {
  Scaled s;
  const QvFontFace& f = *face;
  const int64_t cell = int64_t{f.winAscent} + f.winDescent;
  int64_t height = lf.lfHeight;
  if (height == 0) height = -MulDiv(12, dpiY > 0 ? dpiY : QV_SCREEN_DPI, 72);
  height = std::clamp<int64_t>(height, -kHeightLimit, kHeightLimit);
  if (height < 0) {
    s.sy = static_cast<double>(-height) / f.unitsPerEm;
    s.emPixels = static_cast<int>(-height);
  } else {
    // With ascent 1854, descent 434 and height 20 the scale is 20/2288, the em comes to 18 pixels
    // and the ascent to 16.
    s.sy = static_cast<double>(height) / static_cast<double>(cell);
    s.emPixels = RoundToInt(s.sy * f.unitsPerEm);
  }
  // The sign of lfWidth is ignored. Widening to 64 bits first makes the absolute value of the
  // lowest int fit.
  const int64_t width = std::min<int64_t>(std::llabs(int64_t{lf.lfWidth}), kHeightLimit);
  s.sx = width > 0 ? static_cast<double>(width) / f.avgWidth : s.sy;

  TEXTMETRICW& tm = s.tm;
  tm.tmAscent = RoundToInt(f.winAscent * s.sy);
  // For a cell height the descent is the remainder, not rounded by itself, so that tmHeight comes
  // out at the number asked for: 20 - 16 = 4 in the case above.
  tm.tmDescent = height > 0 ? static_cast<LONG>(height - tm.tmAscent) : RoundToInt(f.winDescent * s.sy);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - s.emPixels);
  const int64_t lineUnits = int64_t{f.lineAscent} + f.lineDescent + f.lineGap;
  // The typographic line is compared with the cell; a line no taller than the cell gives no
  // external leading.
  tm.tmExternalLeading = std::max(0, RoundToInt(static_cast<double>(lineUnits - cell) * s.sy));
  // Bold is simulated when the request is 600 or more and the face is lighter than that: 700 on a
  // face of 400, but not on one of 600. The extra pixel here matches the one AdvanceOf adds and
  // the one RenderGlyph thickens the outline by.
  s.boldSim = lf.lfWeight >= 600 && f.weight < 600;
  const int extra = s.boldSim ? 1 : 0;
  tm.tmAveCharWidth = RoundToInt(f.avgWidth * s.sx) + extra;
  tm.tmMaxCharWidth = RoundToInt(f.maxAdvance * s.sx) + extra;
  tm.tmWeight = s.boldSim ? FW_BOLD : f.weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = dpiX;
  tm.tmDigitizedAspectY = dpiY;
  tm.tmFirstChar = f.firstChar;
  tm.tmLastChar = f.lastChar;
  tm.tmDefaultChar = f.defaultChar;
  tm.tmBreakChar = f.breakChar;
  tm.tmItalic = (f.italic || lf.lfItalic) ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  BYTE pitch = f.familyBits;
  if (!f.fixedPitch) pitch |= TMPF_FIXED_PITCH;  // the bit means variable pitch
  pitch |= TMPF_VECTOR;
  if (f.sfnt) pitch |= TMPF_TRUETYPE;
  tm.tmPitchAndFamily = pitch;
  tm.tmCharSet = f.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
  s.face = face;
  return s;
}

// The faces that windows and dialogs ask for by name resolve through one table to one
// metric-compatible free face, so that dialog units and window sizes are the same everywhere.
std::u16string SubstituteFace(const std::u16string& name) {
  static const char16_t* const kWindowFaces[] = {u"MS Shell Dlg",         u"MS Shell Dlg 2", u"Arial",
                                                 u"Tahoma",               u"MS Sans Serif",  u"Microsoft Sans Serif",
                                                 u"Segoe UI"};
  // Comparison is without case and of the whole name. Match calls this before it builds its key,
  // so these names share their cache entries, and GetTextFaceW reports the family of the face
  // found and not the name asked for.
  for (const char16_t* face : kWindowFaces)
    if (QvCompareNoCase(name.c_str(), face) == 0) return u"Liberation Sans";
  return name;
}

// The process's FreeType library, fontconfig configuration and caches; every use of them is
// under its lock.

class FontEngine {
 public:
  // The engine is reached by pointer and not destroyed, so code that runs late in the exit still
  // finds a valid object with a valid mutex.
  static FontEngine& Get() {
    // The object lives to process exit, after every static user; its FreeType and fontconfig
    // resources are handed back at exit, after which no face is found any more.
    static FontEngine* engine = new FontEngine;
    // A static whose destructor runs at exit. Being local to a member function, it may call the
    // private Shutdown.
    static struct Closer {
      ~Closer() { engine->Shutdown(); }
    } closer;
    return *engine;
  }

  // Callers hold this around Match, AllFaces, WithFace and the private file calls; those do not
  // lock for themselves. The mutex is not recursive, so code running under it must not come back
  // through a function that takes it.
  std::mutex& Lock() { return lock_; }

  // The face for a logical font, or null when no face is installed at all.
  std::shared_ptr<const QvFontFace> Match(const LOGFONTW& lf) {
    // The key holds what the choice depends on: folded name, weight and italic with the pitch and
    // family byte. Size is left out since a face serves at any size. A null result is cached too,
    // until the matches are cleared.
    const std::u16string name = SubstituteFace(FaceNameOf(lf.lfFaceName));
    const int weight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
    const bool italic = lf.lfItalic != 0;
    std::u16string key = FoldName(name);
    // The NUL ends the name, which cannot contain one, so name and weight cannot run into each
    // other. The weight takes two units because a char16_t holds half of it.
    key += u'\0';
    key += static_cast<char16_t>(weight & 0xFFFF);
    key += static_cast<char16_t>(static_cast<uint32_t>(weight) >> 16);
    // Italic goes at 0x100, just above the byte of pitch and family bits.
    key += static_cast<char16_t>((italic ? 0x100 : 0) | lf.lfPitchAndFamily);
    auto it = matches_.find(key);
    if (it != matches_.end()) return it->second;

    std::shared_ptr<const QvFontFace> chosen;
    if (!name.empty()) chosen = MatchFamily(name, weight, italic);
    if (!chosen) chosen = MatchFallback(name, lf.lfPitchAndFamily, weight, italic);
    if (matches_.size() >= kMatchCacheLimit) matches_.clear();
    matches_.emplace(std::move(key), chosen);
    return chosen;
  }

  // Every installed outline face, read once.
  std::vector<std::shared_ptr<const QvFontFace>> AllFaces() {
    std::vector<std::shared_ptr<const QvFontFace>> out;
    if (config_) {
      FcPattern* pattern = Fc().FcPatternCreate();
      Fc().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      out = ListFaces(pattern);
      Fc().FcPatternDestroy(pattern);
    }
    // Private faces are added by hand since fontconfig is not told of them.
    for (const auto& file : privateFiles_) out.insert(out.end(), file.faces.begin(), file.faces.end());
    return out;
  }

  // Runs fn(face, facts) on the open FreeType face of a file; false when it cannot be opened.
  template <class Fn>
  bool WithFace(const QvFontFace& facts, Fn&& fn) {
    // The handle belongs to the open list and may be closed when later faces are opened, so fn
    // must not keep it or open other faces while using it.
    FT_Face face = Open(facts.path, facts.index);
    if (!face) return false;
    // The map is selected on each use to match the symbol flag, because GlyphOf looks characters
    // up in whichever map the face has selected.
    if (facts.symbol) {
      Ft().FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
    } else {
      Ft().FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    }
    fn(face);
    return true;
  }

 private:
  // If either library is missing both handles stay null, and Open, ListFaces' callers and the
  // private file calls then avoid Ft() and Fc().
  FontEngine() {
    // Without either library no face is ever found, as on a machine with no fonts installed.
    if (!FreeTypeLibrary() || !FontconfigLibrary()) return;
    if (Ft().FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    config_ = Fc().FcInitLoadConfigAndFonts();
    // The calls that take no configuration use this one too, instead of loading their own.
    if (config_) Fc().FcConfigSetCurrent(config_);
  }

 public:
  // Makes the faces of a font file known to this process; the number of faces, 0 when the file
  // holds none that FreeType reads. Only FreeType reads the file: fontconfig never parses a file
  // that an application hands in, its own scanner is not written for hostile input.
  int AddPrivateFile(const std::string& path) {
    if (!library_) return 0;
    // A file of the same path may have new contents, so its open faces and remembered facts go
    // before it is read again.
    Forget(path);
    FT_Face probe = nullptr;
    // Index -1 asks FreeType just to recognise the file and count its faces; the probe is closed
    // at once.
    if (Ft().FT_New_Face(library_, path.c_str(), -1, &probe) != 0) return 0;
    // The face number has 16 bits of the combined index, so a larger count could not be addressed.
    const int faces = probe->num_faces > 0 ? static_cast<int>(std::min<FT_Long>(probe->num_faces, 0xFFFF)) : 0;
    Ft().FT_Done_Face(probe);
    PrivateFile file{path, {}};
    for (int i = 0; i < faces; ++i) {
      FT_Face face = Open(path, i);
      if (!face) continue;
      // A variable face stands for itself through its named instances, as the installed ones do.
      const int instances = static_cast<int>((face->style_flags >> 16) & 0x7FFF);
      if (instances == 0) {
        if (auto facts = Describe(path, i)) file.faces.push_back(std::move(facts));
      }
      // Instances count from 1, since 0 in the upper bits means the face without an instance: the
      // second instance of face 0 is index 0x20000.
      for (int n = 1; n <= instances; ++n)
        if (auto facts = Describe(path, i | (n << 16))) file.faces.push_back(std::move(facts));
    }
    // Forget also clears the failures Describe has remembered, so that the path can be tried again
    // later.
    if (file.faces.empty()) {
      Forget(path);
      return 0;
    }
    // Adding a path again replaces its record, so there is one per path and a single removal
    // undoes repeated adds.
    privateFiles_.erase(std::remove_if(privateFiles_.begin(), privateFiles_.end(),
                                       [&](const PrivateFile& f) { return f.path == path; }),
                        privateFiles_.end());
    privateFiles_.push_back(std::move(file));
    matches_.clear();
    // Counts the faces in the file, not the named instances put into the list.
    return faces;
  }

  // The path has to be spelled as it was when added. Fonts that have already realised a face of
  // this file keep its facts through their own shared pointer; later matches no longer find it.
  bool RemovePrivateFile(const std::string& path) {
    auto it = std::find_if(privateFiles_.begin(), privateFiles_.end(),
                           [&](const PrivateFile& f) { return f.path == path; });
    if (it == privateFiles_.end()) return false;
    privateFiles_.erase(it);
    Forget(path);
    return true;
  }

 private:

  void Shutdown() {
    std::lock_guard<std::mutex> g(lock_);
    // Faces are closed before the library that made them, since ending the library frees them as
    // well. If the libraries were not loaded the list is empty and both handles are null, so
    // nothing here calls through a missing table.
    for (auto& entry : open_) Ft().FT_Done_Face(entry.second);
    open_.clear();
    if (library_) Ft().FT_Done_FreeType(library_);
    library_ = nullptr;
    if (config_) {
      Fc().FcConfigDestroy(config_);
      Fc().FcFini();
    }
    config_ = nullptr;
  }

  // Drops what is known of a file, and every choice that may change with it.
  void Forget(const std::string& path) {
    for (auto it = open_.begin(); it != open_.end();) {
      // The newline from FaceKey is part of the comparison, so forgetting "a.tt" leaves "a.ttf"
      // alone, and one pass catches every index of the file.
      if (it->first.compare(0, path.size() + 1, path + '\n') == 0) {
        Ft().FT_Done_Face(it->second);
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = facts_.begin(); it != facts_.end();)
      it = it->first.compare(0, path.size() + 1, path + '\n') == 0 ? facts_.erase(it) : std::next(it);
    matches_.clear();
  }

  static std::string FaceKey(const std::string& path, int index) { return path + '\n' + std::to_string(index); }

  // An open face from the LRU list of open faces.
  FT_Face Open(const std::string& path, int index) {
    if (!library_) return nullptr;
    const std::string key = FaceKey(path, index);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (it->first == key) {
        // A hit moves to the front without invalidating anything, so the back of the list is the
        // face unused for longest.
        open_.splice(open_.begin(), open_, it);
        return open_.front().second;
      }
    }
    FT_Face face = nullptr;
    if (Ft().FT_New_Face(library_, path.c_str(), index, &face) != 0) return nullptr;
    // Room is made only after the new face has opened, so a file that fails does not cost a good
    // one its place.
    if (open_.size() >= kOpenFaceLimit) {
      Ft().FT_Done_Face(open_.back().second);
      open_.pop_back();
    }
    open_.emplace_front(key, face);
    return face;
  }

  // Facts are kept without a limit, unlike open faces, so listing the installed fonts opens each
  // file for the first listing and later ones come from memory.
  std::shared_ptr<const QvFontFace> Describe(const std::string& path, int index) {
    const std::string key = FaceKey(path, index);
    auto it = facts_.find(key);
    if (it != facts_.end()) return it->second;
    std::shared_ptr<const QvFontFace> facts;
    if (FT_Face face = Open(path, index)) facts = DescribeFace(face, path, index);
    facts_.emplace(key, facts);  // a file that does not open is remembered as such
    return facts;
  }

  // The pattern stays with the caller, who destroys it. Needs a configuration, so callers test
  // config_ first.
  std::vector<std::shared_ptr<const QvFontFace>> ListFaces(FcPattern* pattern) {
    std::vector<std::shared_ptr<const QvFontFace>> out;
    FcObjectSet* objects = Fc().FcObjectSetBuild(FC_FILE, FC_INDEX, FC_VARIABLE, nullptr);
    FcFontSet* set = Fc().FcFontList(config_, pattern, objects);
    Fc().FcObjectSetDestroy(objects);
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      FcBool variable = FcFalse;
      // The string belongs to the font set. Describe copies it into its key and facts, which has
      // to happen before the set is destroyed below.
      if (Fc().FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      Fc().FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      // A variable font is listed once more as a whole; its named instances stand for it.
      if (Fc().FcPatternGetBool(set->fonts[i], FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
      if (auto facts = Describe(reinterpret_cast<const char*>(file), index)) out.push_back(std::move(facts));
    }
    Fc().FcFontSetDestroy(set);
    return out;
  }

  // A wrong slant costs 10000, more than weights within 1000 can differ by. Looking for upright
  // 700, an upright 400 is at 300 and an italic 700 at 10000, so the upright one wins and gets its
  // bold simulated.
  static int StyleDistance(const QvFontFace& f, int weight, bool italic) {
    return (f.italic != italic ? 10000 : 0) + std::abs(f.weight - weight);
  }

  // Null for an empty list. The first of equally close faces stays, so the order of the list
  // decides ties.
  static std::shared_ptr<const QvFontFace> Closest(const std::vector<std::shared_ptr<const QvFontFace>>& faces,
                                                   int weight, bool italic) {
    std::shared_ptr<const QvFontFace> best;
    for (const auto& f : faces) {
      if (!best || StyleDistance(*f, weight, italic) < StyleDistance(*best, weight, italic)) best = f;
    }
    return best;
  }

  // The closest style among the faces of the named family (by the faces' own family names;
  // failing that, among the faces fontconfig files under that name).
  std::shared_ptr<const QvFontFace> MatchFamily(const std::u16string& name, int weight, bool italic) {
    std::vector<std::shared_ptr<const QvFontFace>> listed;
    if (config_) {
      const std::string utf8 = ToUtf8(name);
      FcPattern* pattern = Fc().FcPatternCreate();
      Fc().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
      Fc().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      listed = ListFaces(pattern);
      Fc().FcPatternDestroy(pattern);
    }
    for (const auto& file : privateFiles_)
      for (const auto& f : file.faces)
        if (SameName(f->family, name)) listed.push_back(f);
    // fontconfig can file a face under several names, so faces whose own family is the one asked
    // for are preferred, and the others serve only if there are none.
    std::vector<std::shared_ptr<const QvFontFace>> exact;
    for (const auto& f : listed)
      if (SameName(f->family, name)) exact.push_back(f);
    return Closest(exact.empty() ? listed : exact, weight, italic);
  }

  // fontconfig's best face for the name (its aliases and substitutions), then for the generic
  // family the pitch and family bits ask for (sans-serif by default).
  std::shared_ptr<const QvFontFace> MatchFallback(const std::u16string& name, BYTE pitchAndFamily, int weight,
                                                  bool italic) {
    // Without a configuration the private faces are all there is to choose from.
    if (!config_) return Closest(AllFaces(), weight, italic);
    const char* generic = "sans-serif";
    // The low two bits carry the pitch and the high four the family; fixed pitch is looked at
    // first, so it outweighs a roman family.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) {
      generic = "monospace";
    } else if ((pitchAndFamily & 0xF0) == FF_ROMAN) {
      generic = "serif";
    }
    FcPattern* pattern = Fc().FcPatternCreate();
    // The name goes in ahead of the generic family, as fontconfig prefers earlier families.
    if (!name.empty()) {
      const std::string utf8 = ToUtf8(name);
      Fc().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    }
    Fc().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    // fontconfig has a weight scale of its own, where 400 becomes 80 and 700 becomes 200, hence
    // the conversion; the clamp keeps the argument in the range it is defined for.
    Fc().FcPatternAddInteger(pattern, FC_WEIGHT, Fc().FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    Fc().FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    Fc().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: the first brings in the configured aliases,
    // the second fills in what the pattern leaves open.
    Fc().FcConfigSubstitute(config_, pattern, FcMatchPattern);
    Fc().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = Fc().FcFontMatch(config_, pattern, &result);
    Fc().FcPatternDestroy(pattern);
    std::shared_ptr<const QvFontFace> chosen;
    // The matched pattern is a new one and is destroyed here, after Describe has copied the path
    // out of it.
    if (match) {
      FcChar8* file = nullptr;
      int index = 0;
      if (Fc().FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        Fc().FcPatternGetInteger(match, FC_INDEX, 0, &index);
        chosen = Describe(reinterpret_cast<const char*>(file), index);
      }
      Fc().FcPatternDestroy(match);
    }
    // Reached when there was no match or FreeType could not open the file it named. Null now means
    // that no face can be read at all.
    if (!chosen) {
      // Whatever outline face there is.
      auto all = AllFaces();
      chosen = Closest(all, weight, italic);
    }
    return chosen;
  }

  std::mutex lock_;
  FT_Library library_ = nullptr;
  FcConfig* config_ = nullptr;
  // Most recently used at the front; the key is the one FaceKey makes.
  std::list<std::pair<std::string, FT_Face>> open_;
  // A null value records a file that could not be opened.
  std::unordered_map<std::string, std::shared_ptr<const QvFontFace>> facts_;
  std::unordered_map<std::u16string, std::shared_ptr<const QvFontFace>> matches_;
  struct PrivateFile {
    std::string path;
    std::vector<std::shared_ptr<const QvFontFace>> faces;
  };
  // In the order of adding, which also settles ties between private faces in Closest.
  std::vector<PrivateFile> privateFiles_;
};

// ---- Device contexts made here, and the per-context state of every context ----

const LOGFONTW& DefaultLogFont() {
  // Height 0 makes this 12 points at the resolution of the context, and with no face name the
  // match goes by the swiss family, which leads to the sans-serif default.
  static const LOGFONTW lf = [] {
    LOGFONTW f{};
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    return f;
  }();
  return lf;
}

// The font every context starts with. Its object is kept here too, so that the handle keeps
// working for the contexts that hold it.
struct DefaultFont {
  std::shared_ptr<QvFont> font;
  HFONT handle;
};
// Made on first use and not destroyed, so the handle stays usable during exit. bStock is set
// before the handle is handed out.
const DefaultFont& TheDefaultFont() {
  static const DefaultFont* d = [] {
    auto font = std::make_shared<QvFont>(DefaultLogFont());
    font->bStock = true;
    auto* out = new DefaultFont{font, reinterpret_cast<HFONT>(QvMakeGdiHandle(font))};
    return out;
  }();
  return *d;
}

// The default font is answered from its own record and not looked up in the handle table. Null
// comes back for a handle that is no font, without setting an error.
std::shared_ptr<QvFont> LookupFont(HGDIOBJ handle) {
  if (!handle) return nullptr;
  const DefaultFont& d = TheDefaultFont();
  if (handle == reinterpret_cast<HGDIOBJ>(d.handle)) return d.font;
  return QvLookupGdiObjectAs<QvFont>(handle);
}

// Runs fn(state, context) for a context under the drawing lock; false (ERROR_INVALID_HANDLE)
// for a handle that is none.
struct DcTable {
  static DcTable& Get() {
    static DcTable table;
    return table;
  }
  template <class Fn>
  bool With(HDC dc, Fn&& fn) {
    // The mutex is recursive, so fn may call functions that take it again. The shared pointer
    // keeps the context alive while fn runs, even if its handle is deleted meanwhile.
    std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
    std::shared_ptr<QvDeviceContext> object = QvLookupDC(dc);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    fn(object->state, *object);
    return true;
  }
};
using DcState = QvDcState;

// A value set for the context wins over a derived one. Resolution and size are settled first
// because others follow from them: a set HORZRES also changes HORZSIZE and PHYSICALWIDTH unless
// those are set themselves.
int DefaultCaps(const QvDeviceContext& dc, int index, const std::map<int, int>& caps) {
  auto cap = [&](int i, int fallback) {
    auto it = caps.find(i);
    return it == caps.end() ? fallback : it->second;
  };
  const int dpiX = cap(LOGPIXELSX, QV_SCREEN_DPI);
  const int dpiY = cap(LOGPIXELSY, QV_SCREEN_DPI);
  const int width = cap(HORZRES, dc.Width());
  const int height = cap(VERTRES, dc.Height());
  switch (index) {
    case LOGPIXELSX:
      return dpiX;
    case LOGPIXELSY:
      return dpiY;
    case HORZRES:
      return width;
    case VERTRES:
      return height;
    default:
      break;
  }
  auto it = caps.find(index);
  if (it != caps.end()) return it->second;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Millimetres from pixels: 1920 pixels at 96 dpi are 1920 * 254 / 960 = 508. A resolution of
      // zero or less gives 0 instead of a bad division.
      return dpiX > 0 ? MulDiv(width, 254, dpiX * 10) : 0;
    case VERTSIZE:
      return dpiY > 0 ? MulDiv(height, 254, dpiY * 10) : 0;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      return -1;
    case NUMFONTS:
      return 0;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      // The diagonal of a 36 by 36 pixel aspect: 50.9, rounded.
      return 51;
    case PHYSICALWIDTH:
      return width;
    case PHYSICALHEIGHT:
      return height;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
      return 0;
    default:
      return 0;
  }
}

// The selected font of a context and the context's resolution.
struct Selection {
  // A shared reference, so the font stays valid after the drawing lock is released, even if
  // another is selected.
  std::shared_ptr<QvFont> font;
  int dpiX = QV_SCREEN_DPI;
  int dpiY = QV_SCREEN_DPI;
};

bool SelectionOf(HDC dc, Selection& out) {
  return DcTable::Get().With(dc, [&](DcState& s, const QvDeviceContext& object) {
    out.font = s.font;
    out.dpiX = DefaultCaps(object, LOGPIXELSX, s.caps);
    out.dpiY = DefaultCaps(object, LOGPIXELSY, s.caps);
  });
}

// The realised face of a font (under the engine's lock); null with ERROR_FILE_NOT_FOUND when no
// face is installed.
std::shared_ptr<const QvFontFace> FaceOf(FontEngine& engine, QvFont& font) {
  // A reference to the font's own slot, so the match is stored in the font. A failure leaves the
  // slot null, and the next call asks the engine again.
  std::shared_ptr<const QvFontFace>& face = QvFontAccess::Face(font);
  if (!face) face = engine.Match(font.LogFont());
  if (!face) SetLastError(ERROR_FILE_NOT_FOUND);
  return face;
}

// Runs fn(scaled, face) with the selected font of the context measured at its resolution and its
// FreeType face open (face null when only the metrics are needed); false on failure, with the
// last error set.
template <class Fn>
bool WithScaledFont(HDC dc, bool needFace, Fn&& fn) {
  // The selection is copied under the drawing lock, which SelectionOf gives back before the
  // engine's lock is taken. fn runs with the engine's lock held, so it must not call functions
  // that measure text or add fonts.
  Selection sel;
  if (!SelectionOf(dc, sel)) return false;
  FontEngine& engine = FontEngine::Get();
  std::lock_guard<std::mutex> g(engine.Lock());
  std::shared_ptr<const QvFontFace> face = FaceOf(engine, *sel.font);
  if (!face) return false;
  const Scaled scaled = ScaleFont(face, sel.font->LogFont(), sel.dpiX, sel.dpiY);
  if (!needFace) {
    fn(scaled, static_cast<FT_Face>(nullptr));
    return true;
  }
  if (!engine.WithFace(*face, [&](FT_Face ft) { fn(scaled, ft); })) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// The advance is scaled from font units and rounded for one character, so the width of a string is
// a sum of whole pixels. 1139 units at 16/2048 are 8.9, so 9, or 10 with simulated bold. A
// character the face lacks has the width of the missing glyph.
int AdvanceOf(const Scaled& s, FT_Face face, char32_t ch) {
  FT_Fixed adv = 0;
  const FT_UInt g = GlyphOf(face, *s.face, ch);
  if (Ft().FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
  return RoundToInt(static_cast<double>(adv) * s.sx) + (s.boldSim ? 1 : 0);
}

BOOL CharWidths(HDC dc, UINT first, UINT last, LPINT widths) {
  if (!widths || last < first || last > 0x10FFFF) {
    // The context is checked first, as the platform does.
    Selection sel;
    if (!SelectionOf(dc, sel)) return FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithScaledFont(dc, true, [&](const Scaled& s, FT_Face face) {
    // The range includes last, so the caller provides last - first + 1 entries. The limit of
    // 0x10FFFF checked above also keeps c from wrapping round.
    for (UINT c = first; c <= last; ++c) widths[c - first] = AdvanceOf(s, face, c);
  });
}

// Passing the face's own weight as the request keeps ScaleFont from simulating bold, and the zero
// height makes the metrics those of 12 points.
void FillEnumRecords(const std::shared_ptr<const QvFontFace>& face, int dpiX, int dpiY, ENUMLOGFONTEXW& elf,
                     NEWTEXTMETRICEXW& ntm) {
  const QvFontFace& f = *face;
  LOGFONTW request{};
  request.lfWeight = f.weight;
  request.lfItalic = f.italic ? 1 : 0;
  // Metrics at 12 points; the face's own facts, no simulation.
  const Scaled s = ScaleFont(face, request, dpiX, dpiY);

  elf = ENUMLOGFONTEXW{};
  LOGFONTW& lf = elf.elfLogFont;
  lf.lfHeight = s.tm.tmHeight;
  lf.lfWidth = s.tm.tmAveCharWidth;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic ? 1 : 0;
  lf.lfCharSet = f.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = static_cast<BYTE>((f.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | f.familyBits);
  CopyName(lf.lfFaceName, LF_FACESIZE, f.family);
  CopyName(elf.elfFullName, LF_FULLFACESIZE, f.fullName);
  CopyName(elf.elfStyle, LF_FACESIZE, f.style);
  CopyName(elf.elfScript, LF_FACESIZE, f.symbol ? u"Symbol" : u"Western");

  ntm = NEWTEXTMETRICEXW{};
  NEWTEXTMETRICW& n = ntm.ntmTm;
  static_assert(offsetof(NEWTEXTMETRICW, tmCharSet) == offsetof(TEXTMETRICW, tmCharSet));
  // Both records have the same layout up to and including tmCharSet, a single byte, hence the + 1.
  // The assertion above guards that prefix; the fields after it differ and are set one by one.
  std::memcpy(&n, &s.tm, offsetof(TEXTMETRICW, tmCharSet) + 1);
  DWORD flags = 0;
  if (f.italic) flags |= NTM_ITALIC;
  if (f.weight >= 600) flags |= NTM_BOLD;
  // Regular means neither italic nor bold, so a face of weight 500 counts as regular, while a bold
  // italic one carries both other flags.
  if (!f.italic && f.weight < 600) flags |= NTM_REGULAR;
  if (f.cff) flags |= NTM_PS_OPENTYPE;
  n.ntmFlags = flags;
  n.ntmSizeEM = static_cast<UINT>(f.unitsPerEm);
  n.ntmCellHeight = static_cast<UINT>(f.winAscent + f.winDescent);
  n.ntmAvgWidth = static_cast<UINT>(f.avgWidth);
  std::copy_n(f.unicodeRanges, 4, ntm.ntmFontSig.fsUsb);
  std::copy_n(f.codePages, 2, ntm.ntmFontSig.fsCsb);
}

// The faces to enumerate: one per family (its regular style), or every style of the named one,
// families in case-insensitive order.
std::vector<std::shared_ptr<const QvFontFace>> FacesToEnumerate(const std::u16string& family, int charSet) {
  FontEngine& engine = FontEngine::Get();
  std::vector<std::shared_ptr<const QvFontFace>> all;
  {
    // The lock covers just the listing. The facts are shared and constant, so sorting and
    // filtering need none.
    std::lock_guard<std::mutex> g(engine.Lock());
    all = engine.AllFaces();
  }
  std::vector<std::shared_ptr<const QvFontFace>> out;
  for (auto& f : all) {
    // A face counts as either symbol or ANSI, so a request for another character set finds
    // nothing, while DEFAULT_CHARSET lets everything through.
    if (charSet != DEFAULT_CHARSET && charSet != (f->symbol ? SYMBOL_CHARSET : ANSI_CHARSET)) continue;
    if (!family.empty() && !SameName(f->family, family)) continue;
    out.push_back(f);
  }
  // Upright faces nearest to 400 come first: 400 ranks 0, 300 ranks 100 and an italic 700 ranks
  // 10300. This is what makes the regular style stand for its family below.
  auto rank = [](const QvFontFace& f) { return (f.italic ? 10000 : 0) + std::abs(f.weight - FW_NORMAL); };
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    const int byName = QvCompareNoCase(a->family.c_str(), b->family.c_str());
    if (byName != 0) return byName < 0;
    if (rank(*a) != rank(*b)) return rank(*a) < rank(*b);
    // The path settles equal ranks, so the order does not hang on the order in which fontconfig
    // lists the files.
    return a->path < b->path;
  });
  // The same face can be installed twice (another folder, another format): keep the first.
  std::vector<std::shared_ptr<const QvFontFace>> unique;
  for (auto& f : out) {
    // Compares with the last kept face, which works because the sort has brought a family
    // together. With no family named the name alone decides, leaving the first ranked face of
    // each.
    const bool seen =
        !unique.empty() && SameName(unique.back()->family, f->family) &&
        (family.empty() || (unique.back()->weight == f->weight && unique.back()->italic == f->italic &&
                            SameName(unique.back()->style, f->style)));
    if (!seen) unique.push_back(f);
  }
  return unique;
}

// Returns the last answer of the callback, or 1 if there was nothing to report; an answer of 0
// ends the run. The list holds shared references, so a callback may remove a font file without
// pulling the facts away.
int Enumerate(HDC dc, const std::u16string& family, int charSet, FONTENUMPROCW proc, LPARAM data, bool ex) {
  Selection sel;
  if (!SelectionOf(dc, sel)) return 0;
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The callbacks run outside every lock: they may measure and enumerate in turn.
  int answer = 1;
  for (const auto& f : FacesToEnumerate(family, charSet)) {
    ENUMLOGFONTEXW elf;
    NEWTEXTMETRICEXW ntm;
    FillEnumRecords(f, sel.dpiX, sel.dpiY, elf, ntm);
    // Faces with sfnt tables are reported as TrueType, including those with CFF outlines; others
    // get 0.
    const DWORD type = f->sfnt ? TRUETYPE_FONTTYPE : 0;
    if (ex) {
      answer = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), type, data);
    } else {
      // The older record has no script field, so its parts are copied into one of the right size.
      // The records live on the stack and are good only during the callback.
      ENUMLOGFONTW plain{};
      plain.elfLogFont = elf.elfLogFont;
      std::copy_n(elf.elfFullName, LF_FULLFACESIZE, plain.elfFullName);
      std::copy_n(elf.elfStyle, LF_FACESIZE, plain.elfStyle);
      NEWTEXTMETRICW tm = ntm.ntmTm;
      answer = proc(&plain.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&tm), type, data);
    }
    if (answer == 0) break;
  }
  return answer;
}

}  // namespace

HFONT QvDefaultFont() { return TheDefaultFont().handle; }

namespace {

// Rendered glyphs by face, scale, simulation and glyph index; used under the engine's lock.
std::unordered_map<std::string, std::shared_ptr<const QvGlyphImage>>& GlyphCache() {
  // Allocated once and not freed, so there is no destructor to run at exit while glyphs may still
  // be wanted.
  static auto* cache = new std::unordered_map<std::string, std::shared_ptr<const QvGlyphImage>>;
  return *cache;
}
constexpr size_t kGlyphCacheLimit = 8192;

// A glyph that cannot be drawn is cached as well, as an image left as it was constructed, so the
// work is not repeated. Changes the size set on the shared face, which does not disturb AdvanceOf,
// as that loads unscaled.
std::shared_ptr<const QvGlyphImage> RenderGlyph(const Scaled& s, FT_Face face, FT_UInt glyph, bool italicSim) {
  char key[96];
  // %a writes the scales exactly, so two sizes that differ in the last bit do not share an image.
  // The glyph index and the simulations are part of the key since they change the pixels.
  std::snprintf(key, sizeof key, "%a %a %d %d %u ", s.sx, s.sy, s.boldSim ? 1 : 0, italicSim ? 1 : 0, glyph);
  std::string full = key + s.face->path + '\n' + std::to_string(s.face->index);
  auto& cache = GlyphCache();
  auto it = cache.find(full);
  if (it != cache.end()) return it->second;
  auto image = std::make_shared<QvGlyphImage>();
  // The em size in pixels. At 72 dpi a point is a pixel, so the size is passed as 64ths: 16 pixels
  // are 1024. Separate values across and down carry a width the font asks for. From 4096 pixels on
  // nothing is drawn.
  const double emX = s.sx * s.face->unitsPerEm, emY = s.sy * s.face->unitsPerEm;
  // Outlines without hinting: the same pixels wherever the same FreeType reads the same face.
  if (emX > 0 && emY > 0 && emX < 4096 && emY < 4096 &&
      Ft().FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)), static_cast<FT_F26Dot6>(std::lround(emY * 64)),
                       72, 72) == 0 &&
      Ft().FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline* outline = &face->glyph->outline;
    if (italicSim) {
      // 0x366A / 0x10000 is about 0.2126, the tangent of 12 degrees: a point 10 pixels above the
      // baseline moves 2.1 to the right, and the baseline stays put.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      Ft().FT_Outline_Transform(outline, &shear);
    }
    // The outline is in 64ths of a pixel, so 64 thickens it by one pixel across, the pixel
    // AdvanceOf adds. It has to happen before rendering turns the outline into a bitmap.
    if (s.boldSim) Ft().FT_Outline_EmboldenXY(outline, 64, 0);
    if (Ft().FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      image->left = face->glyph->bitmap_left;
      image->top = face->glyph->bitmap_top;
      image->width = static_cast<int>(b.width);
      image->height = static_cast<int>(b.rows);
      image->coverage.resize(static_cast<size_t>(image->width) * image->height);
      // Copied row by row because FreeType's pitch may differ from the width, while the coverage
      // is packed with one byte a pixel.
      for (int y = 0; y < image->height; ++y)
        std::memcpy(image->coverage.data() + static_cast<size_t>(y) * image->width,
                    b.buffer + static_cast<ptrdiff_t>(y) * b.pitch, static_cast<size_t>(image->width));
    }
  }
  // Clearing drops the cache's references only; text runs that hold images keep them.
  if (cache.size() >= kGlyphCacheLimit) cache.clear();
  cache.emplace(std::move(full), image);
  return image;
}

}  // namespace

// Gives one advance for each code point, in order, without kerning or joining. On failure the run
// may be left untouched and the last error tells why.
bool QvShapeText(HDC dc, std::u32string_view text, bool wantGlyphs, QvTextRun& run) {
  Selection sel;
  if (!SelectionOf(dc, sel)) return false;
  const LOGFONTW lf = sel.font->LogFont();
  return WithScaledFont(dc, true, [&](const Scaled& s, FT_Face face) {
    run.tm = s.tm;
    run.advances.resize(text.size());
    // Left empty when only measures are wanted, so glyphs must not be indexed then. Rendering is
    // by far the costlier part.
    run.glyphs.assign(wantGlyphs ? text.size() : 0, nullptr);
    // Slanted by RenderGlyph only if the face is not italic already.
    const bool italicSim = lf.lfItalic && !s.face->italic;
    for (size_t i = 0; i < text.size(); ++i) {
      run.advances[i] = AdvanceOf(s, face, text[i]);
      if (wantGlyphs) run.glyphs[i] = RenderGlyph(s, face, GlyphOf(face, *s.face, text[i]), italicSim);
    }
    run.underline = lf.lfUnderline != 0;
    run.strikeOut = lf.lfStrikeOut != 0;
    run.underlineThickness = std::max(1, RoundToInt(face->underline_thickness * s.sy));
    // FreeType gives the middle of the line, negative below the baseline, so half the thickness is
    // taken off to reach its top edge. Position -217 at 16/2048 with a thickness of 1 gives 1.7 -
    // 0.5, so 1. The minimum of 1 keeps it off the baseline.
    run.underlineOffset = std::max(1, RoundToInt(-face->underline_position * s.sy - run.underlineThickness / 2.0));
    const auto* os2 = static_cast<const TT_OS2*>(Ft().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without an OS/2 table the line goes a third of the ascent above the baseline: 5 pixels for
    // an ascent of 15.
    run.strikeOffset = os2 && os2->version != 0xFFFFu ? RoundToInt(os2->yStrikeoutPosition * s.sy)
                                                      : RoundToInt(s.tm.tmAscent / 3.0);
  });
}

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC dc) {
  static constexpr int kCopied[] = {LOGPIXELSX, LOGPIXELSY, HORZRES, VERTRES, HORZSIZE, VERTSIZE, TECHNOLOGY,
                                    PHYSICALWIDTH, PHYSICALHEIGHT, PHYSICALOFFSETX, PHYSICALOFFSETY};
  std::map<int, int> caps;
  if (dc) {
    const bool ok = DcTable::Get().With(dc, [&](DcState& s, const QvDeviceContext& object) {
      // The effective values are copied, derived ones included, so the new context measures text
      // like its source although its own bitmap has another size.
      for (int index : kCopied) caps[index] = DefaultCaps(object, index, s.caps);
    });
    if (!ok) return nullptr;
  } else {
    // Set explicitly because DefaultCaps would otherwise fall back on the size of the context's
    // own surface. The resolution is left to its default.
    caps[HORZRES] = QV_SCREEN_WIDTH;
    caps[VERTRES] = QV_SCREEN_HEIGHT;
  }
  // Surface, bitmap object and selected handle must name the same bitmap, since SelectObject
  // replaces the three together.
  auto object = std::make_shared<QvDeviceContext>(OBJ_MEMDC, QvBitmapSurface(QvDefaultBitmap()));
  object->bitmap = QvLookupGdiObject(reinterpret_cast<HGDIOBJ>(QvDefaultBitmap()));
  object->state.selected[OBJ_BITMAP] = reinterpret_cast<HGDIOBJ>(QvDefaultBitmap());
  HDC memory = reinterpret_cast<HDC>(QvMakeGdiHandle(std::move(object)));
  // Possible only now, as QvSetDeviceCaps finds the context by its handle.
  for (const auto& [index, value] : caps) QvSetDeviceCaps(memory, index, value);
  return memory;
}

// Gives 0 for a bad handle, with the last error set by With; some capabilities are 0 by right, so
// the value alone does not show a failure.
int GetDeviceCaps(HDC dc, int index) {
  int value = 0;
  DcTable::Get().With(dc, [&](DcState& s, const QvDeviceContext& object) { value = DefaultCaps(object, index, s.caps); });
  return value;
}

// The value overrides the derived one from now on, and a new LOGPIXELSX or LOGPIXELSY changes the
// size of text measured in this context.
BOOL QvSetDeviceCaps(HDC dc, int index, int value) {
  return DcTable::Get().With(dc, [&](DcState& s, const QvDeviceContext&) { s.caps[index] = value; }) ? TRUE : FALSE;
}

// ---- Fonts and selection ----

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Works on a copy, since the caller's record is const. No face is looked for here; that happens
  // the first time the font is measured.
  LOGFONTW lf = *logFont;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;  // a name that fills the array ends there
  return reinterpret_cast<HFONT>(QvMakeGdiHandle(std::make_shared<QvFont>(lf)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // The flag arguments are narrowed to a byte, so just their low eight bits count.
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // A name too long for the array is cut to fit with its NUL. A null name leaves it empty, and the
  // face is then chosen by pitch and family.
  if (faceName) lstrcpynW(lf.lfFaceName, faceName, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

// The lock is held across lookup and change, so another thread does not see a half-made selection.
// The checks come before the changes, so a refused call leaves the context as it was.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> c = QvLookupDC(dc);
  // A bad context is reported before a bad object.
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Fonts are looked up first because LookupFont also knows the default font.
  std::shared_ptr<QvFont> font = LookupFont(object);
  std::shared_ptr<QvGdiObject> other = font ? std::shared_ptr<QvGdiObject>(font) : QvLookupGdiObject(object);
  if (!other) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const DWORD type = other->ObjectType();
  if (type == OBJ_REGION) {
    // Selecting a region makes a copy of it the clipping region.
    return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(dc, reinterpret_cast<HRGN>(object))));
  }
  if (type != OBJ_FONT && type != OBJ_PEN && type != OBJ_BRUSH && type != OBJ_BITMAP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  QvDcState& s = c->state;
  if (type == OBJ_BITMAP) {
    // Only a memory context holds a bitmap, and a bitmap is in one memory context at a time.
    auto bitmap = std::static_pointer_cast<QvBitmap>(other);
    // A bitmap already counted in another context is refused, but selecting again the one this
    // context holds is allowed.
    if (c->type != OBJ_MEMDC || !c->bitmap || (bitmap->selectedInto > 0 && c->bitmap != other)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The old count goes down before the new one goes up, so reselecting the same bitmap leaves it
    // at 1. Stock bitmaps are not counted and may sit in many contexts at once.
    if (auto old = std::dynamic_pointer_cast<QvBitmap>(c->bitmap); old && !old->bStock) --old->selectedInto;
    if (!bitmap->bStock) ++bitmap->selectedInto;
    c->bitmap = other;
    // Drawing goes to the surface, so it must change together with the bitmap.
    c->surface = bitmap->surface;
  }
  QvRecord(*c, "SelectObject", QvArgHandle(object));
  auto it = s.selected.find(type);
  HGDIOBJ previous = it == s.selected.end() ? nullptr : it->second;
  // The handle is kept for GetCurrentObject and for the next caller's previous object; the shared
  // pointers beside it keep font, pen and brush alive while the context uses them.
  s.selected[type] = object;
  if (font) s.font = font;
  if (type == OBJ_PEN) s.pen = other;
  if (type == OBJ_BRUSH) s.brush = other;
  return previous;
}

// Null both for a bad context and for a type with nothing selected; only the first sets the last
// error.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  HGDIOBJ current = nullptr;
  DcTable::Get().With(dc, [&](DcState& s, const QvDeviceContext&) {
    auto it = s.selected.find(type);
    if (it != s.selected.end()) current = it->second;
  });
  return current;
}

int GetObjectW(HANDLE object, int size, LPVOID buffer) {
  if (std::shared_ptr<QvFont> font = LookupFont(object)) {
    // A null buffer asks for the size needed. A buffer smaller than the record gets its beginning,
    // and the number of bytes copied is returned.
    if (!buffer) return static_cast<int>(sizeof(LOGFONTW));
    if (size <= 0) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), sizeof(LOGFONTW));
    std::memcpy(buffer, &font->LogFont(), n);
    return static_cast<int>(n);
  }
  std::shared_ptr<QvGdiObject> other = QvLookupGdiObject(object);
  if (!other) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto copyOut = [&](const void* record, size_t length) {
    if (!buffer) return static_cast<int>(length);
    if (size <= 0) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), length);
    std::memcpy(buffer, record, n);
    return static_cast<int>(n);
  };
  if (auto pen = std::dynamic_pointer_cast<QvPen>(other)) return copyOut(&pen->logPen, sizeof(LOGPEN));
  if (auto brush = std::dynamic_pointer_cast<QvBrush>(other)) return copyOut(&brush->logBrush, sizeof(LOGBRUSH));
  if (auto bitmap = std::dynamic_pointer_cast<QvBitmap>(other)) {
    // A DIBSECTION begins with the BITMAP, so the one record serves both answers and
    // sizeof(BITMAP) bytes of it make the short one.
    DIBSECTION ds{};
    ds.dsBm.bmWidth = bitmap->surface->Width();
    ds.dsBm.bmHeight = bitmap->surface->Height();
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = static_cast<WORD>(bitmap->bitCount);
    // Rows of one bit a pixel are padded to 16 bits: 17 pixels take 32 bits, so 4 bytes. Other
    // depths are reported with 4 bytes a pixel.
    ds.dsBm.bmWidthBytes = bitmap->bitCount == 1 ? ((ds.dsBm.bmWidth + 15) / 16) * 2 : ds.dsBm.bmWidth * 4;
    if (!bitmap->dibSection) return copyOut(&ds, sizeof(BITMAP));
    ds.dsBm.bmBits = bitmap->dibBits.data();
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = ds.dsBm.bmWidth;
    // A negative height marks rows stored from the top down.
    ds.dsBmih.biHeight = bitmap->bottomUp ? ds.dsBm.bmHeight : -ds.dsBm.bmHeight;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = 32;
    ds.dsBmih.biSizeImage = static_cast<DWORD>(ds.dsBm.bmWidthBytes * ds.dsBm.bmHeight);
    // The whole record only when the caller asks for it; otherwise the BITMAP.
    return size >= static_cast<int>(sizeof(DIBSECTION)) ? copyOut(&ds, sizeof(DIBSECTION)) : copyOut(&ds, sizeof(BITMAP));
  }
  if (auto palette = std::dynamic_pointer_cast<QvPalette>(other)) {
    if (!buffer) return static_cast<int>(sizeof(WORD));
    // Unlike the other records the count is not copied in part: a buffer below two bytes gets
    // nothing.
    if (size < static_cast<int>(sizeof(WORD))) return 0;
    const WORD count = static_cast<WORD>(palette->entries.size());
    std::memcpy(buffer, &count, sizeof(count));
    return static_cast<int>(sizeof(WORD));
  }
  return 0;
}

// ---- Metrics and widths ----

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
  if (!metrics) {
    // A bad context is to be reported ahead of the null pointer, so the selection is looked up
    // just for its error.
    Selection sel;
    if (!SelectionOf(dc, sel)) return FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithScaledFont(dc, false, [&](const Scaled& s, FT_Face) { *metrics = s.tm; });
}

// Reports the family of the face chosen, which is how QvFaceDC::HasAskedFace notices a fallback.
// Lengths include the NUL: "Liberation Sans" gives 16 with a null buffer, and a count of 5 copies
// four characters and returns 5.
int GetTextFaceW(HDC dc, int count, LPWSTR name) {
  std::u16string face;
  if (!WithScaledFont(dc, false, [&](const Scaled& s, FT_Face) { face = s.face->family; })) return 0;
  if (!name) return static_cast<int>(face.size() + 1);
  if (count < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t n = std::min(face.size(), static_cast<size_t>(count) - 1);
  std::copy_n(face.data(), n, name);
  name[n] = 0;
  return static_cast<int>(n + 1);
}

BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths) { return CharWidths(dc, first, last, widths); }

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths) { return CharWidths(dc, first, last, widths); }

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths) {
  if (!widths || last < first || last > 0x10FFFF) {
    Selection sel;
    if (!SelectionOf(dc, sel)) return FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Set inside the callback and read after it, so that the error is raised once the engine's lock
  // is released.
  bool outline = true;
  const bool ok = WithScaledFont(dc, true, [&](const Scaled& s, FT_Face face) {
    if (!FT_IS_SCALABLE(face)) {
      outline = false;
      return;
    }
    for (UINT c = first; c <= last; ++c) {
      const int advance = AdvanceOf(s, face, c);
      // The values for a glyph without ink, such as a space: one pixel of B and the remainder in
      // C, so an advance of 4 gives 0, 1, 3.
      int a = 0, b = 1;
      const FT_UInt g = GlyphOf(face, *s.face, c);
      if (Ft().FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 && face->glyph->metrics.width > 0) {
        const double left = static_cast<double>(face->glyph->metrics.horiBearingX) * s.sx;
        const double right = static_cast<double>(face->glyph->metrics.horiBearingX + face->glyph->metrics.width) * s.sx;
        // Left is rounded down and right up, so B covers the ink. With bearing 100, width 900 and
        // a scale of 16/2048 the edges 0.78 and 7.8 give A 0 and B 8.
        a = static_cast<int>(std::floor(left));
        b = std::max(1, static_cast<int>(std::ceil(right)) - a);
      }
      widths[c - first].abcA = a;
      widths[c - first].abcB = static_cast<UINT>(b);
      // C is the remainder, so A + B + C equals the advance GetCharWidth32W reports; it goes
      // negative where the ink reaches beyond the advance.
      widths[c - first].abcC = advance - a - b;
    }
  });
  if (!ok) return FALSE;
  if (!outline) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  if (count < 0 || !size || (!text && count > 0)) {
    Selection sel;
    if (!SelectionOf(dc, sel)) return FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Empty text needs no open face: the loop below does not run, so the null face is not touched,
  // and the answer is width 0 with the height of the font.
  return WithScaledFont(dc, count > 0, [&](const Scaled& s, FT_Face face) {
    int64_t sum = 0;
    const std::u16string_view view(text ? text : u"", static_cast<size_t>(count));
    // A surrogate pair is read as one character and has one advance; QvNextUtf16 moves i along.
    for (size_t i = 0; i < view.size();) sum += AdvanceOf(s, face, QvNextUtf16(view, i));
    // Summed in 64 bits and capped, so a very long text gives the largest LONG and not a negative
    // width.
    size->cx = static_cast<LONG>(std::min<int64_t>(sum, 0x7FFFFFFF));
    size->cy = s.tm.tmHeight;
  });
}

BOOL GetTextExtentPointW(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32W(dc, text, count, size);
}

// ---- Private font files, enumeration and font data ----

int AddFontResourceExW(LPCWSTR fileName, DWORD flags, PVOID reserved) {
  if (!fileName || !*fileName || reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FontEngine& engine = FontEngine::Get();
  // The lock is held while the file is read, so other threads wait to measure until the faces are
  // in place.
  std::lock_guard<std::mutex> g(engine.Lock());
  const int faces = engine.AddPrivateFile(ToUtf8(fileName));
  if (faces == 0) SetLastError(ERROR_FILE_NOT_FOUND);
  return faces;
}

BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD flags, PVOID reserved) {
  if (!fileName || reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontEngine& engine = FontEngine::Get();
  std::lock_guard<std::mutex> g(engine.Lock());
  // One call undoes repeated adds of the same name, as the engine keeps a single record for a
  // path.
  if (!engine.RemovePrivateFile(ToUtf8(fileName))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}


// A null or empty name lists one face for each family, another name the styles of that family.
int EnumFontFamiliesW(HDC dc, LPCWSTR face, FONTENUMPROCW proc, LPARAM data) {
  return Enumerate(dc, FaceNameOf(face), DEFAULT_CHARSET, proc, data, false);
}

int EnumFontFamiliesExW(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW proc, LPARAM data, DWORD) {
  if (!logFont) {
    Selection sel;
    if (!SelectionOf(dc, sel)) return 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The name and character set are what is used of the record; its size and style do not narrow
  // the list.
  return Enumerate(dc, FaceNameOf(logFont->lfFaceName), logFont->lfCharSet, proc, data, true);
}

// Copies part of a font table, or of the whole file when the table is 0. "head" arrives as
// 0x64616568 and is turned into FreeType's 0x68656164. Returns the bytes copied, the length if no
// buffer is given, or GDI_ERROR with the last error set.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
  constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf": the whole collection file
  // The tag's first character is in the low byte; FreeType has it in the high one.
  const FT_ULong tag = (table == 0 || table == kCollectionTag)
                           ? 0
                           : ((table & 0xFF) << 24) | ((table & 0xFF00) << 8) | ((table >> 8) & 0xFF00) | (table >> 24);
  DWORD result = GDI_ERROR;
  DWORD error = 0;
  const bool ok = WithScaledFont(dc, true, [&](const Scaled&, FT_Face face) {
    FT_ULong length = 0;
    if (!FT_IS_SFNT(face) || Ft().FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) {
      error = ERROR_NOT_SUPPORTED;
      return;
    }
    if (!buffer || size == 0) {
      // Capped one below GDI_ERROR, so that a length cannot be taken for a failure. The offset
      // plays no part in this answer.
      result = static_cast<DWORD>(std::min<FT_ULong>(length, 0xFFFFFFFEu));
      return;
    }
    if (offset > length) {
      error = ERROR_INVALID_PARAMETER;
      return;
    }
    // The end of the table limits the copy: of 5000 bytes, 4096 asked for at offset 4000 give
    // 1000. The check above keeps the subtraction from wrapping.
    FT_ULong n = std::min<FT_ULong>(size, length - offset);
    // An offset right at the end is a valid read of nothing. It must not reach FreeType, which
    // takes a length of 0 as a question for the size.
    if (n == 0) {
      result = 0;
      return;
    }
    if (Ft().FT_Load_Sfnt_Table(face, tag, static_cast<FT_Long>(offset), static_cast<FT_Byte*>(buffer), &n) != 0) {
      error = ERROR_READ_FAULT;
      return;
    }
    result = static_cast<DWORD>(n);
  });
  if (!ok) return GDI_ERROR;
  if (error) SetLastError(error);
  return result;
}
