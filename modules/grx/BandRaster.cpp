// Drawing into one band of the page raster and cutting its inked part out for a band record.
#include "modules/grx/BandRaster.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "modules/grx/GrxError.h"

namespace grx {

// Holds one band of the page as packed bits, 1 for white and 0 for black, with the leftmost pixel
// in a byte's high bit and y counted on the page, not in the band. The drawing methods drop what
// falls outside, so the same drawing can be repeated for one band after another, with Reset
// between them. GetInkRuns then finds the byte-aligned rectangles that hold ink, and GetRows
// copies the bytes of such a rectangle out.
CBandRaster::CBandRaster(int width, int top, int rows)
    : m_nWidth(width), m_nTop(top), m_nRows(rows), m_nStride((width + 7) / 8) {
  if (width <= 0 || rows <= 0) throw CGrxError("page band needs a positive size");
  m_bits.assign(static_cast<size_t>(m_nStride) * rows, 0xFF);
}

// Width and stride stay. The check comes first, so a refused call leaves the old band untouched.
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
  // For left 3 and right 13, headMask is 0x1F (pixels 3 to 7) and tailMask is 0xF8 (pixels 8 to
  // 12).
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
    // Within one byte both masks must hold: left 2 and right 5 give 0x3F & 0xF8 = 0x38, pixels 2
    // to 4. Applied separately they would overwrite the neighbours.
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
  // Mask bits choose the pixels to replace, and ink is 1 for black. A white byte with mask 0xF0
  // and ink 0xC0 becomes 0x3F: two black pixels, two white, four kept.
  for (size_t i = 0; i < count; ++i)
    row[i] = static_cast<uint8_t>((row[i] & ~mask[i]) | (mask[i] & ~ink[i]));
}

bool CBandRaster::IsBlack(int x, int y) const {
  if (x < 0 || x >= m_nWidth || y < m_nTop || y >= GetBottom()) return false;
  return (Row(y)[x / 8] & (0x80 >> (x % 8))) == 0;
}

std::vector<RECT> CBandRaster::GetInkRuns(size_t recordBytes) const {
  // Per byte column, the AND of its bytes (0xFF: white), and the band's first and last inked row.
  std::vector<uint8_t> columns(static_cast<size_t>(m_nStride), 0xFF);
  int firstRow = -1, lastRow = -1;
  for (int y = m_nTop; y < GetBottom(); ++y) {
    const uint8_t* row = Row(y);
    // Both ANDs without a branch, so that the loop goes a vector at a time.
    uint8_t all = 0xFF;
    for (int i = 0; i < m_nStride; ++i) {
      columns[static_cast<size_t>(i)] &= row[i];
      all &= row[i];
    }
    if (all == 0xFF) continue;
    if (firstRow < 0) firstRow = y;
    lastRow = y;
  }
  std::vector<RECT> runs;
  if (firstRow < 0) return runs;
  // The runs of inked columns [first, end), joined across gaps that cost less than a record.
  const size_t rows = static_cast<size_t>(lastRow - firstRow + 1);
  std::vector<std::pair<int, int>> spans;
  for (int i = 0; i < m_nStride;) {
    if (columns[static_cast<size_t>(i)] == 0xFF) {
      ++i;
      continue;
    }
    int end = i;
    while (end < m_nStride && columns[static_cast<size_t>(end)] != 0xFF) ++end;
    // With recordBytes 24 and 10 inked rows, a gap of 2 bytes costs 20 and is joined; a gap of 3
    // costs 30 and starts a new run.
    if (!spans.empty() && static_cast<size_t>(i - spans.back().second) * rows <= recordBytes)
      spans.back().second = end;
    else
      spans.emplace_back(i, end);
    i = end;
  }
  for (const std::pair<int, int>& span : spans) {
    const int first = span.first, end = span.second;
    auto inked = [&](int y) {
      const uint8_t* row = Row(y);
      return std::find_if(row + first, row + end, [](uint8_t b) { return b != 0xFF; }) != row + end;
    };
    // Each span has ink somewhere from firstRow to lastRow, so both searches end without a bounds
    // check.
    int top = firstRow, bottom = lastRow;
    while (!inked(top)) ++top;
    while (!inked(bottom)) --bottom;
    // The last byte may reach past the page: at width 10, end 2 gives 16 and is cut to 10.
    runs.push_back(RECT{first * 8, top, std::min(m_nWidth, end * 8), bottom + 1});
  }
  return runs;
}

std::vector<uint8_t> CBandRaster::GetRows(const RECT& rc) const {
  // The left edge must start a byte, as it does in GetInkRuns; the right edge may fall inside one,
  // and that byte is copied whole.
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
