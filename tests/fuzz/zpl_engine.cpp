// Fuzz target of the ZPL engine's readers of outside bytes: device modes handed in by the
// driver (checked reading, then the round trip through writing), the user's profile text, the
// packed bitmaps of D_PrintDIB with their cropping and trimming, read whole and where they lie,
// and the driver's list of the fonts a printer holds with the answer written from it. The engine
// module is a separate shared object, so its reader sources are compiled in here.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "modules/zpl/ZplBitmap.cpp"
#include "modules/zpl/ZplDevMode.cpp"
#include "modules/zpl/ZplFontList.cpp"
#include "modules/zpl/ZplModels.cpp"
#include "modules/zpl/ZplProfile.cpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckRanges(const SZplSettings& s, const SZplModel& m) {
  Check(s.nPaperWidth >= m.nMinWidth && s.nPaperWidth <= m.nMaxWidth);
  Check(s.nPaperLength >= m.nMinLength && s.nPaperLength <= CZplModels::LongestLabel(m));
  Check(s.nLabelCopies >= 1 && s.nLabelCopies <= CZplDevMode::kMaxLabelCopies);
  Check(s.nJobCopies >= 1 && s.nJobCopies <= CZplDevMode::kMaxJobCopies);
  Check(s.nDarkness >= -1 && s.nDarkness <= 30);
  Check(s.nPrintSpeed == 0 || (s.nPrintSpeed >= m.nMinSpeed && s.nPrintSpeed <= m.nMaxSpeed));
  Check(s.nPaperSupport >= 1 && s.nPaperSupport <= 3);
  Check(s.nPrintWidth >= 0 && s.nPrintWidth <= m.nHeadWidthDots);
}

void DevMode(const uint8_t* data, size_t size, const SZplModel& m) {
  const SZplSettings defaults = CZplDevMode::Defaults(m, nullptr);
  // The reader gets a copy of exactly the input, so any read past it is caught.
  std::vector<uint8_t> copy(data, data + size);
  const SZplSettings s = CZplDevMode::Accept(copy.data(), copy.size(), m, defaults);
  CheckRanges(s, m);
  Check(CZplDevMode::Validate(s, m, defaults) == s);
  SZplDevMode written;
  CZplDevMode::Write(s, m, &written);
  Check(CZplDevMode::Accept(reinterpret_cast<const BYTE*>(&written), sizeof(written), m, defaults) == s);
}

void Profile(const uint8_t* data, size_t size, const SZplModel& m) {
  CZplProfile profile;
  profile.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckRanges(CZplDevMode::Defaults(m, &profile), m);
}

void Dib(const uint8_t* data, size_t size) {
  if (size < 4) return;
  // The reader gets a copy of exactly the input and its true length, so any read past it is
  // caught. Small pictures only.
  std::vector<uint8_t> dib(data + 3, data + size);
  if (dib.size() >= 12) {
    int32_t w = 0, h = 0;
    std::memcpy(&w, &dib[4], 4);
    std::memcpy(&h, &dib[8], 4);
    w = static_cast<int32_t>(static_cast<uint32_t>(w) % 512);
    h = static_cast<int32_t>(static_cast<uint32_t>(h) % 512) - 256;
    std::memcpy(&dib[4], &w, 4);
    std::memcpy(&dib[8], &h, 4);
  }
  const DWORD rops[] = {SRCCOPY, NOTSRCCOPY, SRCAND, 0x00660046};
  const DWORD rop = rops[data[2] % 4];
  CZplBitmap image;
  if (!CZplBitmap::FromPackedDib(dib.data(), dib.size(), nullptr, rop, image)) return;
  CZplDib view;
  Check(CZplDib::Open(dib.data(), dib.size(), nullptr, rop, view));
  int x = static_cast<int8_t>(data[1]) * 3, y = static_cast<int8_t>(data[0]) * 3;
  const int x0 = x, y0 = y;
  CZplBitmap before = image;
  image.CropAndTrim(x, y);
  // The view's ink bounds and the part cut from it are the trimmed picture.
  RECT ink;
  const bool found = view.InkBounds(std::max(0, -x0), std::max(0, -y0), ink);
  Check(found == !image.IsEmpty());
  if (image.IsEmpty()) return;
  Check(x >= 0 && y >= 0);
  Check(ink.left == x - x0 && ink.top == y - y0 && ink.right - ink.left == image.Width() &&
        ink.bottom - ink.top == image.Height());
  const CZplBitmap part = view.Extract(ink.left, ink.top, image.Width(), image.Height());
  Check(std::memcmp(part.Rows(), image.Rows(), static_cast<size_t>(image.BytesPerRow()) * image.Height()) == 0);
  // The trimmed picture holds the black dots of the original that lie on the label.
  for (int yy = 0; yy < image.Height(); ++yy)
    for (int xx = 0; xx < image.Width(); ++xx)
      Check(image.Pixel(xx, yy) == before.Pixel(xx + x - x0, yy + y - y0));
}

void FontList(const uint8_t* data, size_t size) {
  // The list block is exactly the input; the faces sent are a few names, some in the block.
  std::vector<uint8_t> block(data, data + size);
  const std::vector<std::u16string> sent = {u"DejaVu Sans", u"dejavu serif bold", std::u16string(120, u'A'), u""};
  const auto fresh = CZplFontList::NotListed(block.data(), block.size(), sent);
  if (!fresh) return;
  Check(fresh->size() <= sent.size());
  // The answer block is as large as the driver makes it for that count, no larger.
  std::vector<uint8_t> answer(EngineFontAnswerSize(static_cast<int>(fresh->size())));
  CZplFontList::WriteAnswer(*fresh, answer.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const SZplModel& model = CZplModels::At(data[1] % CZplModels::Count());
  switch (data[0] % 4) {
    case 0: DevMode(data + 2, size - 2, model); break;
    case 1: Profile(data + 2, size - 2, model); break;
    case 2: Dib(data + 2, size - 2); break;
    default: FontList(data + 2, size - 2); break;
  }
  return 0;
}
