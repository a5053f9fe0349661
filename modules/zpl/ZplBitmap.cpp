// Reading device-independent bitmaps into the 1-bit image of a graphic field.
#include "modules/zpl/ZplBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// Checks 1-bit packed DIBs and turns them into rows of bits, topmost row first, leftmost dot in
// the highest bit, 1 for black. CZplDib::Open validates the header and keeps a pointer into the
// caller's memory, so that memory must outlive the view and whatever is read through it.
// CZplBitmap owns its bits: FromPackedDib opens a view and extracts all of it, and CropAndTrim
// then cuts the picture to its ink. Unused bits at the end of a row are kept at 0.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A colour-table entry (blue, green, red, 0) is black when its luminance is below the middle.
bool IsDark(const uint8_t* entry) { return entry[2] * 30 + entry[1] * 59 + entry[0] * 11 < 128 * 100; }

}  // namespace

// Works out the size the header claims, assuming a two-colour table of 8 bytes; 0 means refused.
// The caller must have at least 24 readable bytes there. A 40-byte header with width 100, height
// 50 and no image size gives 40 + 8 + 16 * 50 = 848.
size_t CZplBitmap::PackedDibBytes(const void* dib) {
  if (!dib) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(dib);
  const uint32_t headerSize = U32(p);
  if (headerSize < 40 || headerSize > 124) return 0;
  const int32_t width = static_cast<int32_t>(U32(p + 4));
  const int32_t height = static_cast<int32_t>(U32(p + 8));
  // The range test also keeps the smallest 32-bit height, which has no positive counterpart, away
  // from the negation below.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return 0;
  // DIB rows are padded to 32 bits: 33 dots take 8 bytes.
  const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const uint32_t sizeImage = U32(p + 20);
  return headerSize + 8 + (sizeImage ? sizeImage : stride * static_cast<size_t>(height < 0 ? -height : height));
}

// The view is reset first, so a refused bitmap leaves a default view rather than a half-filled
// one.
bool CZplDib::Open(const void* dib, size_t bytes, const SIZE* size, DWORD rop, CZplDib& out) {
  out = CZplDib();
  if (!dib || bytes < 40) return false;
  const uint8_t* p = static_cast<const uint8_t*>(dib);
  const uint32_t headerSize = U32(p);
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return false;
  const int32_t width = static_cast<int32_t>(U32(p + 4));
  const int32_t height = static_cast<int32_t>(U32(p + 8));
  if (U16(p + 12) != 1 || U16(p + 14) != 1 || U32(p + 16) != 0) return false;
  if (width <= 0 || width > CZplBitmap::kMaxSide || height == 0 || height < -CZplBitmap::kMaxSide ||
      height > CZplBitmap::kMaxSide)
    return false;
  const int rows = height < 0 ? -height : height;
  if (size && (size->cx != width || size->cy != rows)) return false;
  // 0 stands for the full table, which is two entries at one bit per pixel. A count of 1 is
  // refused because the bits are taken to start 8 bytes after the header.
  const uint32_t colours = U32(p + 32);
  if (colours != 0 && colours != 2) return false;

  bool invert;
  // The AND and OR operations are treated as plain copies, with no destination consulted; only
  // NOTSRCCOPY swaps black and white.
  switch (rop) {
    case SRCCOPY:
    case SRCAND:
    case SRCPAINT:
      invert = false;
      break;
    case NOTSRCCOPY:
      invert = true;
      break;
    default:
      return false;
  }
  // The check below divides the remaining bytes by the stride instead of multiplying rows by it,
  // so it cannot overflow, and it tests the header and table first so that the subtraction cannot
  // wrap.
  const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  // The header, the two colours and every row lie within the bytes handed over.
  if (bytes < size_t{headerSize} + 8 || (bytes - headerSize - 8) / stride < static_cast<size_t>(rows)) return false;
  const uint8_t* table = p + headerSize;
  // The comparison flips the darkness when inverting. A table of black then white makes 0 bits
  // black under SRCCOPY and 1 bits black under NOTSRCCOPY.
  out.black_[0] = IsDark(table) != invert;
  out.black_[1] = IsDark(table + 4) != invert;
  out.bits_ = table + 8;
  out.stride_ = stride;
  out.width_ = width;
  out.rows_ = rows;
  out.bottomUp_ = height > 0;
  return true;
}

// Gives eight dots of row y, counted from the top, with 1 for black whatever the colour table
// says; positions outside the bitmap read as white.
uint8_t CZplDib::Byte(int y, int i) const {
  const int bpr = (width_ + 7) / 8;
  if (y < 0 || y >= rows_ || i < 0 || i >= bpr) return 0;
  const uint8_t v = bits_[stride_ * static_cast<size_t>(bottomUp_ ? rows_ - 1 - y : y) + static_cast<size_t>(i)];
  uint8_t b = 0;
  if (black_[0] && black_[1]) b = 0xFF;
  else if (black_[1]) b = v;
  else if (black_[0]) b = static_cast<uint8_t>(~v);
  // Padding bits may hold anything, so they are cleared: at width 10 the last byte keeps only its
  // top two bits.
  if (i == bpr - 1 && width_ % 8) b &= static_cast<uint8_t>(0xFF << (8 - width_ % 8));
  return b;
}

