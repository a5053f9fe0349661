// The page bitmap of a spooled job: bands copied in and clipped, the page cut down to its ink
// and optionally split around large white areas, each piece handed to the device row by row in
// the printer's orientation; the row scans and copiers, and the PCX and BMP row encoders.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "engine/DevVX.h"
#include "spool/DstBuffer.h"
#include "util/Orientation.h"

namespace {

inline bool IsBlack(const BYTE* bits, int stride, int x, int y) {
  return (bits[static_cast<ptrdiff_t>(y) * stride + (x >> 3)] & (0x80 >> (x & 7))) == 0;
}

// Whether the pixels [left, right) of the row are all white.
bool RangeWhite(const BYTE* row, int left, int right) {
  if (left >= right) return true;
  const int b0 = left >> 3, b1 = (right - 1) >> 3;
  const BYTE headMask = static_cast<BYTE>(0xFF >> (left & 7));
  const BYTE tailMask = static_cast<BYTE>(0xFF << (7 - ((right - 1) & 7)));
  if (b0 == b1) return (row[b0] & headMask & tailMask) == (headMask & tailMask);
  if ((row[b0] & headMask) != headMask || (row[b1] & tailMask) != tailMask) return false;
  int b = b0 + 1;
  for (; b + 8 <= b1; b += 8) {
    uint64_t w;
    std::memcpy(&w, row + b, 8);
    if (w != ~uint64_t{0}) return false;
  }
  for (; b < b1; ++b)
    if (row[b] != 0xFF) return false;
  return true;
}

int FirstZeroBit(BYTE b) {  // b != 0xFF; 0 = most significant
  int i = 0;
  while (b & (0x80 >> i)) ++i;
  return i;
}
int LastZeroBit(BYTE b) {
  int i = 7;
  while (b & (0x80 >> i)) --i;
  return i;
}

void PutWord(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void PutDword(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Factors (fixed, per width, per height, per area) by which edges of a candidate lie on the
// area's edges: bit 1 bottom, 2 right, 4 top, 8 left.
struct SSplitCost {
  int fixed, width, height, area;
};
constexpr SSplitCost kPortraitCosts[16] = {{3, 0, 1, 1}, {2, 0, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 1, 1}, {1, 0, 1, 1},
                                           {1, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1},
                                           {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, 0, 0, 1}};
constexpr SSplitCost kOtherCosts[16] = {{3, 1, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {1, 0, 0, 1},
                                        {1, 0, 0, 1}, {0, 0, 0, 1}, {2, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1},
                                        {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {-1, 0, 0, 1}};

bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// What a graphic field costs in the printer language besides its rows: its position, its header,
// its stream's header and checksum.
constexpr int64_t kFieldOverheadBytes = 45;
// White costs a field about a byte of printer language in 64 of its rows' bytes: it deflates into
// matches of up to 258 bytes at some three bytes each, base64 making four of three (and the
// run-length hexadecimal text writes a white row as one character, a white run as two).
constexpr int64_t kWhiteBytesPerFieldByte = 64;
// The split runs on strips of the page this many cells tall, so that its search, which grows
// with the square of the area it searches, costs the same for every strip: a label's split time
// grows with its length, not with its square.
constexpr int kSplitStripCells = 32;
// The most pieces looked at for joining at once (each join looks at every pair): a strip's pieces,
// then all the page's where no more are left.
constexpr size_t kMaxPiecesJoined = 32;

int64_t Area(const RECT& r) { return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top); }

RECT Bounds(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Pieces of the page joined into one where the fields they save cost more than the white their
// bounds add: two pieces, with every piece their bounds overlap (so that no ink is sent twice),
// become their bounds when the white of the bounds that none of them holds, weighed as the
// printer language carries it, is less than the overhead of the fields saved. The pieces are
// disjoint; the joined ones stay so. Answers the index the joined piece takes, or -1 when pieces
// i and j stay apart.
ptrdiff_t JoinPair(std::vector<RECT>& pieces, size_t i, size_t j) {
  std::vector<size_t> members = {i, j};
  RECT bounds = Bounds(pieces[i], pieces[j]);
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t k = 0; k < pieces.size(); ++k)
      if (std::find(members.begin(), members.end(), k) == members.end() && Overlap(bounds, pieces[k])) {
        members.push_back(k);
        bounds = Bounds(bounds, pieces[k]);
        grew = true;
      }
  }
  int64_t white = Area(bounds);
  for (size_t k : members) white -= Area(pieces[k]);
  if (white / 8 / kWhiteBytesPerFieldByte >= kFieldOverheadBytes * static_cast<int64_t>(members.size() - 1)) return -1;
  std::sort(members.begin(), members.end());
  pieces[members[0]] = bounds;
  for (size_t k = members.size(); k-- > 1;) pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(members[k]));
  return static_cast<ptrdiff_t>(members[0]);
}

// Joins the pieces pair by pair (JoinPair) until no pair is worth joining: a piece that took
// another is tried again with those after it, and the pieces are gone over again while any joined.
// At most kMaxPiecesJoined pieces are looked at; more are left as they are.
void JoinClosePieces(std::vector<RECT>& pieces) {
  if (pieces.size() > kMaxPiecesJoined) return;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < pieces.size(); ++i)
      for (size_t j = i + 1; j < pieces.size();) {
        const ptrdiff_t at = JoinPair(pieces, i, j);
        if (at < 0) {
          ++j;
          continue;
        }
        joined = true;
        i = static_cast<size_t>(at);
        j = i + 1;
      }
  }
}

