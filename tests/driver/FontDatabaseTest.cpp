// The font database: building and rebuilding, the completion defaults of a description, glyph
// sets and character translation, character advances, metric scaling, barcode-font widths and
// the ownership of shared blocks.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/FontDatabase.h"

namespace {

// A base device whose loaders and barcode rules the test can watch or replace.
class CFontTestDev : public CDev {
 public:
  // MakeDevMode fetches a model of its own to learn the size, because the order in which these
  // arguments are evaluated is not fixed and the first model is handed over to the base. Both
  // helpers are static, as no object exists yet when they run.
  CFontTestDev() : CDev(MakeModel(), std::make_unique<SPrnProp>(), MakeDevMode()) {}

  static std::unique_ptr<SModelDescriptor> MakeModel() { return GetModelDescriptor("XX"); }
  // make_unique zeroes the array, so the device starts from a settings block of all zero bytes in
  // the size its model asks for.
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    auto model = GetModelDescriptor("XX");
    return std::make_unique<BYTE[]>(static_cast<size_t>(model->nDevModeSize));
  }

  // Loader calls, in order; a loader named in failAt answers FALSE.
  std::string calls;
  // The initial 0 equals none of the loader letters, so no loader fails unless a test names one.
  char failAt = 0;
  // Switches only the soft-font and barcode loaders to those of CDev. The resident and cartridge
  // loaders stay scripted, which keeps one known font of each of these kinds in the database.
  bool realLoaders = false;
  BOOL LoadResidentFonts(CFontDatabase* db) override { return Step('R', db); }
  BOOL LoadCartridgeFonts(CFontDatabase* db) override { return Step('C', db); }
  BOOL LoadSoftFonts(CFontDatabase* db) override {
    return realLoaders ? CDev::LoadSoftFonts(db) : Step('S', db);
  }
  BOOL LoadBarcodeFonts(CFontDatabase* db) override {
    return realLoaders ? CDev::LoadBarcodeFonts(db) : Step('B', db);
  }

  // Barcode rules: a fixed length and a width that records what it was given.
  int dataLength = -1;
  // The total width in dots that the rule reports for a whole barcode; the code under test has to
  // divide it by the number of characters.
  int widthAnswer = 0;
  SBarcodeRec lastRecord = {};
  int GetBarcodeDataLength(int, BOOL) override { return dataLength; }
  int GetBarcodeWidth(int, const SBarcodeJob& job, const SBarcodeExtra*) override {
    // The record is copied, since the job is only borrowed for the call and the tests look at it
    // afterwards.
    lastRecord = job.Rec;
    return widthAnswer;
  }

 private:
  BOOL Step(char c, CFontDatabase* db) {
    // Noted before the failure check, so a loader that answers FALSE still appears in the record
    // of calls, but adds no font.
    calls += c;
    if (c == failAt) return FALSE;
    SFontDat* font = CFontDatabase::NewFont();
    font->nKind = c == 'C' ? kFontKindCartridge : kFontKindResident;
    // The loader's letter becomes the font's face name, which lets a test tell from a name which
    // loader supplied the font. The rest of the name is not written here.
    font->lf.lfFaceName[0] = static_cast<WCHAR>(c);
    db->Add(font);
    return TRUE;
  }
};

// Copies at most 31 characters into the zeroed 32-character field, so that a terminator remains
// even after a longer name.
void SetFace(SFontDat& font, const char16_t* face) {
  std::memset(font.lf.lfFaceName, 0, sizeof(font.lf.lfFaceName));
  for (int i = 0; face[i] && i < 31; ++i) font.lf.lfFaceName[i] = face[i];
}

std::u16string Text(const WCHAR* w) { return std::u16string(w); }

