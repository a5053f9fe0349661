// The deflate stream behind the engine's Z64 graphic fields. Fields of a few kilobytes go through
// zlib at level 9, with a window sized to the field; a context keeps one stream for all of them
// and resets it between fields, so zlib's window and hash tables are allocated (and faulted in)
// once per context instead of once per field. Larger fields go through libdeflate, whole, at a
// level chosen by the picture they belong to, so that a label costs less than the image filter
// and raster filter a user would run instead, in processor time and in bytes (at most 0.6 of
// theirs; bench_SideBySide, and bench_GraphicField's BM_PhotoLevel for every level): a small
// picture, whose bytes weigh most against the raster filter's and whose deflate is little beside
// the process's start, at libdeflate's strongest level (on a 2 x 1 inch dithered photo 5.6 % fewer
// bytes than zlib's level 9) unless it is line art (told by the fastest level, which deflates it
// to a quarter or less), which level 8 deflates in a twentieth of the strongest level's time (for
// 10 % more bytes); a middling one at level 8 (8 % more bytes than level 10, some three
// times as fast as level 12); a large one at level 6, 10 to 40 times level 10's speed for 9 % more
// bytes on a dithered photo and 1 % on a one-bit one. Each level's compressor is made once per
// context for the first field that needs it and reused after; levels 6 and 8 hold 0.7 MB, level
// 12 9.0 MB (only small pictures that are no line art take it, and they touch little of it).
#pragma once

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class CZplDeflater {
 public:
  static constexpr int kLevel = 9;  // zlib's, for the small fields
  static constexpr size_t kWholeFieldBytes = 4096;
  static constexpr size_t kMiddlingPictureBytes = 24576;  // from here level 8
  static constexpr size_t kLargePictureBytes = 65536;     // from here level 6
  static constexpr int kSmallPictureLevel = 12;
  static constexpr int kMiddlingPictureLevel = 8;
  static constexpr int kLargePictureLevel = 6;
  // A small picture's field that the probe's level deflates to 1 / kLineArtDeflateRatio of its
  // bytes or less is line art and goes at the middling level; others take the strongest level.
  static constexpr size_t kLineArtDeflateRatio = 4;
  static constexpr int kProbeLevel = 1;

  CZplDeflater() = default;
  ~CZplDeflater();
  CZplDeflater(const CZplDeflater&) = delete;
  CZplDeflater& operator=(const CZplDeflater&) = delete;

  // Hands the zlib stream of data[0, size) to `sink` piece by piece, in order (each piece valid
  // during its call); false on failure, when what was handed on is to be dropped. The field is
  // part of a picture of `pictureBytes` bytes (0: the field is the whole picture).
  using Sink = std::function<void(const uint8_t* bytes, size_t count)>;
  bool Deflate(const uint8_t* data, size_t size, const Sink& sink, size_t pictureBytes = 0);

  // libdeflate's level for the large fields of a picture of `pictureBytes` bytes.
  static int LevelFor(size_t pictureBytes) {
    return pictureBytes < kMiddlingPictureBytes ? kSmallPictureLevel
           : pictureBytes < kLargePictureBytes  ? kMiddlingPictureLevel
                                                : kLargePictureLevel;
  }
  // The window of the stream a field of `size` bytes needs: the smallest that holds the whole
  // field and zlib's lookahead, so that every match the full window would find is found (only
  // the header's window size differs); 15 for larger fields.
  static int WindowBitsFor(size_t size);
  // The stream's memory level for a window: hash table and symbol buffer as large as the window
  // (at most zlib's default 8), so the small stream splits no block the full one keeps whole.
  static int MemLevelFor(int windowBits);

 private:
  bool Open(int windowBits);
  void Release();
  bool DeflateWhole(const uint8_t* data, size_t size, const Sink& sink, int level);
  // The level's compressor, made for the first field that needs it; null when it cannot be made.
  libdeflate_compressor* Compressor(int level);

  z_stream stream_{};
  int windowBits_ = 0;  // 0 while there is no stream
  // libdeflate's compressors by level (small, middling, large, the probe), each made for the
  // first field that needs it.
  std::array<libdeflate_compressor*, 4> compressors_{};
  // zlib's output is passed on through a small buffer, so a small field's stream is never held
  // whole (libdeflate's is, and goes on in one piece).
  std::array<uint8_t, 16383> chunk_;  // a multiple of 3: whole base64 groups
};
