// The rows of a grey PNG picture, read from its file as they are needed: a picture the size of a
// label is never held whole, neither at 8 or 16 bits nor as its file; a block of the file and a
// few rows are. Streams grey pictures of 1, 2, 4, 8 or 16 bits that are not interlaced and have
// neither transparency nor a gamma other than the display's; any other PNG is left to libpng
// (Open answers null). A 16-bit picture without a gamma is taken, as an 8-bit one is, to be in
// the display's gamma: its grey is its 8-bit grey.
#pragma once

#include <zlib.h>

#include "modules/grx/ImageFile.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace grx {

class CPngRows {
 public:
  // The reader of a PNG file whose pixels it streams; null for a PNG it does not stream. A
  // damaged header, a bad checksum or a picture over the limits is refused with CGrxError.
  static std::unique_ptr<CPngRows> Open(std::shared_ptr<const CImageFile> file, int maxSide, int64_t maxPixels);
  ~CPngRows();
  CPngRows(const CPngRows&) = delete;
  CPngRows& operator=(const CPngRows&) = delete;

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBits() const { return m_nBits; }
  // Row y (0 to height - 1) as 8-bit grey, valid until the next call. Rows are read on from the
  // last one; an earlier row starts the reading over. Damaged image data is refused with
  // CGrxError.
  const uint8_t* Row(int y);
  // Row y as the file has it, unfiltered: GetBits() bits a pixel, the first pixel in the high
  // bits, the last byte padded; valid until the next call, read as Row reads.
  const uint8_t* PackedRow(int y);

 private:
  explicit CPngRows(std::shared_ptr<const CImageFile> file) : m_file(std::move(file)) {}
  // Reads count bytes of the file from offset into m_in; a file cut short is refused.
  void ReadIn(uint64_t offset, size_t count);
  // The checksum of the chunk of `length` data bytes whose type is at offset, read in blocks.
  uint32_t ChunkCrc(uint64_t offset, uint32_t length);
  void Restart();
  void ReadRow();
  // Reads on to row y; its pixels are then at m_prior.data() + 1.
  void ReadTo(int y);
  // Fills `count` bytes from the image data stream.
  void Inflate(uint8_t* out, size_t count);
  void InflateAhead();
  // A small picture's image data inflated whole, at once: libdeflate takes about half the time of
  // zlib's stream over a photo's literals, and a small picture's rows are little to hold. False
  // where it cannot be (a larger picture, damaged or overlong data), which the stream then reads
  // and refuses as it would.
  bool InflateWhole();
  static constexpr size_t kWholeBytes = size_t{256} << 10;  // at most this much in and out

  std::shared_ptr<const CImageFile> m_file;
  int m_nWidth = 0, m_nHeight = 0, m_nBits = 8;
  size_t m_nStride = 0;                             // bytes of one row's pixels
  std::vector<std::pair<uint64_t, uint32_t>> m_chunks;  // the image data: offset and size of each IDAT
  size_t m_nChunk = 0;                                  // the chunk being fed
  uint32_t m_nChunkAt = 0;                              // how much of it has been fed
  std::vector<uint8_t> m_in;                            // a block of the file
  uint8_t m_header[2] = {};                             // the stream's header, as it is read
  int m_nHeader = 0;
  z_stream m_stream{};
  bool m_bStream = false;
  bool m_bEnded = false;                     // the stream has ended
  bool m_bDamaged = false;                   // it is damaged after what m_ahead holds
  std::vector<uint8_t> m_ahead;              // inflated, not yet read from m_nAheadAt to m_nAheadEnd
  bool m_bWholeTried = false;                // InflateWhole has been tried
  bool m_bWhole = false;                     // m_ahead holds the whole image data, m_nWholeSize bytes
  bool m_bWholeRead = false;                 // and has been handed out since the last Restart
  size_t m_nWholeSize = 0;
  size_t m_nAheadAt = 0, m_nAheadEnd = 0;
  int m_nNext = 0;                     // the row ReadRow reads next
  std::vector<uint8_t> m_raw, m_prior;  // the row being read and the last one read, unfiltered, filter byte first
  std::vector<uint8_t> m_gray;          // row m_nGrayRow at 8 bits, for pictures of fewer bits
  int m_nGrayRow = -1;
};

}  // namespace grx
