// The diagnostic log (appending, cut at 1023 bytes, silent without a setting, failing on a file
// error) and the small helpers: printer font names, object-id texts.
#include <gtest/gtest.h>

#include <string>

#include "driver/Dev.h"
#include "platform/files/Paths.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class CLogDev : public CDev {
 public:
  CLogDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {}
  BOOL BuildFontDatabase() override { return TRUE; }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

TEST(DiagLog, AppendsLinesOnlyWhenNamed) {
  qvtest::TempDir dir;
  CLogDev dev;
  EXPECT_FALSE(dev.IsLogEnabled());
  EXPECT_EQ(dev.LogPrintf("page %d\n", 1), 1);
  EXPECT_EQ(dev.LogWrite("x", 1), 1);
  EXPECT_EQ(dev.DeleteLog(), 1);

  dev.pPrnProp->DiagLogFileName = QvPathFromLinux(dir.File("diag.log"));
  EXPECT_TRUE(dev.IsLogEnabled());
  // Outside text travels as an argument: its % signs are written as they stand.
  EXPECT_EQ(dev.LogPrintf("job %s\n", "100%n%s"), 1);
  EXPECT_EQ(dev.LogPrintf("page %d\n", 2), 1);
  EXPECT_EQ(qvtest::ReadFile(dir.File("diag.log")), "job 100%n%s\npage 2\n");

  const std::string longText(2000, 'a');
  EXPECT_EQ(dev.LogPrintf("%s", longText.c_str()), 1);
  EXPECT_EQ(qvtest::ReadFile(dir.File("diag.log")).size(), 19u + 1023u);

  EXPECT_EQ(dev.DeleteLog(), 1);
  EXPECT_EQ(GetFileAttributesW(dev.pPrnProp->DiagLogFileName.GetString()), INVALID_FILE_ATTRIBUTES);

  // A folder cannot be a log: the write fails quietly.
  dev.pPrnProp->DiagLogFileName = QvPathFromLinux(dir.Path());
  EXPECT_EQ(dev.LogPrintf("x\n"), 0);
}

TEST(DiagLog, PrinterFontNamesAndObjectIds) {
  CLogDev dev;
  dev.pFontDatabase = std::make_unique<CFontDatabase>();
  qvtest::AddTestFont(*dev.pFontDatabase, u"Resident", 20, 10, 16, kFontKindResident);
  qvtest::AddTestFont(*dev.pFontDatabase, u"Code 39", 20, 10, 16, kFontKindBarcode);
  qvtest::AddTestFont(*dev.pFontDatabase, u"Soft", 20, 10, 16, kFontKindSoft);
  CStringW face;
  EXPECT_EQ(dev.GetPrinterFontName(0, face), 1);
  EXPECT_EQ(face, CStringW(u"Resident"));
  EXPECT_EQ(dev.GetPrinterFontName(1, face), 1);
  EXPECT_EQ(face, CStringW(u"Soft"));
  EXPECT_EQ(dev.GetPrinterFontName(2, face), 0);
  EXPECT_EQ(dev.GetPrinterFontName(-1, face), 0);

  CStringW text;
  EXPECT_EQ(dev.GetObjectIdText(1, 42, text), 1);
  EXPECT_EQ(text, CStringW(u"(42)"));
  EXPECT_EQ(dev.GetObjectIdText(2, 42, text), 0);
  EXPECT_EQ(dev.GetObjectIdText(3, 42, text), 1);
}

}  // namespace
