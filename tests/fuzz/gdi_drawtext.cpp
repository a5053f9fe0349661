// Fuzzes the text and region calls of the layer's drawing: DrawTextW with a format, rectangle
// and text from the input (prefixes, line ends, tabs, ellipses, word breaks, measuring and
// drawing), ExtTextOutW with the same text and per-character spacing, and CombineRgn of
// rectangles from the input in every mode, selected as the clipping region. Any read outside
// the text, undefined arithmetic or crash is the finding.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint32_t Take32() {
    uint32_t v = 0;
    for (int i = 0; i < 4 && n > 0; ++i, ++p, --n) v |= static_cast<uint32_t>(*p) << (8 * i);
    return v;
  }
  int16_t Take16() { return static_cast<int16_t>(Take32() & 0xFFFF); }
};

HDC dc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dc = QvCreateSurfaceDC(64, 48);
  SelectObject(dc, CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const UINT format = in.Take32();
  RECT r{in.Take16(), in.Take16(), in.Take16(), in.Take16()};
  const int mode = static_cast<int>(in.Take32() % 7);
  RECT a{in.Take16(), in.Take16(), in.Take16(), in.Take16()};
  RECT b{in.Take16(), in.Take16(), in.Take16(), in.Take16()};
  std::u16string text(in.n / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), in.p, text.size() * 2);

  HRGN ra = CreateRectRgnIndirect(&a), rb = CreateRectRgnIndirect(&b), rd = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(rd, ra, rb, mode);
  CombineRgn(rd, rd, ra, RGN_XOR);
  SelectClipRgn(dc, (format & 1) ? rd : nullptr);
  RECT box = r;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
  box = r;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format | DT_CALCRECT);
  std::vector<INT> dx(text.size(), static_cast<INT>(format >> 24) - 128);
  ExtTextOutW(dc, r.left, r.top, format & (ETO_OPAQUE | ETO_CLIPPED), &r, text.c_str(), static_cast<UINT>(text.size()),
              (format & 2) ? dx.data() : nullptr);
  SelectClipRgn(dc, nullptr);
  DeleteObject(ra), DeleteObject(rb), DeleteObject(rd);
  return 0;
}
