// The device-mode block reader: any bytes, walked as the graphics module walks a block (header
// words, the sections, every device font with its tables, the barcode types), then read into the
// graphics stand-in's render options, which refuses what does not fit.
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "abi/GdiDevMode.h"
#include "modules/grx/BlockOptions.h"
#include "modules/grx/GrxError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGdiDevModeReader reader({data, size});
  if (!reader.Valid()) return 0;
  volatile size_t sink = 0;
  using namespace gdidm;
  for (auto [offset, count, element] : {std::tuple{kHdrPicturesOffset, kHdrPictureCount, kPictureSize},
                                        std::tuple{kHdrSubstOffset, kHdrSubstCount, kFontSubstSize},
                                        std::tuple{kHdrCounterFontsOffset, kHdrCounterFontCount, kCounterFontSize}}) {
    if (auto part = reader.Section(offset, count, element)) sink = sink + part->size();
  }
  for (int i = 0; i < reader.FontCount(); ++i)
    if (auto font = reader.Font(i)) {
      sink = sink + GdiFieldText(font->Entry.subspan(kDfFaceName, 64)).size() + font->Widths.size() +
             font->Magnifications.size();
    }
  for (int t = 0; t < kMaxBarcodeTypes; ++t) sink = sink + reader.BarcodeType(t).size();
  sink = sink + reader.AppDevMode().size() + reader.Halftone().size();
  try {
    const grx::SRenderOptions o = grx::RenderOptionsFromBlock({data, size}, nullptr);
    sink = sink + o.DeviceFonts.size() + o.DevMode.size();
  } catch (const grx::CGrxError&) {
  }
  return 0;
}
