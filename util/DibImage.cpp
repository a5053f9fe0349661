// CDibImage: the packed bitmap's block, its reading and writing, pixel access, palettes,
// quarter turns and turns by any angle, and clipboard exchange.
#include "util/DibImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Gdi.h"
#include "util/Orientation.h"

namespace {

// Keeps a bitmap as one locked memory block that can be written out as a BMP file as it stands.
// Creating, reading and pasting allocate through AllocBlock and pass CompleteHeaders, which checks
// the sizes and sets the pointers, stride and row table that the pixel operations then use
// unchecked. Files with a core header are first rebuilt with an info header, so later code meets a
// single layout. Copies and turns build their target with Create and then fill it. A failed
// creation or file read frees the block.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54
// The block size is a 32-bit signed field.
constexpr uint64_t kMaxBlockSize = INT32_MAX;
// The longest bitmap file that is read at all.
constexpr uint64_t kMaxFileLength = 4294966257u;
// With 8-byte pointers the row table stays within 2 GB at this limit.
constexpr int64_t kMaxRows = int64_t{1} << 28;

// Offsets of the header fields from the start of the block.
namespace off {
constexpr size_t kType = 0, kFileSize = 2, kReserved1 = 6, kReserved2 = 8, kOffBits = 10;
constexpr size_t kInfo = kFileHeaderSize;
constexpr size_t kSize = kInfo + 0, kWidth = kInfo + 4, kHeight = kInfo + 8, kPlanes = kInfo + 12,
                 kBitCount = kInfo + 14, kCompression = kInfo + 16, kSizeImage = kInfo + 20, kXPels = kInfo + 24,
                 kYPels = kInfo + 28, kClrUsed = kInfo + 32, kClrImportant = kInfo + 36;
// The core header in place of the info header.
constexpr size_t kCoreWidth = kInfo + 4, kCoreHeight = kInfo + 6, kCorePlanes = kInfo + 8, kCoreBitCount = kInfo + 10;
}  // namespace off

// Little-endian fields of the block; every caller has checked that the block holds them.
uint16_t Load16(const BYTE* p, size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }
// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 would not fit an int.
uint32_t Load32(const BYTE* p, size_t at) {
  return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
         (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}
void Store16(BYTE* p, size_t at, uint32_t v) {
  p[at] = static_cast<BYTE>(v);
  p[at + 1] = static_cast<BYTE>(v >> 8);
}
void Store32(BYTE* p, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. Width 0 gives 0. A negative width turns huge in the cast, so callers must
// rule it out or discard the result.
uint64_t StrideOf(int64_t width, int bitCount) { return ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4; }

int DefaultColorCount(int bitCount) {
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

bool IsReadableBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The line DDA's points in order.
void CollectPoint(int x, int y, LPARAM data) { reinterpret_cast<std::vector<POINT>*>(data)->push_back(POINT{x, y}); }

// LineDDA calls back for each point except the last, so a line whose ends coincide gives an empty
// vector. It returns only after the last callback, which is why the address of a local may be
// passed.
std::vector<POINT> LinePoints(POINT from, POINT to) {
  std::vector<POINT> points;
  LineDDA(from.x, from.y, to.x, to.y, CollectPoint, reinterpret_cast<LPARAM>(&points));
  return points;
}

}  // namespace

CDibImage::CDibImage() = default;

CDibImage::~CDibImage() { Free(); }

// The colour count must be cleared along with the pointers: CompleteHeaders takes 0 as not yet
// known, and a stale count would shape the next file that is read. An image that is already empty
// may be freed again.
void CDibImage::Free() {
  if (m_hBlock) GlobalFree(m_hBlock);
  m_hBlock = nullptr;
  m_pBlock = nullptr;
  m_nBlockSize = 0;
  m_pFileHeader = nullptr;
  m_pInfoHeader = nullptr;
  m_pColors = nullptr;
  m_nColorCount = 0;
  m_pBits = nullptr;
  m_nStride = 0;
  m_pRows.reset();
}

// The size limit lets the byte count fit the int member. The memory is not zeroed, so header
// fields must be written before anything reads them.
BOOL CDibImage::AllocBlock(size_t bytes) {
  if (bytes > kMaxBlockSize) return FALSE;
  m_hBlock = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!m_hBlock) return FALSE;
  // Locked once for the block's whole life; GlobalFree takes it locked.
  m_pBlock = static_cast<BYTE*>(GlobalLock(m_hBlock));
  if (!m_pBlock) {
    GlobalFree(m_hBlock);
    m_hBlock = nullptr;
    return FALSE;
  }
  m_nBlockSize = static_cast<int>(bytes);
  return TRUE;
}

BOOL CDibImage::Create(int width, int height, int bitCount, int colorCount) {
  Free();
  if (width < 0 || height < 0 || bitCount < 1 || bitCount > 32 || colorCount < 0) return FALSE;
  const uint64_t stride = StrideOf(width, bitCount);
  // For 10 x 4 pixels of 8 bits with 256 colours the stride is 12, and the block takes 48 + 1024 +
  // 54 = 1126 bytes.
  const uint64_t bytes = static_cast<uint64_t>(height) * stride + 4 * static_cast<uint64_t>(colorCount) + kHeadersSize;
  if (stride > INT32_MAX || bytes > kMaxBlockSize || !AllocBlock(static_cast<size_t>(bytes))) {
    Free();
    return FALSE;
  }
  // Set before CompleteHeaders, which otherwise derives the count from the header.
  m_nColorCount = colorCount;
  Store32(m_pBlock, off::kSize, kInfoHeaderSize);
  Store32(m_pBlock, off::kWidth, static_cast<uint32_t>(width));
  Store32(m_pBlock, off::kHeight, static_cast<uint32_t>(height));
  Store16(m_pBlock, off::kBitCount, static_cast<uint32_t>(bitCount));
  // The fresh block holds arbitrary bytes, and CompleteHeaders reads this field when the colour
  // count is 0.
  Store32(m_pBlock, off::kClrUsed, 0);
  if (!CompleteHeaders()) {
    Free();
    return FALSE;
  }
  return TRUE;
}

BOOL CDibImage::CreateFromHeader(const BITMAPINFOHEADER& header) {
  const DWORD used = header.biClrUsed;
  // Such a count does not fit Create's int parameter. Create is not reached, so the image is
  // emptied here.
  if (used > INT32_MAX) {
    Free();
    return FALSE;
  }
  const int colors = used ? static_cast<int>(used) : DefaultColorCount(header.biBitCount);
  return Create(header.biWidth, header.biHeight, header.biBitCount, colors);
}

// Shared last step of Create and ReadBlock. It needs width, height and bit count in the block, and
// the colours used as well while m_nColorCount is 0. On FALSE the block stays allocated, and
// Create or Read frees it.
BOOL CDibImage::CompleteHeaders() {
  // The fields that Create wrote or the file brought, checked against the block first.
  if (static_cast<size_t>(m_nBlockSize) < kHeadersSize) return FALSE;
  const int64_t width = static_cast<int32_t>(Load32(m_pBlock, off::kWidth));
  const int64_t height = static_cast<int32_t>(Load32(m_pBlock, off::kHeight));
  const int bitCount = Load16(m_pBlock, off::kBitCount);
  // The row table holds a pointer per row: an image of no width cannot claim rows unbounded.
  if (width < 0 || height < 0 || height > kMaxRows || bitCount < 1 || bitCount > 32) return FALSE;

  // A file arrives here with count 0 because Read freed the image first. An 8-bit file with 0
  // colours used gets 256 entries.
  if (m_nColorCount == 0) {
    const uint32_t used = Load32(m_pBlock, off::kClrUsed);
    if (used > INT32_MAX) return FALSE;
    m_nColorCount = used ? static_cast<int>(used) : DefaultColorCount(bitCount);
  }
  const uint64_t stride = StrideOf(width, bitCount);
  const uint64_t table = 4 * static_cast<uint64_t>(m_nColorCount);
  // Every term is below 2^33 and height below 2^31: no product or sum can wrap in 64 bits.
  if (stride > INT32_MAX ||
      static_cast<uint64_t>(height) * stride + table + kHeadersSize > static_cast<uint64_t>(m_nBlockSize))
    return FALSE;

  m_pFileHeader = reinterpret_cast<BITMAPFILEHEADER*>(m_pBlock);
  m_pInfoHeader = reinterpret_cast<BITMAPINFOHEADER*>(m_pBlock + off::kInfo);
  m_pColors = reinterpret_cast<RGBQUAD*>(m_pBlock + kHeadersSize);
  m_pBits = m_pBlock + kHeadersSize + table;
  m_nStride = static_cast<int>(stride);
  // Must follow the assignment of m_pBits, from which the rows offset is computed.
  WriteHeaders();

  m_pRows = std::make_unique<BYTE*[]>(static_cast<size_t>(height ? height : 1));
  for (int64_t i = 0; i < height; ++i) m_pRows[i] = m_pBits + i * m_nStride;
  return TRUE;
}

// Brings the headers to one form whatever the source held: the colour count becomes explicit,
// while resolution and image size are set to 0, which BI_RGB allows. With 256 colours the rows
// offset is 54 + 1024 = 1078.
void CDibImage::WriteHeaders() {
  Store16(m_pBlock, off::kType, QV_BITMAP_FILE_TYPE);
  Store32(m_pBlock, off::kFileSize, static_cast<uint32_t>(m_nBlockSize));
  Store16(m_pBlock, off::kReserved1, 0);
  Store16(m_pBlock, off::kReserved2, 0);
  Store32(m_pBlock, off::kOffBits, static_cast<uint32_t>(m_pBits - m_pBlock));
  Store32(m_pBlock, off::kSize, kInfoHeaderSize);
  Store16(m_pBlock, off::kPlanes, 1);
  Store32(m_pBlock, off::kCompression, BI_RGB);
  Store32(m_pBlock, off::kSizeImage, 0);
  Store32(m_pBlock, off::kXPels, 0);
  Store32(m_pBlock, off::kYPels, 0);
  Store32(m_pBlock, off::kClrUsed, static_cast<uint32_t>(m_nColorCount));
  Store32(m_pBlock, off::kClrImportant, 0);
}

BOOL CDibImage::Read(CFile& file, BOOL withFileHeader) {
  Free();
  BOOL ok = FALSE;
  // CFile throws on a read error. Turning that into FALSE here lets it take the same cleanup path
  // as a refused format.
  try {
    ok = ReadBlock(file, withFileHeader);
  } catch (CFileException&) {
    ok = FALSE;
  }
  // A refused file leaves no half image behind: every later user would trust its header.
  if (!ok) Free();
  return ok;
}

BOOL CDibImage::ReadBlock(CFile& file, BOOL withFileHeader) {
  const ULONGLONG length = file.GetLength(), position = file.GetPosition();
  const uint64_t remaining = length > position ? length - position : 0;
  BYTE fileHeader[kFileHeaderSize] = {};
  uint64_t blockSize = 0;
  if (withFileHeader) {
    if (file.Read(fileHeader, kFileHeaderSize) != kFileHeaderSize) return FALSE;
    if (remaining > kMaxFileLength || Load16(fileHeader, off::kType) != QV_BITMAP_FILE_TYPE) return FALSE;
    blockSize = remaining;
  } else {
    // The block has room for a file header even when the file brings none. Those 14 bytes stay
    // zero until WriteHeaders fills them.
    blockSize = remaining + kFileHeaderSize;
  }
  // The info header's size field must be there.
  if (blockSize < kFileHeaderSize + 4 || blockSize > kMaxBlockSize) return FALSE;
  if (!AllocBlock(static_cast<size_t>(blockSize))) return FALSE;
  std::memcpy(m_pBlock, fileHeader, kFileHeaderSize);
  const size_t body = static_cast<size_t>(blockSize) - kFileHeaderSize;
  // A read may deliver less than asked for, so the loop goes on until the body is full. Pieces of
  // at most 2^30 bytes fit the UINT parameter, and a read of 0 bytes means that the file ended
  // early.
  for (size_t got = 0; got < body;) {
    const UINT piece = static_cast<UINT>(std::min<size_t>(body - got, 1u << 30));
    const UINT n = file.Read(m_pBlock + kFileHeaderSize + got, piece);
    if (n == 0) return FALSE;
    got += n;
  }

  // Each branch ensures that the block holds a full info header before the size fields below are
  // read. For a core header the smallest widened block is 26 + 28 = 54 bytes.
  const uint32_t headerSize = Load32(m_pBlock, off::kSize);
  if (headerSize == kInfoHeaderSize) {
    if (blockSize < kHeadersSize) return FALSE;
    if (Load16(m_pBlock, off::kPlanes) != 1 || Load32(m_pBlock, off::kCompression) != BI_RGB) return FALSE;
  } else if (headerSize == kCoreHeaderSize) {
    if (!WidenCoreHeader()) return FALSE;
  } else {
    return FALSE;
  }
  const int32_t width = static_cast<int32_t>(Load32(m_pBlock, off::kWidth));
  const int32_t height = static_cast<int32_t>(Load32(m_pBlock, off::kHeight));
  // A negative height marks rows stored top first, which would break the rule that row 0 is the
  // bottom line. CompleteHeaders also lets bit counts such as 2 pass, so they are stopped here.
  if (width < 1 || height < 1 || !IsReadableBitCount(Load16(m_pBlock, off::kBitCount))) return FALSE;
  return CompleteHeaders();
}

// A core header has no colour count field and its table has 3-byte entries, so the number of
// entries follows from the bit count alone. The new block is built beside the old one and replaces
// it only when complete. On FALSE the old one is still in place for Read to free.
BOOL CDibImage::WidenCoreHeader() {
  const size_t oldSize = static_cast<size_t>(m_nBlockSize);
  if (oldSize < kFileHeaderSize + kCoreHeaderSize) return FALSE;
  const int bitCount = Load16(m_pBlock, off::kCoreBitCount);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return FALSE;
  const size_t n = bitCount == 24 ? 0 : (size_t{1} << bitCount);
  const size_t oldTable = kFileHeaderSize + kCoreHeaderSize;
  if (oldSize < oldTable + 3 * n) return FALSE;

  // The widened block: a 40-byte header, 4-byte entries, then the pixel data as it came.
  CDibImage wide;
  // The header grows by 40 - 12 = 28 bytes and each table entry by one, so a 4-bit image grows by
  // 28 + 16 = 44.
  if (!wide.AllocBlock(oldSize + 28 + n)) return FALSE;
  BYTE* w = wide.m_pBlock;
  std::memcpy(w, m_pBlock, kFileHeaderSize);
  // Zeroing also leaves the compression at BI_RGB and the colours used at 0, from which
  // CompleteHeaders derives the same n.
  std::memset(w + off::kInfo, 0, kInfoHeaderSize);
  Store32(w, off::kSize, kInfoHeaderSize);
  // The core header's sizes are unsigned 16-bit values, so they cannot turn negative in the wider
  // fields.
  Store32(w, off::kWidth, Load16(m_pBlock, off::kCoreWidth));
  Store32(w, off::kHeight, Load16(m_pBlock, off::kCoreHeight));
  Store16(w, off::kPlanes, Load16(m_pBlock, off::kCorePlanes));
  Store16(w, off::kBitCount, static_cast<uint32_t>(bitCount));
  for (size_t i = 0; i < n; ++i) {
    const BYTE* from = m_pBlock + oldTable + 3 * i;
    BYTE* to = w + kHeadersSize + 4 * i;
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 0;
  }
  const size_t pixels = oldTable + 3 * n;
  // The rest of the old block fits exactly: 54 + 4n + (oldSize - 26 - 3n) is oldSize + 28 + n.
  std::memcpy(w + kHeadersSize + 4 * n, m_pBlock + pixels, oldSize - pixels);

  Free();
  m_hBlock = wide.m_hBlock;
  m_pBlock = wide.m_pBlock;
  m_nBlockSize = wide.m_nBlockSize;
  // The block now belongs to this image. Without clearing the handle, wide's destructor would free
  // it.
  wide.m_hBlock = nullptr;
  wide.m_pBlock = nullptr;
  return TRUE;
}

BOOL CDibImage::ReadFile(LPCWSTR path, BOOL withFileHeader) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
    // Read, which would drop the previous image, is not reached on this path.
    Free();
    return FALSE;
  }
  return Read(file, withFileHeader);
}

