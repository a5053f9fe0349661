// What the fuzz targets that run the built driver share: a temporary system root with the driver
// installed as qvprint installs it and one printer of its first model on /dev/null.
#pragma once

#include <stdlib.h>

#include <string>

#include "platform/Win.h"
#include "platform/spooler/Spooler.h"
#include "tools/qvprint/Qvprint.h"

// False when the root, the driver or the printer cannot be made. dirTemplate ends in XXXXXX.
inline bool MakeBuiltPrinter(std::string dirTemplate, const char16_t* printerName) {
  if (!mkdtemp(dirTemplate.data())) return false;
  QvSetSystemRoot(dirTemplate);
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
