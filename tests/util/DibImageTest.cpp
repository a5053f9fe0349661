// The packed bitmap: its block laid out as a BMP file (header fields, strides, row table),
// pixel access at 1, 4, 8 and 24 bits, filling, palettes, quarter turns against golden
// pictures, turns by an angle, reading (file header or not, the old core header, refused
// files) and writing, drawing and the clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Gdi.h"
#include "tests/support/TestSupport.h"
#include "util/DibImage.h"

namespace {

uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::vector<BYTE> BlockBytes(const CDibImage& image) {
  return std::vector<BYTE>(image.GetBlock(), image.GetBlock() + image.GetBlockSize());
}

// Reads bytes held in memory as a bitmap file.
BOOL ReadBytes(CDibImage& image, std::vector<BYTE> bytes, BOOL withFileHeader) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
  return image.Read(file, withFileHeader);
}

// A small writer for hand-made bitmap files.
struct Bytes {
  std::vector<BYTE> b;
  Bytes& u8(unsigned v) {
    b.push_back(static_cast<BYTE>(v));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& fill(size_t n, BYTE v) {
    b.insert(b.end(), n, v);
    return *this;
  }
};

Bytes FileHeader(uint32_t size, uint32_t offBits) {
  Bytes f;
  f.u8('B').u8('M').u32(size).u16(0).u16(0).u32(offBits);
  return f;
}

Bytes InfoHeader(int32_t w, int32_t h, unsigned bits, uint32_t clrUsed, unsigned planes = 1, uint32_t compression = 0) {
  Bytes f;
  f.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(planes).u16(bits).u32(compression);
  f.u32(0).u32(0).u32(0).u32(clrUsed).u32(0);
  return f;
}

// An 8-bit picture from rows of values (row 0 first).
void MakeImage(CDibImage& image, int bits, const std::vector<std::vector<DWORD>>& rows) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  const int colors = bits == 24 ? 0 : (1 << bits);
  ASSERT_TRUE(image.Create(w, h, bits, colors));
  image.Fill(0);
  for (int i = 0; i < colors; ++i) *image.GetColor(i) = RGBQUAD{static_cast<BYTE>(i), 0, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixel(y, x, rows[y][x]);
}

std::vector<std::vector<DWORD>> Pixels(const CDibImage& image) {
  std::vector<std::vector<DWORD>> rows(image.GetHeight(), std::vector<DWORD>(image.GetWidth()));
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) rows[y][x] = image.GetPixel(y, x);
  return rows;
}

TEST(DibImage, CreateLaysTheBlockOutAsABitmapFile) {
  struct Case {
    int w, h, bits, colors;
    int stride, blockSize, offBits;
  } cases[] = {
      {100, 50, 1, 2, 16, 862, 62},  {3, 1, 24, 0, 12, 66, 54}, {5, 3, 4, 16, 4, 130, 118},
      {7, 2, 8, 256, 8, 1094, 1078}, {33, 2, 1, 2, 8, 78, 62},  {0, 4, 8, 256, 0, 1078, 1078},
      {2, 3, 32, 0, 8, 78, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bits);
    CDibImage image;
    ASSERT_TRUE(image.Create(c.w, c.h, c.bits, c.colors));
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetWidthBytes(), c.stride);
    EXPECT_EQ(image.GetBlockSize(), c.blockSize);
    EXPECT_EQ(image.GetColorCount(), c.colors);
    const BYTE* b = image.GetBlock();
    EXPECT_EQ(Le16(b), 0x4D42);
    EXPECT_EQ(Le32(b + 2), static_cast<uint32_t>(c.blockSize));
    EXPECT_EQ(Le32(b + 6), 0u);  // both reserved fields
    EXPECT_EQ(Le32(b + 10), static_cast<uint32_t>(c.offBits));
    EXPECT_EQ(Le32(b + 14), 40u);
    EXPECT_EQ(Le32(b + 18), static_cast<uint32_t>(c.w));
    EXPECT_EQ(Le32(b + 22), static_cast<uint32_t>(c.h));
    EXPECT_EQ(Le16(b + 26), 1);
    EXPECT_EQ(Le16(b + 28), c.bits);
    for (int at : {30, 34, 38, 42, 50}) EXPECT_EQ(Le32(b + at), 0u) << "offset " << at;
    EXPECT_EQ(Le32(b + 46), static_cast<uint32_t>(c.colors));
    EXPECT_EQ(reinterpret_cast<BYTE*>(image.GetInfoHeader()), b + 14);
    EXPECT_EQ(reinterpret_cast<BYTE*>(image.GetColor(0)), b + 54);
    EXPECT_EQ(image.GetBits(), b + c.offBits);
    for (int i = 0; i < c.h; ++i) EXPECT_EQ(image.GetRow(i), image.GetBits() + i * c.stride);
    EXPECT_EQ(image.GetScanLine(c.h - 1), image.GetRow(c.h - 1));
    EXPECT_EQ(image.GetSize().cx, c.w);
    EXPECT_EQ(image.GetSize().cy, c.h);
  }
}