BOOL CDibImage::Write(CFile& file) const {
  if (IsEmpty()) return FALSE;
  try {
    // The headers were finished when the image was built, so a single write yields the entire
    // file.
    file.Write(m_pBlock, static_cast<UINT>(m_nBlockSize));
  } catch (CFileException&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDibImage::WriteFile(LPCWSTR path) const {
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary)) return FALSE;
  const BOOL ok = Write(file);
  // Close can throw as well, and its failure overrides a successful write. The file is not removed
  // on failure, so a partial one can remain.
  try {
    file.Close();
  } catch (CFileException&) {
    return FALSE;
  }
  return ok;
}

BOOL CDibImage::SetBlackWhitePalette() {
  if (IsEmpty() || m_nColorCount == 0) return FALSE;
  for (int i = 0; i < m_nColorCount; ++i) {
    const BYTE v = i == 0 ? 0 : 255;
    m_pColors[i] = RGBQUAD{v, v, v, 0};
  }
  return TRUE;
}

BOOL CDibImage::SetGreyPalette() {
  if (IsEmpty() || m_nColorCount == 0) return FALSE;
  for (int i = 0; i < m_nColorCount; ++i) {
    // With 16 entries the step is 255 / 15 = 17: entry 1 becomes 17 and entry 15 becomes 255.
    const BYTE v = static_cast<BYTE>(MulDiv(i, 255, m_nColorCount - 1));
    m_pColors[i] = RGBQUAD{v, v, v, 0};
  }
  return TRUE;
}

