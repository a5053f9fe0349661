// What the fuzz targets that run the built driver share: a temporary system root with the driver
// installed as qvprint installs it and one printer of its first model on /dev/null.
#pragma once

#include <string>

#include "platform/Win.h"
#include "platform/spooler/Spooler.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tools/qvprint/Qvprint.h"

// False when the driver or the printer cannot be made. The root is the run's scratch folder.
inline bool MakeBuiltPrinter(const char16_t* printerName) {
  QvSetSystemRoot(QvFuzzScratchDir());
  QvSetCurrentUser(u"fuzz");
  std::u16string driver;
  try {
    for (const SInstalledModel& m : InstallDriver(QV_DRIVER_DIR))
      if (driver.empty()) driver = m.driverName;
  } catch (...) {
    return false;
  }
  QvPrinterSetup p;
  p.name = printerName;
  p.port = u"file:/dev/null";
  p.driver = driver;
  p.administrators = {u"fuzz"};
  return !driver.empty() && QvAddPrinter(p);
}
