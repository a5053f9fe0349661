// Bitmap bands through the engine: rows gathered bottom-up into the device's band image and
// handed to D_PrintDIB as one packed bitmap after the last row, with the engine's answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/DevLM11.h"
#include "engine/LumoraDriverEngine.h"

namespace {

// Records every D_PrintDIB call with a copy of its packed bitmap and where it lay.
class CRecordingEngine : public CLumoraDriverEngine {
 public:
  struct SCall {
    POINT position;
    SIZE size;
    int rop;
    std::vector<BYTE> packed;
    const void* at;
  };
  int PrintDIB(HENGINECTX, POINT* position, SIZE* size, const void* bitmap, int rop) override {
    BITMAPINFOHEADER header;
    std::memcpy(&header, bitmap, sizeof(header));
    const size_t stride = ((static_cast<size_t>(header.biWidth) + 31) / 32) * 4;
    const size_t bytes = 48 + stride * static_cast<size_t>(std::abs(header.biHeight));
    const BYTE* p = static_cast<const BYTE*>(bitmap);
    calls.push_back({*position, *size, rop, std::vector<BYTE>(p, p + bytes), bitmap});
    return answer;
  }
  // Whether the dot (x, y), y from the top, of a recorded bitmap is black (colour 0).
  static bool IsBlack(const SCall& call, int x, int y) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, call.packed.data(), sizeof(header));
    const size_t stride = ((static_cast<size_t>(header.biWidth) + 31) / 32) * 4;
    const int h = std::abs(header.biHeight);
    const int stored = header.biHeight < 0 ? y : h - 1 - y;
    return (call.packed[48 + stride * static_cast<size_t>(stored) + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) == 0;
  }
  void Disable(HENGINECTX) override {}
  std::vector<SCall> calls;
  int answer = 1;
};

class BandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.pEngine = &engine_;
    dev_.hJob = 7;
  }
  void TearDown() override { dev_.hJob = 0; }
  // Sends a band of rows (each given as its bytes) and answers the result of every row.
  std::vector<int> SendBand(const RECT& rect, const std::vector<std::vector<BYTE>>& rows, int rowLength) {
    std::vector<int> results;
    for (size_t i = 0; i < rows.size(); ++i)
      results.push_back(dev_.DeviceBitmap(rows[i].data(), rect, POINT{rect.left, rect.top},
                                          static_cast<int>(rows.size()), rowLength, static_cast<int>(i)));
    return results;
  }
  CRecordingEngine engine_;
  CDevLM11XX dev_{"XX"};
};

