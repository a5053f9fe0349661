// The spooled job's life cycle on a device without a printer: pages, output suppression, the
// job output with its diagnostic copy name, and the separator page.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr size_t kDevModeSize = kPublicDevModeSize + sizeof(SDrvPrivateDevMode);

class CCountingDev : public CDev {
 public:
  CCountingDev()
      : CDev(std::make_unique<SModelDescriptor>(), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(kDevModeSize)) {
    pModel->nDevModeSize = static_cast<int32_t>(kDevModeSize);
    PrintableSize = SIZE{64, 40};
    PrintableRect = RECT{0, 0, 64, 40};
  }
  int DeviceStartPage() override { return ++starts, failStart ? 0 : 1; }
  int DeviceEndPage() override { return ++ends, 1; }
  int WriteToPrinter(const BYTE*, int count) override { return written += count, count; }
  int starts = 0, ends = 0, written = 0;
  bool failStart = false;
};

TEST(JobLifeCycleTest, PagesOpenOnceAndEndPageStartsOne) {
  CCountingDev dev;
  ASSERT_TRUE(dev.OpenOutput(TRUE));
  EXPECT_EQ(dev.PageBitmap.GetHeight(), 64);  // 40 rounded up to 32s
  EXPECT_EQ(dev.EndPage(), 1);               // no page open: one is started first
  EXPECT_EQ(dev.starts, 1);
  EXPECT_EQ(dev.ends, 1);
  EXPECT_EQ(dev.nPageCount, 1);
  EXPECT_EQ(dev.StartPage(), 1);
  EXPECT_EQ(dev.StartPage(), 1);  // already open: nothing more
  EXPECT_EQ(dev.starts, 2);
  EXPECT_EQ(dev.nPageCount, 2);
  dev.SuppressOutput();
  dev.EndPage();
  dev.failStart = true;
  EXPECT_EQ(dev.StartPage(), 0);
  EXPECT_EQ(dev.nSuppressCount, 0);  // a page start clears the suppression
  dev.CloseOutput();
  EXPECT_TRUE(dev.PageBitmap.IsEmpty());
  EXPECT_EQ(dev.pOutBuffer, nullptr);
}

TEST(JobLifeCycleTest, DiagnosticPatternTakesFirstFreeNumber) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("out0.prn"), "x");
  qvtest::WriteFile(dir.File("out1.prn"), "x");
  struct Case {
    std::u16string name;
    std::string expected;
  };
  const Case cases[] = {{u"out%d.prn", "out2.prn"}, {u"out%03d.prn", "out000.prn"}, {u"plain.prn", "plain.prn"},
                        {u"bad%s.prn", "bad%s.prn"}};  // no integer conversion: the name as it is
  for (const Case& c : cases) {
    CCountingDev dev;
    dev.pPrnProp->DiagOutputFileName = QvPathFromLinux(dir.Path()) + u"\\" + CStringW(c.name);
    ASSERT_TRUE(dev.OpenOutput(FALSE));
    const BYTE bytes[] = {1, 2, 3};
    dev.pOutBuffer->Write(bytes, 3);
    dev.pOutBuffer->Flush();
    dev.CloseOutput();
    EXPECT_EQ(qvtest::ReadFile(dir.File(c.expected)), std::string("\1\2\3", 3)) << c.expected;
  }
}

TEST(JobLifeCycleTest, SeparatorPageIsCopiedUnchanged) {
  qvtest::TempDir dir;
  std::string page(3000, '\0');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>(i * 7);
  qvtest::WriteFile(dir.File("sep.bin"), page);
  CCountingDev dev;
  ASSERT_TRUE(dev.OpenOutput(FALSE));
  dev.pPrnProp->SeparatorPage = QvPathFromLinux(dir.File("sep.bin"));
  EXPECT_EQ(dev.SendSeparatorPage(), 1);
  EXPECT_EQ(dev.pOutBuffer->GetTotalLength(), 3000);
  dev.pPrnProp->SeparatorPage = u"C:\\no\\such.bin";
  EXPECT_EQ(dev.SendSeparatorPage(), 1);  // a missing page sends nothing and does not fail
  EXPECT_EQ(dev.pOutBuffer->GetTotalLength(), 3000);
  dev.CloseOutput();
}

}  // namespace

