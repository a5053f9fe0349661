// Bitmap bands through the engine: the rows of one band rectangle are gathered bottom-up in
// the device's band image and handed to the engine's D_PrintDIB as one packed bitmap (info
// header, two colours, rows) after the last row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"

namespace {

constexpr int kRopSrcCopy = 0xcc0020;
// The 40-byte info header and the two colour entries that precede the rows.
constexpr int kPackedHeaderSize = 48;
static_assert(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) == kPackedHeaderSize);

}  // namespace

int CDevVX::DeviceBitmap(const BYTE* row, const RECT& deviceRect, POINT, int rowCount, int rowLength, int rowIndex) {
  const int width = deviceRect.right - deviceRect.left;
  const int height = deviceRect.bottom - deviceRect.top;
  if (rowIndex == 0) {
    BandImage.Free();
    // An image that cannot be made drops the band's rows; its last row answers 0.
    if (width > 0 && height > 0 && BandImage.Create(width, height, 1, 2)) {
      BandImage.SetBlackWhitePalette();
      BandImage.Fill(0);
    } else {
      BandImage.Free();
    }
  }
  const bool last = rowIndex >= rowCount - 1;
  if (BandImage.IsEmpty()) return last ? 0 : 1;

  const int imageHeight = BandImage.GetHeight();
  if (row && rowIndex >= 0 && rowIndex < imageHeight && rowLength > 0) {
    // A row wider than the image is cut to the image's row stride.
    const int bytes = std::min((rowLength + 7) / 8, BandImage.GetWidthBytes());
    std::memcpy(BandImage.GetRow(imageHeight - 1 - rowIndex), row, static_cast<size_t>(bytes));
  }
  if (!last) return 1;

  // The packed bitmap: info header and colour table of the image, then its stored rows.
  const size_t rowsSize = static_cast<size_t>(imageHeight) * static_cast<size_t>(BandImage.GetWidthBytes());
  std::vector<BYTE> packed(kPackedHeaderSize + rowsSize);
  std::memcpy(packed.data(), BandImage.GetInfoHeader(), kPackedHeaderSize);
  std::memcpy(packed.data() + kPackedHeaderSize, BandImage.GetBits(), rowsSize);
  // The rows' size travels in the header (biSizeImage), so the engine reads no further.
  const uint32_t sizeImage = static_cast<uint32_t>(rowsSize);
  std::memcpy(packed.data() + 20, &sizeImage, sizeof(sizeImage));
  SIZE size = BandImage.GetSize();
  BandImage.Free();
  if (!pEngine || !hJob) return 0;
  POINT position = {deviceRect.left, deviceRect.top};
  return pEngine->PrintDIB(hJob, &position, &size, packed.data(), kRopSrcCopy) >= 0 ? 1 : 0;
}