HPALETTE CDibImage::CreatePalette() const {
  // The palette record's entry count is a 16-bit field.
  if (IsEmpty() || m_nColorCount == 0 || m_nColorCount > 0xFFFF) return nullptr;
  // LOGPALETTE declares a single entry, so the size is counted from where the entries start.
  std::vector<BYTE> record(offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * m_nColorCount);
  Store16(record.data(), offsetof(LOGPALETTE, palVersion), QV_LOGPALETTE_VERSION);
  Store16(record.data(), offsetof(LOGPALETTE, palNumEntries), static_cast<uint32_t>(m_nColorCount));
  for (int i = 0; i < m_nColorCount; ++i) {
    BYTE* e = record.data() + offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * i;
    // A palette entry starts with red but an RGBQUAD with blue, so the components are moved one by
    // one instead of copying the table whole.
    e[0] = m_pColors[i].rgbRed;
    e[1] = m_pColors[i].rgbGreen;
    e[2] = m_pColors[i].rgbBlue;
    e[3] = 0;
  }
  return ::CreatePalette(reinterpret_cast<const LOGPALETTE*>(record.data()));
}

// The caller's array must hold at least the image's colour count of entries, as no length is
// passed.
void CDibImage::SetColors(const RGBQUAD* colors) {
  if (m_nColorCount) std::memcpy(m_pColors, colors, sizeof(RGBQUAD) * m_nColorCount);
}

