// A 1-bit image for the command language (1 = black dot, rows top down, most significant bit
// first, unused bits of a row 0), made from the packed device-independent bitmap that
// D_PrintDIB receives, with cropping to the label and trimming of white margins; and CZplDib,
// that packed bitmap read where it lies, so a picture's fields are cut from it without a copy
// of the whole picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types/WinTypes.h"

class CZplBitmap;

class CZplDib {
 public:
  // Takes the packed bitmap as CZplBitmap::FromPackedDib does (the same refusals); the bytes
  // must outlive the view.
  static bool Open(const void* dib, size_t bytes, const SIZE* size, DWORD rop, CZplDib& out);

  int Width() const { return width_; }
  int Height() const { return rows_; }
  // The bounds of the black dots, not counting those left of minX or above minY; false when
  // there is none.
  bool InkBounds(int minX, int minY, RECT& bounds) const;
  // The part (x, y, w, h) as an image; what lies outside the bitmap is white.
  CZplBitmap Extract(int x, int y, int w, int h) const;

 private:
  // Byte i of row y (top down) with 1 = black and the bits past the width 0; 0 outside.
  uint8_t Byte(int y, int i) const;

  const uint8_t* bits_ = nullptr;
  size_t stride_ = 0;
  int width_ = 0;
  int rows_ = 0;
  bool bottomUp_ = true;
  bool black_[2] = {false, false};  // whether a bit of 0 or of 1 is black
};

class CZplBitmap {
 public:
  static constexpr int kMaxSide = 32000;  // the command language's largest coordinate

  // Reads a packed bitmap of `bytes` bytes: a 40-byte (or larger) info header, its colour table
  // and the rows, all within those bytes. Only uncompressed 1-bit bitmaps of at most kMaxSide
  // dots a side are taken; `size` (when given) must match the header. The colour table decides
  // which bit value is black; the raster operation NOTSRCCOPY inverts, SRCCOPY, SRCAND and
  // SRCPAINT draw the black dots. FALSE for anything else.
  static bool FromPackedDib(const void* dib, size_t bytes, const SIZE* size, DWORD rop, CZplBitmap& out);
  // The length of a packed bitmap handed over without one: its header, colour table and
  // biSizeImage bytes of rows (the header's own rows when biSizeImage is 0); 0 when the header
  // is unusable.
  static size_t PackedDibBytes(const void* dib);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BytesPerRow() const { return (width_ + 7) / 8; }
  const uint8_t* Rows() const { return bits_.data(); }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  bool Pixel(int x, int y) const;

  // The part (x, y, w, h) of the image; parts outside it are white.
  CZplBitmap Extract(int x, int y, int w, int h) const;
  // Cuts off what lies left of or above (originX, originY) = (0, 0) and the white margins on
  // all four sides; moves the origin with it. An image without a black dot becomes empty.
  void CropAndTrim(int& originX, int& originY);

  // An image of w x h dots, all white.
  void Create(int w, int h);
  void SetPixel(int x, int y, bool black);

 private:
  friend class CZplDib;

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bits_;
};