TEST(DibImage, CreateRefusesWhatTheBlockCannotHold) {
  struct Case {
    int w, h, bits, colors;
  } cases[] = {
      {10, 10, 8, 0},         {10, 10, 4, 0},  {10, 10, 1, 0},  // no room for the default colour table
      {-1, 5, 8, 256},        {5, -1, 8, 256}, {5, 5, 0, 0},
      {5, 5, 33, 0},          {5, 5, 8, -1},   {0x7FFFFFFF, 0x7FFFFFFF, 24, 0},  // far beyond the 32-bit block size
      {0x7FFFFFFF, 0, 32, 0},                                                    // a stride beyond the 32-bit field
  };
  for (const Case& c : cases) {
    CDibImage image;
    ASSERT_TRUE(image.Create(2, 2, 24, 0));
    EXPECT_FALSE(image.Create(c.w, c.h, c.bits, c.colors)) << c.w << "x" << c.h << "x" << c.bits << " " << c.colors;
    EXPECT_TRUE(image.IsEmpty());
  }
}

TEST(DibImage, CreateFromHeaderTakesTheDefaultColourCount) {
  struct Case {
    int bits;
    DWORD used;
    int colors;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 7, 7}, {24, 0, 0}, {24, 3, 3}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biBitCount = static_cast<WORD>(c.bits);
    h.biClrUsed = c.used;
    CDibImage image;
    ASSERT_TRUE(image.CreateFromHeader(h)) << c.bits;
    EXPECT_EQ(image.GetColorCount(), c.colors);
  }
}

TEST(DibImage, PixelsAtEveryBitDepth) {
  // 1 bit: the most significant bit is the leftmost pixel.
  CDibImage one;
  ASSERT_TRUE(one.Create(20, 2, 1, 2));
  one.Fill(0);
  one.SetPixel(1, 0, 1);
  one.SetPixel(1, 9, 5);  // any non-zero value sets the bit
  EXPECT_EQ(one.GetRow(1)[0], 0x80);
  EXPECT_EQ(one.GetRow(1)[1], 0x40);
  EXPECT_EQ(one.GetRow(0)[0], 0x00);
  EXPECT_EQ(one.GetPixel(1, 9), 1u);
  one.SetPixel(1, 0, 0);
  EXPECT_EQ(one.GetRow(1)[0], 0x00);
  EXPECT_EQ(one.GetPixel(1, 8), 0u);

  // 4 bits: even columns are the high nibble; setting keeps the other nibble.
  CDibImage four;
  ASSERT_TRUE(four.Create(5, 1, 4, 16));
  four.Fill(0);
  four.SetPixel(0, 0, 0xA);
  four.SetPixel(0, 1, 0x3);
  four.SetPixel(0, 4, 0xF);
  EXPECT_EQ(four.GetRow(0)[0], 0xA3);
  EXPECT_EQ(four.GetRow(0)[2], 0xF0);
  four.SetPixel(0, 0, 0x1);
  EXPECT_EQ(four.GetRow(0)[0], 0x13);
  EXPECT_EQ(four.GetPixel(0, 1), 3u);

  // 8 bits: one byte per pixel.
  CDibImage eight;
  ASSERT_TRUE(eight.Create(3, 2, 8, 256));
  eight.SetPixel(1, 2, 0xC7);
  EXPECT_EQ(eight.GetRow(1)[2], 0xC7);
  EXPECT_EQ(eight.GetPixel(1, 2), 0xC7u);

  // 24 bits: blue, green, red in that order; the value is a COLORREF.
  CDibImage rgb;
  ASSERT_TRUE(rgb.Create(3, 1, 24, 0));
  rgb.Fill(0);
  rgb.SetPixel(0, 1, RGB(0x33, 0x22, 0x11));
  const BYTE* row = rgb.GetRow(0);
  EXPECT_EQ(std::vector<BYTE>(row, row + 9), (std::vector<BYTE>{0, 0, 0, 0x11, 0x22, 0x33, 0, 0, 0}));
  EXPECT_EQ(rgb.GetPixel(0, 1), RGB(0x33, 0x22, 0x11));
  EXPECT_EQ(rgb.GetPixelColor(0, 1), RGB(0x33, 0x22, 0x11));

  // Bit counts without pixel rules answer 0 and store nothing.
  CDibImage wide;
  ASSERT_TRUE(wide.Create(2, 1, 32, 0));
  wide.Fill(0);
  wide.SetPixel(0, 0, 0x123456);
  EXPECT_EQ(wide.GetPixel(0, 0), 0u);
  EXPECT_EQ(wide.GetRow(0)[0], 0);
}

