// The device's font database: building it from the resident, cartridge, soft and barcode fonts,
// completing a font description with its defaults, glyph sets and character translation,
// character advances and the scaling of font metrics.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"

namespace {

// The sample whose average advance gives a variable-pitch font its average width.
constexpr char16_t kWidthSample[] = u"ABCDEFGHIJKLMNOPQRSTUVWVXZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// ---- Building -------------------------------------------------------------------------------

BOOL CDev::BuildFontDatabase() {
  // A database that exists is kept as it is, so changed soft or barcode font lists show only after
  // FreeFontDatabase has dropped it.
  if (pFontDatabase) return TRUE;
  pFontDatabase = std::make_unique<CFontDatabase>();
  CFontDatabase* database = pFontDatabase.get();
  // A loader that fails ends the building; what was added so far stays, and the database
  // counts as built.
  if (!LoadResidentFonts(database)) return FALSE;
  // The order of the loaders fixes the font indices. FindFontByFace takes the first match, so of
  // two fonts with the same face the one loaded earlier wins.
  if (!LoadCartridgeFonts(database)) return FALSE;
  if (!LoadSoftFonts(database)) return FALSE;
  if (!LoadBarcodeFonts(database)) return FALSE;
  return TRUE;
}

// The next BuildFontDatabase then runs the loaders anew. Font pointers taken from the old database
// must not be kept across this call.
void CDev::FreeFontDatabase() { pFontDatabase.reset(); }

// Adds a font for each listed soft font that can be described. An entry that fails is left out
// without failing the loader, so the building goes on.
BOOL CDev::LoadSoftFonts(CFontDatabase* database) {
  if (!database) return TRUE;
  const CPrnSoftFonts& fonts = pPrnProp->SoftFonts;
  for (int i = 0; i < fonts.GetSize(); ++i) {
    const SPrnSoftFont& entry = *fonts.GetAt(i);
    // Either flag is enough: a font still waiting to be sent is offered like one already on the
    // printer.
    if (!(entry.nFlags & (SOFTFONT_ON_PRINTER | SOFTFONT_PENDING))) continue;
    SFontDatPtr font = MakeFontDat();
    font->nKind = kFontKindSoft;
    // For a soft font this is the entry's own id, while a barcode font stores its position in the
    // list.
    font->nSourceIndex = entry.nId;
    SFontDatKeys keys;
    // The description fills fields and marks them in keys; the completion then gives defaults to
    // the unmarked ones. Only when both succeed does the database take the font over; otherwise
    // the smart pointer still owns it.
    if (GetSoftFontDescription(database, *font, keys, entry.lf) && CompleteFontDescription(database, *font, keys))
      database->Add(font.release());
  }
  return TRUE;
}

// Presents each barcode font as a scaleable, fixed-pitch font. Every field set here needs its key
// as well, or CompleteFontDescription may replace the value with a default.
BOOL CDev::LoadBarcodeFonts(CFontDatabase* database) {
  if (!database) return TRUE;
  const CPrnBarcodeFonts& fonts = pPrnProp->BarcodeFonts;
  for (int i = 0; i < fonts.GetSize(); ++i) {
    const SPrnBarcodeFont& entry = *fonts.GetAt(i);
    SFontDatPtr font = MakeFontDat();
    font->nKind = kFontKindBarcode;
    font->nSourceIndex = i;
    SFontDatKeys keys;
    font->bScaleable = 1;
    keys.Set(kKeyScaleable);
    // A character height of 3.52 mm (10 points).
    font->lf.lfHeight = MmToDots(-352, 0);
    // The height just set is negative and no internal leading is marked, so the completion turns
    // it into a cell height on the 88 per cent rule.
    keys.Set(kKeyHeight);
    font->lf.lfWidth = GetBarcodeFontCharWidth(entry);
    keys.Set(kKeyWidth);
    font->lf.lfPitchAndFamily = 1;
    keys.Set(kKeyFamily);
    CopyTextField(font->lf.lfFaceName, LF_FACESIZE, entry.szName);
    keys.Set(kKeyFaceName);
    // The barcode it stands for, so that whoever lays a text in it out measures the barcode.
    font->Param[0] = entry.nType;
    font->Param[1] = entry.nNarrow;
    font->Param[2] = entry.nRatio;
    font->Param[3] = entry.nHeight;
    if (CompleteFontDescription(database, *font, keys)) database->Add(font.release());
  }
  return TRUE;
}

// Spreads the width of a whole barcode evenly over its characters, so that a text in this font
// comes out about as wide as the barcode.
int CDev::GetBarcodeFontCharWidth(const SPrnBarcodeFont& entry) {
  int n = GetBarcodeDataLength(entry.nType, 0);
  // A type without a fixed length measures a sample of 10 characters.
  if (n <= 0) n = 10;
  SBarcodeJob job;
  job.Rec.bType = static_cast<BYTE>(entry.nType);
  // The module widths are one byte each; a narrow module of 0 dots would divide by zero in the
  // width formulas, so the narrowest module is one dot.
  const int narrow = MmToDots(MulDivSat(entry.nNarrow, 1, 10), 1);
  // The ratio is in thousandths. With nNarrow 250 and nRatio 3000 the narrow module is 25
  // hundredths of a millimetre and the wide one 250 * 3000 / 10000 = 75, three times as much.
  const int wide = MmToDots(MulDivSat(entry.nNarrow, entry.nRatio, 10000), 1);
  job.Rec.bNarrow = static_cast<BYTE>(std::clamp(narrow, 1, 255));
  job.Rec.bWide = static_cast<BYTE>(std::clamp(wide, 0, 255));
  job.Rec.nDataLength = static_cast<uint16_t>(std::min(n, 0xFFFF));
  const int64_t width = GetBarcodeWidth(entry.nType, job, &job.Extra);
  // Adding half the divisor rounds to the nearest dot: 207 dots over 10 characters give (207 + 5)
  // / 10 = 21.
  return SaturateInt((width + n / 2) / n);
}

// ---- Completion ------------------------------------------------------------------------------

BOOL CDev::CompleteFontDescription(CFontDatabase* database, SFontDat& font, SFontDatKeys& keys) {
  // Each field without its key gets a default; a marked one is kept. The order matters: pitch,
  // scaleability, cell height and width come first because later defaults are derived from them.
  if (!keys.Has(kKeyVariablePitch)) font.bVariablePitch = 0;
  // Without its own key the flag follows XFormCaps: none or magnification only means not
  // scaleable, the scale range means scaleable. Any other value leaves the flag as the caller had
  // it.
  if (!keys.Has(kKeyScaleable)) {
    if (!keys.Has(kKeyXFormCaps))
      font.bScaleable = 0;
    else if (font.XFormCaps == XFormNone || font.XFormCaps == XFormMagnRot90)
      font.bScaleable = 0;
    else if (font.XFormCaps >= XFormScaleRot90 && font.XFormCaps <= XFormScaleIso)
      font.bScaleable = 1;
  }
  // A negative height is a character height: the cell height adds the internal leading.
  if (font.lf.lfHeight < 0) {
    // With a known leading of 12, a height of -80 becomes 12 + 80 = 92. Without one the character
    // height counts as 88 per cent of the cell, in step with the 12 per cent default leading
    // below: (80 * 200 + 88) / 176 = 91.
    if (keys.Has(kKeyInternalLeading))
      font.lf.lfHeight = SaturateInt(static_cast<int64_t>(font.InternalLeading) - font.lf.lfHeight);
    else
      font.lf.lfHeight = SaturateInt((-static_cast<int64_t>(font.lf.lfHeight) * 100 * 2 + 88) / (88 * 2));
  }
  // This assigns the whole byte, so it must come before the pitch bits are added below.
  if (!keys.Has(kKeyFamily)) font.lf.lfPitchAndFamily = FF_MODERN;

  // Stays -1 when there is no width table to search; nMaxCharWidth then falls back to lfWidth.
  int widest = -1;
  if (font.bVariablePitch) {
    font.lf.lfPitchAndFamily |= 2;
    if (keys.Has(kKeyWidthTable) && font.pWidths && font.nWidths > 0) {
      if (!keys.Has(kKeyWidth)) {
        // The font is not in the database yet. The present size is the index it gets when the
        // caller adds it.
        const int fontIndex = database ? static_cast<int>(database->GetSize()) : 0;
        int64_t sum = 0;
        int64_t count = 0;
        for (const char16_t* p = kWidthSample; *p; ++p) {
          // Sample characters outside the table are skipped and not counted, so the average covers
          // only characters the font has widths for.
          const int64_t i = static_cast<int64_t>(*p) - font.nFirstWidthChar;
          if (i < 0 || i >= font.nWidths) continue;
          sum += GetCharAdvance(*p, font, fontIndex, CSize(4096, 4096), CSize(1, 1)).cx;
          ++count;
        }
        // The advances are in sixteenths of a dot, hence the 16 in the divisor; 8 * count rounds.
        // Two characters with a sum of 328 give (328 + 16) / 32 = 10. If no sample character is in
        // the table, lfWidth stays as it came.
        if (count > 0) font.lf.lfWidth = SaturateInt((sum + 8 * count) / (16 * count));
      }
      // A zero entry takes the average width, which is why the average is worked out first. The
      // table is changed in place, so it must belong to this font alone.
      const WORD fill = static_cast<WORD>(std::clamp<LONG>(font.lf.lfWidth, 0, 0xFFFF));
      for (int i = 0; i < font.nWidths; ++i) {
        if (font.pWidths[i] == 0) font.pWidths[i] = fill;
        if (widest < 0 || font.pWidths[i] > font.pWidths[widest]) widest = i;
      }
    }
  } else {
    font.lf.lfPitchAndFamily |= 1;
  }

  if (!keys.Has(kKeyWeight)) font.lf.lfWeight = FW_NORMAL;
  if (!keys.Has(kKeyItalic)) font.lf.lfItalic = 0;
  if (!keys.Has(kKeyCharSet)) font.lf.lfCharSet = 0;
  // Leading and ascent are shares of the cell height, so a negative height must have been
  // converted by now. A cell of 100 dots gets a leading of 12 and an ascent of 75.
  if (!keys.Has(kKeyInternalLeading)) font.InternalLeading = MulDivSat(font.lf.lfHeight, 12, 100);
  if (!keys.Has(kKeyExternalLeading)) font.ExternalLeading = 0;
  if (!keys.Has(kKeyAscent)) font.Ascent = MulDivSat(font.lf.lfHeight, 75, 100);
  if (!keys.Has(kKeyFirstChar)) font.FirstChar = 32;
  if (!keys.Has(kKeyLastChar)) font.LastChar = 255;
  if (!keys.Has(kKeyCanDoItalic)) font.bCanDoItalic = 0;
  if (!keys.Has(kKeyCanEmbolden)) font.bCanEmbolden = 0;
  if (!keys.Has(kKeyDontEnumerate)) font.bDontEnumerate = 0;
  if (!keys.Has(kKeyXFormCaps)) font.XFormCaps = font.bScaleable ? XFormScaleRot90 : XFormMagnRot90;

  // A description counts its glyph sets from nTranslationBase, while the stored index counts from
  // the start of GlyphSets. With a base of 3 and 4 sets, 0 becomes 3, and 1 becomes 4, which is
  // out of range and gives -1.
  if (keys.Has(kKeyTranslation)) {
    // The index must name a glyph set of this database; one that does not means no translation.
    const int64_t t = static_cast<int64_t>(font.Translation) + (database ? database->nTranslationBase : 0);
    const int64_t sets = database ? database->GlyphSets.GetSize() : 0;
    font.Translation = (t >= 0 && t < sets) ? static_cast<int>(t) : -1;
  } else {
    font.Translation = -1;
  }

  // The default names below are copied from the face name, so it must be terminated before they
  // read it.
  font.lf.lfFaceName[LF_FACESIZE - 1] = 0;
  if (!keys.Has(kKeyFamilyName)) CopyTextField(font.FamilyName, std::size(font.FamilyName), font.lf.lfFaceName);
  if (!keys.Has(kKeyStyleName)) {
    const bool bold = font.lf.lfWeight >= FW_BOLD;
    const bool italic = font.lf.lfItalic != 0;
    CopyTextField(font.StyleName, std::size(font.StyleName),
              bold ? (italic ? u"Bold Italic" : u"Bold") : (italic ? u"Italic" : u"Regular"));
  }
  if (!keys.Has(kKeyUniqueName)) CopyTextField(font.UniqueName, std::size(font.UniqueName), font.lf.lfFaceName);
  if (!keys.Has(kKeyPrnSelString)) CopyTextField(font.PrnSelString, std::size(font.PrnSelString), font.lf.lfFaceName);
  if (!keys.Has(kKeyLmFont)) CopyTextField(font.LmFont, std::size(font.LmFont), font.lf.lfFaceName);
  if (!keys.Has(kKeyLmConvHeight)) CopyTextField(font.LmConvHeight, std::size(font.LmConvHeight), u"pt2body");

  // A font that cannot be scaled gets at least the magnification 1 x 1. The list lives in the
  // database, so without one the fields are left alone.
  if (!keys.Has(kKeyMagnifications) && !font.bScaleable && database) {
    const CSize one(1, 1);
    font.pMagnifications = database->CopyBlock(&one, 1);
    font.nMagnifications = 1;
  }
  font.nMaxCharWidth = widest >= 0 ? font.pWidths[widest] : font.lf.lfWidth;
  return TRUE;
}

// ---- Glyph sets and translation -----------------------------------------------------------

void CDev::AddGlyphSet(CFontDatabase* database, const std::vector<SFontTransTableRun>& runs) {
  // Builds the set as one block: the header, the run array, then the codes of all explicit runs
  // one after another. The phg of an explicit run points into that tail, so the block must not be
  // moved or copied bytewise.
  if (!database) return;
  // Characters are 16 bits: a run starts within 0..0xFFFF and covers no character beyond it;
  // an explicit run covers no more characters than it has codes.
  struct SRun {
    WORD first;
    WORD count;
    const SFontTransTableRun* source;
  };
  std::vector<SRun> kept;
  kept.reserve(runs.size());
  size_t handles = 0;
  DWORD supported = 0;
  for (const SFontTransTableRun& run : runs) {
    if (run.nFirst < 0 || run.nFirst > 0xFFFF) continue;
    int64_t count = std::max(run.nCount, 0);
    // A run from 0xFFF0 with 32 characters is cut to 16. The next limit is the 16-bit count field:
    // a run of all 65536 characters loses its last one.
    count = std::min<int64_t>(count, 0x10000 - run.nFirst);
    count = std::min<int64_t>(count, 0xFFFF);
    const bool explicitRun = run.Codes.GetSize() > 0;
    if (explicitRun) count = std::min<int64_t>(count, run.Codes.GetSize());
    kept.push_back({static_cast<WORD>(run.nFirst), static_cast<WORD>(count), explicitRun ? &run : nullptr});
    if (explicitRun) handles += static_cast<size_t>(count);
    supported += static_cast<DWORD>(count);
  }
  const size_t runBytes = kept.size() * sizeof(WCRUN);
  const size_t size = offsetof(_FD_GLYPHSET, awcrun) + runBytes + handles * sizeof(DWORD);
  auto* set = static_cast<_FD_GLYPHSET*>(database->NewBlock(size));
  // The size covers runs and codes too; WriteGlyphSet takes it as the length of the set in the
  // device-mode block.
  set->cjThis = static_cast<DWORD>(size);
  set->flAccel = GS_UNICODE_HANDLES;
  set->cGlyphsSupported = supported;
  set->cRuns = static_cast<DWORD>(kept.size());
  WCRUN* out = GlyphSetRuns(set);
  DWORD* next = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(out) + runBytes);
  for (size_t r = 0; r < kept.size(); ++r) {
    out[r].wcLow = kept[r].first;
    out[r].cGlyphs = kept[r].count;
    out[r].phg = nullptr;
    if (kept[r].source) {
      out[r].phg = next;
      for (int i = 0; i < kept[r].count; ++i) next[i] = kept[r].source->Codes.GetAt(i);
      next += kept[r].count;
      // The flag says that every glyph handle equals its character, so a single run with codes of
      // its own takes it away from the whole set.
      set->flAccel &= ~static_cast<DWORD>(GS_UNICODE_HANDLES);
    }
  }
  database->GlyphSets.Add(set);
}

