// Fuzzes label descriptions with the printer's own items (text, barcodes, lines, boxes),
// rendered against a fixed set of device fonts and barcode names. A refusal must come as
// CGrxError; an accepted label's stream must split into whole records, and every TEXTOUT and
// ESCAPE record in it must decode with the despooler's decoders, its barcode and line inputs
// being whole records.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "abi/RecordStream.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

uint32_t U32(const std::vector<uint8_t>& b, size_t off) {
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

grx::SRenderOptions Options() {
  grx::SRenderOptions o;
  o.nDpiX = 203;
  o.nDpiY = 203;
  o.nBandHeight = 64;
  grx::SDeviceFont d;
  d.strFace = u"ZPL D";
  d.nHeight = 18;
  d.nAscent = 15;
  d.nAveWidth = 12;
  d.nXFormCaps = grx::kXFormMagnRot90;
  d.Magnifications = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  grx::SDeviceFont z;
  z.strFace = u"ZPL 0";
  z.nHeight = 1000;
  z.nAscent = 800;
  z.nAveWidth = 440;
  z.nXFormCaps = grx::kXFormScaleIsoRot90;
  z.bVariablePitch = true;
  z.nFirstWidthChar = 32;
  z.Widths.assign(224, 500);
  grx::SDeviceFont odd;  // a degenerate font must not upset the arithmetic
  odd.strFace = u"Odd";
  odd.nXFormCaps = 77;
  o.DeviceFonts = {d, z, odd};
  o.BarcodeTypeNames = {{9, u"Code 128"}, {23, u"EAN-13"}, {4, u"Code 39"}};
  return o;
}

grx::SRenderOptions options;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  options = Options();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  try {
    const grx::CLabelDescription label = grx::CLabelDescription::Parse(
        json, [](const std::string&) -> std::vector<uint8_t> { throw grx::CGrxError("no images"); });
    const grx::CPageGeometry page = label.GetPageGeometry(options);
    if (int64_t{page.GetWidth()} * page.GetHeight() > (int64_t{1} << 22) || label.GetCopies() > 2) return 0;
    const std::vector<uint8_t> s = label.Render(options);
    size_t pos = 0;
    while (pos < s.size()) {
      Check(s.size() - pos >= 8);
      const uint32_t command = U32(s, pos), len = U32(s, pos + 4);
      Check(len % 4 == 0 && s.size() - pos - 8 >= len);
      const std::span<const BYTE> body(s.data() + pos + 8, len);
      if (command == DRVOUT_TEXTOUT) {
        const auto text = DecodeTextRecord(body);
        Check(text.has_value() && text->Header.nGlyphs > 0);
      } else if (command == DRVOUT_ESCAPE) {
        const auto esc = DecodeEscapeRecord(body);
        Check(esc.has_value() && esc->pInput != nullptr);
        if (esc->nEscape == 131) Check(esc->nInputSize == 17);
        if (esc->nEscape == 143) Check(esc->nInputSize >= 61 && esc->nInputSize == 61u + (esc->pInput[37] | (esc->pInput[38] << 8)));
      }
      pos += 8 + len;
    }
  } catch (const grx::CGrxError&) {
  }
  return 0;
}