TEST(FontDatabase, BuildsOnceInLoaderOrderAndAgainAfterFree) {
  CFontTestDev dev;
  EXPECT_TRUE(dev.BuildFontDatabase());
  EXPECT_EQ(dev.calls, "RCSB");
  EXPECT_TRUE(dev.BuildFontDatabase());
  EXPECT_EQ(dev.calls, "RCSB");  // the second call loads nothing
  ASSERT_NE(dev.pFontDatabase, nullptr);
  // One font from each of the four scripted loaders; a repeated load would have given eight.
  EXPECT_EQ(dev.pFontDatabase->GetSize(), 4);
  dev.FreeFontDatabase();
  EXPECT_EQ(dev.pFontDatabase, nullptr);
  EXPECT_TRUE(dev.BuildFontDatabase());
  // Freeing also forgets that the database was built, so the next call runs all four loaders
  // again.
  EXPECT_EQ(dev.calls, "RCSBRCSB");
}

TEST(FontDatabase, AFailingLoaderStopsTheBuildButTheDatabaseCountsAsBuilt) {
  CFontTestDev dev;
  dev.failAt = 'C';
  EXPECT_FALSE(dev.BuildFontDatabase());
  // The cartridge loader was called and failed, and the soft-font and barcode loaders after it
  // were never reached.
  EXPECT_EQ(dev.calls, "RC");
  // The resident font loaded before the failure stays in the database.
  EXPECT_EQ(dev.pFontDatabase->GetSize(), 1);
  // This TRUE does not mean that the fonts are complete: the failed loader is not tried again, and
  // a caller has only the first answer to learn of the failure.
  EXPECT_TRUE(dev.BuildFontDatabase());
  EXPECT_EQ(dev.calls, "RC");
}

TEST(FontDatabase, DeviceFontNamesCountResidentAndCartridgeFontsOnly) {
  CFontTestDev dev;
  dev.realLoaders = true;
  SPrnBarcodeFont bc = {};
  // Eight bytes are the three characters of the name and its terminator at two bytes each.
  std::memcpy(bc.szName, u"Bar", 8);
  bc.nNarrow = 250;
  dev.pPrnProp->BarcodeFonts.AddRecord(bc);
  CStringW face;
  // No build was asked for before this call, so the question for a name has to build the database
  // itself.
  ASSERT_TRUE(dev.GetDeviceFontName(0, face));
  EXPECT_EQ(face, CStringW(u"R"));
  ASSERT_TRUE(dev.GetDeviceFontName(1, face));
  EXPECT_EQ(face, CStringW(u"C"));
  EXPECT_FALSE(dev.GetDeviceFontName(2, face));  // the barcode font is not a device font
  // The resident, the cartridge and the barcode font. CDev's own soft-font loader adds nothing
  // here, as the properties list no soft font.
  EXPECT_EQ(dev.pFontDatabase->GetSize(), 3);
  EXPECT_FALSE(dev.GetDeviceFontName(-1, face));
}

// ---- Completion ------------------------------------------------------------------------------

struct SGiven {
  int height = 0;
  int internalLeading = INT_MIN;  // INT_MIN: not given
  int xform = -1;                 // -1: not given
  int scaleable = -1;
  int weight = -1;
  int italic = -1;
};

