// Streaming the rows of grey PNG pictures: the chunks are walked once with checked lengths and
// checksums, the image data is read from the file a block at a time, inflated a row at a time
// and each row unfiltered against the one before. A 16-bit row is brought to 8 bits as it is
// handed out, so the picture is never held at 16 bits.
#include "modules/grx/PngRows.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "modules/grx/GrxError.h"
#include "platform/base/ByteReader.h"

namespace grx {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kDisplayGamma = 45455;  // 1 / 2.2 in the file's units: no correction
constexpr size_t kBlock = 65536;            // the file is read in blocks of this size

[[noreturn]] void Refuse(const std::string& what) { throw CGrxError("PNG image refused: " + what); }

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

std::unique_ptr<CPngRows> CPngRows::Open(std::shared_ptr<const CImageFile> file, int maxSide, int64_t maxPixels) {
  uint8_t signature[sizeof(kSignature)];
  if (!file || !file->Read(0, signature, sizeof(signature)) || std::memcmp(signature, kSignature, sizeof(kSignature)) != 0)
    Refuse("not a PNG file");
  std::unique_ptr<CPngRows> png(new CPngRows(file));
  png->m_in.resize(static_cast<size_t>(std::min<uint64_t>(kBlock, file->Size())));
  uint64_t at = sizeof(kSignature);  // the next chunk's length
  bool header = false, end = false;
  uint8_t colorType = 0, interlace = 0;
  while (!end) {
    uint8_t head[8];
    if (!file->Read(at, head, sizeof(head))) Refuse("the file is truncated");
    QvByteReader h(head, sizeof(head));
    uint32_t length = 0;
    h.U32Be(length);
    const uint8_t* type = head + 4;
    if (length > std::numeric_limits<int32_t>::max() || file->Size() - at - 8 < uint64_t{length} + 4)
      Refuse("the file is truncated");
    // The chunks whose data is looked at are a few bytes long; the rest is only checked.
    uint8_t data[16] = {};
    uint8_t stored[4];
    if (!file->Read(at + 8, data, std::min<size_t>(length, sizeof(data))) || !file->Read(at + 8 + length, stored, 4))
      Refuse("the file is truncated");
    QvByteReader c(stored, sizeof(stored));
    uint32_t crc = 0;
    c.U32Be(crc);
    if (png->ChunkCrc(at + 4, length) != crc) Refuse("a chunk's checksum is wrong");
    if (!header && !Is(type, "IHDR")) Refuse("the file does not start with its header");
    if (Is(type, "IHDR")) {
      if (header || length != 13) Refuse("the header is damaged");
      header = true;
      QvByteReader d(data, length);
      uint32_t w = 0, hgt = 0;
      uint8_t bits = 0, compression = 0, filter = 0;
      d.U32Be(w), d.U32Be(hgt), d.U8(bits), d.U8(colorType), d.U8(compression), d.U8(filter), d.U8(interlace);
      if (w == 0 || hgt == 0) Refuse("the image has no pixels");
      if (w > static_cast<uint32_t>(maxSide) || hgt > static_cast<uint32_t>(maxSide) || int64_t{w} * hgt > maxPixels)
        throw CGrxError("PNG image of " + std::to_string(w) + " x " + std::to_string(hgt) + " pixels is too large");
      if (compression != 0 || filter != 0 || interlace > 1) Refuse("the header is damaged");
      png->m_nWidth = static_cast<int>(w);
      png->m_nHeight = static_cast<int>(hgt);
      png->m_nBits = bits;
      if (colorType != 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) || interlace != 0)
        return nullptr;
    } else if (Is(type, "IDAT")) {
      if (length) png->m_chunks.emplace_back(at + 8, length);
    } else if (Is(type, "IEND")) {
      end = true;
    } else if (Is(type, "tRNS")) {
      return nullptr;  // transparency: libpng makes the alpha
    } else if (Is(type, "gAMA")) {
      QvByteReader g(data, length);
      uint32_t gamma = 0;
      if (length != 4 || !g.U32Be(gamma) || gamma != kDisplayGamma) return nullptr;  // libpng corrects it
    } else if (!(type[0] & 0x20)) {
      return nullptr;  // another critical chunk (a palette): left to libpng
    }
    at += 12 + uint64_t{length};
  }
  if (png->m_chunks.empty()) Refuse("the file holds no image data");
  png->m_nStride = (static_cast<size_t>(png->m_nWidth) * png->m_nBits + 7) / 8;
  png->m_raw.assign(png->m_nStride + 1, 0);
  png->m_prior.assign(png->m_nStride + 1, 0);
  png->m_ahead.resize(std::min<size_t>(size_t{32768}, (png->m_nStride + 1) * static_cast<size_t>(png->m_nHeight)));
  if (png->m_nBits != 8) png->m_gray.assign(static_cast<size_t>(png->m_nWidth), 0);
  return png;
}

