// The human-readable text of barcodes laid out in device fonts: the EAN/UPC digit groups at their
// module positions with the check digit, one centred line for other types from the record's
// human-readable characters or its data, room for descenders, above or below the bars, and the
// segments turned with the symbol.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"
#include "util/Orientation.h"

namespace {

// The font: fixed pitch, 10 dots a character, 20 high with an ascent of 16.
constexpr int kCharWidth = 10, kHeight = 20, kAscent = 16;

struct SPrintedText {
  std::u16string text;
  POINT position;  // first glyph's baseline point
  int quadrant;
};

class CBarcodeTextDev : public CDev {
 public:
  CBarcodeTextDev()
      : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(),
             std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize))) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    SFontDat* f = qvtest::AddTestFont(*pFontDatabase, u"Mono", kHeight, kCharWidth, kAscent, kFontKindResident);
    f->XFormCaps = XFormScaleRot90;
    f->FirstChar = 32;
    f->LastChar = 255;
  }
  BOOL BuildFontDatabase() override { return TRUE; }
  int OutputText(STextData* item) override {
    std::u16string text;
    for (const SGlyphData& g : item->Glyphs) text.push_back(static_cast<char16_t>(g.nChar));
    printed.push_back({text, item->Glyphs.empty() ? POINT{} : item->Glyphs[0].Position, item->nQuadrant});
    return 1;
  }
  std::vector<SPrintedText> printed;
};

LOGFONTW Mono() {
  LOGFONTW lf = {};
  lstrcpynW(lf.lfFaceName, u"Mono", LF_FACESIZE);
  lf.lfHeight = kHeight;
  return lf;
}

// A record in dots at (50, 60), 100 dots high, narrow 2 and wide 5, with its human-readable flag.
struct SJob {
  explicit SJob(int type, const std::string& text, int quadrant = 0) : data(text) {
    job.Rec.bType = static_cast<BYTE>(type);
    job.Rec.nX = 50;
    job.Rec.nY = 60;
    job.Rec.nHeight = 100;
    job.Rec.nRotation = static_cast<uint16_t>(quadrant * 900);
    job.Rec.bNarrow = 2;
    job.Rec.bWide = 5;
    job.Rec.bHumanReadable = 1;
    job.pData = reinterpret_cast<const BYTE*>(data.data());
    job.nData = static_cast<int>(data.size());
  }
  // A 24-byte block whose human-readable characters follow it in the record.
  void HumanChars(const std::u16string& chars, int offset = 24, int ownLength = -1) {
    block.assign(24 + 2 * chars.size(), 0);
    for (size_t i = 0; i < chars.size(); ++i) {
      block[24 + 2 * i] = static_cast<BYTE>(chars[i]);
      block[25 + 2 * i] = static_cast<BYTE>(chars[i] >> 8);
    }
    const int own = ownLength < 0 ? static_cast<int>(block.size()) : ownLength;
    SetBlockWord(block.data(), kBlock24OwnLength, static_cast<uint16_t>(own));
    SetBlockInt(block.data(), kBlock24HumanCount, static_cast<int32_t>(chars.size()));
    SetBlockInt(block.data(), kBlock24HumanOffset, offset);
    std::memcpy(job.Extra.Block24, block.data(), 24);
    job.Extra.pBlock24 = block.data();
    job.Extra.bHas24 = 1;
  }
  std::string data;
  std::vector<BYTE> block;
  SBarcodeJob job;
};

// Where a segment centred in [left, right) of the symbol frame, hung from `top`, has its first
// baseline point, for the record at (50, 60).
POINT Expected(int left, int right, int top, int chars, int quadrant = 0) {
  POINT p{(left + right) / 2 - chars * kCharWidth / 2, top + kAscent};
  OrientPoint(p, quadrant);
  return POINT{50 + p.x, 60 + p.y};
}

TEST(BarcodeText, EanUpcDigitGroupsAtTheirModules) {
  struct SSegment {
    std::u16string text;
    int from, to;  // modules, both included
  };
  struct Case {
    int type;
    const char* data;
    std::vector<SSegment> segments;
  } cases[] = {
      {23, "400638133393", {{u"4", -11, -4}, {u"006381", 4, 45}, {u"333931", 51, 92}}},  // check digit 1 added
      {23, "4006381333931", {{u"4", -11, -4}, {u"006381", 4, 45}, {u"333931", 51, 92}}},  // given with it
      {20, "1234567", {{u"1234", 4, 31}, {u"5670", 37, 64}}},
      {26, "03600029145", {{u"0", -8, -3}, {u"36000", 11, 45}, {u"29145", 51, 85}, {u"2", 97, 102}}},
      // UPC-E's check digit is that of its UPC-A form 04210000526.
      {29, "0425261", {{u"0", -9, -4}, {u"425261", 4, 45}, {u"4", 53, 58}}},
      {23, "12", {{u"1", -11, -4}, {u"2", 4, 45}}},  // short data prints what it has
  };
  for (const Case& c : cases) {
    CBarcodeTextDev dev;
    SJob j(c.type, c.data);
    const LOGFONTW font = Mono();
    EXPECT_EQ(dev.LayoutHumanReadable(j.job, &font, 0), 1) << c.data;
    ASSERT_EQ(dev.printed.size(), c.segments.size()) << c.data;
    for (size_t i = 0; i < c.segments.size(); ++i) {
      const SSegment& p = c.segments[i];
      EXPECT_EQ(dev.printed[i].text, p.text) << c.data << " segment " << i;
      const POINT want = Expected(p.from * 2, (p.to + 1) * 2, 100, static_cast<int>(p.text.size()));
      EXPECT_EQ(dev.printed[i].position.x, want.x) << c.data << " segment " << i;
      EXPECT_EQ(dev.printed[i].position.y, want.y) << c.data << " segment " << i;
      EXPECT_EQ(dev.printed[i].quadrant, 0);
    }
  }
}