// A negative height is a character height without the leading, as in LOGFONT, and is turned into a
// cell height. For -20 the figures fit 20 x 100 / 88 = 22.7, so 23; a leading of 12 percent, 2.76,
// so 3; and an ascent of 75 percent, 17.25, so 17. With a leading of 4 given, the cell is 20 + 4 =
// 24 and the ascent 18. In the last row the cell height stops at INT_MAX, and leading and ascent
// are taken from that.
TEST(FontDatabase, CompletionDefaults) {
  struct Case {
    const char* what;
    SGiven given;
    int height, internalLeading, ascent, xform, scaleable, magnifications;
    const char16_t* style;
  } cases[] = {
      {"character height, no leading", {-20}, 23, 3, 17, 1, 0, 1, u"Regular"},
      {"character height with leading", {-20, 4}, 24, 4, 18, 1, 0, 1, u"Regular"},
      {"cell height", {40}, 40, 5, 30, 1, 0, 1, u"Regular"},
      {"XFormScale makes it scalable", {40, INT_MIN, XFormScale}, 40, 5, 30, 4, 1, 0, u"Regular"},
      {"XFormMagnRot90 keeps it fixed", {40, INT_MIN, XFormMagnRot90}, 40, 5, 30, 1, 0, 1, u"Regular"},
      {"scalable without XFormCaps gets 2", {40, INT_MIN, -1, 1}, 40, 5, 30, 2, 1, 0, u"Regular"},
      {"XFormCaps outside the list leaves scalable as it is", {40, INT_MIN, 9}, 40, 5, 30, 9, 0, 1, u"Regular"},
      {"bold italic", {40, INT_MIN, -1, -1, 700, 1}, 40, 5, 30, 1, 0, 1, u"Bold Italic"},
      {"just under bold", {40, INT_MIN, -1, -1, 699, 1}, 40, 5, 30, 1, 0, 1, u"Italic"},
      {"bold", {40, INT_MIN, -1, -1, 700, 0}, 40, 5, 30, 1, 0, 1, u"Bold"},
      {"the most negative height does not overflow", {INT_MIN}, INT_MAX, 257698038, 1610612735, 1, 0, 1, u"Regular"},
  };
  CFontTestDev dev;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFontDatabase db;
    SFontDatPtr font = MakeFontDat();
    // Records which fields were given. The completion fills the others, so a field set without its
    // key would count as missing, and a given 0, such as an italic of 0, can be told from no
    // value.
    SFontDatKeys keys;
    SetFace(*font, u"Face");
    keys.Set(kKeyFaceName);
    font->lf.lfHeight = c.given.height;
    keys.Set(kKeyHeight);
    // The comma keeps the value and its key in one statement under the if; setting one without the
    // other would test a different case.
    if (c.given.internalLeading != INT_MIN) font->InternalLeading = c.given.internalLeading, keys.Set(kKeyInternalLeading);
    if (c.given.xform >= 0) font->XFormCaps = c.given.xform, keys.Set(kKeyXFormCaps);
    if (c.given.scaleable >= 0) font->bScaleable = c.given.scaleable, keys.Set(kKeyScaleable);
    if (c.given.weight >= 0) font->lf.lfWeight = c.given.weight, keys.Set(kKeyWeight);
    if (c.given.italic >= 0) font->lf.lfItalic = static_cast<BYTE>(c.given.italic), keys.Set(kKeyItalic);
    ASSERT_TRUE(dev.CompleteFontDescription(&db, *font, keys));
    EXPECT_EQ(font->lf.lfHeight, c.height);
    EXPECT_EQ(font->InternalLeading, c.internalLeading);
    EXPECT_EQ(font->Ascent, c.ascent);
    EXPECT_EQ(font->XFormCaps, c.xform);
    EXPECT_EQ(font->bScaleable, c.scaleable);
    EXPECT_EQ(font->nMagnifications, c.magnifications);
    // A font that is not scalable gets a list with the single step 1 x 1, while a scalable one has
    // a count of 0 and no list to look at.
    if (c.magnifications) {
      ASSERT_NE(font->pMagnifications, nullptr);
      EXPECT_EQ(font->pMagnifications[0], CSize(1, 1));
    }
    EXPECT_EQ(Text(font->StyleName), c.style);
    if (c.given.weight < 0) EXPECT_EQ(font->lf.lfWeight, 400);
    // Fixed pitch, modern family; names from the face; the engine's height rule.
    EXPECT_EQ(font->lf.lfPitchAndFamily, 49);
    // Without keys for them the characters run from 32 to 255, and a translation of -1 means that
    // no glyph set is used.
    EXPECT_EQ(font->FirstChar, 32);
    EXPECT_EQ(font->LastChar, 255);
    EXPECT_EQ(font->Translation, -1);
    for (const WCHAR* name : {font->FamilyName, font->UniqueName, font->PrnSelString, font->LmFont})
      EXPECT_EQ(Text(name), u"Face");
    EXPECT_EQ(Text(font->LmConvHeight), u"pt2body");
    // With a fixed pitch every character is as wide as the average, so the widest one is too.
    EXPECT_EQ(font->nMaxCharWidth, font->lf.lfWidth);
  }
}