// The pieces of each strip of the split (they lie inside it; the first strip's top at `top`)
// joined among themselves, then all of them where few are left: the work grows with the strips,
// each bounded.
void JoinPiecesByStrip(std::vector<RECT>& pieces, LONG top, LONG stripDots) {
  auto strip = [&](const RECT& r) { return (r.top - top) / stripDots; };
  std::stable_sort(pieces.begin(), pieces.end(), [&](const RECT& a, const RECT& b) { return strip(a) < strip(b); });
  std::vector<RECT> joined;
  for (size_t first = 0; first < pieces.size();) {
    size_t last = first;
    while (last < pieces.size() && strip(pieces[last]) == strip(pieces[first])) ++last;
    std::vector<RECT> own(pieces.begin() + static_cast<ptrdiff_t>(first), pieces.begin() + static_cast<ptrdiff_t>(last));
    JoinClosePieces(own);
    joined.insert(joined.end(), own.begin(), own.end());
    first = last;
  }
  JoinClosePieces(joined);
  pieces.swap(joined);
}

}  // namespace

int CDev::PutPageGraphics(const RECT& rect, const BYTE* rows) {
  if (nSuppressCount > 0 || PageBitmap.IsEmpty() || rows == nullptr) return 1;
  // The record's rows run from byte left / 8 to byte (right + 7) / 8 of each bitmap row.
  const int64_t first = rect.left / 8;
  const int64_t rowBytes = (static_cast<int64_t>(rect.right) + 7) / 8 - first;
  if (rowBytes <= 0 || rect.bottom <= rect.top) return 1;
  const int64_t stride = PageBitmap.GetWidthBytes();
  const int64_t y0 = std::max<int64_t>(rect.top, 0);
  const int64_t y1 = std::min<int64_t>(rect.bottom, PageBitmap.GetHeight());
  const int64_t b0 = std::max<int64_t>(first, 0);
  const int64_t b1 = std::min<int64_t>(first + rowBytes, stride);
  if (b0 >= b1) return 1;
  for (int64_t y = y0; y < y1; ++y) {
    const BYTE* src = rows + (y - rect.top) * rowBytes + (b0 - first);
    std::memcpy(PageBitmap.GetRow(static_cast<int>(y)) + b0, src, static_cast<size_t>(b1 - b0));
  }
  return 1;
}