TEST(BarcodeText, OtherTypesOneCentredLine) {
  // Type 4 (capitals only): width (3 x (120 + 150) + 4 x 20 + 5) / 10 = 89 dots.
  struct Case {
    const char* what;
    int type;
    const char* data;
    std::u16string human;  // a 24-byte block's characters; empty: none
    int options;
    std::u16string text;
    int top;  // of the text's rectangle in the symbol frame
  } cases[] = {
      {"below the bars, ascent only", 4, "ABC", u"", 0, u"ABC", 100},
      {"above, no descenders in the type", 4, "ABC", u"", kHumanReadableAbove, u"ABC", -kAscent},
      {"above, room for descenders", 7, "abc", u"", kHumanReadableAbove, u"abc", -kHeight},
      {"above, tested text without g or y", 7, "abc", u"", kHumanReadableAbove | kHumanReadableTestText, u"abc",
       -kAscent},
      {"above, tested text with y", 7, "aby", u"", kHumanReadableAbove | kHumanReadableTestText, u"aby", -kHeight},
      {"wrapped data loses its wrapping", 39, "0HELLO0", u"", 0, u"HELLO", 100},
      {"block characters, printable only", 7, "xx", u"A\x01" u"BC", 0, u"ABC", 100},
      {"the Code 128 check character is left out", 9, "0ABC0", u"ABCZ", 0, u"ABC", 100},
  };
  for (const Case& c : cases) {
    CBarcodeTextDev dev;
    SJob j(c.type, c.data);
    if (!c.human.empty()) j.HumanChars(c.human);
    const int width = dev.GetBarcodeWidth(c.type, j.job, &j.job.Extra);
    const LOGFONTW font = Mono();
    EXPECT_EQ(dev.LayoutHumanReadable(j.job, &font, c.options), 1) << c.what;
    ASSERT_EQ(dev.printed.size(), 1u) << c.what;
    EXPECT_EQ(dev.printed[0].text, c.text) << c.what;
    const POINT want = Expected(0, width, c.top, static_cast<int>(c.text.size()));
    EXPECT_EQ(dev.printed[0].position.x, want.x) << c.what;
    EXPECT_EQ(dev.printed[0].position.y, want.y) << c.what;
  }
}

TEST(BarcodeText, SegmentsTurnWithTheSymbol) {
  for (int q = 0; q < 4; ++q) {
    CBarcodeTextDev dev;
    SJob j(20, "1234567", q);
    const LOGFONTW font = Mono();
    ASSERT_EQ(dev.LayoutHumanReadable(j.job, &font, 0), 1);
    ASSERT_EQ(dev.printed.size(), 2u);
    const POINT want = Expected(37 * 2, 65 * 2, 100, 4, q);
    EXPECT_EQ(dev.printed[1].position.x, want.x) << q;
    EXPECT_EQ(dev.printed[1].position.y, want.y) << q;
    EXPECT_EQ(dev.printed[1].quadrant, q);
  }
}

TEST(BarcodeText, NothingToPrint) {
  const LOGFONTW font = Mono();
  {
    CBarcodeTextDev dev;
    SJob j(4, "ABC");
    j.job.Rec.bHumanReadable = 0;
    EXPECT_EQ(dev.LayoutHumanReadable(j.job, &font, 0), 1);  // not asked for
    EXPECT_TRUE(dev.printed.empty());
  }
  struct Case {
    const char* what;
    int offset, ownLength;
  } blocks[] = {
      {"characters beyond the block's own length", 24, 24},
      {"a negative offset", -4, -1},
  };
  for (const Case& c : blocks) {
    CBarcodeTextDev dev;
    SJob j(7, "ABC");
    j.HumanChars(u"ABC", c.offset, c.ownLength);
    EXPECT_EQ(dev.LayoutHumanReadable(j.job, &font, 0), 0) << c.what;
    EXPECT_TRUE(dev.printed.empty()) << c.what;
  }
  CBarcodeTextDev dev;
  SJob j(23, "400638133393");
  j.job.Rec.bNarrow = 0;
  EXPECT_EQ(dev.LayoutHumanReadable(j.job, &font, 0), 0);
  EXPECT_TRUE(dev.printed.empty());
}

}  // namespace
