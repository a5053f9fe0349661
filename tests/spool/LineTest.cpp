// Lines and boxes on a base device: the kind from the end points, the area from the width, the
// page origin, the refusal of what would not lie on the label whole, the turn into the printer's
// orientation, slanted lines drawn into the page bitmap, polylines, the line capabilities, and the text-block barcode split into single barcodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/EscapeRecords.h"
#include "abi/RecordStream.h"
#include "spool/TextData.h"

// Rectangles compared and printed by the tests (found for RECT, which lives at global scope).
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
[[maybe_unused]] static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

constexpr size_t kDevModeSize = kPublicDevModeSize + sizeof(SDrvPrivateDevMode);

struct SLineCall {
  RECT rect;
  int kind;
  int width;
  int half;
  int direction;
  int value;
};

// A device whose line, barcode and text outputs record their calls.
class CLineDev : public CDev {
 public:
  CLineDev()
      : CDev(std::make_unique<SModelDescriptor>(), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(kDevModeSize)) {
    pModel->nDevModeSize = static_cast<int32_t>(kDevModeSize);
    for (int& k : pModel->bLineKinds) k = 1;
    pModel->nMinLineWidth = 1;
    pModel->nMaxLineWidth = 1000;
    pModel->nLineWidthStep = 1;
    PrintableSize = SIZE{200, 100};
    PrintableRect = RECT{0, 0, 200, 100};
  }
  int DeviceLine(RECT& rect, int kind, int width, int half, int direction, int value) override {
    calls.push_back({rect, kind, width, half, direction, value});
    return answer;
  }
  int OutputBarcode(const BYTE* record, DWORD size) override {
    barcodes.emplace_back(record, record + size);
    return barcodeAnswer;
  }
  int ChooseDeviceFont(STextData* item, const LOGFONTW* wanted) override {
    fonts.push_back(*wanted);
    item->nFontIndex = 3;
    return 1;
  }
  int SetTextGlyphs(STextData* item, LPCWSTR text, int count, POINT position) override {
    item->strText = CStringW(text, count);
    positions.push_back(position);
    return 1;
  }
  int OnStartPage() override { return pageStarts; }
  int PrintTextItem(STextData* item) override {
    texts.push_back(item->strText);
    return textAnswer;
  }

  int Line(int x1, int y1, int x2, int y2, int kind, int width, int value = 0) {
    SLineRecord r = {};
    r.x1 = static_cast<int16_t>(x1);
    r.y1 = static_cast<int16_t>(y1);
    r.x2 = static_cast<int16_t>(x2);
    r.y2 = static_cast<int16_t>(y2);
    r.bKind = static_cast<BYTE>(kind);
    r.nWidth = static_cast<uint16_t>(width);
    r.nValue = value;
    return DrawLine(r);
  }

  std::vector<SLineCall> calls;
  std::vector<std::vector<BYTE>> barcodes;
  std::vector<LOGFONTW> fonts;
  std::vector<POINT> positions;
  std::vector<CStringW> texts;
  int answer = 1;
  int barcodeAnswer = 1;
  int textAnswer = 1;
  int pageStarts = 1;
};

TEST(LineTest, KindAreaAndWidthOfSingleLines) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, kind, width;
    SLineCall expected;
  };
  const Case cases[] = {
      {"horizontal, moved up by half", 10, 20, 110, 20, 1, 4, {{10, 18, 111, 22}, 1, 4, 2, 1, 0}},
      {"horizontal drawn right to left", 110, 20, 10, 20, 3, 4, {{10, 18, 111, 22}, 1, 4, 2, 1, 0}},
      {"vertical drawn upwards, moved left by half", 50, 60, 50, 10, 2, 3, {{49, 10, 52, 61}, 2, 3, 1, 0, 0}},
      {"the end points, not the record's kind, make it vertical", 50, 10, 50, 60, 1, 1, {{50, 10, 51, 61}, 2, 1, 0, 1, 0}},
      {"diagonal going down", 10, 10, 30, 50, 1, 2, {{10, 10, 31, 51}, 3, 2, 1, 1, 0}},
      {"diagonal going up", 30, 10, 10, 50, 1, 2, {{10, 10, 31, 51}, 3, 2, 1, 0, 0}},
      {"box grown by the width", 10, 10, 60, 40, 4, 4, {{8, 8, 62, 42}, 4, 4, 2, 1, 0}},
      {"box from its lower corner", 60, 40, 10, 10, 4, 4, {{8, 8, 62, 42}, 4, 4, 2, 1, 0}},
      {"width below the minimum", 10, 20, 110, 20, 1, 0, {{10, 20, 111, 21}, 1, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLineDev dev;
    EXPECT_EQ(dev.Line(c.x1, c.y1, c.x2, c.y2, c.kind, c.width), 1);
    ASSERT_EQ(dev.calls.size(), 1u);
    const SLineCall& got = dev.calls[0];
    EXPECT_EQ(got.rect, c.expected.rect);
    EXPECT_EQ(got.kind, c.expected.kind);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.half, c.expected.half);
    EXPECT_EQ(got.direction, c.expected.direction);
    EXPECT_EQ(dev.nPageCount, 1) << "a page is started for the line";
  }
}

