// Fuzzes the device text output: arbitrary TEXTOUT bodies decoded, loaded into a text item and
// printed on a base device with a small font database (a fixed-pitch font, a variable-pitch
// font with a width table and a font with a glyph set), under the page rotation and origin the
// first input byte chooses; then the item's extent and metrics, and a font choice for a logical
// font read from the input. Any read outside the body or the glyph array, undefined arithmetic
// or crash is the finding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "driver/Dev.h"
#include "platform/Win.h"
#include "abi/RecordStream.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"

namespace {

class CFuzzDev : public CDev {
 public:
  CFuzzDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    CFontDatabase* db = pFontDatabase.get();
    AddFont(u"Mono", 24, 10, 20, 1, XFormMagnRot90);

    SFontDat* variable = AddFont(u"Prop", 30, 12, 24, 2, XFormScaleRot90);
    variable->lf.lfPitchAndFamily = 2;
    variable->nFirstWidthChar = 32;
    variable->nWidths = 96;
    variable->pWidths = static_cast<WORD*>(db->NewBlock(96 * sizeof(WORD)));
    for (int i = 0; i < 96; ++i) variable->pWidths[i] = static_cast<WORD>(4 + i % 13);

    std::vector<SFontTransTableRun> runs(2);
    runs[0].nFirst = 65;
    runs[0].nCount = 3;
    for (DWORD c : {0x100u, 0x101u, 0xFFFFFFFFu}) runs[0].Codes.Add(c);
    runs[1].nFirst = 0xFFF0;
    runs[1].nCount = 40;  // runs past the 16-bit range
    AddGlyphSet(db, runs);
    SFontDat* translated = AddFont(u"Mono", 12, 6, 10, 4, XFormScaleIso);
    translated->Translation = 0;

    PrintableSize = SIZE{800, 600};
    PrintableRect = RECT{0, 0, 800, 600};
  }
  BOOL BuildFontDatabase() override { return TRUE; }

 private:
  SFontDat* AddFont(LPCWSTR face, int height, int width, int ascent, int kind, int xform) {
    SFontDat* f = qvtest::AddTestFont(*pFontDatabase, face, height, width, ascent, kind);
    f->InternalLeading = height / 8;
    f->nMaxCharWidth = width * 2;
    f->XFormCaps = xform;
    return f;
  }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

std::unique_ptr<CFuzzDev> g_dev;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dev = std::make_unique<CFuzzDev>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CFuzzDev& dev = *g_dev;
  const uint8_t control = data[0];
  ++data;
  --size;
  dev.nPageRotation = control & 3;
  dev.PageOrigin = POINT{(control & 4) ? -40 : 12, (control & 8) ? 2147483000 : -7};
  dev.pModel->dwFontFlags = (control & 16) ? 0x400 : 0;

  const std::span<const BYTE> body(data, size);
  auto record = DecodeTextRecord(body);
  if (record) {
    STextData item;
    dev.LoadTextData(item, *record);
    dev.OutputText(&item);
    SIZE extent;
    dev.GetTextExtent(extent, &item);
    TEXTMETRICW metrics;
    dev.GetDeviceFontMetrics(&item, metrics);
  }

  // A logical font from the input's last bytes chooses a device font and lays out a text.
  CRecordReader reader(body);
  if (size >= kLogFontSize) {
    if (auto lf = reader.LogFont(size - kLogFontSize)) {
      STextData built;
      dev.ChooseDeviceFont(&built, &*lf);
      WCHAR text[LF_FACESIZE + 1] = {};
      std::memcpy(text, lf->lfFaceName, sizeof(lf->lfFaceName));
      dev.SetTextGlyphs(&built, text, lf->lfWidth, POINT{lf->lfEscapement, lf->lfOrientation});
      dev.PrintTextItem(&built);
    }
  }
  return 0;
}
