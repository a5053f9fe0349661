// Bitmap bands through the engine: the rows of one band rectangle are gathered bottom-up
// straight into one packed bitmap (info header, two colours, rows), handed to the engine's
// D_PrintDIB after the last row; a rectangle of whole page rows is handed over where it lies.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"

namespace {

constexpr int kRopSrcCopy = 0xcc0020;
// The 40-byte info header and the two colour entries that precede the rows.
constexpr int kPackedHeaderSize = 48;
static_assert(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) == kPackedHeaderSize);

}  // namespace

namespace {

// The info header and colours of a packed 1-bit bitmap of that size (a negative height for rows
// top down): colour 0 black, colour 1 white, the rows' size in biSizeImage so that the engine
// reads no further.
void WritePackedHeader(BYTE* at, int width, int height, size_t rowsSize) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 1;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(rowsSize);
  header.biClrUsed = 2;
  std::memcpy(at, &header, sizeof(header));
  const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::memcpy(at + sizeof(header), colours, sizeof(colours));
}

}  // namespace

int CDevVX::DeviceBitmapRows(BYTE* rows, int stride, const RECT& deviceRect) {
  const int width = deviceRect.right - deviceRect.left;
  const int height = deviceRect.bottom - deviceRect.top;
  if (!rows || width <= 0 || height <= 0 || static_cast<size_t>(stride) != (static_cast<size_t>(width) + 31) / 32 * 4)
    return -1;
  const size_t rowsSize = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (rowsSize > UINT32_MAX - kPackedHeaderSize) return -1;
  if (!pEngine || !hJob) return 0;
  BYTE* const packed = rows - kPackedHeaderSize;
  BYTE saved[kPackedHeaderSize];
  std::memcpy(saved, packed, sizeof(saved));
  WritePackedHeader(packed, width, -height, rowsSize);
  POINT position = {deviceRect.left, deviceRect.top};
  SIZE size = {width, height};
  const int answer = pEngine->PrintDIB(hJob, &position, &size, packed, kRopSrcCopy);
  std::memcpy(packed, saved, sizeof(saved));
  return answer >= 0 ? 1 : 0;
}

int CDevVX::DeviceBitmap(const BYTE* row, const RECT& deviceRect, POINT, int rowCount, int rowLength, int rowIndex) {
  const int width = deviceRect.right - deviceRect.left;
  const int height = deviceRect.bottom - deviceRect.top;
  const size_t stride = (static_cast<size_t>(std::max(width, 0)) + 31) / 32 * 4;
  if (rowIndex == 0) {
    BandBitmap.clear();
    BandBitmap.shrink_to_fit();
    // A bitmap that cannot be made drops the band's rows; its last row answers 0.
    const size_t rowsSize = stride * static_cast<size_t>(std::max(height, 0));
    if (width > 0 && height > 0 && rowsSize <= UINT32_MAX - kPackedHeaderSize) {
      try {
        BandBitmap.assign(kPackedHeaderSize + rowsSize, 0);
      } catch (const std::bad_alloc&) {
        BandBitmap.clear();
      }
    }
    if (!BandBitmap.empty()) WritePackedHeader(BandBitmap.data(), width, height, rowsSize);
  }
  const bool last = rowIndex >= rowCount - 1;
  if (BandBitmap.empty()) return last ? 0 : 1;

  if (row && rowIndex >= 0 && rowIndex < height && rowLength > 0) {
    // A row wider than the bitmap is cut to its row stride; stored row 0 is the band's last.
    const size_t bytes = std::min((static_cast<size_t>(rowLength) + 7) / 8, stride);
    std::memcpy(BandBitmap.data() + kPackedHeaderSize + stride * static_cast<size_t>(height - 1 - rowIndex), row, bytes);
  }
  if (!last) return 1;

  const std::vector<BYTE> packed = std::move(BandBitmap);
  BandBitmap.clear();
  if (!pEngine || !hJob) return 0;
  POINT position = {deviceRect.left, deviceRect.top};
  SIZE size = {width, height};
  return pEngine->PrintDIB(hJob, &position, &size, packed.data(), kRopSrcCopy) >= 0 ? 1 : 0;
}
