// What the benchmarks that need the printer's own device share: a printer of the built driver
// in a temporary system root, and its device with the real engine, made once per program.
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>

#include "driver/DiagnosticEntry.h"
#include "engine/DevVX.h"
#include "platform/Win.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"

// A printer of the built driver in a temporary root, with the date font "Best before", and its
// device with the real engine.
class CBenchPrinter {
 public:
  static CBenchPrinter& Get() {
    static CBenchPrinter fixture;
    return fixture;
  }
  CDevVX* Device() const { return m_device ? &m_device->Device() : nullptr; }
  const std::string& Error() const { return m_error; }
  const std::string& Dir() const { return m_dir; }

 private:
  CBenchPrinter() {
    char dir[] = "/tmp/qv-bench-printer-XXXXXX";
    if (!mkdtemp(dir)) {
      m_error = "no temporary folder";
      return;
    }
    m_dir = dir;
    QvSetSystemRoot(m_dir + "/root");
    try {
      InstallDriver(QV_DRIVER_DIR);
      AddPrinter(u"Bench", "file:" + m_dir + "/out.prn", "");
      // The variable labels' best-before dates, as the demo gives its printer the date font.
      std::u16string printer = u"Bench";
      if (!AddDateFontEntry(printer.data(), u"Best before", u"dd.mm.yyyy", 3, 3 /* days */)) {
        m_error = "the date font cannot be added";
        return;
      }
      m_device = std::make_unique<CBoundDevice>("Bench", PRINTER_ACCESS_USE);
    } catch (const std::exception& e) {
      m_error = e.what();
    }
  }
  std::string m_dir, m_error;
  std::unique_ptr<CBoundDevice> m_device;
};