void CPngRows::ReadIn(uint64_t offset, size_t count) {
  if (!m_file->Read(offset, m_in.data(), count)) Refuse("the file is truncated");
}

uint32_t CPngRows::ChunkCrc(uint64_t offset, uint32_t length) {
  uint32_t crc = 0;
  for (uint64_t left = uint64_t{length} + 4; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, m_in.size()));
    ReadIn(offset, n);
    crc = libdeflate_crc32(crc, m_in.data(), n);
    offset += n;
    left -= n;
  }
  return crc;
}

CPngRows::~CPngRows() {
  if (m_bStream) inflateEnd(&m_stream);
}

void CPngRows::Restart() {
  if (m_bStream) inflateEnd(&m_stream);
  m_stream = z_stream{};
  m_bStream = false;
  // The stream is inflated raw, its two-byte header checked here and its checksum of the
  // inflated bytes left unread: the chunks' checksums cover what is inflated.
  if (inflateInit2(&m_stream, -15) != Z_OK) throw CGrxError("PNG image refused: out of memory");
  m_nHeader = 0;
  m_bStream = true;
  m_nChunk = 0;
  m_nChunkAt = 0;
  m_nAheadAt = m_nAheadEnd = 0;
  m_bEnded = m_bDamaged = false;
  m_nNext = 0;
  m_nGrayRow = -1;
  m_bWholeRead = false;
  std::fill(m_prior.begin(), m_prior.end(), 0);
}

bool CPngRows::InflateWhole() {
  const size_t out = (m_nStride + 1) * static_cast<size_t>(m_nHeight);
  uint64_t in = 0;
  for (const auto& chunk : m_chunks) in += chunk.second;
  if (out > kWholeBytes || in > kWholeBytes || in < 2) return false;
  std::vector<uint8_t> packed(static_cast<size_t>(in));
  size_t at = 0;
  for (const auto& [offset, size] : m_chunks) {
    if (!m_file->Read(offset, packed.data() + at, size)) return false;
    at += size;
  }
  // The header as the stream checks it; the stream is inflated raw after it.
  if ((packed[0] & 0x0F) != 8 || (packed[0] >> 4) > 7 || (packed[1] & 0x20) || (packed[0] * 256 + packed[1]) % 31 != 0)
    return false;
  std::vector<uint8_t> rows(out);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!inflater) return false;
  size_t inflated = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress(inflater, packed.data() + 2, packed.size() - 2, rows.data(), rows.size(), &inflated);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || inflated == 0) return false;
  m_ahead = std::move(rows);
  m_nWholeSize = inflated;
  m_bWhole = true;
  return true;
}

void CPngRows::Inflate(uint8_t* out, size_t count) {
  while (count > 0) {
    if (m_nAheadAt == m_nAheadEnd) InflateAhead();
    const size_t n = std::min(count, m_nAheadEnd - m_nAheadAt);
    std::memcpy(out, m_ahead.data() + m_nAheadAt, n);
    out += n;
    count -= n;
    m_nAheadAt += n;
  }
}

