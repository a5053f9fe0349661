// Drawing into one band of the page raster and cutting its inked part out for a band record.
#include "modules/grx/BandRaster.h"

#include <algorithm>
#include <cstring>

#include "modules/grx/GrxError.h"

namespace grx {

CBandRaster::CBandRaster(int width, int top, int rows)
    : m_nWidth(width), m_nTop(top), m_nRows(rows), m_nStride((width + 7) / 8) {
  if (width <= 0 || rows <= 0) throw CGrxError("page band needs a positive size");
  m_bits.assign(static_cast<size_t>(m_nStride) * rows, 0xFF);
}

void CBandRaster::Reset(int top, int rows) {
  if (rows <= 0) throw CGrxError("page band needs a positive size");
  m_nTop = top;
  m_nRows = rows;
  m_bits.assign(static_cast<size_t>(m_nStride) * rows, 0xFF);
}

void CBandRaster::FillRect(const RECT& rc, bool black) {
  const int left = std::max<LONG>(rc.left, 0);
  const int right = std::min<LONG>(rc.right, m_nWidth);
  const int top = std::max<LONG>(rc.top, m_nTop);
  const int bottom = std::min<LONG>(rc.bottom, GetBottom());
  if (left >= right || top >= bottom) return;
  const int firstByte = left / 8, lastByte = (right - 1) / 8;
  const uint8_t headMask = static_cast<uint8_t>(0xFF >> (left % 8));             // bits from left on
  const uint8_t tailMask = static_cast<uint8_t>(0xFF << (7 - (right - 1) % 8));  // bits up to right - 1
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = Row(y);
    auto apply = [&](int i, uint8_t mask) {
      if (black)
        row[i] = static_cast<uint8_t>(row[i] & ~mask);
      else
        row[i] = static_cast<uint8_t>(row[i] | mask);
    };
    if (firstByte == lastByte) {
      apply(firstByte, static_cast<uint8_t>(headMask & tailMask));
      continue;
    }
    apply(firstByte, headMask);
    if (lastByte - firstByte > 1) std::memset(row + firstByte + 1, black ? 0x00 : 0xFF, lastByte - firstByte - 1);
    apply(lastByte, tailMask);
  }
}

void CBandRaster::SetDot(int x, int y, bool black) {
  if (x < 0 || x >= m_nWidth || y < m_nTop || y >= GetBottom()) return;
  uint8_t& b = Row(y)[x / 8];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  b = black ? static_cast<uint8_t>(b & ~bit) : static_cast<uint8_t>(b | bit);
}

void CBandRaster::BlendRow(int y, int firstByte, std::span<const uint8_t> ink, std::span<const uint8_t> mask) {
  if (y < m_nTop || y >= GetBottom() || firstByte < 0 || firstByte >= m_nStride) return;
  const size_t count = std::min({ink.size(), mask.size(), static_cast<size_t>(m_nStride - firstByte)});
  uint8_t* row = Row(y) + firstByte;
  for (size_t i = 0; i < count; ++i)
    row[i] = static_cast<uint8_t>((row[i] & ~mask[i]) | (mask[i] & ~ink[i]));
}

bool CBandRaster::IsBlack(int x, int y) const {
  if (x < 0 || x >= m_nWidth || y < m_nTop || y >= GetBottom()) return false;
  return (Row(y)[x / 8] & (0x80 >> (x % 8))) == 0;
}

BOOL CBandRaster::GetInkBounds(RECT& rc) const {
  int firstRow = -1, lastRow = -1, firstByte = m_nStride, lastByte = -1;
  for (int y = m_nTop; y < GetBottom(); ++y) {
    const uint8_t* row = Row(y);
    int i = 0;
    while (i < m_nStride && row[i] == 0xFF) ++i;
    if (i == m_nStride) continue;
    int j = m_nStride - 1;
    while (row[j] == 0xFF) --j;
    if (firstRow < 0) firstRow = y;
    lastRow = y;
    firstByte = std::min(firstByte, i);
    lastByte = std::max(lastByte, j);
  }
  if (firstRow < 0) return FALSE;
  rc = {firstByte * 8, firstRow, std::min(m_nWidth, (lastByte + 1) * 8), lastRow + 1};
  return TRUE;
}

std::vector<uint8_t> CBandRaster::GetRows(const RECT& rc) const {
  if (rc.left < 0 || rc.left % 8 != 0 || rc.right <= rc.left || rc.right > m_nWidth || rc.top < m_nTop ||
      rc.bottom > GetBottom() || rc.bottom <= rc.top)
    throw CGrxError("band rectangle lies outside the band");
  const size_t first = static_cast<size_t>(rc.left / 8);
  const size_t count = static_cast<size_t>((rc.right + 7) / 8) - first;
  std::vector<uint8_t> out;
  out.reserve(count * static_cast<size_t>(rc.bottom - rc.top));
  for (int y = rc.top; y < rc.bottom; ++y) out.insert(out.end(), Row(y) + first, Row(y) + first + count);
  return out;
}

}  // namespace grx
