// The spooled job's life cycle on a device without a printer: pages, output suppression, the
// job output with its diagnostic copy name, and the separator page.
#include <gtest/gtest.h>

#include <memory>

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