DWORD CDev::TranslateChar(WORD ch, const SFontDat& font) {
  // A negative index means no translation. That and an index without a glyph set both return the
  // character unchanged.
  if (font.Translation < 0) return ch;
  const _FD_GLYPHSET* set = pFontDatabase ? pFontDatabase->GlyphSetAt(font.Translation) : nullptr;
  if (!set) return ch;
  return TranslateThroughGlyphSet(ch, set);
}

// ---- Advances and scaling -------------------------------------------------------------------

CSize CDev::GetCharAdvance(int ch, const SFontDat& font, int fontIndex, CSize scale, CSize magnification) {
  // Only the character, the font and the scale count here; the font index and the magnification
  // have no effect.
  return ComputeCharAdvance(ch, font, scale);
}

CSize CDev::GetGdiCharAdvance(int ch, SMeasureFont& font) {
  SMeasureABC abc;
  const UINT c = static_cast<UINT>(ch);
  font.GetABCWidths(c, c, &abc);
  // The result is in sixteenths of a dot. A and C may be negative where a glyph overhangs: 1 + 9 -
  // 2 gives an advance of 8 dots, stored as 128.
  const int64_t advance = (static_cast<int64_t>(abc.A) + abc.B + abc.C) * 16;
  return CSize(SaturateInt(advance), SaturateInt(static_cast<int64_t>(font.Metrics.tmHeight) * 16));
}