// The source rows must have this image's stride, padding included, and the same bottom-first
// order.
void CDibImage::SetBits(const void* bits) {
  const size_t bytes = static_cast<size_t>(GetHeight()) * m_nStride;
  if (bytes) std::memcpy(m_pBits, bits, bytes);
}

BOOL CDibImage::Copy(const CDibImage& other) {
  // Must come before Free, which would destroy the source.
  if (&other == this) return TRUE;
  Free();
  if (other.IsEmpty()) return TRUE;
  if (!Create(other.GetWidth(), other.GetHeight(), other.GetBitCount(), other.m_nColorCount)) return FALSE;
  SetColors(other.m_pColors);
  SetBits(other.m_pBits);
  return TRUE;
}

BOOL CDibImage::Draw(HDC dc, POINT at, SIZE size) const {
  if (IsEmpty()) return FALSE;
  // The positive height in the header tells GDI that the rows run from the bottom up.
  // DIB_RGB_COLORS says that the table holds colours and not indexes into the device context's
  // palette.
  return StretchDIBits(dc, at.x, at.y, size.cx, size.cy, 0, 0, GetWidth(), GetHeight(), m_pBits, GetInfo(),
                       DIB_RGB_COLORS, SRCCOPY) != 0;
}

// Below 8 bits the leftmost pixel sits in the highest bits: at 1 bit, column 10 is in byte 1,
// shifted down by 7 - 2 = 5. At 24 bits the bytes lie blue, green, red and are put in COLORREF
// order.
DWORD CDibImage::GetPixel(int row, int column) const {
  const BYTE* p = m_pRows[row];
  switch (GetBitCount()) {
    case 1:
      return (p[column / 8] >> (7 - column % 8)) & 1;
    case 4:
      return (column % 2 == 0) ? (p[column / 2] >> 4) : (p[column / 2] & 0x0F);
    case 8:
      return p[column];
    case 24: {
      const BYTE* q = p + 3 * static_cast<size_t>(column);
      return RGB(q[2], q[1], q[0]);
    }
    default:
      return 0;
  }
}

