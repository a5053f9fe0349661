// The deflate stream behind the engine's Z64 graphic fields: never more bytes than zlib's level 9.
// Small fields go through zlib at level 9, with a window sized to the field; a context keeps one
// stream for all of them and resets it between fields, so zlib's window and hash tables are
// allocated (and faulted in) once per context instead of once per field. Fields from
// kWholeFieldBytes on (a picture) are deflated whole by libdeflate at kWholeLevel, the fastest
// level whose fields stay within 2 % of level 10's bytes on the side-by-side table's photo and
// line-art pages (bench_GraphicField's BM_LibdeflateLevel): with libdeflate 1.14 that is level 10
// itself, no lower level coming within 7 % on the photo. Its compressor holds a 9.0 MB state
// (hash tables and the optimal parse's match cache), made once per context for the first large
// field and reused for every large field after it.
#pragma once

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class CZplDeflater {
 public:
  static constexpr int kLevel = 9;
  static constexpr size_t kWholeFieldBytes = 65536;
  static constexpr int kWholeLevel = 10;

  CZplDeflater() = default;
  ~CZplDeflater();
  CZplDeflater(const CZplDeflater&) = delete;
  CZplDeflater& operator=(const CZplDeflater&) = delete;

  // Hands the zlib stream of data[0, size) to `sink` piece by piece, in order (each piece valid
  // during its call); false on failure, when what was handed on is to be dropped.
  using Sink = std::function<void(const uint8_t* bytes, size_t count)>;
  bool Deflate(const uint8_t* data, size_t size, const Sink& sink);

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
  bool DeflateWhole(const uint8_t* data, size_t size, const Sink& sink);

  z_stream stream_{};
  int windowBits_ = 0;  // 0 while there is no stream
  libdeflate_compressor* whole_ = nullptr;  // made for the first large field
  // The output is passed on through a small buffer, so a field's stream is never held whole.
  std::array<uint8_t, 16383> chunk_;  // a multiple of 3: whole base64 groups
};