TEST(FontDatabase, VariablePitchWidthFromTheSampleFillsEmptyEntries) {
  CFontTestDev dev;
  CFontDatabase db;
  SFontDatPtr font = MakeFontDat();
  SFontDatKeys keys;
  font->lf.lfHeight = 30;
  keys.Set(kKeyHeight);
  font->bVariablePitch = 1;
  keys.Set(kKeyVariablePitch);
  font->nFirstWidthChar = 0;
  font->nWidths = 256;
  // The table starts at character 0 with 256 entries, so a character's code is its index. The
  // lower-case entries are never written below, so the test depends on NewBlock returning zeroed
  // memory.
  font->pWidths = static_cast<WORD*>(db.NewBlock(256 * sizeof(WORD)));
  keys.Set(kKeyWidthTable);
  // Upper-case letters 12 dots, digits 9, lower case left empty; one wide glyph elsewhere.
  for (int c = 'A'; c <= 'Z'; ++c) font->pWidths[c] = 12;
  for (int c = '0'; c <= '9'; ++c) font->pWidths[c] = 9;
  font->pWidths[200] = 40;
  ASSERT_TRUE(dev.CompleteFontDescription(&db, *font, keys));
  // The sample has 26 upper-case letters (with V twice and no Y, as it is), 26 lower-case ones
  // at 0 and 10 digits: in sixteenths (6432 + 8 x 62) / (16 x 62) = 6.
  EXPECT_EQ(font->lf.lfWidth, 6);
  // An entry of 0 takes the average: 26 x 12 + 10 x 9 = 402 dots over 62 characters is 6.48, which
  // rounds to 6. Entries that already have a width, such as that of A, are left alone.
  EXPECT_EQ(font->pWidths[static_cast<int>('a')], 6);
  EXPECT_EQ(font->pWidths[static_cast<int>('A')], 12);
  EXPECT_EQ(font->pWidths[0], 6);
  // The maximum is taken over the whole table, as character 200 is not among the sample's letters
  // and digits.
  EXPECT_EQ(font->nMaxCharWidth, 40);
  // 48 is the modern family and 2 the variable pitch, where a font of fixed pitch gets 48 + 1.
  EXPECT_EQ(font->lf.lfPitchAndFamily, 48 | 2);
  EXPECT_EQ(font->nMagnifications, 1);
}

TEST(FontDatabase, TranslationIsOffsetAndMustNameAGlyphSet) {
  CFontTestDev dev;
  CFontDatabase db;
  dev.AddGlyphSet(&db, {});
  dev.AddGlyphSet(&db, {});
  // Given numbers count from this base and two glyph sets exist, so a sum of 0 or 1 is valid. 0
  // becomes 1, and -1 becomes 0; 1 gives 2, which names no set, and is replaced by -1. INT_MAX + 1
  // must not wrap round to something that looks like an index.
  db.nTranslationBase = 1;
  struct Case {
    int given;
    int expected;
  } cases[] = {{0, 1}, {1, -1}, {-1, 0}, {-2, -1}, {INT_MAX, -1}};
  for (const Case& c : cases) {
    SFontDatPtr font = MakeFontDat();
    SFontDatKeys keys;
    font->Translation = c.given;
    keys.Set(kKeyTranslation);
    dev.CompleteFontDescription(&db, *font, keys);
    EXPECT_EQ(font->Translation, c.expected) << c.given;
  }
}

// ---- Glyph sets ------------------------------------------------------------------------------

