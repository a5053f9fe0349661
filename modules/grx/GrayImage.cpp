// Decoding of PNG (libpng's simplified reader, which reports errors instead of jumping out) and
// of uncompressed BMP files into grey and alpha planes. Every field of a BMP is read through
// bounds-checked little-endian readers.
#include "modules/grx/GrayImage.h"

#include <cstring>
#include <limits>
#include <string>

#include "modules/grx/GrxError.h"
#include "modules/grx/PngRows.h"
#include "platform/gdi/PngFunctions.h"

namespace grx {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The weights add up to 1000 and the 500 rounds to nearest, so white stays exactly 255 and pure
// red becomes 76.
uint8_t Luma(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

void CheckSize(int64_t width, int64_t height, const char* what) {
  if (width <= 0 || height <= 0) throw CGrxError(std::string(what) + " image has no pixels");
  // The sides are tested before the product, so width * height is only computed for sides within
  // the limit. Callers run this before allocating pixels.
  if (width > CGrayImage::kMaxSide || height > CGrayImage::kMaxSide || width * height > CGrayImage::kMaxPixels)
    throw CGrxError(std::string(what) + " image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is too large");
}

// Little-endian reads inside a byte range; a read past its end refuses the file.
class CByteReader {
 public:
  explicit CByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  // Compares with the bytes left after offset instead of adding offset and width, which could wrap
  // around. In 10 bytes, a read of 4 at offset 8 fails because only 2 are left.
  bool Has(uint64_t offset, uint64_t width) const {
    return offset <= m_bytes.size() && width <= m_bytes.size() - offset;
  }
  uint8_t U8(uint64_t offset) const {
    Need(offset, 1);
    return m_bytes[offset];
  }
  uint16_t U16(uint64_t offset) const {
    Need(offset, 2);
    return static_cast<uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
  }
  uint32_t U32(uint64_t offset) const {
    Need(offset, 4);
    uint32_t v = 0;
    // Starts at the highest byte, so the bytes 78 56 34 12 (hex) read as 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_bytes[offset + i];
    return v;
  }
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
  void Need(uint64_t offset, uint64_t width) const {
    if (!Has(offset, width)) throw CGrxError("BMP image is truncated");
  }

 private:
  std::span<const uint8_t> m_bytes;
};

// Releases libpng's reader state however the decoding ends.
struct SPngImageGuard {
  const QvPngFunctions* png;
  png_image* p;
  ~SPngImageGuard() { png->png_image_free(p); }
};

}  // namespace

// Starts white and without an alpha plane; an empty m_alpha means that every pixel is opaque.
CGrayImage::CGrayImage(int width, int height)
    : m_nWidth(width),
      m_nHeight(height),
      m_gray(static_cast<size_t>(width) * height, 255) {}

// Pixels live in one of two places: behind m_rows for a streamed PNG, or in m_gray. SetPixel on a
// streamed picture switches from the first to the second, so do not keep a row pointer across it.
const uint8_t* CGrayImage::GetGrayRow(int y) const {
  return m_rows ? m_rows->Row(y) : m_gray.data() + Index(0, y);
}

bool CGrayImage::HasBitRows() const { return m_rows && m_rows->GetBits() == 1; }

// Uses m_rows without a check, so call it only when HasBitRows is true.
const uint8_t* CGrayImage::GetBitRow(int y) const { return m_rows->PackedRow(y); }

void CGrayImage::SetPixel(int x, int y, uint8_t gray, uint8_t alpha) {
  if (m_rows) {  // a streamed picture is read whole before it is changed
    // Moving the reader out clears m_rows, so from here on GetGrayRow uses m_gray. The copy
    // happens once, on the first change, and the reader is let go at the end of the block.
    std::shared_ptr<CPngRows> rows = std::move(m_rows);
    m_gray.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
    for (int row = 0; row < m_nHeight; ++row) std::memcpy(m_gray.data() + Index(0, row), rows->Row(row), m_nWidth);
  }
  m_gray[Index(x, y)] = gray;
  // The alpha plane is created by the first pixel that is not opaque, with 255 for all the others.
  // Once it exists, each later write must store its alpha too, even 255.
  if (alpha != 255 && m_alpha.empty()) m_alpha.assign(m_gray.size(), 255);
  if (!m_alpha.empty()) m_alpha[Index(x, y)] = alpha;
}

// The leading bytes alone choose the decoder. A file shorter than the PNG signature fails the
// first read, so the two BMP letters are read again on their own.
CGrayImage CGrayImage::Decode(CImageFile file) {
  uint8_t signature[sizeof(kPngSignature)];
  const bool head = file.Read(0, signature, sizeof(signature));
  if (head && std::memcmp(signature, kPngSignature, sizeof(kPngSignature)) == 0) return DecodePng(std::move(file));
  if (file.Read(0, signature, 2) && signature[0] == 'B' && signature[1] == 'M') return DecodeBmp(file.ReadAll());
  throw CGrxError("image is neither PNG nor BMP");
}

// Tries the row reader first, which leaves m_gray empty and takes rows from the file on demand.
// Where Open returns null, the whole file is read and decoded through libpng into planes.
CGrayImage CGrayImage::DecodePng(CImageFile file) {
  auto shared = std::make_shared<const CImageFile>(std::move(file));
  if (std::unique_ptr<CPngRows> rows = CPngRows::Open(shared, kMaxSide, kMaxPixels)) {
    CGrayImage out;
    out.m_nWidth = rows->GetWidth();
    out.m_nHeight = rows->GetHeight();
    out.m_rows = std::move(rows);
    return out;
  }
  const std::vector<uint8_t> whole = shared->ReadAll();
  // Drops this function's hold on the file, as the bytes in whole are all that the decoding below
  // needs.
  shared.reset();
  const std::span<const uint8_t> bytes(whole);
  const QvPngFunctions* png = QvPngLibrary();
  if (!png) throw CGrxError("PNG image refused: the PNG library (libpng16.so.16) cannot be loaded");
  png_image img;
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  // Set up before the first libpng call, so each throw below releases the reader state.
  SPngImageGuard guard{png, &img};
  if (bytes.empty() || !png->png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
    throw CGrxError(std::string("PNG image refused: ") + (img.message[0] ? img.message : "not a PNG file"));
  CheckSize(img.width, img.height, "PNG");
  // Two bytes per pixel, grey then alpha. The format must be set before PNG_IMAGE_SIZE, which
  // computes the buffer size from it.
  img.format = PNG_FORMAT_GA;
  std::vector<uint8_t> ga(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means tightly packed rows, which the 2 * i indexing below relies on.
  if (!png->png_image_finish_read(&img, nullptr, ga.data(), 0, nullptr))
    throw CGrxError(std::string("PNG image refused: ") + img.message);
  CGrayImage out(static_cast<int>(img.width), static_cast<int>(img.height));
  bool opaque = true;
  for (size_t i = 0; i < out.m_gray.size(); ++i) {
    out.m_gray[i] = ga[2 * i];
    opaque = opaque && ga[2 * i + 1] == 255;
  }
  // The alpha plane is kept only if some pixel is not 255, so an opaque PNG ends up without one,
  // as an opaque BMP does.
  if (!opaque) {
    out.m_alpha.resize(out.m_gray.size());
    for (size_t i = 0; i < out.m_alpha.size(); ++i) out.m_alpha[i] = ga[2 * i + 1];
  }
  return out;
}

// Checks the header, sizes, colour table and pixel range before the pixel loop, which then reads
// through plain pointers.
CGrayImage CGrayImage::DecodeBmp(std::span<const uint8_t> bytes) {
  const CByteReader r(bytes);
  // 18 bytes reach to the end of the header-size field at offset 14, which decides the layout of
  // the rest.
  if (!r.Has(0, 18) || r.U8(0) != 'B' || r.U8(1) != 'M') throw CGrxError("BMP image is truncated or not a BMP file");
  const uint32_t bitsOffset = r.U32(10);
  const uint32_t headerSize = r.U32(14);
  constexpr uint64_t kHeader = 14;  // the info header starts after the file header

  int64_t width = 0, height = 0;
  uint32_t planes = 0, bitCount = 0, compression = 0, colorsUsed = 0;
  bool core = false;
  // The 12-byte header has unsigned 16-bit sides, so it cannot be top-down, and no compression or
  // colour-count field; those stay 0.
  if (headerSize == 12) {
    core = true;
    width = r.U16(18);
    height = r.U16(20);
    planes = r.U16(22);
    bitCount = r.U16(24);
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
             headerSize == 124) {
    r.Need(kHeader, headerSize);
    width = r.I32(18);
    height = r.I32(22);
    planes = r.U16(26);
    bitCount = r.U16(28);
    compression = r.U32(30);
    colorsUsed = r.U32(46);
  } else {
    throw CGrxError("BMP image has an unknown header of " + std::to_string(headerSize) + " bytes");
  }
  if (planes != 1) throw CGrxError("BMP image has " + std::to_string(planes) + " planes");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    throw CGrxError("BMP image with " + std::to_string(bitCount) + " bits per pixel is not supported");

  // 32-bit pixels are blue, green, red and an unused byte; bit fields are accepted in that
  // same arrangement only, and then a mask of 0xFF000000 (newer headers) is the alpha.
  bool hasAlpha = false;
  if (compression == 3 && bitCount == 32) {
    // The masks start at 54, straight after the first 40 bytes of the info header. The alpha mask
    // at 66 is looked at only where the header is long enough to hold it.
    if (r.U32(54) != 0x00FF0000 || r.U32(58) != 0x0000FF00 || r.U32(62) != 0x000000FF)
      throw CGrxError("BMP image has bit fields other than 8-bit blue, green and red");
    hasAlpha = headerSize >= 56 && r.U32(66) == 0xFF000000;
  } else if (compression != 0) {
    throw CGrxError("compressed BMP images are not supported");
  }

  // A negative height marks rows stored from the top down. In 64 bits the negation cannot
  // overflow, even for the smallest 32-bit value.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  CheckSize(width, height, "BMP");

  // Colour table, as grey values.
  std::vector<uint8_t> palette;
  if (bitCount <= 8) {
    const uint32_t maxColors = 1u << bitCount;
    // A count of 0 means the full table, which is 16 colours at 4 bits per pixel.
    const uint32_t colors = colorsUsed ? colorsUsed : maxColors;
    if (colors > maxColors)
      throw CGrxError("BMP image has " + std::to_string(colors) + " colours for " + std::to_string(bitCount) +
                      " bits per pixel");
    const uint64_t entry = core ? 3 : 4;
    const uint64_t table = kHeader + headerSize;
    r.Need(table, colors * entry);
    palette.resize(colors);
    // Entries are stored blue, green, red, so the red value is at offset 2.
    for (uint32_t i = 0; i < colors; ++i)
      palette[i] = Luma(r.U8(table + i * entry + 2), r.U8(table + i * entry + 1), r.U8(table + i * entry));
  }

  if (bitsOffset < kHeader + headerSize) throw CGrxError("BMP image has its pixels inside its header");
  // Rows are padded to a multiple of four bytes: 10 pixels of 24 bits take 30 bytes and occupy 32.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  r.Need(bitsOffset, stride * static_cast<uint64_t>(height));

  CGrayImage out(static_cast<int>(width), static_cast<int>(height));
  const uint8_t* bits = bytes.data() + bitsOffset;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* p = bits + row * stride;
    // Bottom-up files store the last row first: with a height of 3, stored row 0 is y = 2.
    const int y = static_cast<int>(topDown ? row : height - 1 - row);
    for (int x = 0; x < out.m_nWidth; ++x) {
      if (bitCount <= 8) {
        uint32_t index;
        if (bitCount == 8)
          index = p[x];
        else if (bitCount == 4)
          index = (x & 1) ? (p[x / 2] & 0x0F) : (p[x / 2] >> 4);
        else
          index = (p[x / 8] >> (7 - x % 8)) & 1;
        // Possible when the table is shorter than the bit depth allows: with 10 colours at 4 bits,
        // index 12 is refused.
        if (index >= palette.size()) throw CGrxError("BMP image uses a colour outside its colour table");
        out.SetPixel(x, y, palette[index]);
      } else {
        const uint8_t* px = p + static_cast<size_t>(x) * (bitCount / 8);
        // Bytes are blue, green, red. The fourth byte of a 32-bit pixel counts as alpha only if
        // the header declared its mask; otherwise the pixel is opaque whatever it holds.
        out.SetPixel(x, y, Luma(px[2], px[1], px[0]), hasAlpha ? px[3] : 255);
      }
    }
  }
  return out;
}

}  // namespace grx