// Takes values in the form GetPixel returns them. Below 8 bits the neighbours in the same byte are
// kept. At 1 bit a value other than 0 sets the pixel, and at 4 bits just the low four bits count.
void CDibImage::SetPixel(int row, int column, DWORD value) {
  BYTE* p = m_pRows[row];
  switch (GetBitCount()) {
    case 1: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (column % 8));
      if (value)
        p[column / 8] |= bit;
      else
        p[column / 8] &= static_cast<BYTE>(~bit);
      break;
    }
    case 4: {
      BYTE& b = p[column / 2];
      const BYTE v = static_cast<BYTE>(value & 0x0F);
      b = (column % 2 == 0) ? static_cast<BYTE>((b & 0x0F) | (v << 4)) : static_cast<BYTE>((b & 0xF0) | v);
      break;
    }
    case 8:
      p[column] = static_cast<BYTE>(value);
      break;
    case 24: {
      BYTE* q = p + 3 * static_cast<size_t>(column);
      q[0] = GetBValue(value);
      q[1] = GetGValue(value);
      q[2] = GetRValue(value);
      break;
    }
    default:
      break;
  }
}

COLORREF CDibImage::GetPixelColor(int row, int column) const {
  switch (GetBitCount()) {
    case 1:
    case 4:
    case 8: {
      const DWORD index = GetPixel(row, column);
      // The table can be shorter than the bit count allows: in an 8-bit image with 16 colours,
      // index 200 would otherwise read past the table into the pixels.
      if (index >= static_cast<DWORD>(m_nColorCount)) return 0;
      const RGBQUAD& c = m_pColors[index];
      return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    case 24:
      return GetPixel(row, column);
    default:
      return 0;
  }
}

void CDibImage::Fill(DWORD value) {
  const int height = GetHeight();
  const size_t bytes = static_cast<size_t>(height) * m_nStride;
  switch (GetBitCount()) {
    case 1:
      std::memset(m_pBits, value ? 0xFF : 0x00, bytes);
      break;
    case 4:
      // Multiplying by 0x11 puts the index into both halves of the byte: 5 becomes 0x55.
      std::memset(m_pBits, static_cast<int>((value & 0x0F) * 0x11), bytes);
      break;
    case 8:
      std::memset(m_pBits, static_cast<BYTE>(value), bytes);
      break;
    case 24:
      // Three-byte pixels cannot be laid down with memset, so row 0 is set pixel by pixel and then
      // copied to the others. Without rows there is no row 0 to build.
      if (height == 0) break;
      for (int x = 0; x < GetWidth(); ++x) SetPixel(0, x, value);
      for (int y = 1; y < height; ++y) std::memcpy(m_pRows[y], m_pRows[0], m_nStride);
      break;
    default:
      break;
  }
}

// Swaps the contents of mirrored rows, so the row table stays valid. With height 5, rows 0 and 4
// and rows 1 and 3 change places, and row 2 stays.
void CDibImage::FlipVertical() {
  const int height = GetHeight();
  std::vector<BYTE> line(static_cast<size_t>(m_nStride));
  for (int i = 0; i < height / 2; ++i) {
    BYTE* a = m_pRows[i];
    BYTE* b = m_pRows[height - 1 - i];
    std::memcpy(line.data(), a, m_nStride);
    std::memcpy(a, b, m_nStride);
    std::memcpy(b, line.data(), m_nStride);
  }
}

BOOL CDibImage::RotateQuadrant(const CDibImage& source, int code) {
  // Create would free the source before it is read, so turning an image onto itself goes through a
  // copy. If that copy fails, the image keeps its content.
  if (&source == this) {
    CDibImage copy;
    if (!copy.Copy(*this)) return FALSE;
    return RotateQuadrant(copy, code);
  }
  // The mask folds other codes into 0 to 3: 5 gives 1 and -1 gives 3.
  const int turn = code & 3;
  if (turn == 0) return Copy(source);
  if (source.IsEmpty()) {
    Free();
    return FALSE;
  }
  const int w = source.GetWidth(), h = source.GetHeight();
  const bool odd = (turn & 1) != 0;
  if (!Create(odd ? h : w, odd ? w : h, source.GetBitCount(), source.m_nColorCount)) return FALSE;
  if (source.GetBitCount() != 24) SetColors(source.m_pColors);
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const DWORD v = source.GetPixel(i, j);
      switch (turn) {
        // Since row 0 is the bottom line, this turns the picture counter-clockwise. In a 3 x 2
        // source the bottom right pixel, row 0 column 2, goes to row 2 column 1, the top right of
        // the 2 x 3 result.
        case 1:
          SetPixel(j, h - 1 - i, v);
          break;
        case 2:
          SetPixel(h - 1 - i, w - 1 - j, v);
          break;
        // Code 3 is the clockwise quarter turn: the bottom left pixel moves to the top left.
        default:
          SetPixel(w - 1 - j, i, v);
          break;
      }
    }
  }
  return TRUE;
}

