// Text items the device builds: the device font chosen for a logical font by its cost, the
// glyphs of a text, the item's extent and its font's metrics at the item's scale.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/Dev.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"

namespace {

// A base device with a hand-made font database.
class CFontDev : public CDev {
 public:
  // MakeDevMode is static because it supplies a base class argument, before any member of this
  // class exists.
  CFontDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {
    // Starts with an empty database, so a font's index is simply the order in which the test added
    // it.
    pFontDatabase = std::make_unique<CFontDatabase>();
  }
  // Returns the index of the font just appended, which is the value an item carries in nFontIndex.
  // Ascent stays 0 where a test does not measure it.
  int AddFont(LPCWSTR face, int height, int width, int internalLeading, int xform, int ascent = 0) {
    SFontDat* f = qvtest::AddTestFont(*pFontDatabase, face, height, width, ascent, kFontKindResident);
    f->InternalLeading = internalLeading;
    f->XFormCaps = xform;
    return static_cast<int>(pFontDatabase->GetSize()) - 1;
  }
  // Reports the scripted result without touching the database, so the hand-made fonts stay. With
  // FALSE, both ChooseDeviceFont and SetTextGlyphs give up and return 0.
  BOOL BuildFontDatabase() override { return buildResult; }
  // Notes bDirect as it stands inside the call, since it is back to 0 once PrintTextItem returns.
  // The 7 shows that PrintTextItem hands this result on.
  int OutputText(STextData* item) override {
    directDuringOutput = item->bDirect;
    return 7;
  }
  BOOL buildResult = TRUE;
  // -1 means OutputText was never reached, which neither value of the flag could tell.
  int directDuringOutput = -1;