SFontTransTableRun TableRun(int first, int count, std::vector<DWORD> codes = {}) {
  SFontTransTableRun run;
  run.nFirst = first;
  run.nCount = count;
  // Without codes the list stays empty, which marks an identity run: each of its characters
  // translates to itself.
  for (DWORD c : codes) run.Codes.Add(c);
  return run;
}

TEST(FontDatabase, GlyphSetLayoutAndTranslation) {
  CFontTestDev dev;
  dev.pFontDatabase = std::make_unique<CFontDatabase>();
  CFontDatabase& db = *dev.pFontDatabase;
  dev.AddGlyphSet(&db, {TableRun(32, 95), TableRun(65, 2, {0x61, 98}), TableRun(0x2013, 2, {0x96, 0x97})});
  ASSERT_EQ(db.GlyphSets.GetSize(), 1);
  const _FD_GLYPHSET* set = db.GlyphSets.GetAt(0);
  // The sum is 80 bytes: a header of 16, three runs of 16 each, and a 4-byte code for each of the
  // four characters in the two explicit runs. The identity run adds no codes.
  EXPECT_EQ(set->cjThis, 16u + 3 * 16 + 4 * 4);
  EXPECT_EQ(set->flAccel, 0u);
  EXPECT_EQ(set->cGlyphsSupported, 99u);
  EXPECT_EQ(set->cRuns, 3u);
  const WCRUN* runs = GlyphSetRuns(set);
  // An identity run has no code array, so code that reads the runs must check this pointer before
  // following it.
  EXPECT_EQ(runs[0].phg, nullptr);
  // The codes lie in the same block, right behind the runs at offset 64, and each explicit run's
  // codes follow those of the run before it. Moving the block without adjusting these pointers
  // would leave them pointing at the old place.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(runs[1].phg), reinterpret_cast<const BYTE*>(set) + 16 + 48);
  EXPECT_EQ(runs[2].phg, runs[1].phg + 2);

  SFontDatPtr font = MakeFontDat();
  font->Translation = 0;
  struct Case {
    WORD ch;
    DWORD code;
  } cases[] = {{'A', 'A'}, {' ', ' '}, {126, 126}, {127, ' '}, {0x2014, 0x97}, {0x2015, ' '}, {10, ' '}};
  // The first run ends at 32 + 95 - 1 = 126, so 127 is the first character outside it and becomes
  // a space, like any character that no run holds. 0x2014 is the second character of its run and
  // takes the second code.
  for (const Case& c : cases) EXPECT_EQ(dev.TranslateChar(c.ch, *font), c.code) << c.ch;
  // The first run that holds a character decides: 65 lies in the identity run before the explicit one.
  font->Translation = -1;
  EXPECT_EQ(dev.TranslateChar(0x2014, *font), 0x2014u);
  font->Translation = 5;  // names no glyph set
  // An index beyond the glyph sets behaves like -1: the character passes through unchanged instead
  // of becoming a space.
  EXPECT_EQ(dev.TranslateChar(0x2014, *font), 0x2014u);

  dev.AddGlyphSet(&db, {TableRun(32, 3)});
  // A set made of identity runs alone carries this flag, which tells that the handles are the
  // Unicode values themselves. The set above has explicit codes and so has flags of 0.
  EXPECT_EQ(db.GlyphSets.GetAt(1)->flAccel, static_cast<DWORD>(GS_UNICODE_HANDLES));
  EXPECT_EQ(db.GlyphSets.GetAt(1)->cjThis, 32u);
}