// Traces the source's column 0 and row 0 as lines in the turned bounding box, then repeats the row
// line from each point of the column line. Source pixels are picked by their proportional position
// along the two lines, without blending.
BOOL CDibImage::RotateAngle(const CDibImage& source, double degrees) {
  if (&source == this) {
    CDibImage copy;
    if (!copy.Copy(*this)) return FALSE;
    return RotateAngle(copy, degrees);
  }
  if (source.IsEmpty() || !std::isfinite(degrees)) {
    Free();
    return FALSE;
  }
  const int w = source.GetWidth(), h = source.GetHeight();
  const double pi = 4.0 * std::atan(1.0);
  CAffineTransform t;
  t.Rotate(degrees * pi / 180.0);
  // The corners are pixel positions and so end at w - 1 and h - 1. Adding 1 below turns the
  // distance back into a pixel count, in 64 bits so that it cannot overflow.
  const RECT b = t.GetBoundingRect(RECT{0, 0, w - 1, h - 1});
  const int64_t outW = int64_t{b.right} - b.left + 1, outH = int64_t{b.bottom} - b.top + 1;
  if (outW > INT32_MAX || outH > INT32_MAX ||
      !Create(static_cast<int>(outW), static_cast<int>(outH), source.GetBitCount(), source.m_nColorCount))
    return FALSE;
  if (source.GetBitCount() != 24) SetColors(source.m_pColors);
  const size_t pixelBytes = static_cast<size_t>(GetHeight()) * m_nStride;
  // Create leaves the pixels unset, and the areas of the box beside the turned picture are not
  // written later.
  if (pixelBytes) std::memset(m_pBits, 0, pixelBytes);

  // Shifts points so that the bounding box starts at 0, 0, as the target's rows and columns do.
  auto place = [&b](POINT p) { return POINT{p.x - b.left, p.y - b.top}; };
  const POINT topLeft = place(t.TransformPoint(POINT{0, 0}));
  const POINT bottomLeft = place(t.TransformPoint(POINT{0, h - 1}));
  const POINT topRight = place(t.TransformPoint(POINT{w - 1, 0}));
  const std::vector<POINT> left = LinePoints(topLeft, bottomLeft);
  std::vector<POINT> top = LinePoints(topLeft, topRight);
  // A line without points leaves nothing to draw, and the target stays all zero.
  if (left.empty() || top.empty()) return TRUE;
  const POINT first = top[0];
  // Made relative to its first point, the line can be added to each point of the left edge.
  for (POINT& p : top) p = POINT{p.x - first.x, p.y - first.y};

  const int64_t nLeft = static_cast<int64_t>(left.size()), nTop = static_cast<int64_t>(top.size());
  std::vector<int> rowSample(left.size()), columnSample(top.size());
  // Spreads the source rows over the line's points: with 100 rows and 70 points, j = 69 takes row
  // 6900 / 70 = 98. As j stays below nLeft, the result stays below h.
  for (int64_t j = 0; j < nLeft; ++j) rowSample[j] = static_cast<int>(j * h / nLeft);
  for (int64_t k = 0; k < nTop; ++k) columnSample[k] = static_cast<int>(k * w / nTop);

  // Where the top edge steps in y, the turned rows leave holes; gap points fill them.
  // The quadrant of the angle truncated to whole degrees, as a truncating remainder.
  const int r = static_cast<int>(std::fmod(std::trunc(std::trunc(degrees) / 90.0), 4.0));
  POINT gapOffset{0, 0};
  // For 135 degrees r is trunc(1.5) = 1, and for 400 the quotient 4 is reduced to 0. An angle of
  // -45 also gives 0, while -100 gives -1 and takes the default. The remainder is taken before the
  // cast, so a huge angle still fits an int.
  switch (r) {
    case 0:
      gapOffset = POINT{-1, 0};
      break;
    case 1:
      gapOffset = POINT{0, 1};
      break;
    case 2:
      gapOffset = POINT{1, 0};
      break;
    case 3:
      gapOffset = POINT{0, -1};
      break;
    default:
      break;  // negative angles: no offset
  }
  // An extra target pixel, relative to the start of a drawn line, and the source column whose
  // pixel it repeats.
  struct Gap {
    POINT at;
    int column;
  };
  std::vector<Gap> gaps;
  // At 45 degrees a step of the top line from 0, 0 to 1, 1 with offset -1, 0 records the point 0,
  // 1, beside the new point in its row.
  for (int64_t k = 1; k < nTop; ++k) {
    if (top[k].y != top[k - 1].y)
      gaps.push_back(Gap{POINT{top[k].x + gapOffset.x, top[k].y + gapOffset.y}, columnSample[k]});
  }

  const int outWidth = GetWidth(), outHeight = GetHeight();
  // Points carry x first, whereas SetPixel takes the row first. The bounds test is needed because
  // SetPixel has none and a gap point can lie one pixel outside the box.
  auto put = [&](int64_t x, int64_t y, int srcRow, int srcColumn) {
    if (x < 0 || y < 0 || x >= outWidth || y >= outHeight) return;
    SetPixel(static_cast<int>(y), static_cast<int>(x), source.GetPixel(srcRow, srcColumn));
  };
  for (int64_t j = 0; j < nLeft; ++j) {
    const POINT& l = left[j];
    for (int64_t k = 0; k < nTop; ++k)
      put(int64_t{l.x} + top[k].x, int64_t{l.y} + top[k].y, rowSample[j], columnSample[k]);
    // Gap points are added just where the left edge moved sideways from the point before. The
    // first point has no predecessor to compare with.
    if (j > 0 && l.x != left[j - 1].x) {
      for (const Gap& g : gaps) put(int64_t{l.x} + g.at.x, int64_t{l.y} + g.at.y, rowSample[j], g.column);
    }
  }
  return TRUE;
}