TEST(DibImage, PixelColourComesFromTheColourTable) {
  CDibImage image;
  ASSERT_TRUE(image.Create(4, 1, 8, 3));
  image.Fill(0);
  *image.GetColor(1) = RGBQUAD{0x10, 0x20, 0x30, 0};
  image.SetPixel(0, 0, 1);
  image.SetPixel(0, 1, 200);  // an index past the 3-entry table
  EXPECT_EQ(image.GetPixelColor(0, 0), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(image.GetPixelColor(0, 1), 0u);
}

TEST(DibImage, FillCoversEveryByteOrEveryPixel) {
  struct Case {
    int bits;
    DWORD value;
    BYTE byte;
  } cases[] = {{1, 1, 0xFF}, {1, 7, 0xFF}, {1, 0, 0x00}, {4, 0xA, 0xAA}, {8, 0x5C, 0x5C}};
  for (const Case& c : cases) {
    CDibImage image;
    ASSERT_TRUE(image.Create(9, 3, c.bits, 1 << c.bits));
    std::memset(image.GetBits(), 0x3C, 3 * image.GetWidthBytes());
    image.Fill(c.value);
    const std::vector<BYTE> pixels(image.GetBits(), image.GetBits() + 3 * image.GetWidthBytes());
    EXPECT_EQ(pixels, std::vector<BYTE>(pixels.size(), c.byte)) << c.bits << " bits";  // padding included
  }
  CDibImage rgb;
  ASSERT_TRUE(rgb.Create(3, 3, 24, 0));
  rgb.Fill(RGB(1, 2, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(rgb.GetPixel(y, x), RGB(1, 2, 3));
}

TEST(DibImage, FlipVerticalExchangesRows) {
  CDibImage image;
  MakeImage(image, 8, {{1, 2}, {3, 4}, {5, 6}});
  image.FlipVertical();
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<DWORD>>{{5, 6}, {3, 4}, {1, 2}}));
}

TEST(DibImage, Palettes) {
  CDibImage image;
  ASSERT_TRUE(image.Create(2, 2, 4, 16));
  ASSERT_TRUE(image.SetBlackWhitePalette());
  EXPECT_EQ(Le32(reinterpret_cast<BYTE*>(image.GetColor(0))), 0u);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(Le32(reinterpret_cast<BYTE*>(image.GetColor(i))), 0x00FFFFFFu);

  ASSERT_TRUE(image.SetGreyPalette());
  for (int i = 0; i < 16; ++i) {
    const RGBQUAD& q = *image.GetColor(i);
    EXPECT_EQ(q.rgbRed, i * 17);
    EXPECT_EQ(q.rgbGreen, i * 17);
    EXPECT_EQ(q.rgbBlue, i * 17);
    EXPECT_EQ(q.rgbReserved, 0);
  }

  *image.GetColor(3) = RGBQUAD{1, 2, 3, 9};
  HPALETTE palette = image.CreatePalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 16u);
  PALETTEENTRY e[16];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 16, e), 16u);
  EXPECT_EQ(e[3].peRed, 3);
  EXPECT_EQ(e[3].peGreen, 2);
  EXPECT_EQ(e[3].peBlue, 1);
  EXPECT_EQ(e[3].peFlags, 0);
  EXPECT_EQ(e[15].peRed, 255);
  EXPECT_TRUE(DeleteObject(palette));

  // A 24-bit image has no table.
  CDibImage rgb;
  ASSERT_TRUE(rgb.Create(2, 2, 24, 0));
  EXPECT_FALSE(rgb.SetBlackWhitePalette());
  EXPECT_FALSE(rgb.SetGreyPalette());
  EXPECT_EQ(rgb.CreatePalette(), nullptr);
}