// Changes the font in place: widths by the x ratio, heights, leadings and ascent by the y ratio.
// The width table is not scaled with them.
BOOL CDev::ScaleFontMetrics(SFontDat& font, CSize numerator, CSize denominator) {
  // A zero scale base leaves that axis unchanged (a scale of 1).
  if (denominator.cx == 0) numerator.cx = denominator.cx = 1;
  if (denominator.cy == 0) numerator.cy = denominator.cy = 1;
  font.lf.lfWidth = MulDivSat(font.lf.lfWidth, numerator.cx, denominator.cx);
  font.nMaxCharWidth = MulDivSat(font.nMaxCharWidth, numerator.cx, denominator.cx);
  font.lf.lfHeight = MulDivSat(font.lf.lfHeight, numerator.cy, denominator.cy);
  font.InternalLeading = MulDivSat(font.InternalLeading, numerator.cy, denominator.cy);
  font.ExternalLeading = MulDivSat(font.ExternalLeading, numerator.cy, denominator.cy);
  font.Ascent = MulDivSat(font.Ascent, numerator.cy, denominator.cy);
  return TRUE;
}

BOOL CDev::ScaleFontToSize(SFontDat& font, CSize size) {
  CSize numerator, denominator;
  if (font.bScaleable) {
    // A positive height is a cell height, a negative one a character height.
    numerator.cy = SaturateInt(size.cy < 0 ? -static_cast<int64_t>(size.cy) : size.cy);
    // A character height is compared with the cell less its internal leading. For a cell of 100
    // with a leading of 12, a size of -44 gives 44 / 88, so the cell becomes 50.
    denominator.cy = SaturateInt(static_cast<int64_t>(font.lf.lfHeight) - (size.cy <= 0 ? font.InternalLeading : 0));
    if (size.cx > 0) {
      numerator.cx = size.cx;
      denominator.cx = font.lf.lfWidth;
    } else {
      // Without a requested width the x axis takes the ratio of the height, which keeps the
      // proportions.
      numerator.cx = numerator.cy;
      denominator.cx = denominator.cy;
    }
  } else {
    // An integer magnification; one below 1 is taken as 1.
    numerator = CSize(std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
    denominator = CSize(1, 1);
  }
  return ScaleFontMetrics(font, numerator, denominator);
}

// ---- Names --------------------------------------------------------------------------------

BOOL CDev::GetDeviceFontName(int n, CStringW& face) {
  // The result is not tested, since a database that was only partly built still has names to give.
  BuildFontDatabase();
  if (!pFontDatabase || n < 0) return FALSE;
  int seen = 0;
  for (INT_PTR i = 0; i < pFontDatabase->GetSize(); ++i) {
    const SFontDat* font = pFontDatabase->GetAt(i);
    // n counts resident and cartridge fonts only, so it is not a database index. Past the last of
    // them the method returns FALSE, which lets a caller count upwards until it fails.
    if (font->nKind != kFontKindResident && font->nKind != kFontKindCartridge) continue;
    if (seen++ == n) {
      WCHAR name[LF_FACESIZE];
      CopyTextField(name, LF_FACESIZE, font->lf.lfFaceName);
      face = name;
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Soft fonts through GDI -------------------------------------------------------------------

namespace {

// The screen context for the length of a measurement.
class CScreenDC {
 public:
  CScreenDC() : m_dc(GetDC(nullptr)) {}
  ~CScreenDC() {
    if (m_dc) ReleaseDC(nullptr, m_dc);
  }
  // A copy would release the same context a second time.
  CScreenDC(const CScreenDC&) = delete;
  CScreenDC& operator=(const CScreenDC&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
};

// A created font selected into a context; the previous font is selected back and the created
// one deleted when it goes.
class CSelectedFont {
 public:
  CSelectedFont(HDC dc, const LOGFONTW& logFont) : m_dc(dc), m_font(CreateFontIndirectW(&logFont)) {
    if (m_font) m_old = SelectObject(m_dc, m_font);
  }
  ~CSelectedFont() {
    // GDI does not delete a font that is still selected into a context, so the previous one goes
    // back first.
    if (m_old) SelectObject(m_dc, m_old);
    if (m_font) DeleteObject(m_font);
  }
  CSelectedFont(const CSelectedFont&) = delete;
  CSelectedFont& operator=(const CSelectedFont&) = delete;
  bool Ok() const { return m_font && m_old; }

 private:
  HDC m_dc;
  HFONT m_font;
  HGDIOBJ m_old = nullptr;
};

int CALLBACK EmSizeProc(const LOGFONTW*, const TEXTMETRICW* metrics, DWORD, LPARAM data) {
  // The enumeration hands the metrics of a face as its NEWTEXTMETRICW.
  const UINT em = metrics ? reinterpret_cast<const NEWTEXTMETRICW*>(metrics)->ntmSizeEM : 0;
  if (em > 0 && em <= INT_MAX) *reinterpret_cast<int*>(data) = static_cast<int>(em);
  // Returning 0 stops the enumeration after the first face. A size of 0 or beyond int leaves the
  // caller's default in place.
  return 0;
}

}  // namespace

// Creates the font in GDI on the screen context and takes its metrics and widths from there. On
// FALSE the font may be partly filled, so the caller must drop it.
BOOL CDev::GetSoftFontDescription(CFontDatabase* database, SFontDat& font, SFontDatKeys& keys,
                                  const LOGFONTW& logFont) {
  LOGFONTW lf = logFont;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  font.bScaleable = lf.lfHeight == 0 ? 1 : 0;
  keys.Set(kKeyScaleable);

  CScreenDC screen;
  // A context or font that cannot be made gives no description (the record is dropped).
  if (!screen.Get()) return FALSE;
  // A scaleable font is created at its em size, so its metrics come in design units. Otherwise the
  // listed height is converted to dots: 120 at 300 dots per inch gives 120 * 300 / 720 = 50.
  if (font.bScaleable) {
    lf.lfHeight = -GetFontEmSize(screen.Get(), lf.lfFaceName);
  } else {
    // The soft-font list keeps the height in decipoints (1/720 inch).
    lf.lfHeight = MulDivSat(lf.lfHeight, MmToDots(2540, 0), 720);
  }
  TEXTMETRICW tm = {};
  std::vector<WORD> widths;
  {
    CSelectedFont selected(screen.Get(), lf);
    if (!selected.Ok() || !GetTextMetricsW(screen.Get(), &tm)) return FALSE;
    // The metrics bit set means a variable-pitch font: its characters are measured.
    const int n = std::min(static_cast<int>(tm.tmLastChar) - tm.tmFirstChar + 1, 256);
    if ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) && n > 0) {
      int measured[256] = {};
      // If the widths cannot be read the vector stays empty, and the font goes on without a width
      // table.
      if (GetCharWidthW(screen.Get(), tm.tmFirstChar, tm.tmFirstChar + n - 1, measured)) {
        QvGuardAllocation([&] { widths.resize(static_cast<size_t>(n)); });
        for (int i = 0; i < n; ++i) widths[static_cast<size_t>(i)] = static_cast<WORD>(std::clamp(measured[i], 0, 0xFFFF));
      }
    }
  }
  const bool measured = !widths.empty();

  SetFontFromMetrics(font, keys, logFont, tm, measured, [](int m) { return m; });
  // The model decides what soft fonts can do. The key keeps the completion from choosing
  // capabilities by itself.
  font.XFormCaps = pModel->nSoftFontXFormCaps;
  keys.Set(kKeyXFormCaps);

  // The table must outlive this call, so it is copied into the database; without one the key stays
  // unset.
  if (measured && database) {
    font.nFirstWidthChar = tm.tmFirstChar;
    font.nWidths = static_cast<int>(widths.size());
    font.pWidths = database->CopyBlock(widths.data(), widths.size());
    keys.Set(kKeyWidthTable);
  }
  // If the model lists no magnifications the key stays unset, and CompleteFontDescription supplies
  // 1 x 1.
  if (!font.bScaleable && database && pModel->nSoftFontMagnifications > 0 && pModel->pSoftFontMagnifications) {
    const size_t count = static_cast<size_t>(pModel->nSoftFontMagnifications);
    auto* list = static_cast<CSize*>(database->NewBlock(count * sizeof(CSize)));
    std::memcpy(list, pModel->pSoftFontMagnifications, count * sizeof(CSize));
    font.pMagnifications = list;
    font.nMagnifications = static_cast<int>(count);
    keys.Set(kKeyMagnifications);
  }
  return TRUE;
}

// Gives 2048 when the enumeration finds no face or no usable size.
int CDev::GetFontEmSize(HDC dc, LPCWSTR face) {
  int em = 2048;
  EnumFontFamiliesW(dc, face, EmSizeProc, reinterpret_cast<LPARAM>(&em));
  return em;
}