// This query works without opening the clipboard.
BOOL CDibImage::IsClipboardDibAvailable() { return IsClipboardFormatAvailable(CF_DIB); }

// A refusal before CreateFromHeader keeps the present image, while a failure inside it leaves the
// image empty.
BOOL CDibImage::PasteFromClipboard(HWND owner) {
  if (!OpenClipboard(owner)) return FALSE;
  BOOL ok = FALSE;
  HGLOBAL data = GetClipboardData(CF_DIB);
  const BYTE* p = data ? static_cast<const BYTE*>(GlobalLock(data)) : nullptr;
  if (p) {
    // GlobalSize can report more than was asked for at allocation, so the needed size is tested as
    // at most this and not as equal.
    const uint64_t held = GlobalSize(data);
    // The header is read field by field and the image it describes must lie in the data
    // before anything is allocated for it.
    if (held >= kInfoHeaderSize && Load32(p, 0) == kInfoHeaderSize && Load32(p, 16) == BI_RGB) {
      BITMAPINFOHEADER header = {};
      header.biSize = kInfoHeaderSize;
      header.biWidth = static_cast<LONG>(Load32(p, 4));
      header.biHeight = static_cast<LONG>(Load32(p, 8));
      header.biPlanes = Load16(p, 12);
      header.biBitCount = Load16(p, 14);
      header.biClrUsed = Load32(p, 32);
      const int colors = header.biClrUsed ? static_cast<int>(std::min<DWORD>(header.biClrUsed, INT32_MAX))
                                          : DefaultColorCount(header.biBitCount);
      const bool sane = header.biWidth > 0 && header.biHeight > 0 && IsReadableBitCount(header.biBitCount);
      // For a refused header the height counts as 0, so the meaningless stride of a negative width
      // drops out of the sum.
      const uint64_t needed =
          kInfoHeaderSize + 4 * static_cast<uint64_t>(colors) +
          static_cast<uint64_t>(sane ? header.biHeight : 0) * StrideOf(header.biWidth, header.biBitCount);
      if (sane && needed <= held && CreateFromHeader(header)) {
        // The block without its file header is exactly the needed size, which was checked against
        // the data held.
        std::memcpy(m_pBlock + kFileHeaderSize, p, static_cast<size_t>(m_nBlockSize) - kFileHeaderSize);
        // The copied header can still say 0 colours used or carry a resolution, so the headers are
        // written again to match the block.
        WriteHeaders();
        ok = TRUE;
      }
    }
    // The data belongs to the clipboard, so it is unlocked but not freed.
    GlobalUnlock(data);
  }
  CloseClipboard();
  return ok;
}

BOOL CDibImage::CopyToClipboard(HWND owner) const {
  if (IsEmpty()) return FALSE;
  const size_t bytes = static_cast<size_t>(m_nBlockSize) - kFileHeaderSize;
  // The clipboard takes over the memory it is given, so it gets a movable copy and the image keeps
  // its own block.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes);
  if (!copy) return FALSE;
  void* p = GlobalLock(copy);
  std::memcpy(p, m_pBlock + kFileHeaderSize, bytes);
  GlobalUnlock(copy);
  if (!OpenClipboard(owner)) {
    GlobalFree(copy);
    return FALSE;
  }
  EmptyClipboard();
  const BOOL ok = SetClipboardData(CF_DIB, copy) != nullptr;
  // After a successful SetClipboardData the system owns the copy and it must not be freed here.
  // After a refusal it is still ours.
  if (!ok) GlobalFree(copy);
  CloseClipboard();
  return ok;
}
