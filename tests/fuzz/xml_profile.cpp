// Fuzzes the XML driver profile: the input becomes the profile file an application names, and a
// device whose model lists its engine names merges itself into it (and saves it) twice. A crash,
// a read out of bounds or a leak is the finding; a parser error raised for a missing element is
// the expected answer to many inputs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/FontDatabase.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

const WCHAR* const kNames[] = {u"LM-203", u"LM-300", nullptr};
const SResolutionEntry kResolutions[] = {{203, 203, 2540, 2540, 203, 203, 0}, {300, 300, 2540, 2540, 300, 300, 0}};

class CFuzzDev : public CDev {
 public:
  CFuzzDev() : CDev(Model(), std::make_unique<SPrnProp>(), DevMode()) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    strPrinterName = u"Fuzz 'printer'";
    for (int i = 0; i < 3; ++i) {
      SFontDat* f = CFontDatabase::NewFont();
      lstrcpynW(f->lf.lfFaceName, i == 2 ? u"Mono" : u"Swiss", LF_FACESIZE);
      f->lf.lfHeight = 20 + i;
      f->lf.lfWidth = 10;
      f->Ascent = 16;
      lstrcpynW(f->LmFont, u"A", 32);
      f->Translation = -1;
      f->nKind = kFontKindResident;
      pFontDatabase->Add(f);
    }
  }
  BOOL BuildFontDatabase() override { return TRUE; }

 private:
  static std::unique_ptr<SModelDescriptor> Model() {
    auto m = GetModelDescriptor("XX");
    m->pEngineNames = kNames;
    m->pResolutions = kResolutions;
    m->nResolutions = 2;
    return m;
  }
  static std::unique_ptr<BYTE[]> DevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

std::string scratch;  // the profile file the input becomes

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = QvFuzzScratchDir() + "/profile.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(scratch.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const CStringW path = QvPathFromLinux(scratch);
  for (int run = 0; run < 2; ++run) {
    CFuzzDev dev;
    try {
      dev.GenerateXmlProfile(path.GetString());
    } catch (const std::exception&) {
      break;  // the profile lacks an element the merge needs
    }
  }
  QvClearMessageBoxLog();
  return 0;
}
