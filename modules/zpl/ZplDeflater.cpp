// The deflate stream of the Z64 graphic fields, reused from field to field.
#include "modules/zpl/ZplDeflater.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// zlib keeps this many bytes of lookahead: a match may reach back at most the window less this.
constexpr size_t kLookahead = 258 + 3 + 1;
constexpr int kMinWindowBits = 9;
constexpr int kMaxWindowBits = 15;

}  // namespace

CZplDeflater::~CZplDeflater() {
  Release();
  for (libdeflate_compressor* c : compressors_)
    if (c) libdeflate_free_compressor(c);
}

int CZplDeflater::WindowBitsFor(size_t size) {
  for (int bits = kMinWindowBits; bits < kMaxWindowBits; ++bits)
    if (size + kLookahead <= (size_t{1} << bits)) return bits;
  return kMaxWindowBits;
}

int CZplDeflater::MemLevelFor(int windowBits) { return std::clamp(windowBits - 6, 1, 8); }

void CZplDeflater::Release() {
  if (windowBits_ != 0) deflateEnd(&stream_);
  stream_ = z_stream{};
  windowBits_ = 0;
}

bool CZplDeflater::Open(int windowBits) {
  Release();
  if (deflateInit2(&stream_, kLevel, Z_DEFLATED, windowBits, MemLevelFor(windowBits), Z_DEFAULT_STRATEGY) != Z_OK) {
    stream_ = z_stream{};
    return false;
  }
  windowBits_ = windowBits;
  return true;
}

// The whole field's stream at once, handed on in one piece; its buffer is
// left unfilled beyond what the stream takes, so only that much of it is ever touched. A small
// picture's field is told line art or photo by libdeflate's fastest level first (a few per cent of
// the middling level's time): line art, which deflates to a quarter of its bytes or less there,
// goes at the middling level (the strongest takes some twenty times as long on its long runs for a
// tenth fewer bytes); a photo, which deflates little, at the strongest level.
bool CZplDeflater::DeflateWhole(const uint8_t* data, size_t size, const Sink& sink, int level) {
  // A bound for every level: each writes into the same buffer.
  const size_t bound = libdeflate_zlib_compress_bound(nullptr, size);
  const std::unique_ptr<uint8_t[]> out = std::make_unique_for_overwrite<uint8_t[]>(bound);
  if (level == kSmallPictureLevel) {
    libdeflate_compressor* probe = Compressor(kProbeLevel);
    if (!probe) return false;
    const size_t probed = libdeflate_zlib_compress(probe, data, size, out.get(), bound);
    if (probed == 0) return false;
    if (probed <= size / kLineArtDeflateRatio) level = kMiddlingPictureLevel;
  }
  libdeflate_compressor* compressor = Compressor(level);
  if (!compressor) return false;
  const size_t count = libdeflate_zlib_compress(compressor, data, size, out.get(), bound);
  if (count == 0) return false;
  sink(out.get(), count);  // held whole already: one piece
  return true;
}

libdeflate_compressor* CZplDeflater::Compressor(int level) {
  libdeflate_compressor*& compressor =
      compressors_[level == kSmallPictureLevel      ? 0
                   : level == kMiddlingPictureLevel ? 1
                   : level == kLargePictureLevel    ? 2
                                                    : 3];
  if (!compressor) compressor = libdeflate_alloc_compressor(level);
  return compressor;
}

bool CZplDeflater::Deflate(const uint8_t* data, size_t size, const Sink& sink, size_t pictureBytes) {
  if (!data || size > std::numeric_limits<uInt>::max()) return false;
  if (size >= kWholeFieldBytes) return DeflateWhole(data, size, sink, LevelFor(std::max(size, pictureBytes)));
  // A stream with a smaller window than this field needs is replaced; a larger one serves.
  const int bits = WindowBitsFor(size);
  if (windowBits_ < bits && !Open(bits)) return false;
  if (deflateReset(&stream_) != Z_OK) {
    Release();
    return false;
  }
  stream_.next_in = const_cast<Bytef*>(data);
  stream_.avail_in = static_cast<uInt>(size);
  for (;;) {
    stream_.next_out = chunk_.data();
    stream_.avail_out = static_cast<uInt>(chunk_.size());
    const int status = deflate(&stream_, Z_FINISH);
    if (status != Z_OK && status != Z_STREAM_END) {
      Release();
      return false;
    }
    const size_t count = chunk_.size() - stream_.avail_out;
    if (count > 0) sink(chunk_.data(), count);
    if (status == Z_STREAM_END) return true;
  }
}