TEST(DibImage, CopyDuplicatesTableAndPixels) {
  CDibImage source, copy;
  MakeImage(source, 4, {{1, 2, 3}, {4, 5, 6}});
  ASSERT_TRUE(copy.Create(50, 50, 24, 0));
  ASSERT_TRUE(copy.Copy(source));
  EXPECT_EQ(BlockBytes(copy), BlockBytes(source));
  EXPECT_NE(copy.GetBlock(), source.GetBlock());
  CDibImage empty;
  EXPECT_TRUE(copy.Copy(empty));
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(DibImage, QuarterTurnsMatchTheirGoldenPictures) {
  using Rows = std::vector<std::vector<DWORD>>;
  const Rows src = {{1, 2, 3}, {4, 5, 6}};  // width 3, height 2; row 0 first
  struct Case {
    int code;
    Rows want;
  } cases[] = {
      {0, src},
      {1, {{4, 1}, {5, 2}, {6, 3}}},
      {2, {{6, 5, 4}, {3, 2, 1}}},
      {3, {{3, 6}, {2, 5}, {1, 4}}},
      {-1, {{3, 6}, {2, 5}, {1, 4}}},  // the two low bits: -1 turns like 3
      {5, {{4, 1}, {5, 2}, {6, 3}}},
  };
  for (int bits : {4, 8}) {
    CDibImage source;
    MakeImage(source, bits, src);
    for (const Case& c : cases) {
      CDibImage turned;
      ASSERT_TRUE(turned.RotateQuadrant(source, c.code)) << c.code;
      EXPECT_EQ(Pixels(turned), c.want) << bits << " bits, code " << c.code;
      EXPECT_EQ(turned.GetColorCount(), source.GetColorCount());
      EXPECT_EQ(turned.GetColor(5)->rgbBlue, 5);  // the colour table came along
    }
  }

  // 1 bit across a byte boundary, checked as stored bytes: a 9 x 2 picture with one black
  // column at 8 and row 1 all black turns into a 2 x 9 picture.
  CDibImage line;
  ASSERT_TRUE(line.Create(9, 2, 1, 2));
  line.Fill(0);
  for (int x = 0; x < 9; ++x) line.SetPixel(1, x, 1);
  line.SetPixel(0, 8, 1);
  CDibImage turned;
  ASSERT_TRUE(turned.RotateQuadrant(line, 1));
  ASSERT_EQ(turned.GetWidth(), 2);
  ASSERT_EQ(turned.GetHeight(), 9);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(turned.GetRow(y)[0], 0x80) << y;  // column 0 = source row 1
  EXPECT_EQ(turned.GetRow(8)[0], 0xC0);

  // 24 bits keep their colours; a turn onto the image itself works from a copy.
  CDibImage rgb;
  MakeImage(rgb, 24, {{RGB(1, 2, 3), RGB(4, 5, 6)}});
  ASSERT_TRUE(rgb.RotateQuadrant(rgb, 1));
  EXPECT_EQ(Pixels(rgb), (Rows{{RGB(1, 2, 3)}, {RGB(4, 5, 6)}}));

  // Turning by 1 and then by 3 gives the picture back.
  CDibImage source, back;
  MakeImage(source, 8, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
  ASSERT_TRUE(turned.RotateQuadrant(source, 1));
  ASSERT_TRUE(back.RotateQuadrant(turned, 3));
  EXPECT_EQ(BlockBytes(back), BlockBytes(source));
}

TEST(DibImage, TurnByAnAngle) {
  CDibImage source;
  MakeImage(source, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
  CDibImage turned;
  // No turn: the line DDA stops before each edge's end point, so the last row and column are
  // not sampled and stay 0.
  ASSERT_TRUE(turned.RotateAngle(source, 0.0));
  EXPECT_EQ(Pixels(turned), (std::vector<std::vector<DWORD>>{{1, 2, 3, 0}, {5, 6, 7, 0}, {0, 0, 0, 0}}));
  EXPECT_EQ(turned.GetColor(7)->rgbBlue, 7);

  // A larger picture with no 0 pixel. The edges are sampled without their end points, so
  // (w - 1) x (h - 1) source pixels arrive at quarter angles; between them, the gap points
  // fill most of the holes that the stepped edges leave.
  CDibImage big;
  ASSERT_TRUE(big.Create(16, 10, 8, 256));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) big.SetPixel(y, x, 1 + (x + 3 * y) % 200);
  struct Case {
    double degrees;
    int w, h;
    int minSet;
  } cases[] = {
      {90.0, 10, 16, 135}, {180.0, 16, 10, 135}, {-90.0, 10, 16, 135}, {45.0, 17, 17, 100}, {30.0, 18, 15, 100}};
  for (const Case& c : cases) {
    ASSERT_TRUE(turned.RotateAngle(big, c.degrees)) << c.degrees;
    EXPECT_EQ(turned.GetWidth(), c.w) << c.degrees;
    EXPECT_EQ(turned.GetHeight(), c.h) << c.degrees;
    int set = 0;
    for (const auto& row : Pixels(turned)) {
      for (DWORD v : row) {
        EXPECT_LE(v, 200u);
        set += v != 0;
      }
    }
    EXPECT_GE(set, c.minSet) << c.degrees;
    EXPECT_LE(set, 15 * 9) << c.degrees;
  }
  EXPECT_FALSE(turned.RotateAngle(source, std::nan("")));
  EXPECT_TRUE(turned.IsEmpty());
  EXPECT_TRUE(source.RotateAngle(source, 90.0));  // onto itself
  EXPECT_EQ(source.GetWidth(), 3);
}

class DibImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override { QvSetSystemRoot(root_.Path()); }
  qvtest::TempDir root_;
};

TEST_F(DibImageFileTest, WritesAndReadsTheWholeBlock) {
  CDibImage image;
  MakeImage(image, 4, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  ASSERT_TRUE(image.WriteFile(u"C:\\picture.bmp"));
  const std::string onDisk = qvtest::ReadFile(root_.File("picture.bmp"));
  EXPECT_EQ(std::vector<BYTE>(onDisk.begin(), onDisk.end()), BlockBytes(image));

  CDibImage back;
  ASSERT_TRUE(back.Create(1, 1, 24, 0));
  ASSERT_TRUE(back.ReadFile(u"C:\\picture.bmp", TRUE));
  EXPECT_EQ(BlockBytes(back), BlockBytes(image));

  // A resource of the standard bitmap type has no file header: one is put in front.
  const std::vector<BYTE> body(onDisk.begin() + 14, onDisk.end());
  ASSERT_TRUE(ReadBytes(back, body, FALSE));
  EXPECT_EQ(BlockBytes(back), BlockBytes(image));

  EXPECT_FALSE(back.ReadFile(u"C:\\missing.bmp", TRUE));
  EXPECT_TRUE(back.IsEmpty());
  EXPECT_FALSE(image.WriteFile(u"C:\\no\\such\\folder\\x.bmp"));
  CDibImage empty;
  EXPECT_FALSE(empty.WriteFile(u"C:\\empty.bmp"));
}

TEST_F(DibImageFileTest, ReadRebuildsTheHeadersFromTheContent) {
  // A 2 x 2 8-bit file with 2 colours used, a bogus file size and rows offset, and resolutions.
  Bytes file = FileHeader(7, 999);
  Bytes info = InfoHeader(2, 2, 8, 2);
  info.b[24] = 0x13;  // x resolution
  file.b.insert(file.b.end(), info.b.begin(), info.b.end());
  file.u32(0x00FF0000).u32(0x000000FF);        // the colour table
  file.u8(1).u8(0).u16(0).u8(0).u8(1).u16(0);  // two rows of 4 bytes
  CDibImage image;
  ASSERT_TRUE(ReadBytes(image, file.b, TRUE));
  EXPECT_EQ(image.GetColorCount(), 2);
  EXPECT_EQ(Le32(image.GetBlock() + 2), 70u);   // the block's size
  EXPECT_EQ(Le32(image.GetBlock() + 10), 62u);  // rows follow the colour table
  EXPECT_EQ(Le32(image.GetBlock() + 38), 0u);
  EXPECT_EQ(image.GetPixelColor(0, 0), RGB(0, 0, 0xFF));
  EXPECT_EQ(image.GetPixelColor(1, 1), RGB(0, 0, 0xFF));
  EXPECT_EQ(image.GetPixelColor(0, 1), RGB(0xFF, 0, 0));
}

TEST_F(DibImageFileTest, ReadWidensTheCoreHeader) {
  // A 3 x 2 4-bit file with the 12-byte header and 3-byte colour entries.
  Bytes core;
  core.u32(12).u16(3).u16(2).u16(1).u16(4);
  for (int i = 0; i < 16; ++i) core.u8(i).u8(100 + i).u8(200 + i);
  core.u8(0x12).u8(0x30).u16(0).u8(0xFE).u8(0xD0).u16(0);
  Bytes file = FileHeader(0, 0);
  file.b.insert(file.b.end(), core.b.begin(), core.b.end());
  CDibImage image;
  ASSERT_TRUE(ReadBytes(image, file.b, TRUE));
  EXPECT_EQ(image.GetBlockSize(), static_cast<int>(file.b.size()) + 28 + 16);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(image.GetBitCount(), 4);
  EXPECT_EQ(image.GetColorCount(), 16);
  // Header fields sit 2-aligned in the block: read them by value, never bind a reference.
  const DWORD headerSize = image.GetInfoHeader()->biSize;
  const WORD planes = image.GetInfoHeader()->biPlanes;
  EXPECT_EQ(headerSize, 40u);
  EXPECT_EQ(planes, 1);
  for (int i = 0; i < 16; ++i) {
    const RGBQUAD& q = *image.GetColor(i);
    EXPECT_EQ(q.rgbBlue, i);
    EXPECT_EQ(q.rgbGreen, 100 + i);
    EXPECT_EQ(q.rgbRed, 200 + i);
    EXPECT_EQ(q.rgbReserved, 0);
  }
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<DWORD>>{{1, 2, 3}, {0xF, 0xE, 0xD}}));

  // 24 bits: no table, the header alone grows.
  Bytes rgb = FileHeader(0, 0);
  rgb.u32(12).u16(1).u16(1).u16(1).u16(24).u8(0x11).u8(0x22).u8(0x33).u8(0);
  ASSERT_TRUE(ReadBytes(image, rgb.b, TRUE));
  EXPECT_EQ(image.GetBlockSize(), static_cast<int>(rgb.b.size()) + 28);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(0x33, 0x22, 0x11));
}