TEST(FontDatabase, GlyphSetRunsStayWithinSixteenBitCharacters) {
  CFontTestDev dev;
  CFontDatabase db;
  // A run past the last character is cut at it; one starting beyond it is left out; an explicit
  // run covers no more characters than it has codes; a negative count is empty.
  dev.AddGlyphSet(&db, {TableRun(0xFFF0, 100), TableRun(0x10000, 5), TableRun(-1, 5), TableRun(10, 5, {1, 2}), TableRun(20, -3)});
  const _FD_GLYPHSET* set = db.GlyphSets.GetAt(0);
  // Three of the five runs remain: those starting at 0x10000 and at -1 are dropped, while the one
  // with the negative count stays as a run of no glyphs.
  ASSERT_EQ(set->cRuns, 3u);
  const WCRUN* runs = GlyphSetRuns(set);
  // From 0xFFF0 to 0xFFFF there are 16 characters, so the 100 asked for shrink to 16. Without the
  // cut the run would go on past what a 16-bit character can hold.
  EXPECT_EQ(runs[0].wcLow, 0xFFF0);
  EXPECT_EQ(runs[0].cGlyphs, 16);
  EXPECT_EQ(runs[1].cGlyphs, 2);
  EXPECT_EQ(runs[2].cGlyphs, 0);
  EXPECT_EQ(set->cGlyphsSupported, 18u);
  EXPECT_EQ(set->cjThis, 16u + 3 * 16 + 2 * 4);
}

// ---- Advances and scaling --------------------------------------------------------------------

