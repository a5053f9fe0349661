// Fuzzes counters files: the input becomes a counters file in the user's counter folder of a
// scratch root, which a persistent counter reads its value from and writes its stepped value
// back to (and the labels printed at it, of a counter with two labels a step). Any crash,
// overflow or read past the value is the finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "spool/CounterStore.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

std::unique_ptr<BYTE[]> MakeDevMode() {
  return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
}

std::string g_file;  // the counters file the input becomes

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QvSetSystemRoot(QvFuzzScratchDir());
  CDev dev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode());
  CCounterStore(dev).Check(u"fuzz.ini", u"Serial");  // makes the user's folder
  std::string user;
  QvNameToLinux(QvThreadUser(), user);
  g_file = QvSystemRootLinux() + "/ProgramData/qvdriver/Counters/" + user + "/fuzz.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDev dev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode());
  if (FILE* f = std::fopen(g_file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  SCounterData counter;
  counter.nType = COUNTER_PERSISTENT;
  counter.strFile = u"fuzz.ini";
  counter.strKey = u"Serial";
  counter.nDigits = 6;
  counter.nStep = 7;
  counter.nPerStep = 2;
  CStringW text;
  // The labels of a page of three copies and of one: the file is read and moved each time.
  if (dev.ReserveCounter(&counter, 3)) dev.FormatCounter(&counter, text);
  dev.StepCounter(&counter, 3);
  if (dev.ReserveCounter(&counter, 1)) dev.FormatCounter(&counter, text);
  return 0;
}