int CDev::OutputPageBitmap() {
  if (!IsPageGraphicsPrinted()) return 1;
  if (PageBitmap.IsEmpty()) return 1;
  const BYTE* bits = PageBitmap.GetBits();
  const int stride = PageBitmap.GetWidthBytes();
  const RECT bounds{0, 0, PageBitmap.GetWidth(), PageBitmap.GetHeight()};
  RECT area{0, 0, PrintableSize.cx, PrintableSize.cy};
  if (ClipRect(area, bounds) == CLIPRECT_EMPTY) return 1;
  if (!TrimToInk(bits, stride, area)) return 1;
  if (!static_cast<int32_t>(DevModePrivate(pDevMode.get())->bOptimizeGraphics)) return OutputBitmapArea(bits, stride, area);
  std::vector<RECT> rects;
  SplitIntoRects(bits, stride, area, rects);
  std::vector<RECT> pieces;
  for (RECT r : rects) {
    // The pieces lie on 32-pixel cells: only what lies inside the trimmed area is looked at.
    if (ClipRect(r, area) == CLIPRECT_EMPTY) continue;
    if (TrimToInk(bits, stride, r)) pieces.push_back(r);
  }
  JoinPiecesByStrip(pieces, area.top / 32 * 32, kSplitStripCells * 32);
  for (const RECT& r : pieces)
    if (!OutputBitmapArea(bits, stride, r)) return 0;
  return 1;
}

int CDev::OutputBitmapArea(const BYTE* bits, int stride, const RECT& rect) {
  RECT page = rect;
  page.left += PageOrigin.x;
  page.right += PageOrigin.x;
  page.top += PageOrigin.y;
  page.bottom += PageOrigin.y;
  // Ink the print offsets move off the label: the picture is not printed cut.
  if (!RequireOnPrintableArea(page, u"the page's graphics (a picture, a fill, a slanted line or a text drawn as graphics)"))
    return 0;
  RECT device = page;
  OrientRectInFrame(device, nPageRotation, PrintableSize);
  // A device that aligns to 32-dot cells widens the piece; what is read never leaves the area
  // the caller gave.
  AlignRectTo32Dots(device);
  RECT back = device;
  OrientRectInFrame(back, -nPageRotation, PrintableSize);
  back.left -= PageOrigin.x;
  back.right -= PageOrigin.x;
  back.top -= PageOrigin.y;
  back.bottom -= PageOrigin.y;
  if (ClipRect(back, rect) == CLIPRECT_EMPTY) return 1;
  return OutputBitmapRect(bits, stride, back);
}

