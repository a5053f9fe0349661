// Fuzzes counters files: the input becomes a scratch counters file that a persistent counter
// reads its value from and writes its stepped value back to. Any crash, overflow or read past
// the value is the finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scratch = "/tmp/qv-fuzz-counters-file-" + std::to_string(getpid()) + ".ini";
  if (FILE* f = std::fopen(scratch.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CDev dev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(),
           std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize)));
  SCounterData counter;
  counter.nType = COUNTER_PERSISTENT;
  counter.strFile = QvPathFromLinux(scratch);
  counter.strKey = u"Serial";
  counter.nDigits = 6;
  counter.nStep = 7;
  CStringW text;
  dev.FormatCounter(&counter, text);
  dev.StepCounter(&counter, 3);
  dev.FormatCounter(&counter, text);
  return 0;
}
