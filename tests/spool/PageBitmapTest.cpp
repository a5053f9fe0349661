// The page bitmap: band copy and clipping, trimming to the ink, splitting around white areas,
// the rectangles and rows handed to the device, and the PCX row encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/DstBuffer.h"

// Rectangle comparison and printing for the expectations (found by argument lookup).
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

constexpr size_t kDevModeSize = kPublicDevModeSize + sizeof(SDrvPrivateDevMode);

struct SSentRow {
  RECT device;
  POINT start;
  int rowCount, rowLength, index;
  std::vector<BYTE> bits;
};

// A device that records what reaches its bitmap output.
class CRecordingDev : public CDev {
 public:
  explicit CRecordingDev(const SModelDescriptor& model)
      : CDev(std::make_unique<SModelDescriptor>(model), std::make_unique<SPrnProp>(),
             std::make_unique<BYTE[]>(kDevModeSize)) {
    DevModePublic(pDevMode.get())->dmOrientation = 1;
  }
  int DeviceBitmap(const BYTE* row, const RECT& deviceRect, POINT start, int rowCount, int rowLength, int rowIndex) override {
    rows.push_back({deviceRect, start, rowCount, rowLength, rowIndex,
                    std::vector<BYTE>(row, row + (rowLength + 7) / 8)});
    if (rowIndex == 0) rects.push_back(deviceRect);
    return refuse ? 0 : 1;
  }
  void AlignRectTo32Dots(RECT&) override {}  // as the engine-bound device: pieces as they are
  void MakePage(int width, int height) {
    PrintableSize = SIZE{width, height};
    PrintableRect = RECT{0, 0, width, height};
    ASSERT_TRUE(PageBitmap.Create(width, (height + 31) / 32 * 32, 1, 2));
    PageBitmap.SetBlackWhitePalette();
    PageBitmap.Fill(1);
  }
  void Black(int x, int y) { PageBitmap.SetPixel(y, x, 0); }
  void BlackRect(const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) Black(x, y);
  }
  bool IsBlackAt(int x, int y) { return PageBitmap.GetPixel(y, x) == 0; }
  std::vector<RECT> rects;
  std::vector<SSentRow> rows;
  bool refuse = false;
};

SModelDescriptor EngineModel() {
  SModelDescriptor m;
  m.nDevModeSize = static_cast<int32_t>(kDevModeSize);
  m.bBitmapRowsForward = 1;
  m.nSplitThreshold = 256;
  m.nSplitCost1 = 128;
  m.nSplitCost3 = 0;
  m.nSplitCost2 = 0;
  m.nSplitCost4 = 32;
  return m;
}


TEST(PageBitmapTest, BandsAreCopiedAndClipped) {
  struct Case {
    RECT band;
    std::vector<POINT> black;  // pixels that must turn black (the band is all black)
    std::vector<POINT> white;  // pixels that must stay white
  };
  // A 64 x 40 bitmap (stride 8, 64 rows). Bands are all-black bytes.
  const Case cases[] = {
      {{13, 2, 20, 4}, {{8, 2}, {23, 3}}, {{7, 2}, {24, 2}, {8, 4}}},              // from byte 1 (13 / 8)
      {{0, -5, 8, 2}, {{0, 0}, {7, 1}}, {{0, 2}, {8, 0}}},                          // rows above row 0
      {{-20, 0, 10, 1}, {{0, 0}, {15, 0}}, {{16, 0}, {0, 1}}},                      // left of column 0
      {{56, 62, 200, 70}, {{56, 62}, {63, 63}}, {{55, 62}}},                         // right and below
      {{0, 100, 64, 120}, {}, {{0, 63}}},                                           // wholly below
      {{-64, 0, -1, 4}, {}, {{0, 0}, {0, 3}}},                                      // wholly left
  };
  for (const Case& c : cases) {
    CRecordingDev dev(EngineModel());
    dev.MakePage(64, 40);
    const int rowBytes = (c.band.right + 7) / 8 - c.band.left / 8;
    std::vector<BYTE> data(static_cast<size_t>(rowBytes) * (c.band.bottom - c.band.top), 0x00);
    EXPECT_EQ(dev.PutPageGraphics(c.band, data.data()), 1);
    for (POINT p : c.black) EXPECT_TRUE(dev.IsBlackAt(p.x, p.y)) << c.band << " " << p.x << "," << p.y;
    for (POINT p : c.white) EXPECT_FALSE(dev.IsBlackAt(p.x, p.y)) << c.band << " " << p.x << "," << p.y;
  }
}

