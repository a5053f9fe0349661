// The device's font database: one record per font the printer prints itself (resident,
// cartridge, soft and barcode fonts), the glyph sets some of them translate through, and the
// memory blocks (glyph sets, width tables, magnification lists) the database owns.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/Win.h"

// Transformations the printer can apply to a font (the keywords of the description files).
enum : int {
  XFormNone = 0,
  XFormMagnRot90 = 1,
  XFormScaleRot90 = 2,
  XFormScaleIsoRot90 = 3,
  XFormScale = 4,
  XFormScaleIso = 5,
};

// Source kinds of a device font.
enum : int {
  kFontKindResident = 1,
  kFontKindCartridge = 2,
  kFontKindSoft = 3,
  kFontKindBarcode = 4,
};

// One device font. Created zero-filled; owned by the font database once added. The width table
// and the magnification list are owned blocks of the database (two records may share them).
struct SFontDat {
  LOGFONTW lf;
  int InternalLeading;
  int ExternalLeading;
  int Ascent;
  WORD FirstChar;
  WORD LastChar;
  int bScaleable;
  int bVariablePitch;
  int bCanDoItalic;
  int bCanEmbolden;
  int bDontEnumerate;
  int XFormCaps;
  int Translation;  // index into CFontDatabase::GlyphSets; -1: none
  WCHAR FamilyName[32];
  WCHAR StyleName[32];
  WCHAR UniqueName[64];
  WCHAR PrnSelString[64];
  WCHAR LmFont[32];
  WCHAR LmConvHeight[32];
  int Param[10];
  int nFirstWidthChar;
  int nWidths;
  WORD* pWidths;  // advance of character nFirstWidthChar + i in dots
  int nMagnifications;
  CSize* pMagnifications;
  int nMaxCharWidth;
  int nKind;         // kFontKind...
  int nSourceIndex;  // cartridge slot, soft-font id or barcode-font index
};

// Which members of an SFontDat a source gave while it is being filled (flag numbers below); the
// completion step supplies defaults for the others.
enum : int {
  kKeyHeight = 0,
  kKeyWidth = 1,
  kKeyEscapement = 2,
  kKeyOrientation = 3,
  kKeyWeight = 4,
  kKeyItalic = 5,
  kKeyUnderline = 6,
  kKeyStrikeOut = 7,
  kKeyCharSet = 8,
  kKeyFamily = 12,
  kKeyFaceName = 13,
  kKeyInternalLeading = 14,
  kKeyExternalLeading = 15,
  kKeyAscent = 16,
  kKeyFirstChar = 17,
  kKeyLastChar = 18,
  kKeyScaleable = 19,
  kKeyVariablePitch = 20,
  kKeyCanDoItalic = 21,
  kKeyCanEmbolden = 22,
  kKeyDontEnumerate = 23,
  kKeyXFormCaps = 24,
  kKeyTranslation = 25,
  kKeyFamilyName = 26,
  kKeyStyleName = 27,
  kKeyUniqueName = 28,
  kKeyPrnSelString = 29,
  kKeyLmFont = 30,
  kKeyLmConvHeight = 31,
  kKeyWidthTable = 32,
  kKeyMagnifications = 33,
  kFontDatKeyCount = 34,
};
struct SFontDatKeys {
  BYTE Flags[kFontDatKeyCount] = {};
  void Set(int key) { Flags[key] = 1; }
  bool Has(int key) const { return Flags[key] != 0; }
  void Clear() { *this = SFontDatKeys{}; }
};

// One run of a translation table as parsed from a description; Codes is empty for an identity run.
struct SFontTransTableRun {
  int nFirst = 0;
  int nCount = 0;
  CDWordArray Codes;

  SFontTransTableRun() = default;
  SFontTransTableRun(const SFontTransTableRun& other) { *this = other; }
  SFontTransTableRun& operator=(const SFontTransTableRun& other) {
    if (this != &other) {
      nFirst = other.nFirst;
      nCount = other.nCount;
      Codes.Copy(other.Codes);
    }
    return *this;
  }
};

// A glyph set: one memory block in the layout of the graphics-driver glyph-set record (64-bit
// form): a 16-byte header, cRuns 16-byte run entries, then the glyph handles of the runs that
// have them.
struct WCRUN {
  WORD wcLow;
  WORD cGlyphs;
  DWORD Pad4;
  DWORD* phg;  // the run's glyph handles; null for an identity run
};
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);
struct _FD_GLYPHSET {
  DWORD cjThis;
  DWORD flAccel;
  DWORD cGlyphsSupported;
  DWORD cRuns;
  WCRUN awcrun[1];
};
static_assert(offsetof(_FD_GLYPHSET, awcrun) == 16 && sizeof(_FD_GLYPHSET) == 32);
enum : DWORD { GS_UNICODE_HANDLES = 1 };
// The run entries of a glyph set (cRuns of them, behind the header).
inline WCRUN* GlyphSetRuns(_FD_GLYPHSET* glyphSet) {
  return reinterpret_cast<WCRUN*>(reinterpret_cast<BYTE*>(glyphSet) + offsetof(_FD_GLYPHSET, awcrun));
}
inline const WCRUN* GlyphSetRuns(const _FD_GLYPHSET* glyphSet) {
  return reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(glyphSet) + offsetof(_FD_GLYPHSET, awcrun));
}