// Finds the box of the black dots at or beyond minX and minY, right and bottom exclusive. When
// there are none it returns false and leaves bounds as it was.
bool CZplDib::InkBounds(int minX, int minY, RECT& bounds) const {
  const int bpr = (width_ + 7) / 8;
  minX = std::max(minX, 0);
  if (minX >= width_) return false;
  // Hides the dots left of minX within its first byte: minX = 10 gives 0x3F for byte 1.
  const uint8_t headMask = static_cast<uint8_t>(0xFF >> (minX % 8));
  int top = -1, bottom = -1, left = width_, right = -1;
  for (int y = std::max(minY, 0); y < rows_; ++y) {
    int l = -1;
    for (int i = minX / 8; i < bpr && l < 0; ++i) {
      const uint8_t b = i == minX / 8 ? static_cast<uint8_t>(Byte(y, i) & headMask) : Byte(y, i);
      if (b) l = i * 8 + std::countl_zero(b);
    }
    if (l < 0) continue;
    int r = -1;
    // Needs no lower limit, because the scan from the left has already found ink in this row and
    // this one stops there at the latest.
    for (int i = bpr - 1; r < 0; --i) {
      const uint8_t b = i == minX / 8 ? static_cast<uint8_t>(Byte(y, i) & headMask) : Byte(y, i);
      if (b) r = i * 8 + 7 - std::countr_zero(b);
    }
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (top < 0) return false;
  bounds = RECT{left, top, right + 1, bottom + 1};
  return true;
}

// The window may lie partly or wholly outside the bitmap; what falls outside stays white.
CZplBitmap CZplDib::Extract(int x, int y, int w, int h) const {
  CZplBitmap out;
  out.Create(w, h);
  if (out.IsEmpty()) return out;
  const int obpr = out.BytesPerRow();
  const int bpr = (width_ + 7) / 8;
  // Whole source bytes when x lies on one, else each output byte from two neighbours.
  const int first = x >= 0 ? x / 8 : -((7 - x) / 8);
  // The division above rounds down for negative x too, keeping the shift within 0 to 7: x = -3
  // gives first = -1 and shift = 5.
  const int shift = x - first * 8;
  // The source bytes of a row, one past the output's: those inside the row but its last are read
  // straight from the bitmap with its colours applied; the rest (outside, or the last, whose bits
  // past the width are cleared) through Byte.
  std::vector<uint8_t> src(static_cast<size_t>(obpr) + 1);
  // The clamps leave the direct range empty when the window misses the row entirely, so row[first
  // + j] is not reached with an index outside it.
  const int innerFrom = std::clamp(-first, 0, obpr + 1), innerTo = std::clamp(bpr - 1 - first, innerFrom, obpr + 1);
  const uint8_t fill = black_[0] && black_[1] ? 0xFF : 0, flip = black_[0] && !black_[1] ? 0xFF : 0;
  const bool copy = black_[0] != black_[1];
  for (int r = 0; r < h; ++r) {
    const int sy = y + r;
    if (sy < 0 || sy >= rows_) continue;
    const uint8_t* row = bits_ + stride_ * static_cast<size_t>(bottomUp_ ? rows_ - 1 - sy : sy);
    for (int j = 0; j < innerFrom; ++j) src[static_cast<size_t>(j)] = Byte(sy, first + j);
    if (copy)
      for (int j = innerFrom; j < innerTo; ++j) src[static_cast<size_t>(j)] = row[first + j] ^ flip;
    else
      std::fill(src.begin() + innerFrom, src.begin() + innerTo, fill);
    for (int j = innerTo; j <= obpr; ++j) src[static_cast<size_t>(j)] = Byte(sy, first + j);
    uint8_t* dst = out.bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(obpr);
    // With a shift of 3, an output byte takes the low five bits of one source byte and the top
    // three of the next, hence the extra byte in src.
    if (shift == 0)
      std::memcpy(dst, src.data(), static_cast<size_t>(obpr));
    else
      for (int j = 0; j < obpr; ++j)
        dst[j] = static_cast<uint8_t>((src[static_cast<size_t>(j)] << shift) | (src[static_cast<size_t>(j) + 1] >> (8 - shift)));
    // The last byte may have picked up source dots beyond the window, which would otherwise remain
    // as ink in the padding.
    if (w % 8) dst[obpr - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  }
  return out;
}

bool CZplBitmap::FromPackedDib(const void* dib, size_t bytes, const SIZE* size, DWORD rop, CZplBitmap& out) {
  out = CZplBitmap();
  CZplDib view;
  if (!CZplDib::Open(dib, bytes, size, rop, view)) return false;
  out = view.Extract(0, 0, view.Width(), view.Height());
  return true;
}

// Discards the old content and starts all white; negative sides become 0.
void CZplBitmap::Create(int w, int h) {
  width_ = std::max(w, 0);
  height_ = std::max(h, 0);
  bits_.assign(static_cast<size_t>(BytesPerRow()) * static_cast<size_t>(height_), 0);
}

bool CZplBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return (bits_[static_cast<size_t>(y) * static_cast<size_t>(BytesPerRow()) + static_cast<size_t>(x / 8)] >>
          (7 - x % 8)) & 1;
}

void CZplBitmap::SetPixel(int x, int y, bool black) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& b = bits_[static_cast<size_t>(y) * static_cast<size_t>(BytesPerRow()) + static_cast<size_t>(x / 8)];
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  b = black ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// Same contract as the view's Extract, but over owned bits: a byte-aligned x copies bytes, any
// other goes dot by dot.
CZplBitmap CZplBitmap::Extract(int x, int y, int w, int h) const {
  CZplBitmap out;
  out.Create(w, h);
  if (out.IsEmpty()) return out;
  const int obpr = out.BytesPerRow();
  for (int r = 0; r < h; ++r) {
    const int sy = y + r;
    if (sy < 0 || sy >= height_) continue;
    const uint8_t* src = bits_.data() + static_cast<size_t>(sy) * static_cast<size_t>(BytesPerRow());
    uint8_t* dst = out.bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(obpr);
    if (x >= 0 && x % 8 == 0) {
      // Whole bytes: copy what lies inside, the rest stays white.
      const int first = x / 8;
      // Turns negative when the window starts right of the picture, so the copy is guarded.
      const int n = std::min(obpr, BytesPerRow() - first);
      if (n > 0) std::memcpy(dst, src + first, static_cast<size_t>(n));
    } else {
      for (int c = 0; c < w; ++c) {
        const int sx = x + c;
        if (sx >= 0 && sx < width_ && ((src[sx / 8] >> (7 - sx % 8)) & 1))
          dst[c / 8] = static_cast<uint8_t>(dst[c / 8] | (0x80 >> (c % 8)));
      }
    }
    if (w % 8) dst[obpr - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  }
  return out;
}

// Cuts the picture to its black dots and moves the origin by what was cut, so the ink keeps its
// place on the label. With originX = -5, columns 0 to 4 are ignored; if the first ink is then at
// column 12, originX becomes 7. An all-white picture becomes empty and its origin stays unchanged.
void CZplBitmap::CropAndTrim(int& originX, int& originY) {
  if (IsEmpty()) return;
  const int bpr = BytesPerRow();
  // Bounds of the black dots, not counting those left of or above the label's origin.
  const int minX = std::max(0, -originX), minY = std::max(0, -originY);
  int top = -1, bottom = -1, left = width_, right = -1;
  for (int y = minY; y < height_; ++y) {
    const uint8_t* row = bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(bpr);
    int l = -1, r = -1;
    for (int i = minX / 8; i < bpr && l < 0; ++i) {
      if (!row[i]) continue;
      for (int x = std::max(i * 8, minX); x < std::min(i * 8 + 8, width_) && l < 0; ++x)
        if (Pixel(x, y)) l = x;
    }
    if (l < 0) continue;
    for (int i = bpr - 1; i >= l / 8 && r < 0; --i) {
      if (!row[i]) continue;
      for (int x = std::min(i * 8 + 8, width_) - 1; x >= std::max(i * 8, l) && r < 0; --x)
        if (Pixel(x, y)) r = x;
    }
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (top < 0) {
    *this = CZplBitmap();
    return;
  }
  originX += left;
  originY += top;
  const int w = right - left + 1, h = bottom - top + 1;
  // Ink that starts inside a byte needs its bits shifted, which Extract does into a new picture.
  if (left % 8 != 0) {
    *this = Extract(left, top, w, h);
    return;
  }
  // Whole bytes: the kept rows move up and left in place (each row lands at or before where it
  // was), so a picture of a whole page is not copied once more.
  const int first = left / 8;
  // The new width must be set before obpr is taken, while bpr still holds the old row length for
  // finding the source rows.
  width_ = w;
  height_ = h;
  const int obpr = BytesPerRow();
  // Rows must go from the top down, so that no row is overwritten before it has been moved.
  for (int r = 0; r < h; ++r) {
    uint8_t* dst = bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(obpr);
    const uint8_t* src = bits_.data() + static_cast<size_t>(top + r) * static_cast<size_t>(bpr) + first;
    if (dst != src) std::memmove(dst, src, static_cast<size_t>(obpr));
    if (w % 8) dst[obpr - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  }
  // The tail is dropped only now, because source rows may have been lying in it.
  bits_.resize(static_cast<size_t>(obpr) * static_cast<size_t>(h));
}