TEST(LineTest, WidthIsHeldToTheModelAndTheLine) {
  CLineDev dev;
  dev.pModel->nMinLineWidth = 2;
  dev.pModel->nMaxLineWidth = 10;
  dev.Line(10, 20, 110, 20, 1, 50);
  ASSERT_EQ(dev.calls.size(), 1u);
  EXPECT_EQ(dev.calls[0].rect, (RECT{10, 15, 111, 25}));
  EXPECT_EQ(dev.calls[0].width, 10);
  // A line the printable area's edge would cut is not drawn narrower: it fails (the table of
  // lines reaching outside).
  dev.calls.clear();
  EXPECT_EQ(dev.Line(10, 0, 110, 0, 1, 4), 0);
  EXPECT_TRUE(dev.calls.empty());
}

TEST(LineTest, RefusedAndEmptyLines) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, kind;
    int unsupported;  // line kind the model lacks, 0 none
    int expected;
  };
  const Case cases[] = {
      {"a point draws nothing", 5, 5, 5, 5, 1, 0, 1},
      {"record kind 0", 0, 0, 10, 0, 0, 0, 0},
      {"record kind 5", 0, 0, 10, 0, 5, 0, 0},
      {"diagonal not supported", 0, 0, 10, 10, 1, 3, 0},
      {"box not supported", 0, 0, 10, 10, 4, 4, 0},
      {"horizontal not supported", 0, 0, 10, 0, 2, 1, 0},
  };
  for (const Case& c : cases) {
    CLineDev dev;
    if (c.unsupported) dev.pModel->bLineKinds[c.unsupported - 1] = 0;
    EXPECT_EQ(dev.Line(c.x1, c.y1, c.x2, c.y2, c.kind, 2), c.expected) << c.what;
    EXPECT_TRUE(dev.calls.empty()) << c.what;
  }
  CLineDev dev;
  dev.answer = 0;
  EXPECT_EQ(dev.Line(0, 5, 10, 5, 1, 2), 0) << "the device's failure";
  CLineDev noPage;
  noPage.pageStarts = 0;
  EXPECT_EQ(noPage.Line(0, 5, 10, 5, 1, 2), 0) << "no page can be started";
  EXPECT_TRUE(noPage.calls.empty());
}

TEST(LineTest, PageOriginMovesTheLineAndValuePassesUnchanged) {
  CLineDev dev;
  dev.PageOrigin = POINT{5, 7};
  dev.Line(10, 20, 110, 20, 1, 4, 0x00ABCDEF);
  ASSERT_EQ(dev.calls.size(), 1u);
  EXPECT_EQ(dev.calls[0].rect, (RECT{15, 25, 116, 29}));
  EXPECT_EQ(dev.calls[0].value, 0x00ABCDEF);
}

