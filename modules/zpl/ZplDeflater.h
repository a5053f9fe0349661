// The deflate stream behind the engine's Z64 graphic fields. A context keeps one stream for all
// its fields and resets it between them, so zlib's window and hash tables are allocated (and
// faulted in) once per context instead of once per field.
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class CZplDeflater {
 public:
  // The encoder's match search: zlib's lazy matching with a longer hash chain than level 8 but a
  // shorter one once a good match is found. On a dithered 4 x 6 inch picture at 203 dpi it writes
  // fewer bytes than level 8 (within 1 % of level 9) in about 85 % of level 8's time
  // (bench_GraphicField compares the settings).
  static constexpr int kLevel = 9;
  static constexpr int kGoodLength = 8;
  static constexpr int kMaxLazy = 128;
  static constexpr int kNiceLength = 258;
  static constexpr int kMaxChain = 1536;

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

  z_stream stream_{};
  int windowBits_ = 0;  // 0 while there is no stream
  // The output is passed on through a small buffer, so a field's stream is never held whole.
  std::array<uint8_t, 16383> chunk_;  // a multiple of 3: whole base64 groups
};