TEST(PageBitmapTest, BandRowsAdvanceThroughClippedRows) {
  CRecordingDev dev(EngineModel());
  dev.MakePage(32, 32);
  // Three rows from row -1: row -1 is skipped, its bytes still consumed.
  const BYTE data[] = {0x00, 0x0F, 0xF0};
  dev.PutPageGraphics(RECT{0, -1, 8, 2}, data);
  EXPECT_EQ(dev.PageBitmap.GetRow(0)[0], 0x0F);
  EXPECT_EQ(dev.PageBitmap.GetRow(1)[0], 0xF0);
  // Suppressed output drops bands.
  dev.SuppressOutput();
  dev.PutPageGraphics(RECT{0, 5, 8, 6}, data);
  EXPECT_EQ(dev.PageBitmap.GetRow(5)[0], 0xFF);
  dev.ResumeOutput();
  dev.ResumeOutput();
  EXPECT_EQ(dev.nSuppressCount, 0);
}

TEST(PageBitmapTest, TrimFindsTheInkBoundingBox) {
  struct Case {
    std::vector<RECT> ink;
    RECT expected;
  };
  const Case cases[] = {
      {{{100, 50, 101, 51}}, {100, 50, 101, 51}},
      {{{0, 0, 1, 1}, {199, 99, 200, 100}}, {0, 0, 200, 100}},
      {{{31, 10, 33, 12}, {64, 70, 65, 71}}, {31, 10, 65, 71}},
  };
  for (const Case& c : cases) {
    CRecordingDev dev(EngineModel());
    dev.MakePage(200, 100);
    for (const RECT& r : c.ink) dev.BlackRect(r);
    RECT r{0, 0, 200, 100};
    ASSERT_EQ(dev.TrimToInk(dev.PageBitmap.GetBits(), dev.PageBitmap.GetWidthBytes(), r), 1);
    EXPECT_EQ(r, c.expected);
  }
  // Ink outside the rectangle counts as white.
  CRecordingDev dev(EngineModel());
  dev.MakePage(200, 100);
  dev.Black(40, 40);
  RECT r{41, 0, 200, 100};
  EXPECT_EQ(dev.TrimToInk(dev.PageBitmap.GetBits(), dev.PageBitmap.GetWidthBytes(), r), 0);
}

TEST(PageBitmapTest, PageOutputSendsTrimmedRectangle) {
  CRecordingDev dev(EngineModel());
  dev.MakePage(203, 300);
  EXPECT_EQ(dev.OutputPageBitmap(), 1);
  EXPECT_TRUE(dev.rows.empty());  // a white page sends nothing

  dev.Black(100, 50);
  EXPECT_EQ(dev.OutputPageBitmap(), 1);
  ASSERT_EQ(dev.rows.size(), 1u);
  EXPECT_EQ(dev.rows[0].device, (RECT{100, 50, 101, 51}));
  EXPECT_EQ(dev.rows[0].rowCount, 1);
  EXPECT_EQ(dev.rows[0].rowLength, 1);
  EXPECT_EQ(dev.rows[0].bits[0] & 0x80, 0);
}