// A line or a box that would not lie on the label whole (drawn there, or moved there by the print
// offsets) is never cut to what remains: the job fails and nothing of it is drawn.
TEST(LineTest, ALineOrBoxReachingOutsideFailsTheJob) {
  struct SCase {
    const char* what;
    int x1, y1, x2, y2, kind;
    POINT origin;
  };
  const SCase cases[] = {
      {"a box over the right edge", 20, 10, 120, 50, 4, {0, 0}},
      {"a box wholly outside", 300, 300, 400, 400, 4, {0, 0}},
      {"a level line over the right edge", 150, 20, 260, 20, 1, {0, 0}},
      {"an upright line above the top", 50, -30, 50, -10, 2, {0, 0}},
      {"a diagonal over the bottom edge", 100, 50, 300, 150, 1, {0, 0}},
      {"a box the offsets move over the left edge", 4, 10, 60, 50, 4, {-5, 0}},
      {"a box the offsets move over the bottom edge", 20, 10, 120, 76, 4, {0, 5}},
      {"a level line the offsets move over the left edge", 3, 20, 60, 20, 1, {-5, 0}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CLineDev dev;
    dev.PrintableRect = RECT{0, 0, 100, 80};
    dev.PrintableSize = SIZE{100, 80};
    dev.PageOrigin = c.origin;
    EXPECT_EQ(dev.Line(c.x1, c.y1, c.x2, c.y2, c.kind, 4), 0);
    EXPECT_TRUE(dev.calls.empty());
    EXPECT_EQ(dev.dwJobError, static_cast<DWORD>(QV_ERROR_OFF_LABEL));
  }
  // A slanted line the printer cannot draw goes into the page bitmap: its stroke reaching the
  // first dot past any side of the area (moved by the offsets) is refused, one dot less is drawn.
  struct SSlanted {
    const char* what;
    int x1, y1, x2, y2;
    POINT origin;
  };
  // A stroke of width 4 reaches 2 dots either side of its end points.
  const SSlanted slanted[] = {
      {"the right side", 10, 10, 97, 40, {0, 0}}, {"the foot", 10, 10, 60, 77, {0, 0}},
      {"the left side", 2, 10, 60, 40, {0, 0}},   {"the top", 10, 2, 60, 40, {0, 0}},
      {"the right side, moved there", 10, 10, 92, 40, {5, 0}},
      // Past the page bitmap, which holds the page itself, where the offsets move it back onto
      // the label: the bitmap has no dot for it.
      {"the page's right side, the offsets moving it back", 10, 10, 97, 40, {-5, 0}},
      {"the page's foot, the offsets moving it back", 10, 10, 60, 77, {0, -5}},
  };
  for (const SSlanted& c : slanted) {
    SCOPED_TRACE(c.what);
    for (const int past : {0, 1}) {
      CLineDev dev;
      dev.PrintableRect = RECT{0, 0, 100, 80};
      dev.PrintableSize = SIZE{100, 80};
      dev.PageBitmap.Create(100, 80, 1, 2);
      dev.PageBitmap.Fill(1);
      dev.PageOrigin = c.origin;
      dev.pModel->bLineKinds[2] = 0;
      const int dx = c.x2 == 97 || c.x2 == 92 ? past : 0, dy = c.y2 == 77 ? past : 0;
      const int lx = c.x1 == 2 ? -past : 0, ty = c.y1 == 2 ? -past : 0;
      EXPECT_EQ(dev.Line(c.x1 + lx, c.y1 + ty, c.x2 + dx, c.y2 + dy, 3, 4), past ? 0 : 1) << "past " << past;
      EXPECT_EQ(dev.dwJobError, past ? static_cast<DWORD>(QV_ERROR_OFF_LABEL) : 0u);
    }
  }
  // Inside, with the offsets, it is drawn whole.
  CLineDev dev;
  dev.PrintableRect = RECT{0, 0, 100, 80};
  dev.PrintableSize = SIZE{100, 80};
  dev.PageOrigin = POINT{-5, 0};
  EXPECT_EQ(dev.Line(20, 10, 90, 50, 4, 4), 1);
  ASSERT_EQ(dev.calls.size(), 1u);
  EXPECT_EQ(dev.calls[0].rect, (RECT{13, 8, 87, 52}));
  EXPECT_EQ(dev.dwJobError, 0u);
}

TEST(LineTest, DiagonalModesWidenTheArea) {
  struct Case {
    int mode;
    RECT expected;
  };
  const Case cases[] = {
      {0, {10, 10, 31, 51}},
      {1, {8, 10, 32, 51}},  // moved left by half, widened by the width
      {2, {10, 8, 31, 52}},  // moved up by half, heightened by the width
      {7, {10, 10, 30, 50}},
  };
  for (const Case& c : cases) {
    CLineDev dev;
    dev.pModel->nLineKind3Mode = c.mode;
    // Mode 1 limits the width to the area's height, mode 2 to its width; the tall thin area of
    // a width-4 line keeps the width.
    dev.Line(10, 10, 30, 50, 1, 4);
    ASSERT_EQ(dev.calls.size(), 1u) << c.mode;
    EXPECT_EQ(dev.calls[0].rect, c.expected) << c.mode;
    EXPECT_EQ(dev.calls[0].width, 4);
  }
}

TEST(LineTest, OddPageRotationTurnsTheLineForThePrinter) {
  CLineDev dev;
  dev.nPageRotation = 1;
  dev.Line(10, 20, 110, 20, 1, 4);
  ASSERT_EQ(dev.calls.size(), 1u);
  // (x, y) becomes (y, 199 - x): the horizontal line is vertical for the printer.
  EXPECT_EQ(dev.calls[0].rect, (RECT{18, 89, 22, 190}));
  EXPECT_EQ(dev.calls[0].kind, 2);
  EXPECT_EQ(dev.calls[0].width, 4);

  // A diagonal's direction is inverted and the width modes trade places.
  dev.calls.clear();
  dev.pModel->nLineKind3Mode = 1;
  dev.Line(10, 10, 30, 50, 1, 4);
  ASSERT_EQ(dev.calls.size(), 1u);
  EXPECT_EQ(dev.calls[0].kind, 3);
  EXPECT_EQ(dev.calls[0].direction, 0);
  // The area {8, 10, 32, 51} turned: x 10..50, y 199 - 31 .. 199 - 8.
  EXPECT_EQ(dev.calls[0].rect, (RECT{10, 168, 51, 192}));
  EXPECT_EQ(dev.calls[0].width, 4) << "mode 2 for the printer limits it to the width";
}

// A POLYLINE body with the width and points.
std::vector<BYTE> PolylineBody(uint32_t width, const std::vector<POINT>& points) {
  std::vector<BYTE> body(20 + points.size() * 8, 0);
  const uint32_t count = static_cast<uint32_t>(points.size()), at = 20;
  std::memcpy(&body[0], &width, 4);
  std::memcpy(&body[8], &count, 4);
  std::memcpy(&body[12], &at, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    std::memcpy(&body[20 + i * 8], &points[i].x, 4);
    std::memcpy(&body[24 + i * 8], &points[i].y, 4);
  }
  return body;
}

TEST(LineTest, PolylineDrawsEverySegmentWithItsOwnKind) {
  CLineDev dev;
  const std::vector<BYTE> body = PolylineBody(0, {{0, 0}, {100, 0}, {100, 50}});
  const auto record = DecodePolylineRecord(body);
  ASSERT_TRUE(record);
  EXPECT_EQ(dev.DrawPolyline(*record), 1);
  ASSERT_EQ(dev.calls.size(), 2u);
  EXPECT_EQ(dev.calls[0].kind, 1);
  EXPECT_EQ(dev.calls[0].rect, (RECT{0, 0, 101, 1})) << "width 0 is 1";
  EXPECT_EQ(dev.calls[1].kind, 2);
  EXPECT_EQ(dev.calls[1].rect, (RECT{100, 0, 101, 51}));

  // A diagonal segment the printer cannot draw goes into the page bitmap, as graphics; the
  // upright one is the printer's line.
  dev.calls.clear();
  dev.pModel->bLineKinds[2] = 0;
  dev.PageBitmap.Create(200, 100, 1, 2);
  dev.PageBitmap.Fill(1);
  const std::vector<BYTE> zigzag = PolylineBody(3, {{20, 20}, {30, 30}, {30, 50}, {30, 50}});
  EXPECT_EQ(dev.DrawPolyline(*DecodePolylineRecord(zigzag)), 1);
  ASSERT_EQ(dev.calls.size(), 1u);
  EXPECT_EQ(dev.calls[0].kind, 2);
  auto ink = [&](int x, int y) { return dev.PageBitmap.GetPixel(y, x) == 0; };
  for (int i = 20; i <= 30; ++i) EXPECT_TRUE(ink(i, i)) << i;
  EXPECT_TRUE(ink(22, 21));
  EXPECT_FALSE(ink(26, 20));
  EXPECT_FALSE(ink(30, 40)) << "the upright segment is no graphics";
  // One that would reach off the page fails the polyline and the job, drawing nothing of it.
  dev.PageBitmap.Fill(1);
  dev.calls.clear();
  EXPECT_EQ(dev.DrawPolyline(*DecodePolylineRecord(PolylineBody(3, {{0, 5}, {40, 40}}))), 0);
  EXPECT_EQ(dev.dwJobError, static_cast<DWORD>(QV_ERROR_OFF_LABEL));
  EXPECT_FALSE(ink(20, 20));
  dev.dwJobError = 0;
  dev.bOutputFailed = 0;

  dev.calls.clear();
  EXPECT_EQ(dev.DrawPolyline(*DecodePolylineRecord(PolylineBody(1, {{5, 5}}))), 1);
  EXPECT_TRUE(dev.calls.empty()) << "one point draws nothing";
}

TEST(LineTest, LineCapsDescribeTheSupportedKinds) {
  CLineDev dev;
  dev.pModel->bLineKinds[1] = 0;
  dev.pModel->nMinLineWidth = 2;
  dev.pModel->nMaxLineWidth = 0x1234;
  dev.pModel->nLineWidthStep = 3;
  BYTE caps[4][15];
  std::memset(caps, 0x77, sizeof(caps));
  EXPECT_EQ(dev.GetLineCaps(caps), 1);
  const BYTE supported[15] = {2, 1, 2, 0, 0x34, 0x12, 3, 0, 0x34};
  const BYTE unsupported[15] = {1};
  const BYTE third[15] = {1, 1, 2, 0, 0x34, 0x12, 3, 0, 0x34};  // byte 0 is always 1
  EXPECT_EQ(std::memcmp(caps[0], supported, 15), 0);
  EXPECT_EQ(std::memcmp(caps[1], unsupported, 15), 0);
  EXPECT_EQ(std::memcmp(caps[2], third, 15), 0);
  EXPECT_EQ(std::memcmp(caps[3], supported, 15), 0);
}

// ---- Text-block barcodes ----

void Put32(std::vector<BYTE>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void Put16(std::vector<BYTE>& b, size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); }

struct SBlockLine {
  int x, y;
  std::string data;
  int tx, ty;
  std::string text;
};

// A type-51 record with its text block: header fields, entries from offset 169, and the entries'
// data and texts after them (slots counted from offset 61).
std::vector<BYTE> TextBlock(const std::vector<SBlockLine>& lines, bool printText) {
  std::vector<BYTE> b(169 + lines.size() * 44, 0);
  b[1] = 51;
  Put16(b, 55, kBarcodeTextBlock);
  b[65] = 3;
  Put32(b, 65, 3);
  Put16(b, 77, 900);
  Put16(b, 85, 120);
  Put32(b, 101, printText ? 1 : 0);
  Put32(b, 105, 30);   // height
  Put32(b, 121, 700);  // weight
  std::memcpy(&b[133], "Swiss", 5);
  Put32(b, 165, static_cast<int32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t e = 169 + i * 44;
    const SBlockLine& l = lines[i];
    Put32(b, e + 4, l.x);
    Put32(b, e + 8, l.y);
    Put32(b, e + 12, static_cast<int32_t>(l.data.size()));
    Put32(b, e + 16, static_cast<int32_t>(b.size() - 61));
    b.insert(b.end(), l.data.begin(), l.data.end());
    Put32(b, e + 24, l.tx);
    Put32(b, e + 28, l.ty);
    Put32(b, e + 32, static_cast<int32_t>(l.text.size()));
    Put32(b, e + 36, static_cast<int32_t>(b.size() - 61));
    b.insert(b.end(), l.text.begin(), l.text.end());
  }
  return b;
}

TEST(LineTest, TextBlockBecomesOneBarcodeAndTextPerLine) {
  CLineDev dev;
  const std::vector<BYTE> block =
      TextBlock({{10, 20, "12345", 10, 60, "12345"}, {10, 200, "AB", 15, 240, "\xE9"}}, true);
  EXPECT_EQ(dev.OutputBarcodeTextBlock(block.data(), static_cast<DWORD>(block.size())), 1);
  ASSERT_EQ(dev.barcodes.size(), 2u);
  const std::vector<BYTE>& first = dev.barcodes[0];
  ASSERT_EQ(first.size(), 61u + 5 + 16);
  SBarcodeRec rec;
  std::memcpy(&rec, first.data(), sizeof(rec));
  EXPECT_EQ(int{rec.bType}, 37);
  EXPECT_EQ(int{rec.nX}, 10);
  EXPECT_EQ(int{rec.nY}, 20);
  EXPECT_EQ(int{rec.nRotation}, 900);
  EXPECT_EQ(int{rec.nHeight}, 120);
  EXPECT_EQ(rec.bBuilt, 1);
  EXPECT_EQ(rec.bNarrow, 3);
  EXPECT_EQ(rec.bWide, 6);
  EXPECT_EQ(int{rec.nDataLength}, 5) << "the data's characters, without the terminator";
  EXPECT_EQ(uint64_t{rec.nDataAddress}, 0u);
  EXPECT_EQ(std::string(first.begin() + 61, first.begin() + 66), "12345");
  EXPECT_EQ(std::vector<BYTE>(first.begin() + 66, first.end()), std::vector<BYTE>(16, 0));
  std::memcpy(&rec, dev.barcodes[1].data(), sizeof(rec));
  EXPECT_EQ(int{rec.nY}, 200);

  ASSERT_EQ(dev.texts.size(), 2u);
  EXPECT_EQ(dev.texts[0], CStringW(u"12345"));
  EXPECT_EQ(dev.texts[1], CStringW(u"\u00E9"));
  EXPECT_EQ(dev.positions[1].x, 15);
  EXPECT_EQ(dev.positions[1].y, 240);
  ASSERT_EQ(dev.fonts.size(), 2u);
  EXPECT_EQ(dev.fonts[0].lfHeight, 30);
  EXPECT_EQ(dev.fonts[0].lfWeight, 700);
  EXPECT_EQ(CStringW(dev.fonts[0].lfFaceName), CStringW(u"Swiss"));
}

TEST(LineTest, TextBlockFailsWhenAPieceFailsOrLiesOutside) {
  const std::vector<BYTE> block = TextBlock({{1, 2, "11", 0, 0, "11"}, {3, 4, "22", 0, 0, "22"}}, false);
  {
    CLineDev dev;
    EXPECT_EQ(dev.OutputBarcodeTextBlock(block.data(), static_cast<DWORD>(block.size())), 1);
    EXPECT_EQ(dev.barcodes.size(), 2u);
    EXPECT_TRUE(dev.texts.empty()) << "texts only when the block asks for them";
    dev.barcodeAnswer = 0;
    EXPECT_EQ(dev.OutputBarcodeTextBlock(block.data(), static_cast<DWORD>(block.size())), 0);
  }
  {
    // An entry whose data slot points past the record: that line fails, the other prints.
    std::vector<BYTE> bad = block;
    Put32(bad, 169 + 16, 100000);
    CLineDev dev;
    EXPECT_EQ(dev.OutputBarcodeTextBlock(bad.data(), static_cast<DWORD>(bad.size())), 0);
    EXPECT_EQ(dev.barcodes.size(), 1u);
    // A high half in the slot is no offset either.
    bad = block;
    Put32(bad, 169 + 20, 1);
    EXPECT_EQ(dev.OutputBarcodeTextBlock(bad.data(), static_cast<DWORD>(bad.size())), 0);
  }
  {
    // More entries announced than the record holds; no text-block flag; a record too short.
    std::vector<BYTE> many = block;
    Put32(many, 165, 1000);
    CLineDev dev;
    EXPECT_EQ(dev.OutputBarcodeTextBlock(many.data(), static_cast<DWORD>(many.size())), 0);
    std::vector<BYTE> plain = block;
    Put16(plain, 55, 0);
    EXPECT_EQ(dev.OutputBarcodeTextBlock(plain.data(), static_cast<DWORD>(plain.size())), 0);
    EXPECT_EQ(dev.OutputBarcodeTextBlock(block.data(), 168), 0);
  }
}

}  // namespace