 private:
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

// As in GDI, a positive height asks for the cell height and a negative one for the character
// height, without internal leading. Escapement is in tenths of a degree, so 900 is a quarter turn.
LOGFONTW Wanted(LPCWSTR face, int height, int width = 0, int escapement = 0) {
  LOGFONTW lf = {};
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  return lf;
}

struct SFontCase {
  LPCWSTR face;
  int height, width, internalLeading, xform;
};

// Scale is in units of 1/4096. For Wanted -20, the font of cell height 24 with leading 4 has
// characters 20 high, so the scale is 4096. Wanted 30 on an isotropic font of height 20 gives 1.5,
// or 6144, on both axes, and the wanted width of 40 is ignored.
TEST(FontChoice, ClosestFontAtAScaleItAllows) {
  struct Case {
    const char* what;
    std::vector<SFontCase> fonts;
    LOGFONTW wanted;
    int font;
    // Whole-number enlargement. Scale already includes it: height 24 on a font of 10 gives
    // magnification 2 and scale 2 * 4096 = 8192, not the exact 2.4.
    POINT magnification;
    POINT scale;
    // Quarter turns taken from the escapement: 900 gives 1 and 2700 gives 3. It stays 0 where the
    // font's transformation does not allow rotation, as with XFormScale.
    int quadrant;
  };
  const Case cases[] = {
      {"character height on a scalable font", {{u"Swiss", 24, 12, 4, XFormScaleRot90}}, Wanted(u"Swiss", -20), 0,
       {1, 1}, {4096, 4096}, 0},
      {"fixed sizes: 26 is nearer 30 than 20", {{u"Mono", 20, 10, 0, 0}, {u"Mono", 30, 15, 0, 0}},
       Wanted(u"Mono", 26), 1, {1, 1}, {4096, 4096}, 0},
      {"fixed sizes: a tie keeps the first", {{u"Mono", 20, 10, 0, 0}, {u"Mono", 30, 15, 0, 0}},
       Wanted(u"Mono", 25), 0, {1, 1}, {4096, 4096}, 0},
      {"magnified: 24 on a font of 10 is twice", {{u"Mag", 10, 5, 0, XFormMagnRot90}}, Wanted(u"Mag", 24, 0, 900), 0,
       {2, 2}, {8192, 8192}, 1},
      {"faces match ignoring case", {{u"Other", 20, 10, 0, 0}, {u"SWISS", 10, 5, 0, XFormScale}},
       Wanted(u"swiss", 30, 5, 900), 1, {1, 1}, {4096, 12288}, 0},
      {"isotropic scale follows the height", {{u"Iso", 20, 10, 0, XFormScaleIsoRot90}},
       Wanted(u"Iso", 30, 40, 2700), 0, {1, 1}, {6144, 6144}, 3},
      {"no face matches", {{u"Mono", 20, 10, 0, XFormScale}}, Wanted(u"Serif", 40), 0, {1, 1}, {4096, 4096}, 0},
      {"a transformation outside the known ones counts as none", {{u"Odd", 20, 10, 0, 9}},
       Wanted(u"Odd", 40, 0, 900), 0, {1, 1}, {4096, 4096}, 0},
      // Fonts without a width or a height keep scale 1 / magnification 1 on that axis.
      {"scalable font of zero width", {{u"Zero", 20, 0, 0, XFormScaleRot90}}, Wanted(u"Zero", 40, 10), 0, {1, 1},
       {4096, 8192}, 0},
      {"magnified font of zero size", {{u"Zero", 0, 0, 0, XFormMagnRot90}}, Wanted(u"Zero", 40, 10), 0, {1, 1},
       {4096, 4096}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new device for each case, so font indexes start at 0 again.
    CFontDev dev;
    for (const SFontCase& f : c.fonts) dev.AddFont(f.face, f.height, f.width, f.internalLeading, f.xform);
    STextData item;
    // Values other than the expected 0, so the checks below prove that choosing a font resets
    // them.
    item.nAttribute = 5;
    item.nTextColor = 3;
    // A failure here ends the whole test, not just this case, because the fields checked next mean
    // nothing without a chosen font.
    ASSERT_EQ(dev.ChooseDeviceFont(&item, &c.wanted), 1);
    EXPECT_EQ(item.nFontIndex, c.font);
    EXPECT_EQ(item.Magnification.x, c.magnification.x);
    EXPECT_EQ(item.Magnification.y, c.magnification.y);
    EXPECT_EQ(item.Scale.x, c.scale.x);
    EXPECT_EQ(item.Scale.y, c.scale.y);
    EXPECT_EQ(item.nQuadrant, c.quadrant);
    // The base stays at 4096, scale 1, even where Scale itself is changed.
    EXPECT_EQ(item.ScaleBase.x, 4096);
    EXPECT_EQ(item.ScaleBase.y, 4096);
    EXPECT_EQ(item.nAttribute, 0);
    EXPECT_EQ(item.nTextColor, 0);
    EXPECT_EQ(item.nBackColor, 0xffffff);
  }
}

TEST(FontChoice, MagnificationCostsMoreThanAnExactScale) {
  // Height 10 magnified to 20 costs 40 + 20; a font of height 24 at scale 1 costs 0.
  CFontDev dev;
  // Added first on purpose: equal costs keep the first font, so index 1 can only come from a lower
  // cost.
  dev.AddFont(u"F", 10, 5, 0, XFormMagnRot90);
  dev.AddFont(u"F", 24, 12, 0, XFormNone);
  LOGFONTW lf = Wanted(u"F", 24);
  STextData item;
  dev.ChooseDeviceFont(&item, &lf);
  EXPECT_EQ(item.nFontIndex, 1);
}

TEST(FontChoice, StyleFromWeightAndItalic) {
  CFontDev dev;
  dev.AddFont(u"F", 20, 10, 0, 0);
  struct Case {
    int weight;
    BYTE italic;
    int bold, italicOut;
  };
  // Bold begins above 550: 551 is bold and 550 is not. Any nonzero italic byte, such as 5, comes
  // out as exactly 1.
  for (const Case& c : {Case{551, 0, 1, 0}, Case{550, 1, 0, 1}, Case{700, 5, 1, 1}, Case{0, 0, 0, 0}}) {
    LOGFONTW lf = Wanted(u"F", 20);
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    STextData item;
    dev.ChooseDeviceFont(&item, &lf);
    EXPECT_EQ(item.nBold, c.bold) << c.weight;
    EXPECT_EQ(item.nItalic, c.italicOut) << c.weight;
  }
}

TEST(FontChoice, NoDatabaseLeavesTheItemAlone) {
  CFontDev dev;
  dev.AddFont(u"F", 20, 10, 0, 0);
  // Must be set before the calls below, which ask for the database through BuildFontDatabase.
  dev.buildResult = FALSE;
  STextData item;
  // Marker values that a font choice would overwrite; finding them unchanged shows that the failed
  // call wrote nothing.
  item.nFontIndex = 9;
  item.Scale = {1, 2};
  const LOGFONTW lf = Wanted(u"F", 20);
  EXPECT_EQ(dev.ChooseDeviceFont(&item, &lf), 0);
  EXPECT_EQ(dev.SetTextGlyphs(&item, u"AB", 0, POINT{1, 2}), 0);
  EXPECT_EQ(item.nFontIndex, 9);
  EXPECT_EQ(item.Scale.y, 2);
  EXPECT_TRUE(item.Glyphs.empty());
  // Starts nonzero to show that GetTextExtent writes a zero extent for an item without glyphs
  // instead of leaving the caller's value.
  SIZE extent = {5, 5};
  dev.GetTextExtent(extent, &item);
  EXPECT_EQ(extent.cx, 0);
  EXPECT_EQ(extent.cy, 0);
}

TEST(TextGlyphs, GlyphsOfTheTextFromTheFirstPosition) {
  CFontDev dev;
  const int font = dev.AddFont(u"F", 20, 10, 0, 0);
  struct Case {
    int count;
    size_t glyphs;
  };
  // Below 1: the whole text; never more than the text holds.
  for (const Case& c : {Case{0, 3}, Case{-4, 3}, Case{2, 2}, Case{50, 3}}) {
    STextData item;
    item.nFontIndex = font;
    // Justification and cell box are filled beforehand to show that SetTextGlyphs sets them back
    // to 1 and to an empty box.
    item.nJustification = 2;
    item.CellBox = RECT{1, 1, 5, 5};
    ASSERT_EQ(dev.SetTextGlyphs(&item, u"xyz", c.count, POINT{30, 40}), 1);
    // Must stop on a mismatch, since Glyphs[0] and Glyphs[1] are read next. The smallest case, a
    // count of 2, still has both.
    ASSERT_EQ(item.Glyphs.size(), c.glyphs) << c.count;
    EXPECT_EQ(item.Glyphs[0].Position.x, 30);
    EXPECT_EQ(item.Glyphs[0].Position.y, 40);
    EXPECT_EQ(item.Glyphs[1].nChar, u'y');
    EXPECT_EQ(item.nJustification, 1);
    EXPECT_EQ(item.CellBox.right, 0);
  }
}

TEST(TextGlyphs, CharactersPassThroughTheFontsGlyphSet) {
  CFontDev dev;
  const int font = dev.AddFont(u"F", 20, 10, 0, 0);
  std::vector<SFontTransTableRun> runs(2);
  runs[0].nFirst = 'A';
  runs[0].nCount = 2;
  // The offset from nFirst picks the code: 'A' is offset 0 and gives 0x41A, 'B' is offset 1 and
  // gives 0x41B.
  runs[0].Codes.Add(0x41A);
  runs[0].Codes.Add(0x41B);
  runs[1].nFirst = 'a';
  // This run has no Codes, so its characters keep their own value and 'q' stays 'q'.
  runs[1].nCount = 26;
  dev.AddGlyphSet(dev.pFontDatabase.get(), runs);
  // Index of the glyph set just added, the first in this database.
  dev.pFontDatabase->FontAt(font)->Translation = 0;
  STextData item;
  item.nFontIndex = font;
  dev.SetTextGlyphs(&item, u"Bq!", 0, POINT{});
  ASSERT_EQ(item.Glyphs.size(), 3u);
  EXPECT_EQ(item.Glyphs[0].nChar, 0x41B);
  EXPECT_EQ(item.Glyphs[1].nChar, u'q');
  EXPECT_EQ(item.Glyphs[2].nChar, 32);  // outside every run
}

TEST(TextExtent, UnionOfTheLaidOutBoxes) {
  CFontDev dev;
  const int font = dev.AddFont(u"F", 24, 10, 0, 0, 20);
  STextData item;
  // The item is filled by hand, without ChooseDeviceFont, so scale, base and magnification must
  // all be set here before the layout is measured.
  item.nFontIndex = font;
  item.Scale = {4096, 4096};
  item.ScaleBase = {4096, 4096};
  item.Magnification = {1, 1};
  dev.SetTextGlyphs(&item, u"ABC", 0, POINT{100, 100});
  SIZE extent = {};
  dev.GetTextExtent(extent, &item);
  // Three glyphs of width 10 side by side give 30; the height is the font's full cell of 24, not
  // its ascent of 20.
  EXPECT_EQ(extent.cx, 30);
  EXPECT_EQ(extent.cy, 24);

  // Turned a quarter, the text runs up the page.
  item.nQuadrant = 1;
  // The layout is worked out anew on each call, so changing the quadrant is enough: 30 by 24
  // becomes 24 by 30 with the same glyphs.
  dev.GetTextExtent(extent, &item);
  EXPECT_EQ(extent.cx, 24);
  EXPECT_EQ(extent.cy, 30);

  // An item whose justification cannot be laid out has no extent.
  item.nJustification = 0;
  dev.GetTextExtent(extent, &item);
  EXPECT_EQ(extent.cx, 0);
  EXPECT_EQ(extent.cy, 0);
}

TEST(PrintText, ItemIsDirectOnlyDuringTheCall) {
  CFontDev dev;
  STextData item;
  // The flag is raised before OutputText and lowered after it, and the result comes back
  // unchanged.
  EXPECT_EQ(dev.PrintTextItem(&item), 7);
  EXPECT_EQ(dev.directDuringOutput, 1);
  EXPECT_EQ(item.bDirect, 0);
}

TEST(DeviceFontMetrics, FontMeasuredAtTheItemsScale) {
  CFontDev dev;
  const int font = dev.AddFont(u"F", 40, 20, 8, 0, 30);
  SFontDat* f = dev.pFontDatabase->FontAt(font);
  f->ExternalLeading = 2;
  f->nMaxCharWidth = 24;
  f->lf.lfWeight = 700;
  f->lf.lfItalic = 1;
  f->lf.lfPitchAndFamily = 0x32;
  f->bVariablePitch = 1;
  f->FirstChar = 32;
  f->LastChar = 255;
  STextData item;
  item.nFontIndex = font;
  item.Scale = {2048, 6144};  // half as wide, one and a half as high
  TEXTMETRICW tm = {};
  dev.GetDeviceFontMetrics(&item, tm);
  // Vertical measures take Scale.y, 6144 / 4096 = 1.5: height 40 becomes 60, ascent 30 becomes 45,
  // and the descent is the rest, 15. Widths take Scale.x, 0.5: 20 becomes 10 and 24 becomes 12.
  EXPECT_EQ(tm.tmHeight, 60);
  EXPECT_EQ(tm.tmAscent, 45);
  EXPECT_EQ(tm.tmDescent, 15);
  EXPECT_EQ(tm.tmInternalLeading, 12);
  EXPECT_EQ(tm.tmExternalLeading, 3);
  EXPECT_EQ(tm.tmAveCharWidth, 10);
  EXPECT_EQ(tm.tmMaxCharWidth, 12);
  EXPECT_EQ(tm.tmWeight, 700);
  EXPECT_EQ(tm.tmItalic, 1);
  // The family 0x30 is kept, but the low bits are made anew: in a TEXTMETRIC, bit 0 set means
  // variable pitch, unlike the 2 used in a LOGFONT.
  EXPECT_EQ(tm.tmPitchAndFamily, 0x31);
  EXPECT_EQ(tm.tmFirstChar, 32);
  EXPECT_EQ(tm.tmLastChar, 255);
  EXPECT_EQ(tm.tmDefaultChar, 32);
  EXPECT_EQ(tm.tmBreakChar, 32);
  // Taken from the device's resolution on each axis, so the item's scale plays no part.
  EXPECT_EQ(tm.tmDigitizedAspectX, dev.MmToDots(2540, 0));
  EXPECT_EQ(tm.tmDigitizedAspectY, dev.MmToDots(2540, 1));

  // An item without a database font measures nothing.
  item.nFontIndex = -1;
  // tm still holds the height of 60 from the call above, so 0 shows that it is cleared and not
  // left alone.
  dev.GetDeviceFontMetrics(&item, tm);
  EXPECT_EQ(tm.tmHeight, 0);
}

}  // namespace