namespace {

// A device-mode change inside the document: the settings are read again with the new device
// mode, the values that escapes of the job set stay, and the page bitmap is kept while its size
// stays (in rows rounded up to 32).
TEST(JobLifeCycleTest, RestartKeepsTheJobsOverridesAndAFittingBitmap) {
  auto dev = qvtest::MakeBaseDevice();
  ASSERT_EQ(dev->RestartDoc(nullptr, u"First"), 1);
  ASSERT_FALSE(dev->PageBitmap.IsEmpty());
  const size_t size = static_cast<size_t>(dev->pModel->nDevModeSize);
  std::vector<BYTE> caller(dev->pDevMode.get(), dev->pDevMode.get() + size);
  DEVMODEW& callerDm = *DevModePublic(caller.data());
  SDrvPrivateDevMode& callerPriv = *DevModePrivate(caller.data());
  callerDm.dmCopies = 2;
  std::memcpy(callerPriv.szFormatName, u"CALLER", 14);

  auto restart = [&](int overrides) {
    DevModePublic(dev->pDevMode.get())->dmCopies = 9;  // as the copy-count escape set it
    std::memcpy(DevModePrivate(dev->pDevMode.get())->szFormatName, u"ESCAPE", 14);
    dev->nJobOverrides = overrides;
    return dev->RestartDoc(reinterpret_cast<const DEVMODEW*>(caller.data()), nullptr);
  };
  ASSERT_EQ(restart(1 | 8), 1);
  EXPECT_EQ(DevModePublic(dev->pDevMode.get())->dmCopies, 9);
  EXPECT_EQ(CStringW(DevModePrivate(dev->pDevMode.get())->szFormatName), CStringW(u"ESCAPE"));
  EXPECT_EQ(dev->strDocumentName, CStringW(u"First"));  // no new name: the old one stays
  ASSERT_EQ(restart(0), 1);
  EXPECT_EQ(DevModePublic(dev->pDevMode.get())->dmCopies, 2);
  EXPECT_EQ(CStringW(DevModePrivate(dev->pDevMode.get())->szFormatName), CStringW(u"CALLER"));
  ASSERT_EQ(restart(8), 1);
  EXPECT_EQ(DevModePublic(dev->pDevMode.get())->dmCopies, 2);
  EXPECT_EQ(CStringW(DevModePrivate(dev->pDevMode.get())->szFormatName), CStringW(u"ESCAPE"));

  // The same paper keeps the bitmap with what is drawn in it; a longer one makes a new one.
  const BYTE* bits = dev->PageBitmap.GetBits();
  const int height = dev->PageBitmap.GetHeight();
  dev->PageBitmap.GetRow(0)[0] = 0x5A;
  ASSERT_EQ(dev->RestartDoc(reinterpret_cast<const DEVMODEW*>(caller.data()), u"Second"), 1);
  EXPECT_EQ(dev->strDocumentName, CStringW(u"Second"));
  EXPECT_EQ(dev->PageBitmap.GetBits(), bits);
  EXPECT_EQ(dev->PageBitmap.GetRow(0)[0], 0x5A);
  callerDm.dmPaperLength = static_cast<short>(callerDm.dmPaperLength + 100);  // 10 mm more
  ASSERT_EQ(dev->RestartDoc(reinterpret_cast<const DEVMODEW*>(caller.data()), nullptr), 1);
  EXPECT_GT(dev->PageBitmap.GetHeight(), height);
  EXPECT_EQ(dev->PageBitmap.GetHeight() % 32, 0);
}

}  // namespace
