// Fuzzes the graphics stand-in's inputs. The first byte chooses what the rest is:
//   0: a label description (its image files do not exist);
//   1: an image file (PNG or BMP);
//   2: a label description, a NUL, then the bytes every image item of it reads.
// A refusal must come as CGrxError; an accepted label on a small page is rendered, and its stream
// must split into whole records that end with ENDDOC.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

uint32_t U32(const std::vector<uint8_t>& b, size_t off) {
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

void RenderSmall(const grx::CLabelDescription& label) {
  grx::SRenderOptions o;
  o.nDpiX = 50;
  o.nDpiY = 60;
  o.nBandHeight = 16;
  const grx::CPageGeometry page = label.GetPageGeometry(o);
  if (int64_t{page.GetWidth()} * page.GetHeight() > (int64_t{1} << 20) || label.GetCopies() > 3) return;
  const std::vector<uint8_t> s = label.Render(o);
  size_t pos = 0;
  uint32_t last = 0;
  while (pos < s.size()) {
    Check(s.size() - pos >= 8);
    const uint32_t len = U32(s, pos + 4);
    Check(len % 4 == 0 && s.size() - pos - 8 >= len);
    last = U32(s, pos);
    pos += 8 + len;
  }
  Check(last == grx::DRVOUT_ENDDOC);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    if (mode == 1) {
      const grx::CGrayImage image = grx::CGrayImage::Decode(std::vector<uint8_t>(data + 1, data + size));
      Check(image.GetWidth() > 0 && image.GetHeight() > 0);
      // A streamed picture's data is read with its rows: the first ones, and the first again.
      for (int y = 0; y < std::min(image.GetHeight(), 64); ++y) image.GetGrayRow(y);
      image.GetGrayRow(0);
      if (image.HasBitRows())
        for (int y : {std::min(image.GetHeight(), 64) - 1, 0}) image.GetBitRow(y);
      return 0;
    }
    std::string_view json = rest;
    std::vector<uint8_t> imageBytes;
    if (mode == 2) {
      const size_t nul = rest.find('\0');
      json = rest.substr(0, nul);
      if (nul != std::string_view::npos) imageBytes.assign(rest.begin() + nul + 1, rest.end());
    }
    const grx::CLabelDescription label =
        grx::CLabelDescription::Parse(json, [&](const std::string&) -> std::vector<uint8_t> {
          if (mode == 0) throw grx::CGrxError("no such file");
          return imageBytes;
        });
    RenderSmall(label);
  } catch (const grx::CGrxError&) {
  }
  return 0;
}
