// Any bytes as the model's font-cartridge file: the cartridge and face enumerations end, split
// every item, and loading the fonts of every cartridge the file names adds only completed
// records of kind 2 whose slot is the inserted cartridge's.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/Dev.h"
#include "driver/FontDatabase.h"
#include "driver/ModelDescriptor.h"
#include "platform/files/Paths.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

class CCartridgeDev : public CDev {
 public:
  CCartridgeDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {}
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  BOOL FindDataFile(CFileName& path, LPCWSTR) override {
    path = CFileName(u"C:\\fuzz.cfd");
    return TRUE;
  }
};

std::string g_root;

}  // namespace

// The file lies in a system root of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = QvFuzzScratchDir();
  QvSetSystemRoot(g_root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_root + "/fuzz.cfd", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CCartridgeDev dev;
  CStringW name, help, face;
  int cartridges = 0;
  for (; dev.GetFontCartridge(cartridges, name, help); ++cartridges) {
    if (cartridges > 100000) abort();
    if (name.Find(u'^') >= 0) abort();
    SPrnFontCartridge cart = {};
    cart.nSlot = cartridges;
    for (int i = 0; i < name.GetLength() && i < 31; ++i) cart.szName[i] = name[i];
    dev.pPrnProp->FontCarts.AddRecord(cart);
  }
  for (int n = 0; n < cartridges && n < 8; ++n)
    for (int k = 0; dev.GetCartridgeFontName(n, k, face); ++k)
      if (k > 100000) abort();
  CFontDatabase db;
  dev.LoadCartridgeFonts(&db);
  for (INT_PTR i = 0; i < db.GetSize(); ++i) {
    const SFontDat& font = *db.GetAt(i);
    if (font.nKind != kFontKindCartridge || font.nSourceIndex < 0 || font.nSourceIndex >= cartridges) abort();
    if (font.lf.lfFaceName[31] || font.Translation != -1) abort();
  }
  return 0;
}