int CDev::OutputBitmapRect(const BYTE* bits, int stride, const RECT& r) {
  if (IsEmptyRect(r)) return 1;
  const int q = ((pModel->nBitmapRotation - nPageRotation) % 4 + 4) % 4;
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int rowCount = q % 2 == 0 ? height : width;
  const int rowLength = q % 2 == 0 ? width : height;
  std::vector<BYTE> row(static_cast<size_t>(rowLength) / 8 + 16);
  RECT device = r;
  device.left += PageOrigin.x;
  device.right += PageOrigin.x;
  device.top += PageOrigin.y;
  device.bottom += PageOrigin.y;
  OrientRectInFrame(device, nPageRotation, PrintableSize);
  ++nBitmapRects;
  // Whole rows of the page bitmap, read in its own order, go to the device where they lie: the
  // page is not copied again. So does a rectangle whose rows hold no ink beside it (a piece that
  // spans the page's ink, the frame of a form): its whole rows, which the engine cuts to their ink
  // as it cuts any bitmap, carry the same dots.
  if (q == 0 && nPageRotation == 0 && pModel->bBitmapRowsForward && !PageBitmap.IsEmpty() && bits == PageBitmap.GetBits() &&
      static_cast<size_t>(stride) == (static_cast<size_t>(PageBitmap.GetWidth()) + 31) / 32 * 4) {
    const LONG pageWidth = PageBitmap.GetWidth();
    bool whole = r.left == 0 && (static_cast<size_t>(width) + 31) / 32 * 4 == static_cast<size_t>(stride);
    for (LONG y = r.top; !whole && y < r.bottom; ++y) {
      const BYTE* rowBits = bits + static_cast<ptrdiff_t>(y) * stride;
      if (!RangeWhite(rowBits, 0, r.left) || !RangeWhite(rowBits, r.right, pageWidth)) break;
      whole = y + 1 == r.bottom;
    }
    auto* engineBound = whole ? dynamic_cast<CDevVX*>(this) : nullptr;
    if (engineBound) {
      RECT rows = device;
      rows.left -= r.left;
      rows.right = rows.left + pageWidth;
      const int sent = engineBound->DeviceBitmapRows(PageBitmap.GetBits() + static_cast<ptrdiff_t>(r.top) * stride, stride, rows);
      if (sent >= 0) return sent;
    }
  }
  for (int i = 0; i < rowCount; ++i) {
    POINT start{};
    GetRotatedRow(bits, stride, r, q, pModel->bBitmapRowsForward, row.data(), i, start);
    start.x += PageOrigin.x;
    start.y += PageOrigin.y;
    OrientPointInFrame(start, nPageRotation, PrintableSize);
    if (!DeviceBitmap(row.data(), device, start, rowCount, rowLength, i)) return 0;
  }
  return 1;
}

int CDev::TrimToInk(const BYTE* bits, int stride, RECT& rect) {
  if (IsEmptyRect(rect)) return 0;
  auto rowPtr = [&](LONG y) { return bits + static_cast<ptrdiff_t>(y) * stride; };
  LONG top = rect.top, bottom = rect.bottom;
  while (top < bottom && RangeWhite(rowPtr(top), rect.left, rect.right)) ++top;
  if (top == bottom) return 0;
  while (RangeWhite(rowPtr(bottom - 1), rect.left, rect.right)) --bottom;
  // The AND of every remaining row: a zero bit marks a column with ink.
  const int b0 = rect.left >> 3, b1 = (rect.right - 1) >> 3;
  std::vector<BYTE> acc(static_cast<size_t>(b1 - b0 + 1), 0xFF);
  for (LONG y = top; y < bottom; ++y) {
    const BYTE* p = rowPtr(y) + b0;
    for (size_t i = 0; i < acc.size(); ++i) acc[i] &= p[i];
  }
  acc.front() |= static_cast<BYTE>(~(0xFF >> (rect.left & 7)));
  acc.back() |= static_cast<BYTE>(~(0xFF << (7 - ((rect.right - 1) & 7))));
  size_t first = 0;
  while (acc[first] == 0xFF) ++first;
  size_t last = acc.size() - 1;
  while (acc[last] == 0xFF) --last;
  rect.left = (b0 + static_cast<int>(first)) * 8 + FirstZeroBit(acc[first]);
  rect.right = (b0 + static_cast<int>(last)) * 8 + LastZeroBit(acc[last]) + 1;
  rect.top = top;
  rect.bottom = bottom;
  return 1;
}

int CDev::GetRotatedRow(const BYTE* bits, int stride, const RECT& rect, int quadrant, BOOL forward, BYTE* row, int index,
                        POINT& start) {
  const int d = forward ? quadrant : quadrant + 4;
  switch (d) {
    case 0: case 7: start = POINT{rect.left, rect.top}; break;
    case 1: case 4: start = POINT{rect.left, rect.bottom - 1}; break;
    case 2: case 5: start = POINT{rect.right - 1, rect.bottom - 1}; break;
    default: start = POINT{rect.right - 1, rect.top}; break;
  }
  static constexpr POINT kSteps[8] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}};
  start.x += kSteps[d].x * index;
  start.y += kSteps[d].y * index;
  const int length = quadrant % 2 == 1 ? rect.bottom - rect.top : rect.right - rect.left;
  CopyRotatedRow(bits, stride, row, start, quadrant, length);
  return 1;
}