// Ink that the print offsets move off the label is not cut away: the job fails and nothing of the
// page's graphics is sent; white margins that leave the label are nothing lost.
TEST(PageBitmapTest, InkMovedOffTheLabelFailsTheJob) {
  struct SCase {
    POINT origin;
    bool fails;
  };
  for (const SCase& c : {SCase{{-5, 0}, true}, SCase{{0, -5}, true}, SCase{{200, 0}, true}, SCase{{0, 9}, true},
                         SCase{{-3, 0}, false}, SCase{{3, 8}, false}}) {
    SCOPED_TRACE(std::to_string(c.origin.x) + ", " + std::to_string(c.origin.y));
    CRecordingDev dev(EngineModel());
    dev.MakePage(203, 300);
    dev.BlackRect(RECT{4, 4, 200, 292});
    dev.PageOrigin = c.origin;
    EXPECT_EQ(dev.OutputPageBitmap(), c.fails ? 0 : 1);
    EXPECT_EQ(dev.dwJobError, c.fails ? static_cast<DWORD>(QV_ERROR_OFF_LABEL) : 0u);
    EXPECT_EQ(dev.rows.empty(), c.fails);
  }
}

TEST(PageBitmapTest, RowsFollowTheDeviceOrientation) {
  // An L of ink in a 3 x 2 area at (10, 20): row 0 "XXX", row 1 "X..".
  struct Case {
    int pageRotation;
    std::vector<std::vector<int>> rows;  // pixels of each row sent, 1 = black
  };
  const Case cases[] = {
      {0, {{1, 1, 1}, {1, 0, 0}}},
      // Rows vertical: q = 3, read downwards from the right column leftwards.
      {1, {{1, 0}, {1, 0}, {1, 1}}},
      {2, {{0, 0, 1}, {1, 1, 1}}},
      {3, {{1, 1}, {0, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    CRecordingDev dev(EngineModel());
    dev.MakePage(64, 64);
    dev.nPageRotation = c.pageRotation;
    dev.BlackRect(RECT{10, 20, 13, 21});
    dev.Black(10, 21);
    ASSERT_EQ(dev.OutputPageBitmap(), 1);
    ASSERT_EQ(dev.rows.size(), c.rows.size()) << c.pageRotation;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      ASSERT_EQ(dev.rows[i].rowLength, static_cast<int>(c.rows[i].size()));
      for (size_t x = 0; x < c.rows[i].size(); ++x)
        EXPECT_EQ((dev.rows[i].bits[x / 8] >> (7 - x % 8) & 1) == 0, c.rows[i][x] == 1)
            << "rotation " << c.pageRotation << " row " << i << " pixel " << x;
    }
  }
}

// A row read rightwards is its dots whatever bit of a byte it starts on, as long or short as it
// is, ending at or before the page row's end; the bits after its last dot are white.
TEST(PageBitmapTest, RowsReadRightwardsAreTheirDotsFromAnyStart) {
  CRecordingDev dev(EngineModel());
  constexpr int kStride = 12;
  std::vector<BYTE> bits(kStride * 2);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 73 + 41);
  for (int x = 0; x < 16; ++x)
    for (int length : {1, 7, 8, 9, 31, 64, kStride * 8 - 16}) {
      std::vector<BYTE> row((length + 7) / 8 + 1, 0x5A);
      ASSERT_EQ(dev.CopyRotatedRow(bits.data(), kStride, row.data(), POINT{x, 1}, 0, length), 1);
      for (int i = 0; i < (length + 7) / 8 * 8; ++i) {
        const int sx = x + i;
        const bool white = i >= length || (bits[kStride + sx / 8] >> (7 - sx % 8) & 1);
        EXPECT_EQ((row[i / 8] >> (7 - i % 8) & 1) != 0, white) << "start " << x << " length " << length << " dot " << i;
      }
      EXPECT_EQ(row.back(), 0x5A) << "written past the row";
    }
}

TEST(PageBitmapTest, RefusedRowEndsThePage) {
  CRecordingDev dev(EngineModel());
  dev.MakePage(64, 64);
  dev.BlackRect(RECT{0, 0, 8, 8});
  dev.refuse = true;
  EXPECT_EQ(dev.OutputPageBitmap(), 0);
  EXPECT_EQ(dev.rows.size(), 1u);
}

// Pieces the split cuts apart are sent as one field where the field saved costs more than the white
// their bounds add; the rows sent hold the page's ink, dot for dot. Far apart, they go alone.
TEST(PageBitmapTest, ClosePiecesGoAsOneField) {
  struct SCase {
    int height;     // of the page: two 64 x 32 squares, at its top and its bottom
    size_t fields;  // sent
  };
  for (const SCase& c : {SCase{288, 1}, SCase{1024, 2}}) {
    SCOPED_TRACE(c.height);
    CRecordingDev dev(EngineModel());
    dev.MakePage(64, c.height);
    dev.BlackRect(RECT{0, 0, 64, 32});
    dev.BlackRect(RECT{0, c.height - 32, 64, c.height});
    std::vector<RECT> pieces;
    dev.SplitIntoRects(dev.PageBitmap.GetBits(), dev.PageBitmap.GetWidthBytes(), RECT{0, 0, 64, c.height}, pieces);
    ASSERT_GT(pieces.size(), 1u) << "the split cuts the white out";
    DevModePrivate(dev.pDevMode.get())->bOptimizeGraphics = 1;
    ASSERT_EQ(dev.OutputPageBitmap(), 1);
    EXPECT_EQ(dev.rects.size() == 1, c.fields == 1) << dev.rects.size() << " fields";
    std::vector<bool> sent(static_cast<size_t>(64 * c.height), false);
    for (const SSentRow& row : dev.rows)
      for (int i = 0; i < row.rowLength; ++i)
        if ((row.bits[static_cast<size_t>(i / 8)] >> (7 - i % 8) & 1) == 0)
          sent[static_cast<size_t>((row.start.y) * 64 + row.start.x + i)] = true;
    int differ = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < 64; ++x) differ += sent[static_cast<size_t>(y * 64 + x)] != dev.IsBlackAt(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Whatever the split and the joins make of a page, the rows sent hold its ink dot for dot, and no
// dot twice: pages of many strips and of more pieces than are joined at once, ink across a strip's
// edge, a frame the length of the page.
TEST(PageBitmapTest, EveryInkDotIsSentOnceWhateverThePieces) {
  struct SCase {
    const char* what;
    int width, height;
    std::vector<RECT> ink;
  };
  std::vector<RECT> scattered, specks;
  for (uint32_t seed = 11, i = 0; i < 300; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const LONG x = static_cast<LONG>(seed >> 8) % 380, y = static_cast<LONG>(seed >> 18) % 5000;
    scattered.push_back(RECT{x, y, x + 1 + static_cast<LONG>(seed % 9), y + 1 + static_cast<LONG>(seed >> 5) % 7});
  }
  for (LONG y = 40; y < 6000; y += 150)
    for (LONG x = 8; x < 400; x += 96) specks.push_back(RECT{x, y, x + 2, y + 2});
  const SCase cases[] = {
      {"specks far apart, more than are joined at once", 400, 6000, specks},
      {"scattered blots over several strips", 390, 5000, scattered},
      {"ink across a strip's edge", 256, 2100, {{10, 1000, 20, 1050}, {200, 1023, 201, 1025}, {100, 2047, 140, 2049}}},
      {"a frame the length of the page", 320, 4200,
       {{4, 4, 316, 8}, {4, 4196 - 4, 316, 4196}, {4, 4, 8, 4196}, {312, 4, 316, 4196}, {100, 2000, 180, 2100}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingDev dev(EngineModel());
    dev.MakePage(c.width, c.height);
    for (const RECT& r : c.ink) dev.BlackRect(RECT{r.left, r.top, std::min<LONG>(r.right, c.width), std::min<LONG>(r.bottom, c.height)});
    DevModePrivate(dev.pDevMode.get())->bOptimizeGraphics = 1;
    ASSERT_EQ(dev.OutputPageBitmap(), 1);
    std::vector<int> sent(static_cast<size_t>(c.width) * static_cast<size_t>(c.height), 0);
    for (const SSentRow& row : dev.rows)
      for (int i = 0; i < row.rowLength; ++i)
        if ((row.bits[static_cast<size_t>(i / 8)] >> (7 - i % 8) & 1) == 0)
          ++sent[static_cast<size_t>(row.start.y) * static_cast<size_t>(c.width) + static_cast<size_t>(row.start.x + i)];
    int missing = 0, extra = 0, twice = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int n = sent[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)];
        const bool ink = dev.IsBlackAt(x, y);
        missing += ink && n == 0;
        extra += !ink && n > 0;
        twice += n > 1;
      }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_GT(dev.rects.size(), 0u);
  }
}

TEST(PageBitmapTest, SplitCutsAroundLargeWhiteAreas) {
  CRecordingDev dev(EngineModel());
  dev.MakePage(256, 256);
  dev.BlackRect(RECT{0, 0, 32, 32});
  dev.BlackRect(RECT{224, 224, 256, 256});
  std::vector<RECT> rects;
  dev.SplitIntoRects(dev.PageBitmap.GetBits(), dev.PageBitmap.GetWidthBytes(), RECT{0, 0, 256, 256}, rects);
  // Golden pieces: the 7 x 7-cell white square is cut out; what is left of the first column
  // and the last row scores too low to be cut again.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (RECT{0, 0, 32, 224}));
  EXPECT_EQ(rects[1], (RECT{0, 224, 256, 256}));
  // Each piece is trimmed before it is sent: the two squares go alone.

  DevModePrivate(dev.pDevMode.get())->bOptimizeGraphics = 1;
  EXPECT_EQ(dev.OutputPageBitmap(), 1);
  ASSERT_EQ(dev.rects.size(), 2u);
  EXPECT_EQ(dev.rects[0], (RECT{0, 0, 32, 32}));
  EXPECT_EQ(dev.rects[1], (RECT{224, 224, 256, 256}));

  // A small gap scores below the threshold: one piece.
  CRecordingDev near(EngineModel());
  near.MakePage(64, 32);
  near.Black(0, 0);
  near.Black(63, 0);
  rects.clear();
  near.SplitIntoRects(near.PageBitmap.GetBits(), near.PageBitmap.GetWidthBytes(), RECT{0, 0, 64, 32}, rects);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (RECT{0, 0, 64, 32}));
}

TEST(PageBitmapTest, SplitHandlesTallLabels) {
  // More than 255 cells high: white runs longer than 255 cells must not wrap.
  CRecordingDev dev(EngineModel());
  dev.MakePage(64, 300 * 32);
  dev.BlackRect(RECT{0, 0, 32, 32});
  dev.BlackRect(RECT{32, 299 * 32, 64, 300 * 32});
  std::vector<RECT> rects;
  dev.SplitIntoRects(dev.PageBitmap.GetBits(), dev.PageBitmap.GetWidthBytes(), RECT{0, 0, 64, 300 * 32}, rects);
  ASSERT_EQ(rects.size(), 2u);
  for (const RECT& r : rects) EXPECT_EQ(r.bottom - r.top, 32);
}

TEST(PageBitmapTest, SplitKeepsEveryInkDotAndNoneOfTheRowPadding) {
  // A page 100 dots wide: three whole 32-dot cells and a fourth the page's edge cuts after 4
  // dots; its rows are padded to 128 dots, and what lies in the padding is no ink.
  struct SCase {
    const char* what;
    RECT area;
    std::vector<POINT> ink;
    bool padding;  // a black bit beyond the page's width, on every row
  };
  std::vector<POINT> scattered;
  for (uint32_t seed = 7, i = 0; i < 40; ++i) {
    seed = seed * 1664525u + 1013904223u;
    scattered.push_back(POINT{static_cast<LONG>(seed >> 8) % 100, static_cast<LONG>(seed >> 20) % 256});
  }
  const SCase cases[] = {
      {"in the cut cell", RECT{0, 0, 100, 256}, {{97, 40}}, true},
      {"only in the padding", RECT{0, 0, 100, 256}, {}, true},
      {"an area off the cells' grid", RECT{40, 8, 100, 256}, {{70, 10}, {99, 200}, {41, 255}}, false},
      {"scattered", RECT{0, 0, 100, 256}, scattered, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingDev dev(EngineModel());
    dev.MakePage(100, 256);
    for (const POINT& p : c.ink) dev.Black(p.x, p.y);
    const int stride = dev.PageBitmap.GetWidthBytes();
    ASSERT_EQ(stride, 16);
    if (c.padding)
      for (int y = 0; y < 256; ++y) dev.PageBitmap.GetRow(y)[15] = 0xFE;
    std::vector<RECT> rects;
    dev.SplitIntoRects(dev.PageBitmap.GetBits(), stride, c.area, rects);
    for (const POINT& p : c.ink) {
      const bool kept = std::any_of(rects.begin(), rects.end(), [&](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
      });
      EXPECT_TRUE(kept) << "the dot at " << p.x << "," << p.y << " is in no piece";
    }
    if (c.ink.empty()) EXPECT_TRUE(rects.empty()) << rects.size() << " pieces of a white page, the first " << rects[0];
  }
}

TEST(PageBitmapTest, PcxRunsAreAtMost63Long) {
  CRecordingDev dev(EngineModel());
  CDstBuffer out;
  std::vector<BYTE> row(100, 0x55);
  dev.EncodePcxRow(out, row.data(), 0, 0, 800, 1, TRUE);
  ASSERT_EQ(out.GetPendingLength(), 4);
  const BYTE expected[] = {0xC0 | 63, 0x55, 0xC0 | 37, 0x55};
  EXPECT_EQ(std::memcmp(out.GetPendingBytes(), expected, 4), 0);

  CDstBuffer single;
  const BYTE mixed[] = {0x10, 0xC5, 0x10};
  dev.EncodePcxRow(single, mixed, 0, 0, 24, 1, TRUE);
  const BYTE expectedMixed[] = {0x10, 0xC1, 0xC5, 0x10};
  ASSERT_EQ(single.GetPendingLength(), 4);
  EXPECT_EQ(std::memcmp(single.GetPendingBytes(), expectedMixed, 4), 0);

  CDstBuffer withHeader;
  dev.EncodePcxRow(withHeader, mixed, 0, 0, 24, 5, FALSE);
  EXPECT_EQ(withHeader.GetPendingLength(), 128 + 4);
  EXPECT_EQ(withHeader.GetPendingBytes()[0], 10);
  EXPECT_EQ(withHeader.GetPendingBytes()[8], 23);   // width - 1
  EXPECT_EQ(withHeader.GetPendingBytes()[10], 4);   // height - 1
  EXPECT_EQ(withHeader.GetPendingBytes()[66], 3);   // bytes per line
}

TEST(PageBitmapTest, BmpRowIsPaddedWithWhite) {
  CRecordingDev dev(EngineModel());
  CDstBuffer out;
  const BYTE row[] = {0x00, 0x0F};
  dev.EncodeBmpRow(out, row, 0, 0, 12, 3, FALSE);
  ASSERT_EQ(out.GetPendingLength(), 54 + 8 + 4);
  const BYTE* b = out.GetPendingBytes();
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[2], 3 * 4 + 62);  // file size
  EXPECT_EQ(b[10], 62);         // data offset
  EXPECT_EQ(b[62], 0x00);
  EXPECT_EQ(b[63], 0x0F);
  EXPECT_EQ(b[64], 0xFF);
  EXPECT_EQ(b[65], 0xFF);
}

}  // namespace