// The font list in database order (a font's index here is its font index everywhere else).
class CFontDatabase : public CTypedPtrArray<CPtrArray, SFontDat*> {
 public:
  CFontDatabase() = default;
  CFontDatabase(const CFontDatabase&) = delete;
  CFontDatabase& operator=(const CFontDatabase&) = delete;
  // Deletes every font record, then frees every owned block.
  ~CFontDatabase();

  // A zero-filled block of `size` bytes (at least one) that the database owns and frees; an
  // allocation failure raises CMemoryException.
  void* NewBlock(size_t size);
  // Takes a block made elsewhere with std::malloc/std::calloc into the owned list (NewBlock
  // does that already). A block that is owned already, or null, is not taken twice.
  void AddBlock(void* block);
  // A copy of `count` elements in a new owned block; null for no elements.
  template <class T>
  T* CopyBlock(const T* items, size_t count) {
    if (!items || count == 0) return nullptr;
    T* block = static_cast<T*>(NewBlock(sizeof(T) * count));
    for (size_t i = 0; i < count; ++i) block[i] = items[i];
    return block;
  }
  // A zero-filled font record; the caller adds it to the list or frees it with DeleteFont.
  static SFontDat* NewFont();
  static void DeleteFont(SFontDat* font);
  // A zero-filled copy of a record (the copy shares its width table and magnification list).
  static SFontDat* CopyFont(const SFontDat& font);
  // The glyph set at `index`, or null when the index names none.
  const _FD_GLYPHSET* GlyphSetAt(int index) const;
  // The font at `index`, or null when the index names none.
  SFontDat* FontAt(int index) const;

  CTypedPtrArray<CPtrArray, _FD_GLYPHSET*> GlyphSets;
  int nTranslationBase = 0;
  CPtrArray OwnedBlocks;
};

// A font record not yet handed to the database.
struct SFontDatDeleter {
  void operator()(SFontDat* font) const { CFontDatabase::DeleteFont(font); }
};
using SFontDatPtr = std::unique_ptr<SFontDat, SFontDatDeleter>;
inline SFontDatPtr MakeFontDat() { return SFontDatPtr(CFontDatabase::NewFont()); }

// The advance (cx) and height (cy) of a character of a device font in sixteenths of a dot at a
// scale of 4096 = 1.0: the average width, or for a variable-pitch font with a width table the
// character's entry (the space's entry for a character outside the table). Computed in 64 bits
// and saturated to 32.
CSize ComputeCharAdvance(int ch, const SFontDat& font, CSize scale);

// The members a font's text metrics give, each with its key: the height, the average width,
// the escapement and orientation of the logical font, the weight and style bytes, the character
// set, the family with the pitch (variable when the font has a width table), the face name, the
// leadings, the ascent, the character range and the variable-pitch flag. `scale` turns metric
// values (width, ascent, leadings) into dots; the height is taken as it is.
template <typename Scale>
void SetFontFromMetrics(SFontDat& font, SFontDatKeys& keys, const LOGFONTW& logFont, const TEXTMETRICW& tm,
                        bool widthTable, Scale scale) {
  font.lf.lfHeight = tm.tmHeight;
  keys.Set(kKeyHeight);
  font.lf.lfWidth = scale(tm.tmAveCharWidth);
  keys.Set(kKeyWidth);
  font.lf.lfEscapement = logFont.lfEscapement;
  keys.Set(kKeyEscapement);
  font.lf.lfOrientation = logFont.lfOrientation;
  keys.Set(kKeyOrientation);
  font.lf.lfWeight = tm.tmWeight;
  keys.Set(kKeyWeight);
  font.lf.lfItalic = tm.tmItalic;
  keys.Set(kKeyItalic);
  font.lf.lfUnderline = tm.tmUnderlined;
  keys.Set(kKeyUnderline);
  font.lf.lfStrikeOut = tm.tmStruckOut;
  keys.Set(kKeyStrikeOut);
  font.lf.lfCharSet = tm.tmCharSet;
  keys.Set(kKeyCharSet);
  font.lf.lfPitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | (widthTable ? 2 : 1));
  keys.Set(kKeyFamily);
  int length = 0;
  while (length < LF_FACESIZE - 1 && logFont.lfFaceName[length]) ++length;
  std::memset(font.lf.lfFaceName, 0, sizeof(font.lf.lfFaceName));
  std::memcpy(font.lf.lfFaceName, logFont.lfFaceName, static_cast<size_t>(length) * sizeof(WCHAR));
  keys.Set(kKeyFaceName);
  font.InternalLeading = scale(tm.tmInternalLeading);
  keys.Set(kKeyInternalLeading);
  font.ExternalLeading = scale(tm.tmExternalLeading);
  keys.Set(kKeyExternalLeading);
  font.Ascent = scale(tm.tmAscent);
  keys.Set(kKeyAscent);
  font.FirstChar = tm.tmFirstChar;
  keys.Set(kKeyFirstChar);
  font.LastChar = tm.tmLastChar;
  keys.Set(kKeyLastChar);
  font.bVariablePitch = widthTable ? 1 : 0;
  keys.Set(kKeyVariablePitch);
}
// The glyph code of a 16-bit character through a glyph set: the run holding it decides (its
// handle, or the character itself for an identity run); 32 when no run holds it; the character
// itself without a glyph set.
DWORD TranslateThroughGlyphSet(WORD ch, const _FD_GLYPHSET* glyphSet);
