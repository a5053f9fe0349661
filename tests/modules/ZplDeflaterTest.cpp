// The graphic fields' deflate stream: what it writes decodes to the field, is no larger than what
// zlib's level 9 with its full window writes (a small field: the same stream, only the header's
// window size differs) except in a large picture, whose large fields take a fast level, and stays
// the same when the stream is reused for fields of other sizes.
#include "modules/zpl/ZplDeflater.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Inflate(const Bytes& packed, size_t rawSize) {
  Bytes out(rawSize + 1);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return {0xEE};
  out.resize(size);
  return out;
}

// A fresh level-9 stream with zlib's full window and default memory level.
Bytes FullWindow(const Bytes& in) {
  z_stream z{};
  if (deflateInit2(&z, CZplDeflater::kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  Bytes out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  deflateEnd(&z);
  return done ? out : Bytes();
}

// The pieces the stream hands on, joined; empty on failure.
Bytes Deflate(CZplDeflater& deflater, const Bytes& in) {
  Bytes out;
  const bool ok = deflater.Deflate(in.data(), in.size(), [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return ok ? out : Bytes();
}

// Rows of a 1-bit picture: bars, a dither-like noise band and white, `bytesPerRow` wide.
Bytes Picture(int bytesPerRow, int rows, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < bytesPerRow; ++x) {
      uint8_t b = 0;
      if (y % 40 < 8) b = x % 5 == 0 ? 0xFF : 0x00;                      // bars
      else if (y % 40 < 30) b = static_cast<uint8_t>(random() & random());  // noise
      out.push_back(b);
    }
  return out;
}

// The zlib stream less its two header bytes, which name the window size.
Bytes Body(const Bytes& packed) { return packed.size() > 2 ? Bytes(packed.begin() + 2, packed.end()) : Bytes(); }

struct SCase {
  const char* what;
  Bytes data;
};

std::vector<SCase> Cases() {
  std::vector<SCase> cases = {
      {"one byte", {0x80}},
      {"a 20 x 3 dot picture", {0x80, 0x00, 0x00, 0x0F, 0xFF, 0x00, 0x00, 0x00, 0x10}},
      {"250 bytes, the most the smallest window holds", Picture(25, 10, 1)},
      {"251 bytes", Picture(25, 10, 2)},
      {"a sparse label's 800-byte bar", Picture(20, 40, 3)},
      {"1786 bytes, the most a 2 KB window holds", Picture(38, 47, 4)},
      {"16 KB less the lookahead", Picture(102, 159, 5)},
      {"a 99960-byte field of 102-byte rows, deflated in several pieces", Picture(102, 980, 6)},
      {"all zero", Bytes(24276, 0)},
  };
  cases[3].data.push_back(0x5A);
  cases[6].data.resize(16384 - 262);
  cases.push_back({"16 KB less the lookahead, and one byte more", cases[6].data});
  cases.back().data.push_back(0x11);
  return cases;
}

TEST(ZplDeflater, WindowFitsTheFieldAndZlibsLookahead) {
  const struct {
    size_t size;
    int bits;
  } kCases[] = {{0, 9}, {250, 9}, {251, 10}, {762, 10}, {763, 11}, {1786, 11}, {16122, 14}, {16123, 15},
                {32506, 15}, {99999, 15}, {1u << 30, 15}};
  for (const auto& c : kCases) EXPECT_EQ(CZplDeflater::WindowBitsFor(c.size), c.bits) << c.size;
  EXPECT_EQ(CZplDeflater::MemLevelFor(9), 3);
  EXPECT_EQ(CZplDeflater::MemLevelFor(11), 5);
  EXPECT_EQ(CZplDeflater::MemLevelFor(15), 8);
}

TEST(ZplDeflater, FieldsAreNoLargerThanZlibsLevel9) {
  for (const SCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    CZplDeflater deflater;
    const Bytes packed = Deflate(deflater, c.data);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(Inflate(packed, c.data.size()), c.data);
    const Bytes full = FullWindow(c.data);
    ASSERT_FALSE(full.empty());
    if (c.data.size() >= CZplDeflater::kWholeFieldBytes) {
      // A small picture's large field: libdeflate's strongest level writes no more. (A large
      // picture's level trades bytes for time: ALargeFieldTakesItsPicturesLevel.)
      if (CZplDeflater::LevelFor(c.data.size()) == CZplDeflater::kSmallPictureLevel) EXPECT_LE(packed.size(), full.size());
      continue;
    }
    // The same matches and blocks: only the header's window size differs.
    EXPECT_EQ(Body(packed), Body(full));
    EXPECT_EQ(packed[0] >> 4, CZplDeflater::WindowBitsFor(c.data.size()) - 8);
  }
}

// libdeflate's stream of the data at a level.
Bytes Libdeflate(const Bytes& in, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_zlib_compress_bound(c, in.size()));
  out.resize(libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// Line art: rows of bars 8 rows in 40, white between, `bytesPerRow` wide.
Bytes LineArt(int bytesPerRow, int rows) {
  Bytes out;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < bytesPerRow; ++x) out.push_back(y % 40 < 8 && x % 5 == 0 ? 0xFF : 0x00);
  return out;
}

TEST(ZplDeflater, ALargeFieldTakesItsPicturesLevel) {
  // A field from kWholeFieldBytes on is deflated at the level of the picture it belongs to: the
  // strongest for a small picture, 8 for a middling one, 6 for a large one; smaller fields are
  // zlib's level 9 whatever their picture. A small picture's line art, which level 8 deflates to
  // a quarter or less, keeps level 8's stream.
  const Bytes picture = Picture(102, 980, 8);
  const Bytes lines = LineArt(102, 980);
  const struct {
    size_t field, picture;
    int level;  // 0: zlib's
    bool lineArt = false;
  } kCases[] = {
      {4095, 0, 0},          {4095, 1 << 20, 0},  {4096, 0, 12},     {16122, 24575, 12},
      {16122, 24576, 8},     {16122, 65535, 8},   {16122, 65536, 6}, {24575, 0, 12},
      {24576, 0, 8},         {65536, 0, 6},       {99960, 0, 6},     {4095, 0, 0, true},
      {4096, 0, 8, true},    {24575, 0, 8, true}, {24576, 0, 8, true}, {65536, 0, 6, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.field) + " bytes of a picture of " + std::to_string(c.picture) +
                 (c.lineArt ? ", line art" : ""));
    const Bytes& from = c.lineArt ? lines : picture;
    const Bytes field(from.begin(), from.begin() + static_cast<ptrdiff_t>(c.field));
    CZplDeflater deflater;
    Bytes packed;
    ASSERT_TRUE(deflater.Deflate(field.data(), field.size(),
                                 [&](const uint8_t* p, size_t n) { packed.insert(packed.end(), p, p + n); }, c.picture));
    EXPECT_EQ(Inflate(packed, field.size()), field);
    if (c.level == 0)
      EXPECT_EQ(Body(packed), Body(FullWindow(field)));
    else
      EXPECT_EQ(packed, Libdeflate(field, c.level));
  }
}

TEST(ZplDeflater, AReusedStreamWritesWhatAFreshOneWrites) {
  // Small, large, small again and large again: the stream grows once and is reset each time, and
  // its match parameters survive the resets.
  const std::vector<SCase> cases = Cases();
  const size_t order[] = {4, 1, 7, 0, 4, 8, 7, 5, 9, 2};
  CZplDeflater reused;
  for (size_t i : order) {
    SCOPED_TRACE(cases[i].what);
    CZplDeflater fresh;
    const Bytes expected = Deflate(fresh, cases[i].data);
    const Bytes packed = Deflate(reused, cases[i].data);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(Body(packed), Body(expected));
    EXPECT_EQ(Inflate(packed, cases[i].data.size()), cases[i].data);
  }
}

TEST(ZplDeflater, NoDataIsRefused) {
  CZplDeflater deflater;
  EXPECT_FALSE(deflater.Deflate(nullptr, 10, [](const uint8_t*, size_t) { ADD_FAILURE() << "nothing to hand on"; }));
  // The stream still works after a refusal.
  const Bytes one = {0x42};
  EXPECT_EQ(Inflate(Deflate(deflater, one), 1), one);
}

}  // namespace
