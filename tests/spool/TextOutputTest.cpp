// Device text output on the base device: advances and justification, the top-edge shift, glyph
// boxes, clipping against the printable area, the turn into device orientation, the visible
// stretch cut into runs, and the item's way through OutputText.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestSupport.h"

// Comparison and printing of the geometry values in expectations.
static bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
// These operators stay outside the unnamed namespace: GoogleTest and std::vector find them by
// argument-dependent lookup, which searches the namespace of POINT and RECT, the global one.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Without a stream operator GoogleTest prints such a value as raw bytes, which makes a failed
// geometry check hard to read.
static std::ostream& operator<<(std::ostream& os, const POINT& p) { return os << "(" << p.x << "," << p.y << ")"; }
static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

// One run as the device was given it.
struct SRun {
  // first and count index the item's glyphs, so a run covers first up to, but not including, first
  // + count.
  int first;
  int count;
  RECT box;
  // True when the device got a measuring font that is not empty, as items with their own logical
  // font do; database fonts leave it false.
  bool ownFont;
  std::u16string text;
};

// A base device with a hand-made font database whose runs are recorded.
class CTextDev : public CDev {
 public:
  CTextDev() : CDev(MakeModel(), std::make_unique<SPrnProp>(), MakeDevMode()) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    // The page is kept small, 200 by 100 dots, so that a few glyphs of 10 dots reach its edges.
    // Expected values in many tests are worked out from these numbers.
    PrintableSize = SIZE{200, 100};
    PrintableRect = RECT{0, 0, 200, 100};
  }
  // A fixed-pitch font of a cell height, average width and ascent in dots.
  int AddFont(LPCWSTR face, int height, int width, int ascent, int kind = kFontKindResident) {
    qvtest::AddTestFont(*pFontDatabase, face, height, width, ascent, kind);
    // The new font is taken to be the last in the database, so the first one added gets index 0.
    return static_cast<int>(pFontDatabase->GetSize()) - 1;
  }
  // The database is made in the constructor, so nothing is built here; FALSE plays a device whose
  // fonts cannot be had.
  BOOL BuildFontDatabase() override { return buildResult; }
  int AdjustSpaceAdvances(STextData* item, const SFontDat* font, int glyph, int gap) override {
    // An answer of 0 refuses the break, and the glyph then goes to its computed place.
    return adjustAnswer < 0 ? CDev::AdjustSpaceAdvances(item, font, glyph, gap) : adjustAnswer;
  }
  int DeviceLogFontText(STextData* item, const SFontDat*, SMeasureFont* measure, const char*, LPCWSTR text16,
                        RECT* box, int first, int count) override {
    // text16 is the whole item's text, not the run's, so the run's part is cut out from first on.
    runs.push_back({first, count, *box, measure && !measure->IsEmpty(), std::u16string(text16 + first, count)});
    return 0;  // a failing run changes nothing
  }

  BOOL buildResult = TRUE;
  int adjustAnswer = -1;  // -1: the base device's answer
  std::vector<SRun> runs;

 private:
  // Both helpers are static because they supply the base class's arguments, before the object
  // itself exists. Each call yields a descriptor of its own, so a test may change its device's
  // model flags without touching another device.
  static std::unique_ptr<SModelDescriptor> MakeModel() { return GetModelDescriptor("XX"); }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

// An item of the given text in a database font at scale 1.0, glyphs at the given positions.
STextData MakeItem(int font, const std::u16string& text, int justification, const std::vector<POINT>& positions) {
  STextData item;
  item.nFontIndex = font;
  // Scales are fixed-point with 4096 as 1.0, so 8192 doubles a size.
  item.Magnification = {1, 1};
  item.Scale = {4096, 4096};
  item.ScaleBase = {4096, 4096};
  item.nJustification = justification;
  for (size_t i = 0; i < text.size(); ++i) {
    SGlyphData g;
    g.nChar = text[i];
    // Glyphs without a given position get (0, 0). Mode 1 reads only the first position, so its
    // cases may list just that one.
    g.Position = i < positions.size() ? positions[i] : POINT{0, 0};
    item.Glyphs.push_back(g);
  }
  return item;
}