TEST(FontDatabase, CharacterAdvances) {
  CFontTestDev dev;
  CFontDatabase db;
  SFontDatPtr font = MakeFontDat();
  font->lf.lfWidth = 10;
  font->lf.lfHeight = 20;
  font->lf.lfPitchAndFamily = 2;
  font->nFirstWidthChar = 30;
  font->nWidths = 5;  // characters 30 to 34
  font->pWidths = static_cast<WORD*>(db.NewBlock(5 * sizeof(WORD)));
  const WORD widths[5] = {7, 8, 9, 11, 13};
  std::memcpy(font->pWidths, widths, sizeof(widths));
  struct Case {
    const char* what;
    int ch;
    CSize scale;
    CSize advance;
  } cases[] = {
      {"first entry of the table", 30, {4096, 4096}, {112, 320}},
      {"a character in the table", 33, {4096, 4096}, {176, 320}},
      {"outside the table: the space's entry", 100, {4096, 4096}, {144, 320}},
      {"before the table", 5, {4096, 4096}, {144, 320}},
      {"half size, rounded", 30, {2048, 2048}, {56, 160}},
      {"rounding of a third", 30, {1365, 1365}, {37, 107}},
      {"a negative scale shifts arithmetically", 30, {-4096, -4096}, {-112, -320}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dev.GetCharAdvance(c.ch, *font, 0, c.scale, CSize(1, 1)), c.advance) << c.what;

  // Without the space in the table the average width stays; a fixed-pitch font never reads it.
  font->nFirstWidthChar = 33;
  EXPECT_EQ(dev.GetCharAdvance(100, *font, 0, CSize(4096, 4096), CSize(1, 1)), CSize(160, 320));
  font->lf.lfPitchAndFamily = 1;
  // Character 33 does have an entry of 7 now, which would give 112; the 160 shows that the fixed
  // pitch takes the average.
  EXPECT_EQ(dev.GetCharAdvance(33, *font, 0, CSize(4096, 4096), CSize(1, 1)), CSize(160, 320));

  // Values that do not fit 32 bits saturate instead of wrapping.
  font->lf.lfWidth = INT_MAX;
  font->lf.lfHeight = INT_MIN;
  EXPECT_EQ(dev.GetCharAdvance(0, *font, 0, CSize(INT_MAX, INT_MAX), CSize(1, 1)), CSize(INT_MAX, INT_MIN));
  font->lf.lfWidth = 1000;
  font->lf.lfHeight = 1000;
  // The result fits, but 1000 x 16 x 409600 = 6553600000 on the way to it does not fit 32 bits, so
  // the product needs a wider type.
  EXPECT_EQ(dev.GetCharAdvance(0, *font, 0, CSize(4096 * 100, 4096 * 100), CSize(1, 1)), CSize(1600000, 1600000));
}

TEST(FontDatabase, ScalingToASize) {
  CFontTestDev dev;
  // The leading of 20 leaves a character height of 80, and the odd sizes 75 and 77 make halves
  // appear that have to be rounded.
  auto make = [](int scaleable) {
    SFontDatPtr f = MakeFontDat();
    f->bScaleable = scaleable;
    f->lf.lfHeight = 100;
    f->lf.lfWidth = 44;
    f->nMaxCharWidth = 75;
    f->InternalLeading = 20;
    f->ExternalLeading = 10;
    f->Ascent = 77;
    return f;
  };
  // A width of 0 follows the height: half the height makes the width 22, the widest character
  // 37.5, rounded to 38, and the ascent 38.5, rounded to 39. A height of -40 is measured against
  // 100 - 20 = 80, so it is half as well. With a width given, the widths take their own factor, 88
  // / 44 = 2. For a font that is not scalable the size holds whole multiples, so 3 turns 100 into
  // 300.
  struct Case {
    const char* what;
    int scaleable;
    CSize size;
    int width, maxWidth, height, internalLeading, ascent;
  } cases[] = {
      {"cell height", 1, {0, 50}, 22, 38, 50, 10, 39},
      {"character height counts without the leading", 1, {0, -40}, 22, 38, 50, 10, 39},
      {"width and height apart", 1, {88, 200}, 88, 150, 200, 40, 154},
      {"integer magnification", 0, {2, 3}, 88, 150, 300, 60, 231},
      {"a magnification below 1 counts as 1", 0, {0, -2}, 44, 75, 100, 20, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SFontDatPtr f = make(c.scaleable);
    EXPECT_TRUE(dev.ScaleFontToSize(*f, c.size));
    EXPECT_EQ(f->lf.lfWidth, c.width);
    EXPECT_EQ(f->nMaxCharWidth, c.maxWidth);
    EXPECT_EQ(f->lf.lfHeight, c.height);
    EXPECT_EQ(f->InternalLeading, c.internalLeading);
    EXPECT_EQ(f->Ascent, c.ascent);
  }
  // Zero scale bases leave the metrics as they are instead of dividing by zero.
  SFontDatPtr f = make(1);
  // Both divisors become zero: the width directly, and the character height because the height of
  // 20 equals the leading of 20.
  f->lf.lfWidth = 0;
  f->lf.lfHeight = 20;
  EXPECT_TRUE(dev.ScaleFontToSize(*f, CSize(50, -60)));
  EXPECT_EQ(f->lf.lfWidth, 0);
  EXPECT_EQ(f->nMaxCharWidth, 75);
  EXPECT_EQ(f->lf.lfHeight, 20);
  EXPECT_EQ(f->Ascent, 77);
}

// ---- Barcode fonts ---------------------------------------------------------------------------

TEST(FontDatabase, BarcodeFontCharacterWidth) {
  CFontTestDev dev;
  SPrnBarcodeFont entry = {};
  entry.nType = 1;
  entry.nNarrow = 500;  // 0.5 mm
  entry.nRatio = 3000;  // 3 : 1
  struct Case {
    const char* what;
    int dataLength, width, expected, records;
  } cases[] = {
      {"a type without a fixed length measures 10 characters", -1, 455, 46, 10},
      {"fixed length", 8, 100, 13, 8},
      {"a length of 0 measures 10 characters instead of dividing by it", 0, 100, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev.dataLength = c.dataLength;
    dev.widthAnswer = c.width;
    // Called before the record is checked, because this call is what makes the scripted width rule
    // store it.
    EXPECT_EQ(dev.GetBarcodeFontCharWidth(entry), c.expected);
    EXPECT_EQ(static_cast<int>(dev.lastRecord.nDataLength), c.records);  // a packed field: copied
  }
  // The entry's 500 thousandths of a millimetre are passed as 50 hundredths, and the ratio of 3
  // makes the wide module 150. The wide one is converted from millimetres itself, as three times
  // the rounded narrow dots could differ.
  EXPECT_EQ(dev.lastRecord.bNarrow, dev.MmToDots(50, 1));
  EXPECT_EQ(dev.lastRecord.bWide, dev.MmToDots(150, 1));
  // A narrow module too thin for one dot is one dot.
  entry.nNarrow = 0;
  dev.GetBarcodeFontCharWidth(entry);
  EXPECT_EQ(dev.lastRecord.bNarrow, 1);
}

TEST(FontDatabase, BarcodeFontEntries) {
  CFontTestDev dev;
  dev.realLoaders = true;
  dev.dataLength = 4;
  dev.widthAnswer = 80;
  // Two entries, so that the checks on the second can tell a correct source index of 1 from a
  // field left at 0.
  for (const char16_t* name : {u"Code A", u"Code B"}) {
    SPrnBarcodeFont entry = {};
    for (int i = 0; name[i]; ++i) entry.szName[i] = name[i];
    entry.nNarrow = 250;
    dev.pPrnProp->BarcodeFonts.AddRecord(entry);
  }
  CFontDatabase db;
  EXPECT_TRUE(dev.LoadBarcodeFonts(&db));
  ASSERT_EQ(db.GetSize(), 2);
  const SFontDat& f = *db.GetAt(1);
  EXPECT_EQ(f.nKind, kFontKindBarcode);
  EXPECT_EQ(f.nSourceIndex, 1);
  EXPECT_EQ(Text(f.lf.lfFaceName), u"Code B");
  EXPECT_EQ(f.bScaleable, 1);
  // The width of 80 shared by the fixed length of 4 characters.
  EXPECT_EQ(f.lf.lfWidth, 20);
  // 3.52 mm along the other axis, passed as a negative size and turned positive again. It is a
  // character height, so the next line enlarges it to the cell height by 100 / 88, with 44 added
  // for rounding, the same proportion as in the completion defaults.
  const int height = -dev.MmToDots(-352, 0);
  EXPECT_EQ(f.lf.lfHeight, (height * 100 + 44) / 88);
  EXPECT_EQ(f.lf.lfPitchAndFamily, 1);
  EXPECT_EQ(f.XFormCaps, XFormScaleRot90);
  // The font is scalable, so it has no list of fixed magnifications.
  EXPECT_EQ(f.nMagnifications, 0);
}

// ---- Ownership -------------------------------------------------------------------------------

TEST(FontDatabase, SharedBlocksAreFreedOnce) {
  // The sanitizer reports a block freed twice or left behind.
  CFontDatabase db;
  // Add takes the raw pointer over, so the test frees neither font, and it may go on using both
  // only while the database lives.
  SFontDat* upright = CFontDatabase::NewFont();
  upright->pWidths = static_cast<WORD*>(db.NewBlock(512));
  // This block comes from malloc and not from NewBlock, so the database that takes it over has to
  // release it with free.
  CSize* list = static_cast<CSize*>(std::malloc(sizeof(CSize)));
  db.AddBlock(list);
  db.AddBlock(list);  // taken once
  db.AddBlock(nullptr);
  upright->pMagnifications = list;
  db.Add(upright);
  // The copy shares the original's width table and magnification list instead of duplicating them.
  // Fonts therefore must not free these blocks themselves; the database's list of owned blocks
  // does it once for both.
  SFontDat* italic = CFontDatabase::CopyFont(*upright);
  italic->lf.lfItalic = 1;
  db.Add(italic);
  // The width table and the magnification list. The second AddBlock of the same pointer and the
  // null one added nothing.
  EXPECT_EQ(db.OwnedBlocks.GetSize(), 2);
  EXPECT_EQ(db.GetAt(1)->pWidths, upright->pWidths);
  EXPECT_EQ(db.FontAt(1), italic);
  // FontAt checks its index: one past the last font and a negative index both answer null.
  EXPECT_EQ(db.FontAt(2), nullptr);
  EXPECT_EQ(db.FontAt(-1), nullptr);
}

}  // namespace
