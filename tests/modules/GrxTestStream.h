// Test helpers for the graphics stand-in: a grey BMP maker, a minimal reader that splits a
// record stream into records (refusing any record that overruns the stream) and paints its
// graphics bands into a page, as the despooler does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace grxtest {

// An 8-bit grey BMP (bottom-up), rows given top to bottom.
inline std::vector<uint8_t> GrayBmp(const std::vector<std::vector<uint8_t>>& rows) {
  const uint32_t w = uint32_t(rows[0].size()), h = uint32_t(rows.size()), stride = (w + 3) & ~3u;
  const uint32_t bits = 14 + 40 + 256 * 4;
  std::vector<uint8_t> b(bits + stride * h, 0);
  auto u32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  u32(2, uint32_t(b.size()));
  u32(10, bits);
  u32(14, 40);
  u32(18, w);
  u32(22, h);
  b[26] = 1;
  b[28] = 8;
  for (int i = 0; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = uint8_t(i);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) b[bits + (h - 1 - y) * stride + x] = rows[y][x];
  return b;
}

struct SRecord {
  uint32_t nCommand;
  std::vector<uint8_t> Body;
};

inline uint32_t U32(const std::vector<uint8_t>& b, size_t off) {
  EXPECT_LE(off + 4, b.size());
  if (off + 4 > b.size()) return 0;
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
inline int32_t I32(const std::vector<uint8_t>& b, size_t off) { return static_cast<int32_t>(U32(b, off)); }
inline uint16_t U16(const std::vector<uint8_t>& b, size_t off) {
  EXPECT_LE(off + 2, b.size());
  if (off + 2 > b.size()) return 0;
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

inline std::vector<SRecord> SplitStream(const std::vector<uint8_t>& s) {
  std::vector<SRecord> out;
  size_t pos = 0;
  while (pos < s.size()) {
    if (s.size() - pos < 8) {
      ADD_FAILURE() << "stream ends inside a record header at " << pos;
      break;
    }
    const uint32_t len = U32(s, pos + 4);
    if (s.size() - pos - 8 < len) {
      ADD_FAILURE() << "record at " << pos << " overruns the stream";
      break;
    }
    out.push_back({U32(s, pos), std::vector<uint8_t>(s.begin() + pos + 8, s.begin() + pos + 8 + len)});
    pos += 8 + len;
  }
  return out;
}

inline std::vector<uint32_t> Commands(const std::vector<SRecord>& recs) {
  std::vector<uint32_t> out;
  for (const auto& r : recs) out.push_back(r.nCommand);
  return out;
}

// A page of width x height dots, true = black, painted from PAGEGRAPHICS bodies the way the
// despooler copies their bytes (whole bytes from left / 8 on).
class CTestPage {
 public:
  CTestPage(int width, int height) : m_nWidth(width), m_nHeight(height), m_dots(size_t(width) * height, false) {}
  void Paint(const std::vector<uint8_t>& body) {
    const int left = I32(body, 0), top = I32(body, 4), right = I32(body, 8), bottom = I32(body, 12);
    ASSERT_GE(left, 0);
    ASSERT_GT(right, left);
    ASSERT_GT(bottom, top);
    const size_t rowBytes = size_t((right + 7) / 8 - left / 8);
    const size_t rows = 20 + rowBytes * size_t(bottom - top);
    ASSERT_EQ(body.size(), (rows + 3) & ~size_t{3});  // rows, then padding to 4 bytes
    for (int y = top; y < bottom; ++y)
      for (size_t i = 0; i < rowBytes; ++i)
        for (int bit = 0; bit < 8; ++bit) {
          const int x = (left / 8 + int(i)) * 8 + bit;
          const bool black = ((body[20 + size_t(y - top) * rowBytes + i] >> (7 - bit)) & 1) == 0;
          if (x < m_nWidth && y >= 0 && y < m_nHeight) m_dots[size_t(y) * m_nWidth + x] = black;
        }
  }
  bool Black(int x, int y) const { return m_dots[size_t(y) * m_nWidth + x]; }
  int CountBlack() const {
    int n = 0;
    for (bool b : m_dots) n += b;
    return n;
  }
  // Rows as text, '#' black and '.' white, for readable comparisons.
  std::string Picture(int x0, int y0, int x1, int y1) const {
    std::string s;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) s += Black(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }

 private:
  int m_nWidth, m_nHeight;
  std::vector<bool> m_dots;
};

}  // namespace grxtest