std::vector<POINT> Positions(const STextData& item) {
  std::vector<POINT> out;
  for (const SGlyphData& g : item.Glyphs) out.push_back(g.Position);
  return out;
}


class TextOutput : public ::testing::Test {
 protected:
  // dev_ must be declared before font_, whose initializer calls it; members are initialized in the
  // order of declaration. GoogleTest makes a new fixture for each test, so font_ is index 0 of a
  // fresh device.
  CTextDev dev_;
  // Height 24, width 10, ascent 20.
  int font_ = dev_.AddFont(u"Mono", 24, 10, 20);
};

TEST_F(TextOutput, JustificationPlacesGlyphsFromAdvances) {
  struct Case {
    const char* what;
    std::u16string text;
    int justification;
    std::vector<POINT> given;
    int adjustAnswer;
    std::vector<POINT> expected;
    std::vector<int> breaks;
  };
  // Advances are 10 dots, so in "A B" from x 50 the B is computed at 70. Given 75, it lies 5 dots
  // off, more than the 2 allowed, and keeps its place, with the break marked on the blank before
  // it. Given 72, it is pulled back to 70.
  const Case cases[] = {
      {"mode 1: only the first position counts", u"ABC", 1, {{50, 40}, {0, 0}, {99, 99}}, -1,
       {{50, 40}, {60, 40}, {70, 40}}, {0, 0, 0}},
      {"mode 2: a far glyph after a blank keeps its place and breaks the run", u"A B", 2,
       {{50, 40}, {60, 40}, {75, 40}}, -1, {{50, 40}, {60, 40}, {75, 40}}, {0, 1, 0}},
      {"mode 2: a device that refuses the break moves it to the computed place", u"A B", 2,
       {{50, 40}, {60, 40}, {75, 40}}, 0, {{50, 40}, {60, 40}, {70, 40}}, {0, 0, 0}},
      {"mode 2: a gap of exactly 2 dots does not break", u"A B", 2, {{50, 40}, {60, 40}, {72, 40}}, -1,
       {{50, 40}, {60, 40}, {70, 40}}, {0, 0, 0}},
      {"mode 2: no blank, no break", u"ABC", 2, {{50, 40}, {60, 40}, {75, 40}}, -1,
       {{50, 40}, {60, 40}, {70, 40}}, {0, 0, 0}},
      {"mode 2: the glyphs after a break follow the given place", u"A BC", 2,
       {{50, 40}, {60, 40}, {80, 40}, {0, 0}}, -1, {{50, 40}, {60, 40}, {80, 40}, {90, 40}}, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev_.adjustAnswer = c.adjustAnswer;
    STextData item = MakeItem(font_, c.text, c.justification, c.given);
    const SFontDat* font = dev_.pFontDatabase->FontAt(font_);
    ASSERT_EQ(dev_.ComputeGlyphAdvances(&item, font, nullptr), 1);
    EXPECT_EQ(Positions(item), c.expected);
    std::vector<int> breaks;
    for (const SGlyphData& g : item.Glyphs) {
      breaks.push_back(g.bBreakAfter);
      // Widths are kept in sixteenths of a dot: 10 dots are 160.
      EXPECT_EQ(g.nWidth, 160);
    }
    EXPECT_EQ(breaks, c.breaks);
  }
}

TEST_F(TextOutput, AdvancesTurnWithTheQuadrantAndRoundInSixteenths) {
  // Scale 1.25: 12.5 dots per glyph, kept in sixteenths so that rounding does not accumulate.
  STextData item = MakeItem(font_, u"ABCD", 1, {{100, 100}});
  // 5120 / 4096 is 1.25, so an advance is 200 sixteenths. From y 100 upwards the exact places are
  // 87.5, 75 and 62.5, which round to 88, 75 and 63. Rounding each advance to 13 first would end
  // at 61.
  item.Scale = {5120, 4096};
  item.nQuadrant = 1;  // running up the page
  ASSERT_EQ(dev_.ComputeGlyphAdvances(&item, dev_.pFontDatabase->FontAt(font_), nullptr), 1);
  EXPECT_EQ(Positions(item), (std::vector<POINT>{{100, 100}, {100, 88}, {100, 75}, {100, 63}}));
}

TEST_F(TextOutput, GlyphsJustAboveThePageEdgeMoveDown) {
  const SFontDat* font = dev_.pFontDatabase->FontAt(font_);
  struct Case {
    int y;  // the first glyph's y
    int justification;
    std::vector<POINT> expected;
  };
  // With an ascent of 20, a baseline at 19 or 18 puts the glyph's top 1 or 2 dots above the page,
  // and the text moves down by 2 dots: 19 becomes 21 and 18 becomes 20. At 17 the top is 3 dots
  // above and nothing moves; at 20 it touches the edge and needs no shift. In the mode 2 row the
  // last glyph is computed at x 20 but given 40 after a blank, so it keeps its x while its y still
  // shifts.
  const Case cases[] = {
      {19, 1, {{0, 21}, {10, 21}, {20, 21}}},  // ascent - 1: the first moves, the others follow
      {18, 1, {{0, 20}, {10, 20}, {20, 20}}},  // ascent - 2
      {17, 1, {{0, 17}, {10, 17}, {20, 17}}},  // ascent - 3: left alone
      {20, 1, {{0, 20}, {10, 20}, {20, 20}}},
      // Mode 2 moves every given position; the far glyph after the blank keeps its own.
      {19, 2, {{0, 21}, {10, 21}, {40, 21}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    STextData item = MakeItem(font_, u"A B", c.justification, {{0, c.y}, {10, c.y}, {40, c.y}});
    ASSERT_EQ(dev_.ComputeGlyphAdvances(&item, font, nullptr), 1);
    EXPECT_EQ(Positions(item), c.expected);
  }
  // Only unturned text is shifted.
  STextData turned = MakeItem(font_, u"AB", 1, {{0, 19}});
  // A baseline of 19 would move in quadrant 0; here it must stay.
  turned.nQuadrant = 2;
  dev_.ComputeGlyphAdvances(&turned, font, nullptr);
  EXPECT_EQ(turned.Glyphs[0].Position, (POINT{0, 19}));
}

TEST_F(TextOutput, BoxesHangFromTheAscentAndTurnWithTheText) {
  const SFontDat* font = dev_.pFontDatabase->FontAt(font_);
  struct Case {
    int quadrant;
    POINT scale;
    POINT scaleBase;
    RECT expected;
  };
  // Unturned, the top is 50 - 20 = 30 and the bottom 30 + 24 = 54. Right and bottom edges are
  // exclusive, so turned boxes end one past the position: in quadrant 1 the glyph covers rows 50
  // up to 41, giving top 41 and bottom 51, and in quadrant 2 columns 50 back to 41, giving left 41
  // and right 51. In the last row only the ascent stays at 20; the cell is still 20 by 48.
  const Case cases[] = {
      {0, {4096, 4096}, {4096, 4096}, {50, 30, 60, 54}},
      {0, {8192, 8192}, {4096, 4096}, {50, 10, 70, 58}},  // double size: ascent 40, 20 x 48
      {1, {4096, 4096}, {4096, 4096}, {30, 41, 54, 51}},
      {2, {4096, 4096}, {4096, 4096}, {41, 47, 51, 71}},
      // A zero scale base leaves the ascent unscaled instead of failing.
      {0, {8192, 8192}, {0, 0}, {50, 30, 70, 78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quadrant);
    STextData item = MakeItem(font_, u"A", 1, {{50, 50}});
    item.nQuadrant = c.quadrant;
    item.Scale = c.scale;
    item.ScaleBase = c.scaleBase;
    ASSERT_EQ(dev_.ComputeGlyphBoxes(&item, font, nullptr), 1);
    EXPECT_EQ(item.Glyphs[0].Box, c.expected);
  }
}

TEST_F(TextOutput, GlyphsVisibleOnlyWhollyInsideTheGrownPrintableArea) {
  struct Case {
    const char* what;
    int x;  // first glyph's x; glyphs are 10 dots wide
    int count;
    std::vector<int> visible;
  };
  // The printable area of 0 to 200 is grown to -3 to 203. Four glyphs from 163 end at 203 and all
  // count as visible; from 164 the last ends at 204 and drops out. From -20 the second glyph
  // covers -10 to 0: partly inside is not enough.
  const Case cases[] = {
      {"runs 10 dots past the right edge", 170, 4, {1, 1, 1, 0}},
      {"touches the grown edge exactly", 163, 4, {1, 1, 1, 1}},
      {"one dot past the grown edge", 164, 4, {1, 1, 1, 0}},
      {"starts left of the area", -20, 4, {0, 0, 1, 1}},
      {"starts within the 3-dot margin", -3, 2, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    STextData item = MakeItem(font_, std::u16string(c.count, u'A'), 1, {});
    // Boxes are set by hand, so this checks the clipping alone, without the layout steps that
    // normally come before it.
    for (int i = 0; i < c.count; ++i) item.Glyphs[i].Box = RECT{c.x + 10 * i, 30, c.x + 10 * i + 10, 54};
    item.CellBox = RECT{c.x, 30, c.x + 10 * c.count, 54};
    ASSERT_EQ(dev_.ClipTextToPrintable(&item, dev_.pFontDatabase->FontAt(font_), nullptr), 1);
    std::vector<int> visible;
    for (const SGlyphData& g : item.Glyphs) visible.push_back(g.bVisible);
    EXPECT_EQ(visible, c.visible);
    // The item's cell box is cut to the same grown area.
    EXPECT_LE(item.CellBox.right, 203);
    EXPECT_GE(item.CellBox.left, -3);
  }
}

TEST_F(TextOutput, ModelFlagLetsPrinterFontsRunPastTheArea) {
  // With this bit set, a glyph at x 300 of the 200-dot page stays visible in the resident font,
  // while the barcode font is still clipped.
  dev_.pModel->dwFontFlags |= 0x400;
  const int barcode = dev_.AddFont(u"Bars", 24, 10, 20, kFontKindBarcode);
  for (int font : {font_, barcode}) {
    STextData item = MakeItem(font, u"A", 1, {});
    item.Glyphs[0].Box = RECT{300, 30, 310, 54};
    dev_.ClipTextToPrintable(&item, dev_.pFontDatabase->FontAt(font), nullptr);
    EXPECT_EQ(item.Glyphs[0].bVisible, font == font_ ? 1 : 0);
  }
}

TEST_F(TextOutput, PageRotationTurnsQuadrantPositionsAndBoxes) {
  dev_.nPageRotation = 1;
  STextData item = MakeItem(font_, u"AB", 1, {{10, 20}, {10, 10}});
  item.nQuadrant = 3;
  item.Glyphs[0].Box = RECT{10, 20, 20, 30};
  item.CellBox = RECT{10, 10, 20, 30};
  ASSERT_EQ(dev_.RotateTextToPage(&item), 1);
  // The page rotation is added to the text's quadrant and wraps at four: 3 + 1 gives 0.
  EXPECT_EQ(item.nQuadrant, 0);
  // (x, y) becomes (y, w - 1 - x) in the 200-dot wide page.
  EXPECT_EQ(item.Glyphs[0].Position, (POINT{20, 189}));
  EXPECT_EQ(item.Glyphs[1].Position, (POINT{10, 189}));
  // Box edges turn without the - 1 used for positions, as the far edges are exclusive: columns 10
  // to 19 become rows 180 to 189, so top is 200 - 20 = 180 and bottom 200 - 10 = 190.
  EXPECT_EQ(item.Glyphs[0].Box, (RECT{20, 180, 30, 190}));
  EXPECT_EQ(item.CellBox, (RECT{10, 180, 30, 190}));
}

TEST_F(TextOutput, VisibleStretchIsCutIntoRunsAtBreaks) {
  // "AB CD" with C given far right: the run breaks after the blank.
  STextData item = MakeItem(font_, u"AB CD", 2, {{10, 40}, {20, 40}, {30, 40}, {60, 40}, {0, 0}});
  // The recording hook answers 0 for each run, and the item still counts as printed.
  EXPECT_EQ(dev_.OutputText(&item), 1);
  ASSERT_EQ(dev_.runs.size(), 2u);
  EXPECT_EQ(dev_.runs[0].first, 0);
  EXPECT_EQ(dev_.runs[0].count, 3);
  // The blank belongs to the run before the break and widens its box to 40.
  EXPECT_EQ(dev_.runs[0].box, (RECT{10, 20, 40, 44}));
  EXPECT_EQ(dev_.runs[1].first, 3);
  EXPECT_EQ(dev_.runs[1].count, 2);
  EXPECT_EQ(dev_.runs[1].box, (RECT{60, 20, 80, 44}));
  EXPECT_EQ(dev_.runs[1].text, u"CD");
  EXPECT_FALSE(dev_.runs[0].ownFont);
  // MakeItem leaves strText empty; OutputText fills it from the glyphs' characters.
  EXPECT_TRUE(item.strText == CStringW(u"AB CD"));
}

TEST_F(TextOutput, TextThatWouldBeCutFailsTheJob) {
  // A text is printed whole or not at all: a glyph off the area, or a font index the database
  // does not hold, fails the job and nothing of the text is sent.
  struct Case {
    const char* what;
    int font;
    std::u16string text;
    std::vector<POINT> positions;
    POINT origin;
    DWORD error;
  };
  // "LOT 4711" is 8 glyphs or 80 dots wide, so from 110 it ends at 190; moved by 64 it would end
  // at 254. In the row moved upwards the top goes from 30 - 20 = 10 to -6, beyond the 3-dot
  // margin.
  const Case cases[] = {
      {"a glyph pushed off after a blank", font_, u"A BC", {{-30, 40}, {0, 40}, {500, 40}}, {0, 0}, QV_ERROR_OFF_LABEL},
      {"nothing visible", font_, u"A", {{500, 50}}, {0, 0}, QV_ERROR_OFF_LABEL},
      // "LOT 4711" fits at x 110, but an origin of 64 dots moves its last glyphs off.
      {"moved off by the page origin", font_, u"LOT 4711", {{110, 40}}, {64, 0}, QV_ERROR_OFF_LABEL},
      {"moved up off the top", font_, u"LOT", {{10, 30}}, {0, -16}, QV_ERROR_OFF_LABEL},
      {"font index past the database", 7, u"A", {{50, 50}}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextDev dev;
    // Each row gets its own device, so no origin or job error carries over. The fresh device's
    // first font has index 0, the same as font_; index 7 is passed on with the database left
    // empty.
    const int font = c.font == font_ ? dev.AddFont(u"Mono", 24, 10, 20) : c.font;
    dev.PageOrigin = c.origin;
    // Rows with several positions use mode 2, which takes them into account; a single position is
    // laid out by mode 1.
    STextData item = MakeItem(font, c.text, c.positions.size() > 1 ? 2 : 1, c.positions);
    EXPECT_EQ(dev.OutputText(&item), 0);
    EXPECT_TRUE(dev.runs.empty());
    // A zero in the table skips this check.
    if (c.error) EXPECT_EQ(dev.dwJobError, c.error);
  }
  // Unmoved, the same text lies inside and prints whole.
  STextData item = MakeItem(font_, u"LOT 4711", 1, {{110, 40}});
  EXPECT_EQ(dev_.OutputText(&item), 1);
  ASSERT_EQ(dev_.runs.size(), 1u);
  EXPECT_EQ(dev_.runs[0].count, 8);
  EXPECT_EQ(dev_.dwJobError, 0u);
}

TEST_F(TextOutput, PageOriginMovesTheItem) {
  dev_.PageOrigin = POINT{5, -7};
  STextData item = MakeItem(font_, u"A", 1, {{50, 50}});
  // The cell box is set by hand to show that the origin moves it too, in the item itself: top 30 -
  // 7 = 23, left 50 + 5 = 55.
  item.CellBox = RECT{50, 30, 60, 54};
  dev_.OutputText(&item);
  ASSERT_EQ(dev_.runs.size(), 1u);
  EXPECT_EQ(dev_.runs[0].box, (RECT{55, 23, 65, 47}));
  EXPECT_EQ(item.CellBox, (RECT{55, 23, 65, 47}));
}

// The return value tells the cases apart: suppressed output and an empty text count as done and
// give 1, while an item that cannot be laid out or has no fonts gives 0.
TEST_F(TextOutput, ItemsThatPrintNothing) {
  {
    SCOPED_TRACE("output suppressed");
    dev_.nSuppressCount = 1;
    STextData item = MakeItem(font_, u"A", 1, {{50, 50}});
    EXPECT_EQ(dev_.OutputText(&item), 1);
    // The blocks share one device, so each setting is put back before the next block, which would
    // otherwise print nothing for the wrong reason.
    dev_.nSuppressCount = 0;
  }
  {
    SCOPED_TRACE("no glyphs");
    STextData item = MakeItem(font_, u"", 1, {});
    EXPECT_EQ(dev_.OutputText(&item), 1);
  }
  {
    SCOPED_TRACE("justification that cannot be laid out");
    STextData item = MakeItem(font_, u"A", 3, {{50, 50}});
    EXPECT_EQ(dev_.OutputText(&item), 0);
  }
  {
    SCOPED_TRACE("no font database");
    // The hand-made database is still in place, so it is the failed build alone that stops the
    // text.
    dev_.buildResult = FALSE;
    STextData item = MakeItem(font_, u"A", 1, {{50, 50}});
    EXPECT_EQ(dev_.OutputText(&item), 0);
    dev_.buildResult = TRUE;
  }
  EXPECT_TRUE(dev_.runs.empty());
}

TEST_F(TextOutput, OwnFontItemsUseTheirGivenAdvancesAndMetrics) {
  // Index -1 means no database font: size and advances come from the item. The second position,
  // 58, is just where the first advance of 8 dots leads, so the text stays one run.
  STextData item = MakeItem(-1, u"AB", 2, {{50, 50}, {58, 50}});
  item.nKind = 6;
  item.nHeight = 30;
  item.nAscent = 25;
  item.nDescent = 5;
  item.nAveWidth = 8;
  lstrcpynW(item.LogFont.lfFaceName, u"Sans", LF_FACESIZE);
  item.Glyphs[0].nAdvance = 128;  // 8 dots
  item.Glyphs[1].nAdvance = 96;   // 6 dots
  EXPECT_EQ(dev_.OutputText(&item), 1);
  ASSERT_EQ(dev_.runs.size(), 1u);
  EXPECT_TRUE(dev_.runs[0].ownFont);
  // The width is the sum of the advances, 8 + 6 = 14 dots, and not twice the average width, which
  // would end at 66. The top is 50 - 25 and the height 30.
  EXPECT_EQ(dev_.runs[0].box, (RECT{50, 25, 64, 55}));
}

TEST_F(TextOutput, HostileRecordValuesDoNotFault) {
  // Positions and advances at the ends of the 32-bit range wrap instead of overflowing.
  STextData item = MakeItem(font_, u"A B C", 2, {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, 0}});
  item.Scale = {INT_MAX, INT_MIN};
  // The divisors are the awkward ones: zero, and -1 beside a scale of INT_MIN, whose quotient does
  // not fit 32 bits.
  item.ScaleBase = {0, -1};
  // The remainder of this value by 4 is -3 in C++, though as a quadrant it is 1, so it must be
  // normalized before it can pick a case or an index.
  item.nQuadrant = INT_MIN + 1;
  dev_.PageOrigin = POINT{INT_MAX, INT_MAX};
  dev_.nPageRotation = 3;
  dev_.OutputText(&item);
  STextData own = MakeItem(-1, u"AB", 1, {{INT_MAX, INT_MAX}});
  own.nKind = 6;
  own.nHeight = INT_MAX;
  // INT_MIN has no positive counterpart in 32 bits, so negating or subtracting this ascent leaves
  // the range.
  own.nAscent = INT_MIN;
  own.Glyphs[0].nAdvance = INT_MAX;
  dev_.OutputText(&own);
  // No result is checked; the test passes when both calls return.
  SUCCEED();
}

TEST(TextRuns, RunRectIsTheUnionOfTheRunsBoxes) {
  STextData item;
  for (RECT r : {RECT{0, 0, 10, 10}, RECT{10, 5, 20, 20}, RECT{0, 0, 0, 0}, RECT{-5, 2, 0, 3}}) {
    SGlyphData g;
    g.Box = r;
    item.Glyphs.push_back(g);
  }
  std::unique_ptr<CDev> dev = qvtest::MakeBaseDevice();
  struct Case {
    int first, count;
    RECT expected;
  };
  // Run 1+2 takes in the empty box at index 2; joined as a plain rectangle it would pull the left
  // and top edges to 0. Run 2+10 stops at index 3, the last glyph. A start past the end, a
  // negative start or a count of 0 gives an all-zero rectangle.
  const Case cases[] = {
      {0, 1, {0, 0, 10, 10}}, {0, 2, {0, 0, 20, 20}}, {1, 2, {10, 5, 20, 20}},  // an empty box adds nothing
      {0, 4, {-5, 0, 20, 20}}, {2, 10, {-5, 2, 0, 3}},                        // a count past the end stops there
      {4, 1, {0, 0, 0, 0}},    {-1, 2, {0, 0, 0, 0}},   {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Filled with ones so that a call that leaves the rectangle untouched shows in the rows that
    // expect zeros.
    RECT r = {1, 1, 1, 1};
    dev->GetGlyphRunRect(r, &item, c.first, c.count);
    EXPECT_EQ(r, c.expected) << c.first << "+" << c.count;
  }
}

TEST(TextRuns, BlankRanges) {
  std::unique_ptr<CDev> dev = qvtest::MakeBaseDevice();
  struct Case {
    int first, count, expected;
  };
  // In the text, indexes 0, 1 and 3 are blanks and 2 is the letter. An empty range inside the text
  // counts as blank, while a start before or past the text does not.
  const Case cases[] = {{0, 2, 1}, {0, 3, 0}, {3, 1, 1}, {1, 0, 1}, {2, 5, 0}, {9, 1, 0}, {-1, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(dev->IsBlankRange(nullptr, u"  a ", c.first, c.count), c.expected) << c.first << "+" << c.count;
}

TEST(TextItem, CopyTakesEverythingButTheCounterData) {
  STextData item;
  item.nFontIndex = 3;
  item.nKind = 6;
  item.Glyphs.resize(2);
  item.Glyphs[1].nChar = 'x';
  item.Rects2.push_back(RECT{1, 2, 3, 4});
  item.strText = u"ab";
  item.LogFont.lfHeight = -9;
  // The address only has to be non-null, so that the null in the copy proves the pointer was left
  // out.
  item.pCounterData = reinterpret_cast<SCounterData*>(&item);
  STextData copy;
  // The copy starts with more glyphs than the source, which shows that the old ones are replaced,
  // not added to.
  copy.Glyphs.resize(5);
  copy.CopyFrom(item);
  EXPECT_EQ(copy.nFontIndex, 3);
  EXPECT_EQ(copy.nKind, 6);
  ASSERT_EQ(copy.Glyphs.size(), 2u);
  EXPECT_EQ(copy.Glyphs[1].nChar, 'x');
  ASSERT_EQ(copy.Rects2.size(), 1u);
  EXPECT_EQ(copy.Rects2[0].bottom, 4);
  EXPECT_TRUE(copy.strText == CStringW(u"ab"));
  EXPECT_EQ(copy.LogFont.lfHeight, -9);
  EXPECT_EQ(copy.pCounterData, nullptr);
}

TEST(MeasureFont, FromMetricsHasNoContextAndAverageWidths) {
  SMeasureFont m;
  EXPECT_TRUE(m.IsEmpty());
  LOGFONTW lf = {};
  lf.lfHeight = -12;
  // The numbers are height, ascent, descent and average width; values not passed, such as the
  // weight, stay 0.
  m.FromMetrics(lf, 30, 24, 6, 9);
  EXPECT_FALSE(m.IsEmpty());
  EXPECT_EQ(m.hDC, nullptr);
  EXPECT_EQ(m.Metrics.tmHeight, 30);
  EXPECT_EQ(m.Metrics.tmAscent, 24);
  EXPECT_EQ(m.Metrics.tmDescent, 6);
  EXPECT_EQ(m.Metrics.tmAveCharWidth, 9);
  EXPECT_EQ(m.Metrics.tmWeight, 0);
  EXPECT_EQ(m.LogFont.lfHeight, -12);
  SMeasureABC abc[2];
  // The array needs one entry for each character from first to last. Checking the second shows
  // that the whole range is filled, each with the average width as B and no side bearings.
  m.GetABCWidths('a', 'b', abc);
  EXPECT_EQ(abc[1].A, 0);
  EXPECT_EQ(abc[1].B, 9);
  EXPECT_EQ(abc[1].C, 0);
  m.Clear();
  EXPECT_TRUE(m.IsEmpty());
}

TEST(MeasureFont, CreatedFontMeasuresTheGlyphsOfAnOwnFontItem) {
  LOGFONTW lf = {};
  lf.lfHeight = -40;
  lstrcpynW(lf.lfFaceName, u"DejaVu Sans", LF_FACESIZE);
  SMeasureFont m;
  ASSERT_TRUE(m.Create(lf));
  ASSERT_NE(m.hDC, nullptr);
  // A negative lfHeight asks for the character height without internal leading, so the whole cell
  // comes out taller than 40.
  EXPECT_GT(m.Metrics.tmHeight, 40);
  SMeasureABC wide, narrow;
  m.GetABCWidths('W', 'W', &wide);
  m.GetABCWidths('i', 'i', &narrow);
  EXPECT_GT(wide.A + wide.B + wide.C, narrow.A + narrow.B + narrow.C);
  // wide and narrow keep their values after the release, so they can be compared with the advances
  // the device measures on its own below.
  m.Release();
  EXPECT_EQ(m.hDC, nullptr);

  // An item with its own logical font gets its advances from the created font.
  std::unique_ptr<CDev> dev = qvtest::MakeBaseDevice();
  dev->pFontDatabase = std::make_unique<CFontDatabase>();
  STextData item;
  item.nFontIndex = -1;
  item.LogFont = lf;
  ASSERT_EQ(dev->SetTextGlyphs(&item, u"Wi", 0, POINT{5, 6}), 1);
  ASSERT_EQ(item.Glyphs.size(), 2u);
  // The context's widths are whole dots; the glyph's advance is in sixteenths.
  EXPECT_EQ(item.Glyphs[0].nAdvance, (wide.A + wide.B + wide.C) * 16);
  EXPECT_EQ(item.Glyphs[1].nAdvance, (narrow.A + narrow.B + narrow.C) * 16);
}

// The device's advance of a character in a measuring font: A + B + C of the context's ABC widths
// (A and C may be negative), in sixteenths, with the font's height; without a context, the
// average width.
TEST(MeasureFont, GdiAdvanceIsTheSumOfTheABCWidths) {
  LOGFONTW lf = {};
  lf.lfHeight = -48;
  // Slanted letters such as f and j tend to reach beyond their cell, which brings negative A or C
  // widths into the sum.
  lf.lfItalic = 1;
  lstrcpynW(lf.lfFaceName, u"DejaVu Sans", LF_FACESIZE);
  SMeasureFont m;
  ASSERT_TRUE(m.Create(lf));
  auto dev = qvtest::MakeBaseDevice();
  for (WCHAR ch : {u'W', u'i', u'f', u'j', u' '}) {
    ABC abc = {};
    ASSERT_TRUE(GetCharABCWidthsW(m.hDC, ch, ch, &abc)) << static_cast<int>(ch);
    const CSize advance = dev->GetGdiCharAdvance(ch, m);
    // abcB is unsigned, so it is cast to keep the sum with a negative A or C signed.
    EXPECT_EQ(advance.cx, (abc.abcA + static_cast<int>(abc.abcB) + abc.abcC) * 16) << static_cast<int>(ch);
    EXPECT_EQ(advance.cy, m.Metrics.tmHeight * 16);
  }
  SMeasureFont flat;
  flat.FromMetrics(lf, 30, 24, 6, 9);
  // Without a context even a wide W gets the average: 9 dots are 144 sixteenths, and the height of
  // 30 is 480.
  const CSize average = dev->GetGdiCharAdvance('W', flat);
  EXPECT_EQ(average.cx, 9 * 16);
  EXPECT_EQ(average.cy, 30 * 16);
}

}  // namespace
