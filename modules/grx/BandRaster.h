// One band of a page raster at the printer's resolution: rows [top, top + rows) of a page that
// is width dots wide, 1 bit per dot, most significant bit first, 1 = white, 0 = black, each row
// (width + 7) / 8 bytes. Drawing is in page coordinates and clipped to the band.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Win.h"

namespace grx {

class CBandRaster {
 public:
  CBandRaster(int width, int top, int rows);

  int GetWidth() const { return m_nWidth; }
  int GetTop() const { return m_nTop; }
  int GetBottom() const { return m_nTop + m_nRows; }
  int GetStride() const { return m_nStride; }

  // Moves the band to rows [top, top + rows) and makes it white.
  void Reset(int top, int rows);
  // Sets the dots of the rectangle (page coordinates, right and bottom exclusive) black or white.
  void FillRect(const RECT& rc, bool black);
  void SetDot(int x, int y, bool black);
  // Sets the dots of one row whose mask bit is 1, black where the ink bit is 1, white where it
  // is 0; the others stay. Both spans hold bytes of the row from byte firstByte on (page
  // coordinates, most significant bit first); a row outside the band, or bytes past the page's
  // width, are left out.
  void BlendRow(int y, int firstByte, std::span<const uint8_t> ink, std::span<const uint8_t> mask);
  bool IsBlack(int x, int y) const;
  // The band's black dots as rectangles in page coordinates, left to right, their left and right
  // edges on whole bytes (right at most the page width): the runs of byte columns that hold
  // ink, each cut to its own inked rows. Two runs are one where the white columns between them,
  // over the rows they span, are no more bytes than `recordBytes`, the cost of a record of its
  // own. None when the band is white.
  std::vector<RECT> GetInkRuns(size_t recordBytes) const;
  // The bytes of the rectangle's rows as a PAGEGRAPHICS record carries them; the rectangle must
  // lie in the band with its left edge on a whole byte.
  std::vector<uint8_t> GetRows(const RECT& rc) const;

 private:
  uint8_t* Row(int y) { return m_bits.data() + static_cast<size_t>(y - m_nTop) * m_nStride; }
  const uint8_t* Row(int y) const { return m_bits.data() + static_cast<size_t>(y - m_nTop) * m_nStride; }

  int m_nWidth;
  int m_nTop;
  int m_nRows;
  int m_nStride;
  std::vector<uint8_t> m_bits;
};

}  // namespace grx
