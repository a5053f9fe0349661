// The diagnostic log (appending, cut at 1023 bytes, silent without a setting, failing on a file
// error) and the small helpers: printer font names, object-id texts, download targets, and the
// places of the object helpers among the device's operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "driver/Dev.h"
#include "engine/DevVX.h"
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

  // A folder cannot be a log, and a link at the log's name is not followed: the write fails
  // quietly and the file the link names keeps its bytes.
  dev.pPrnProp->DiagLogFileName = QvPathFromLinux(dir.Path());
  EXPECT_EQ(dev.LogPrintf("x\n"), 0);
  qvtest::WriteFile(dir.File("other"), "kept");
  ASSERT_EQ(symlink(dir.File("other").c_str(), dir.File("linked.log").c_str()), 0);
  dev.pPrnProp->DiagLogFileName = QvPathFromLinux(dir.File("linked.log"));
  EXPECT_EQ(dev.LogPrintf("x\n"), 0);
  EXPECT_EQ(qvtest::ReadFile(dir.File("other")), "kept");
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

// The place of a virtual operation in its class's table (the Itanium C++ ABI: a pointer to a
// virtual member holds 1 + the entry's byte offset).
template <class F>
ptrdiff_t Slot(F f) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof(f) == sizeof(raw));
  std::memcpy(&raw, &f, sizeof(raw));
  return static_cast<ptrdiff_t>((raw.ptr - 1) / sizeof(void*));
}

TEST(ObjectHelpers, TheHookKeepsItsPlaceAmongTheDevicesOperations) {
  EXPECT_EQ(Slot(&CDev::ObjectUiHook), Slot(&CDev::GetObjectIdText) + 1);
  EXPECT_EQ(Slot(&CDev::InitObjectNameEdit), Slot(&CDev::ObjectUiHook) + 1);
  // 378 operations (the destructor takes two entries of the table), then the engine-bound
  // device's own.
  EXPECT_EQ(Slot(&CDev::DeviceTextField), 378);
  EXPECT_EQ(Slot(&CDevVX::GetDateTokenCaps), 379);
  CLogDev dev;
  EXPECT_EQ(dev.ObjectUiHook(), 0);
}

TEST(ObjectHelpers, NoModelOffersDownloadTargets) {
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(combo);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left over"));
  CLogDev dev;
  dev.FillDownloadTargets(combo);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  dev.FillDownloadTargets(nullptr);
  DestroyWindow(combo);
}

}  // namespace
