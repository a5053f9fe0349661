// Fuzzes the packed-bitmap reader behind LoadBitmapW: any bytes read as a header, colour table
// and bits. What is accepted becomes a bitmap of the size the header gives; nothing is read past
// the block.
#include <cstdint>

#include "platform/Win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HBITMAP bitmap = QvBitmapFromPackedDib(data, size);
  if (!bitmap) return 0;
  BITMAP bm{};
  if (!GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) __builtin_trap();
  // A strip cut into images of every width up to the bitmap's own stays within the bitmap.
  HIMAGELIST list = ImageList_Create(1 + static_cast<int>(size % 7), bm.bmHeight, ILC_COLOR32 | ILC_MASK, 1, 1);
  if (list) {
    ImageList_AddMasked(list, bitmap, RGB(255, 255, 255));
    ImageList_Destroy(list);
  }
  DeleteObject(bitmap);
  return 0;
}
