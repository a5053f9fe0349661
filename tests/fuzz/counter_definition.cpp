// Fuzzes counter definitions: the input is one DEFINECOUNTER record with its names, then the
// copies of three page ends. The counter is defined, printed in a hand-made font and stepped;
// persistent counters use one scratch counters file, never a name from the input. Any read
// outside the record, overflow in the stepping arithmetic or crash is the finding.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

class CFuzzDev : public CDev {
 public:
  CFuzzDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {
    PrintableSize = SIZE{800, 600};
    PrintableRect = RECT{0, 0, 800, 600};
    pFontDatabase = std::make_unique<CFontDatabase>();
    SFontDat* f = CFontDatabase::NewFont();
    lstrcpynW(f->lf.lfFaceName, u"Mono", LF_FACESIZE);
    f->lf.lfHeight = 24;
    f->lf.lfWidth = 10;
    f->Ascent = 20;
    f->Translation = -1;
    f->FirstChar = 32;
    f->LastChar = 126;
    pFontDatabase->Add(f);
    bPageOpen = 1;
  }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  BOOL BuildFontDatabase() override { return TRUE; }
};

CStringW g_scratchFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_scratchFile = QvPathFromLinux(QvFuzzScratchDir() + "/counters.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  int16_t copies[3];
  std::memcpy(copies, data, sizeof(copies));
  const size_t recordSize = size - 6;
  std::unique_ptr<BYTE[]> record = recordSize ? std::make_unique<BYTE[]>(recordSize) : nullptr;
  if (recordSize) std::memcpy(record.get(), data + 6, recordSize);
  auto definition = DecodeCounterDefRecord(record.get(), static_cast<DWORD>(recordSize));
  if (!definition) return 0;
  definition->strFileName = g_scratchFile.ToAnsi();

  CFuzzDev dev;
  dev.DefineCounter(*definition);
  for (int16_t c : copies) {
    dev.NumberCounters();
    dev.PrintCounters();
    dev.StepCounters(c % 64);
  }
  return 0;
}