// The stream is inflated a block ahead of the rows: zlib's fast loop needs room for a whole
// match in its output, which the end of every row would lack.
void CPngRows::InflateAhead() {
  if (!m_bWholeTried) {
    m_bWholeTried = true;
    InflateWhole();
  }
  if (m_bWhole) {
    // The whole image data is read once from its start after each Restart.
    if (m_bWholeRead) Refuse("the image data ends too soon");
    m_bWholeRead = true;
    m_nAheadAt = 0;
    m_nAheadEnd = m_nWholeSize;
    return;
  }
  if (m_bDamaged) Refuse("the image data is damaged");
  if (m_bEnded) Refuse("the image data ends too soon");
  m_stream.next_out = m_ahead.data();
  m_stream.avail_out = static_cast<uInt>(m_ahead.size());
  while (m_stream.avail_out > 0) {
    if (m_stream.avail_in == 0) {
      if (m_nChunk == m_chunks.size()) break;
      const auto [offset, size] = m_chunks[m_nChunk];
      const size_t n = std::min<size_t>(size - m_nChunkAt, m_in.size());
      ReadIn(offset + m_nChunkAt, n);
      m_stream.next_in = m_in.data();
      m_stream.avail_in = static_cast<uInt>(n);
      m_nChunkAt += static_cast<uint32_t>(n);
      if (m_nChunkAt == size) ++m_nChunk, m_nChunkAt = 0;
    }
    if (m_nHeader < 2) {
      while (m_nHeader < 2 && m_stream.avail_in > 0) {
        m_header[m_nHeader++] = *m_stream.next_in++;
        --m_stream.avail_in;
      }
      if (m_nHeader < 2) continue;
      // Deflate with a window of at most 32 KiB, no preset dictionary, a header check that holds.
      if ((m_header[0] & 0x0F) != 8 || (m_header[0] >> 4) > 7 || (m_header[1] & 0x20) ||
          (m_header[0] * 256 + m_header[1]) % 31 != 0) {
        m_bDamaged = true;
        break;
      }
    }
    const int status = inflate(&m_stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      m_bEnded = true;
      break;
    }
    // What came out before damaged data is read; the damage is refused with the row it holds.
    if (status != Z_OK && status != Z_BUF_ERROR) {
      m_bDamaged = true;
      break;
    }
  }
  m_nAheadAt = 0;
  m_nAheadEnd = m_ahead.size() - m_stream.avail_out;
  if (m_nAheadEnd == 0) Refuse(m_bDamaged ? "the image data is damaged" : "the image data ends too soon");
}

void CPngRows::ReadRow() {
  Inflate(m_raw.data(), m_raw.size());
  uint8_t* row = m_raw.data() + 1;
  const uint8_t* up = m_prior.data() + 1;
  const size_t n = m_nStride;
  // The byte a filter looks back to is that of the pixel before: two bytes back at 16 bits.
  const size_t b = m_nBits == 16 ? 2 : 1;
  switch (m_raw[0]) {
    case 0:
      break;
    case 1:
      for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - b]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
      break;
    case 3:
      for (size_t i = 0; i < b; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i] / 2);
      for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - b] + up[i]) / 2);
      break;
    case 4:
      for (size_t i = 0; i < b; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
      for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - b], up[i], up[i - b]));
      break;
    default:
      Refuse("a row has an unknown filter");
  }
  m_raw.swap(m_prior);
  ++m_nNext;
}

void CPngRows::ReadTo(int y) {
  if (y < 0 || y >= m_nHeight) throw CGrxError("PNG image row " + std::to_string(y) + " is outside the image");
  if (!m_bStream || y < m_nNext - 1) Restart();
  // The row last read is still in m_prior; a later one is read on to.
  while (m_nNext <= y) ReadRow();
}

const uint8_t* CPngRows::PackedRow(int y) {
  ReadTo(y);
  return m_prior.data() + 1;
}

// An 8-bit row is handed out where it was unfiltered; rows of fewer bits are spread to 8, and
// 16-bit values (high byte first) are rounded to the nearest of 8 bits, as their grey's share of
// white.
const uint8_t* CPngRows::Row(int y) {
  ReadTo(y);
  const uint8_t* row = m_prior.data() + 1;
  if (m_nBits == 8) return row;
  if (m_nGrayRow != y && m_nBits == 16) {
    for (size_t x = 0; x < static_cast<size_t>(m_nWidth); ++x) {
      const uint32_t v = uint32_t{row[2 * x]} << 8 | row[2 * x + 1];
      m_gray[x] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
    }
    m_nGrayRow = y;
  } else if (m_nGrayRow != y) {
    const int perByte = 8 / m_nBits, mask = (1 << m_nBits) - 1, scale = 255 / mask;
    for (int x = 0; x < m_nWidth; ++x) {
      const int shift = 8 - m_nBits * (x % perByte + 1);
      m_gray[static_cast<size_t>(x)] = static_cast<uint8_t>(((row[x / perByte] >> shift) & mask) * scale);
    }
    m_nGrayRow = y;
  }
  return m_gray.data();
}

}  // namespace grx
