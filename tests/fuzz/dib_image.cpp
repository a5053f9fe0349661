// Fuzzes the packed bitmap's readers: any bytes read as a bitmap file with and without a file
// header, and handed in as clipboard data. Whatever is accepted must describe a block that
// holds its headers, colour table and every row; then every pixel is read, the image is turned,
// flipped, drawn and written back, and a second read of what was written gives the same block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Win.h"
#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Gdi.h"
#include "util/DibImage.h"

namespace {

volatile uint32_t g_sink;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void Exercise(CDibImage& image) {
  const int64_t w = image.GetWidth(), h = image.GetHeight(), stride = image.GetWidthBytes();
  const int64_t colors = image.GetColorCount();
  Check(w >= 0 && h >= 0 && colors >= 0);
  Check(stride == ((w * image.GetBitCount() + 31) / 32) * 4);
  Check(54 + 4 * colors + h * stride <= image.GetBlockSize());
  Check(image.GetBits() == image.GetBlock() + 54 + 4 * colors);
  if (h > 0) Check(image.GetRow(static_cast<int>(h - 1)) + stride <= image.GetBlock() + image.GetBlockSize());
  uint32_t sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sum += image.GetPixel(y, x) + image.GetPixelColor(y, x);
  g_sink = sum;

  // Bounded work: the turns allocate about the image's own size.
  if (w * h <= 1 << 16) {
    CDibImage turned;
    for (int code = 1; code < 4; ++code) {
      Check(turned.RotateQuadrant(image, code));
      Check(turned.GetWidth() == ((code & 1) ? h : w));
    }
    if (w * h <= 1 << 12) turned.RotateAngle(image, 33.0);
    HDC dc = QvCreateSurfaceDC(16, 16);
    image.Draw(dc, POINT{-3, 2}, SIZE{20, -9});
    DeleteDC(dc);
  }
  image.FlipVertical();

  CMemFile out;
  Check(image.Write(out));
  out.SeekToBegin();
  CDibImage again;
  Check(again.Read(out, TRUE));
  Check(again.GetBlockSize() == image.GetBlockSize() &&
        std::memcmp(again.GetBlock(), image.GetBlock(), static_cast<size_t>(image.GetBlockSize())) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  bytes.reserve(1);  // a buffer address even for no bytes
  for (BOOL withHeader : {TRUE, FALSE}) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CDibImage image;
    if (image.Read(file, withHeader))
      Exercise(image);
    else
      Check(image.IsEmpty());
  }

  // The same bytes as the clipboard's CF_DIB data.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!mem) return 0;
  if (size) std::memcpy(GlobalLock(mem), data, size), GlobalUnlock(mem);
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    if (!SetClipboardData(CF_DIB, mem)) GlobalFree(mem);
    CloseClipboard();
  } else {
    GlobalFree(mem);
  }
  CDibImage pasted;
  if (pasted.PasteFromClipboard(nullptr)) Exercise(pasted);
  return 0;
}
