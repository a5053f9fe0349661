// A picture decoded for 1-bit printing: 8-bit grey (0 black, 255 white) and 8-bit alpha
// (0 transparent, 255 opaque) per pixel, rows top to bottom. Grey PNG pictures without
// transparency are read a row at a time from their file (CPngRows), so that only a row and a
// block of the file are held, 1-bit ones also as their packed bits; other PNGs are decoded through libpng
// and BMP files (uncompressed 1, 4, 8, 24 and 32 bits) with bounds checks, whole. Anything else,
// a damaged file or a picture larger than the limits is refused with CGrxError; damaged image
// data of a streamed picture is refused when its row is read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/grx/ImageFile.h"

namespace grx {

class CGrayImage {
 public:
  // Limits of a decoded picture: side length and pixel count.
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 24;

  CGrayImage() = default;
  CGrayImage(int width, int height);  // white, opaque

  // By signature: PNG or BMP. The file is kept, and read on, when its rows are streamed.
  static CGrayImage Decode(CImageFile file);
  static CGrayImage DecodePng(CImageFile file);
  static CGrayImage DecodeBmp(std::span<const uint8_t> bytes);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  bool IsEmpty() const { return m_nWidth == 0; }
  uint8_t GetGray(int x, int y) const { return GetGrayRow(y)[x]; }
  uint8_t GetAlpha(int x, int y) const { return m_alpha.empty() ? 255 : m_alpha[Index(x, y)]; }
  // Whether every pixel is opaque: such a picture keeps no alpha plane.
  bool IsOpaque() const { return m_alpha.empty(); }
  // Row y's grey values and, unless the picture is opaque, its alpha values (GetWidth() each). A
  // streamed picture's row is valid until the next row is asked for, and rows asked for in
  // order cost one reading of the file.
  const uint8_t* GetGrayRow(int y) const;
  const uint8_t* GetAlphaRow(int y) const { return m_alpha.empty() ? nullptr : m_alpha.data() + Index(0, y); }
  // Whether the picture is streamed from a 1-bit grey PNG, whose rows GetBitRow gives as they are.
  bool HasBitRows() const;
  // Row y of such a picture packed a bit a pixel (1 white, 0 black), the first pixel in the high
  // bit, its last byte padded; valid as a GetGrayRow row is.
  const uint8_t* GetBitRow(int y) const;
  void SetPixel(int x, int y, uint8_t gray, uint8_t alpha = 255);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * m_nWidth + x; }

  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint8_t> m_gray;
  std::vector<uint8_t> m_alpha;  // empty while every pixel is opaque
  std::shared_ptr<class CPngRows> m_rows;  // the rows of a streamed picture (m_gray empty then)
};

}  // namespace grx