TEST_F(DibImageFileTest, ReadRefusesBadFilesAndLeavesNoImage) {
  auto withFile = [](Bytes info, size_t tail) {
    Bytes f = FileHeader(0, 0);
    f.b.insert(f.b.end(), info.b.begin(), info.b.end());
    return f.fill(tail, 0).b;
  };
  Bytes coreTruncated;
  coreTruncated.u32(12).u16(2).u16(2).u16(1).u16(8).fill(30, 0);  // 256 3-byte entries needed
  Bytes core16;
  core16.u32(12).u16(2).u16(2).u16(1).u16(16).fill(8, 0);
  Bytes v4 = InfoHeader(1, 1, 24, 0);
  v4.b[0] = 108;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"empty", {}},
      {"short file header", {'B', 'M', 1, 2}},
      {"wrong type",
       [&] {
         auto b = withFile(InfoHeader(1, 1, 24, 0), 4);
         b[1] = 'X';
         return b;
       }()},
      {"file header only", FileHeader(14, 0).b},
      {"truncated info header",
       [&] {
         auto b = withFile(InfoHeader(1, 1, 24, 0), 0);
         b.resize(30);
         return b;
       }()},
      {"compressed", withFile(InfoHeader(4, 4, 8, 0, 1, BI_RLE8), 2000)},
      {"two planes", withFile(InfoHeader(1, 1, 24, 0, 2), 4)},
      {"larger header", withFile(v4, 4)},
      {"width 0", withFile(InfoHeader(0, 100000, 8, 1), 4)},
      {"top-down", withFile(InfoHeader(1, -1, 24, 0), 4)},
      {"negative width", withFile(InfoHeader(-4, 1, 24, 0), 4)},
      {"bit count 2", withFile(InfoHeader(4, 1, 2, 4), 20)},
      {"bit count 0", withFile(InfoHeader(4, 1, 0, 0), 20)},
      {"colour table past the end", withFile(InfoHeader(1, 1, 8, 1000), 100)},
      {"colours used past 2^31", withFile(InfoHeader(1, 1, 8, 0xFFFFFFFFu), 100)},
      {"default table past the end", withFile(InfoHeader(1, 1, 8, 0), 100)},
      {"rows past the end", withFile(InfoHeader(1, 100, 24, 0), 4 * 99)},
      {"huge rows", withFile(InfoHeader(0x7FFFFFFF, 0x7FFFFFFF, 32, 0), 64)},
      {"core table truncated", withFile(coreTruncated, 0)},
      {"core 16 bits", withFile(core16, 0)},
  };
  for (const Case& c : cases) {
    CDibImage image;
    ASSERT_TRUE(image.Create(2, 2, 8, 256));
    EXPECT_FALSE(ReadBytes(image, c.bytes, TRUE)) << c.what;
    EXPECT_TRUE(image.IsEmpty()) << c.what;
  }
  // Without a file header, 14 bytes are made up in front of the data.
  CDibImage image;
  EXPECT_FALSE(ReadBytes(image, {40, 0}, FALSE));
  EXPECT_TRUE(ReadBytes(image, InfoHeader(1, 1, 24, 0).fill(4, 0).b, FALSE));
}