int CDev::CopyRotatedRow(const BYTE* bits, int stride, BYTE* row, POINT start, int direction, int length) {
  if (length <= 0) return 1;
  const size_t bytes = (static_cast<size_t>(length) + 7) / 8;
  std::memset(row, 0xFF, bytes);
  if (direction == 0) {
    // Rightwards: whole bytes shifted into place.
    const BYTE* src = bits + static_cast<ptrdiff_t>(start.y) * stride + (start.x >> 3);
    const int shift = start.x & 7;
    const size_t srcBytes = (static_cast<size_t>(shift) + length + 7) / 8;
    // Every byte but the last reads its neighbour from the row; the last may have none.
    const size_t paired = std::min(bytes, srcBytes - 1);
    if (shift == 0) {
      std::memcpy(row, src, paired);
    } else {
      for (size_t i = 0; i < paired; ++i) row[i] = static_cast<BYTE>((src[i] << shift) | (src[i + 1] >> (8 - shift)));
    }
    for (size_t i = paired; i < bytes; ++i) {
      const unsigned hi = src[i];
      const unsigned lo = i + 1 < srcBytes ? src[i + 1] : 0xFF;
      row[i] = static_cast<BYTE>(((hi << 8 | lo) << shift) >> 8);
    }
    if (length % 8) row[bytes - 1] |= static_cast<BYTE>(0xFF >> (length % 8));
    return 1;
  }
  static constexpr POINT kWalk[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  const POINT step = kWalk[direction & 3];
  int x = start.x, y = start.y;
  for (int i = 0; i < length; ++i, x += step.x, y += step.y)
    if (IsBlack(bits, stride, x, y)) row[i >> 3] &= static_cast<BYTE>(~(0x80 >> (i & 7)));
  return 1;
}

int CDev::EncodePcxRow(CDstBuffer& out, const BYTE* row, int, int, int width, int height, BOOL continued) {
  const int lineBytes = (width + 7) / 8;
  if (!continued) {
    BYTE header[128] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 1;
    PutWord(header + 8, static_cast<uint16_t>(width - 1));
    PutWord(header + 10, static_cast<uint16_t>(height - 1));
    PutWord(header + 12, static_cast<uint16_t>(MmToDots(2540, 1)));
    PutWord(header + 14, static_cast<uint16_t>(MmToDots(2540, 0)));
    header[65] = 1;
    PutWord(header + 66, static_cast<uint16_t>(lineBytes));
    PutWord(header + 68, 1);
    out.WriteData(header, sizeof(header));
  }
  std::vector<BYTE> enc;
  enc.reserve(static_cast<size_t>(lineBytes) * 2);
  for (int i = 0; i < lineBytes;) {
    int n = 1;
    while (i + n < lineBytes && n < 63 && row[i + n] == row[i]) ++n;
    if (n > 1 || row[i] >= 0xC0) enc.push_back(static_cast<BYTE>(0xC0 | n));
    enc.push_back(row[i]);
    i += n;
  }
  if (!enc.empty()) out.WriteData(enc.data(), static_cast<int>(enc.size()));
  return 1;
}

int CDev::EncodeBmpRow(CDstBuffer& out, const BYTE* row, int, int, int width, int height, BOOL continued) {
  const int rowSize = (width + 31) / 32 * 4;
  const int lineBytes = (width + 7) / 8;
  if (!continued) {
    const int colors = PageBitmap.IsEmpty() || PageBitmap.GetBitCount() == 1 ? 2 : 8;
    const uint32_t offset = 54 + 4 * colors;
    BYTE header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutDword(header + 2, static_cast<uint32_t>(height) * static_cast<uint32_t>(rowSize) + offset);
    PutDword(header + 10, offset);
    PutDword(header + 14, 40);
    PutDword(header + 18, static_cast<uint32_t>(width));
    PutDword(header + 22, static_cast<uint32_t>(height));
    PutWord(header + 26, 1);
    PutWord(header + 28, 1);
    PutDword(header + 46, static_cast<uint32_t>(colors));
    PutDword(header + 50, static_cast<uint32_t>(colors));
    out.WriteData(header, sizeof(header));
    // Blue, green, red, 0: black and white, or black, red, green, yellow, blue, magenta, cyan, white.
    static constexpr BYTE kTwo[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    static constexpr BYTE kEight[32] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 0,
                                        255, 0, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 0};
    if (colors == 2)
      out.WriteData(kTwo, sizeof(kTwo));
    else
      out.WriteData(kEight, sizeof(kEight));
  }
  if (lineBytes > 0) out.WriteData(row, lineBytes);
  for (int i = lineBytes; i < rowSize; ++i) out.PutByte(0xFF);
  return 1;
}

BOOL CDev::IsRowWhite(const BYTE* row, int width) { return RangeWhite(row, 0, width) ? TRUE : FALSE; }

int CDev::FindFirstBlack(const BYTE* row, int width) {
  for (int x = 0; x < width; ++x)
    if (IsBlack(row, 0, x, 0)) return x;
  return -1;
}

int CDev::FindLastBlack(const BYTE* row, int width) {
  for (int x = width - 1; x >= 0; --x)
    if (IsBlack(row, 0, x, 0)) return x;
  return -1;
}

int CDev::SplitIntoRects(const BYTE* bits, int stride, const RECT& rect, std::vector<RECT>& rects) {
  if (IsEmptyRect(rect) || rect.left < 0 || rect.top < 0) return 1;
  const int cl = rect.left / 32, ct = rect.top / 32;
  const int W = static_cast<int>((static_cast<int64_t>(rect.right) + 31) / 32) - cl;
  const int H = static_cast<int>((static_cast<int64_t>(rect.bottom) + 31) / 32) - ct;
  // The pixels that exist: those of the page bitmap (or of the rectangle for other rasters).
  const int bw = PageBitmap.IsEmpty() ? static_cast<int>(rect.right) : std::min(PageBitmap.GetWidth(), stride * 8);
  const int bh = PageBitmap.IsEmpty() ? static_cast<int>(rect.bottom) : PageBitmap.GetHeight();

  const SSplitCost* table = DevModePublic(pDevMode.get())->dmOrientation == 1 ? kPortraitCosts : kOtherCosts;
  SSplitCost cost[16];
  for (int i = 0; i < 16; ++i)
    cost[i] = SSplitCost{table[i].fixed * pModel->nSplitCost1, table[i].width * pModel->nSplitCost3,
                         table[i].height * pModel->nSplitCost2, table[i].area * pModel->nSplitCost4};

  // 1 = white cell; then, per column from the bottom up, the end row of each white run (0 black).
  std::vector<int> map(static_cast<size_t>(W) * H, 1);
  auto at = [&](int x, int y) -> int& { return map[static_cast<size_t>(y) * W + x]; };
  // A cell of 32 whole pixels is one aligned 32-bit word of each of its rows: the AND of its
  // words over the rows is all ones when it is white. A cell the bitmap's edge cuts is scanned
  // by its pixels.
  const int fullCells = std::clamp(bw / 32 - cl, 0, W);
  std::vector<uint32_t> words(static_cast<size_t>(fullCells));
  for (int cy = 0; cy < H; ++cy) {
    const int y0 = (ct + cy) * 32, y1 = std::min(y0 + 32, bh);
    std::fill(words.begin(), words.end(), ~uint32_t{0});
    for (int y = y0; y < y1; ++y) {
      const BYTE* cells = bits + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(cl) * 4;
      for (int cx = 0; cx < fullCells; ++cx) {
        uint32_t w;
        std::memcpy(&w, cells + static_cast<ptrdiff_t>(cx) * 4, 4);
        words[static_cast<size_t>(cx)] &= w;
      }
    }
    for (int cx = 0; cx < fullCells; ++cx)
      if (words[static_cast<size_t>(cx)] != ~uint32_t{0}) at(cx, cy) = 0;
    for (int cx = fullCells; cx < W; ++cx) {
      const int x0 = (cl + cx) * 32, x1 = std::min(x0 + 32, bw);
      for (int y = y0; y < y1 && at(cx, cy); ++y)
        if (!RangeWhite(bits + static_cast<ptrdiff_t>(y) * stride, x0, x1)) at(cx, cy) = 0;
    }
  }
  for (int cx = 0; cx < W; ++cx) {
    int end = H;
    for (int cy = H - 1; cy >= 0; --cy) {
      if (at(cx, cy) == 0)
        end = cy;
      else
        at(cx, cy) = end;
    }
  }

  const bool portrait = table == kPortraitCosts;
  // The strips, the first at the top of the stack.
  std::vector<RECT> stack;
  for (int top = (H - 1) / kSplitStripCells * kSplitStripCells; top >= 0; top -= kSplitStripCells)
    stack.push_back(RECT{0, top, W, std::min(top + kSplitStripCells, H)});
  while (!stack.empty()) {
    const RECT A = stack.back();
    stack.pop_back();
    bool found = false;
    int64_t bestScore = 0;
    RECT best{};
    for (int y = A.top; y < A.bottom; ++y) {
      for (int x = A.left; x < A.right;) {
        if (at(x, y) == 0) {
          ++x;
          continue;
        }
        // One run of white cells; its candidates are the same for every cell of it that starts
        // a white area (upper neighbour black or the top row), so they are searched once.
        const int L0 = x;
        bool starts = false;
        while (x < A.right && at(x, y) != 0) {
          if (y == A.top || at(x, y - 1) == 0) starts = true;
          ++x;
        }
        const int R0 = x;
        if (!starts) continue;
        for (int L = L0; L < R0; ++L) {
          int bottom = INT32_MAX;
          for (int R = L + 1; R <= R0; ++R) {
            bottom = std::min({bottom, at(R - 1, y), static_cast<int>(A.bottom)});
            const int64_t w = R - L, h = bottom - y;
            const int idx = (bottom == A.bottom ? 1 : 0) | (R == A.right ? 2 : 0) | (y == A.top ? 4 : 0) | (L == A.left ? 8 : 0);
            const SSplitCost& c = cost[idx];
            const int64_t score = w * h * c.area - c.fixed - w * c.width - h * c.height;
            if (!found || score > bestScore) {
              found = true;
              bestScore = score;
              best = RECT{L, y, R, bottom};
            }
          }
        }
      }
    }
    if (found && bestScore > pModel->nSplitThreshold) {
      const RECT& Wn = best;
      RECT pieces[4];
      if (portrait) {
        pieces[0] = RECT{A.left, Wn.bottom, A.right, A.bottom};
        pieces[1] = RECT{Wn.right, Wn.top, A.right, Wn.bottom};
        pieces[2] = RECT{A.left, Wn.top, Wn.left, Wn.bottom};
        pieces[3] = RECT{A.left, A.top, A.right, Wn.top};
      } else {
        pieces[0] = RECT{Wn.right, A.top, A.right, A.bottom};
        pieces[1] = RECT{Wn.left, A.top, Wn.right, Wn.top};
        pieces[2] = RECT{Wn.left, Wn.bottom, Wn.right, A.bottom};
        pieces[3] = RECT{A.left, A.top, Wn.left, A.bottom};
      }
      for (const RECT& p : pieces)
        if (!IsEmptyRect(p)) stack.push_back(p);
    } else {
      rects.push_back(RECT{(A.left + cl) * 32, (A.top + ct) * 32, (A.right + cl) * 32, (A.bottom + ct) * 32});
    }
  }
  return 1;
}

int CDev::DeviceBitmap(const BYTE*, const RECT&, POINT, int, int, int) { return 1; }