TEST_F(BandFixture, RowsAreStoredBottomUpAndSentOnceAfterTheLast) {
  struct Case {
    const char* what;
    RECT rect;
    int rowLength;  // bits per row given by the caller
    std::vector<std::vector<BYTE>> rows;
  };
  const Case cases[] = {
      {"one row", {10, 20, 18, 21}, 8, {{0xA5}}},
      {"three rows", {0, 5, 12, 8}, 12, {{0xF0, 0x10}, {0x0F, 0x20}, {0xAA, 0x30}}},
      // Rows longer than the image's stride are cut to it (4 bytes for 12 dots).
      {"wide rows", {3, 4, 15, 6}, 64, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.calls.clear();
    const std::vector<int> results = SendBand(c.rect, c.rows, c.rowLength);
    EXPECT_EQ(results, std::vector<int>(c.rows.size(), 1));
    ASSERT_EQ(engine_.calls.size(), 1u);
    const auto& call = engine_.calls[0];
    const int width = c.rect.right - c.rect.left, height = c.rect.bottom - c.rect.top;
    EXPECT_EQ(call.position.x, c.rect.left);
    EXPECT_EQ(call.position.y, c.rect.top);
    EXPECT_EQ(call.size.cx, width);
    EXPECT_EQ(call.size.cy, height);
    EXPECT_EQ(call.rop, 0xcc0020);
    BITMAPINFOHEADER header;
    std::memcpy(&header, call.packed.data(), sizeof(header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, width);
    EXPECT_EQ(header.biHeight, height);
    EXPECT_EQ(header.biBitCount, 1);
    // Colour 0 black, colour 1 white.
    const BYTE colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(call.packed.data() + 40, colours, 8), 0);
    const size_t stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    for (int i = 0; i < height; ++i) {
      // Stored row 0 is the band's last row.
      const BYTE* stored = call.packed.data() + 48 + stride * static_cast<size_t>(height - 1 - i);
      std::vector<BYTE> expected(stride, 0);
      std::memcpy(expected.data(), c.rows[i].data(), std::min(stride, c.rows[i].size()));
      EXPECT_EQ(std::vector<BYTE>(stored, stored + stride), expected) << "row " << i;
    }
    EXPECT_TRUE(dev_.BandBitmap.empty());
  }
}

TEST_F(BandFixture, EngineRefusalFailsTheLastRow) {
  engine_.answer = -1;
  EXPECT_EQ(SendBand({0, 0, 8, 2}, {{0x01}, {0x02}}, 8), (std::vector<int>{1, 0}));
  engine_.answer = 0;
  EXPECT_EQ(SendBand({0, 0, 8, 1}, {{0x01}}, 8), (std::vector<int>{1}));
  EXPECT_EQ(engine_.calls.size(), 2u);
}

// The page's rectangles reach the engine as the page shows them: one of whole page rows where it
// lies in the page bitmap (no copy of it; the bitmap given back unchanged), any other row by row
// into a bitmap of its own.
TEST_F(BandFixture, PageRectanglesReachTheEngineAsThePageShowsThem) {
  dev_.pModel->bBitmapRowsForward = 1;
  dev_.pModel->nBitmapRotation = 0;
  dev_.nPageRotation = 0;
  dev_.PrintableSize = SIZE{100, 40};
  ASSERT_TRUE(dev_.PageBitmap.Create(100, 40, 1, 2));
  dev_.PageBitmap.SetBlackWhitePalette();
  dev_.PageBitmap.Fill(1);
  auto ink = [](int x, int y) { return (x * 7 + y * 3) % 11 == 0 || x == 99; };
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if (ink(x, y)) dev_.PageBitmap.SetPixel(y, x, 0);
  const std::vector<BYTE> page(dev_.PageBitmap.GetBlock(), dev_.PageBitmap.GetBlock() + dev_.PageBitmap.GetBlockSize());
  const BYTE* bits = dev_.PageBitmap.GetBits();
  const int stride = dev_.PageBitmap.GetWidthBytes();
  struct Case {
    RECT rect;
    bool inPlace;
  };
  const Case cases[] = {{{0, 5, 100, 30}, true}, {{0, 0, 100, 40}, true}, {{8, 5, 100, 30}, false}, {{0, 5, 64, 30}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.left * 1000 + c.rect.right);
    engine_.calls.clear();
    ASSERT_EQ(dev_.OutputBitmapRect(bits, stride, c.rect), 1);
    ASSERT_EQ(engine_.calls.size(), 1u);
    const auto& call = engine_.calls[0];
    const bool inside = call.at >= dev_.PageBitmap.GetBlock() && call.at < dev_.PageBitmap.GetBlock() + dev_.PageBitmap.GetBlockSize();
    EXPECT_EQ(inside, c.inPlace);
    EXPECT_EQ(call.position.x, c.rect.left);
    EXPECT_EQ(call.position.y, c.rect.top);
    ASSERT_EQ(call.size.cx, c.rect.right - c.rect.left);
    ASSERT_EQ(call.size.cy, c.rect.bottom - c.rect.top);
    int wrong = 0;
    for (int y = 0; y < call.size.cy; ++y)
      for (int x = 0; x < call.size.cx; ++x)
        wrong += CRecordingEngine::IsBlack(call, x, y) != ink(c.rect.left + x, c.rect.top + y);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(std::vector<BYTE>(dev_.PageBitmap.GetBlock(), dev_.PageBitmap.GetBlock() + dev_.PageBitmap.GetBlockSize()) ==
                page);
  }
  // A rectangle whose rows hold no ink beside it goes as its whole rows, in place; one ink dot
  // beside it, in any of its rows, and it is copied as it stands.
  auto inside = [](int x, int y) { return x >= 8 && x < 90 && y >= 5 && y < 30 && (x + y) % 3 == 0; };
  const struct {
    POINT beside;  // an ink dot beside the rectangle ({-1, -1}: none)
    bool inPlace;
  } besides[] = {{{-1, -1}, true}, {{3, 5}, false}, {{95, 29}, false}, {{95, 30}, true}};
  for (const auto& b : besides) {
    SCOPED_TRACE(std::to_string(b.beside.x) + "," + std::to_string(b.beside.y));
    dev_.PageBitmap.Fill(1);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x)
        if (inside(x, y) || (x == b.beside.x && y == b.beside.y)) dev_.PageBitmap.SetPixel(y, x, 0);
    const RECT rect{8, 5, 90, 30};
    engine_.calls.clear();
    ASSERT_EQ(dev_.OutputBitmapRect(bits, stride, rect), 1);
    ASSERT_EQ(engine_.calls.size(), 1u);
    const auto& call = engine_.calls[0];
    const bool inPage = call.at >= dev_.PageBitmap.GetBlock() && call.at < dev_.PageBitmap.GetBlock() + dev_.PageBitmap.GetBlockSize();
    EXPECT_EQ(inPage, b.inPlace);
    const RECT sent = b.inPlace ? RECT{0, 5, 100, 30} : rect;
    EXPECT_EQ(call.position.x, sent.left);
    EXPECT_EQ(call.position.y, sent.top);
    ASSERT_EQ(call.size.cx, sent.right - sent.left);
    ASSERT_EQ(call.size.cy, sent.bottom - sent.top);
    int wrong = 0;
    for (int y = 0; y < call.size.cy; ++y)
      for (int x = 0; x < call.size.cx; ++x)
        wrong += CRecordingEngine::IsBlack(call, x, y) != inside(sent.left + x, sent.top + y);
    EXPECT_EQ(wrong, 0);
  }
  dev_.PageBitmap.Free();
}

}  // namespace