TEST(DibImageDraw, StretchesTheWholeImageOntoTheContext) {
  // 2 x 2 at 1 bit: stored row 0 is the bottom line of the picture.
  CDibImage image;
  ASSERT_TRUE(image.Create(2, 2, 1, 2));
  *image.GetColor(0) = RGBQUAD{0, 0, 0xFF, 0};  // red
  *image.GetColor(1) = RGBQUAD{0xFF, 0, 0, 0};  // blue
  image.Fill(0);
  image.SetPixel(1, 0, 1);  // top left
  HDC dc = QvCreateSurfaceDC(6, 6);
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(image.Draw(dc, POINT{1, 1}, SIZE{4, 4}));
  const COLORREF red = RGB(0xFF, 0, 0), blue = RGB(0, 0, 0xFF), white = RGB(255, 255, 255);
  EXPECT_EQ(GetPixel(dc, 0, 0), white);
  EXPECT_EQ(GetPixel(dc, 1, 1), blue);
  EXPECT_EQ(GetPixel(dc, 2, 2), blue);
  EXPECT_EQ(GetPixel(dc, 3, 2), red);
  EXPECT_EQ(GetPixel(dc, 1, 3), red);
  EXPECT_EQ(GetPixel(dc, 4, 4), red);
  EXPECT_EQ(GetPixel(dc, 5, 5), white);
  CDibImage empty;
  EXPECT_FALSE(empty.Draw(dc, POINT{0, 0}, SIZE{1, 1}));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DibImageClipboard, CopiesAndPastesTheDib) {
  CDibImage image, pasted;
  MakeImage(image, 8, {{1, 2, 3}, {4, 5, 6}});
  ASSERT_TRUE(image.CopyToClipboard(nullptr));
  EXPECT_TRUE(CDibImage::IsClipboardDibAvailable());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GlobalSize(data), static_cast<SIZE_T>(image.GetBlockSize() - 14));
  ASSERT_TRUE(CloseClipboard());
  ASSERT_TRUE(pasted.PasteFromClipboard(nullptr));
  EXPECT_EQ(BlockBytes(pasted), BlockBytes(image));

  // Data that describes more rows than it holds is refused before anything is allocated.
  Bytes shortDib = InfoHeader(100000, 100000, 24, 0);
  shortDib.fill(16, 0);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, shortDib.b.size());
  std::memcpy(GlobalLock(mem), shortDib.b.data(), shortDib.b.size());
  GlobalUnlock(mem);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(SetClipboardData(CF_DIB, mem), mem);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(pasted.PasteFromClipboard(nullptr));

  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CDibImage::IsClipboardDibAvailable());
  EXPECT_FALSE(pasted.PasteFromClipboard(nullptr));
  CDibImage empty;
  EXPECT_FALSE(empty.CopyToClipboard(nullptr));
}

}  // namespace
