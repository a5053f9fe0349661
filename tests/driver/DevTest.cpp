// The core device object: ownership, fixed answers of the base device, help file and the
// per-printer data folder.
#include <gtest/gtest.h>

#include "driver/Dev.h"
#include "driver/HeapArray.h"
#include "engine/DevLM11.h"
#include "tests/support/TestSupport.h"

namespace {

using qvtest::MakeBaseDevice;

TEST(Dev, NewDeviceHoldsItsRecordsAndNothingElse) {
  auto dev = MakeBaseDevice();
  EXPECT_TRUE(dev->pModel && dev->pPrnProp && dev->pDevMode && dev->pConfig);
  EXPECT_EQ(dev->hJobPrinter, nullptr);
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  EXPECT_TRUE(dev->strPrinterName.IsEmpty());
  EXPECT_TRUE(dev->CallerDevMode.empty());
  EXPECT_EQ(dev->PrintableRect.right, 0);
  dev.reset();  // frees everything it owns; the sanitizers check the rest
}

TEST(Dev, BaseDeviceHasNoPagesAndAcceptsItsHooks) {
  auto dev = MakeBaseDevice();
  for (int i = -1; i < 8; ++i) {
    SPropPageInfo* info = reinterpret_cast<SPropPageInfo*>(1);
    EXPECT_EQ(dev->GetPageInfo(i, 1, 0, &info), 0);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(dev->CreatePage(i, 0, 1), nullptr);
  }
  EXPECT_TRUE(dev->OnOpened());
  EXPECT_TRUE(dev->OnPrinterInitialize());
}

TEST(Dev, HelpFileBesideTheModule) {
  EXPECT_EQ(MakeHelpFilePath(CFileName(u"C:\\drv\\qvPDLM11.DLL")), CStringW(u"C:\\drv\\qvPD____.Hlp"));
  EXPECT_EQ(MakeHelpFilePath(CFileName(u"Z:\\x y\\abPDLM11.DLL")), CStringW(u"Z:\\x y\\abPD____.Hlp"));
}

TEST(Dev, SafeFolderNames) {
  struct Case {
    const char16_t* name;
    const char16_t* safe;
  } cases[] = {
      {u"Label Printer", u"Label Printer"},
      {u"..", u"__"},
      {u".", u"_"},
      {u"", u"_"},
      {u"a\\..\\b", u"a_.._b"},
      {u"C:x/y", u"C_x_y"},
      {u"\\\\srv\\p", u"__srv_p"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSafeFolderName(c.name), CStringW(c.safe)) << CStringW(c.name).ToUtf8();
}

class DevDataFolder : public ::testing::Test {
 protected:
  void SetUp() override { QvSetSystemRoot(root_.Path()); }
  qvtest::TempDir root_;
};

TEST_F(DevDataFolder, MadeOnDemandUnderCommonAppData) {
  CDevLM11XX dev("XX");
  dev.strPrinterName = u"Shipping";
  CStringW folder;
  dev.GetPrinterDataFolder(folder);
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(folder.Right(25), CStringW(u"\\Printer Drivers\\Shipping")) << folder.ToUtf8();
  DWORD attr = GetFileAttributesW(folder);
  ASSERT_NE(attr, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attr & FILE_ATTRIBUTE_DIRECTORY);
  CStringW fonts;
  dev.GetDownloadedFontsPath(fonts);
  EXPECT_EQ(fonts, folder + u"\\DownloadedFonts.dat");
}

TEST_F(DevDataFolder, TooLongOrHostileNames) {
  CDevLM11XX dev("XX");
  dev.strPrinterName = CStringW(u'p', 300);
  CStringW folder, fonts;
  dev.GetPrinterDataFolder(folder);
  dev.GetDownloadedFontsPath(fonts);
  EXPECT_TRUE(folder.IsEmpty());
  EXPECT_TRUE(fonts.IsEmpty());

  dev.strPrinterName = u"..\\..\\escape";
  dev.GetPrinterDataFolder(folder);
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(CFileName(folder).GetFileName(), CStringW(u".._.._escape"));
}

TEST(HeapArray, ElementsBytesAndOverflow) {
  CHeapArray<int32_t> ints(5);
  EXPECT_EQ(ints.Count(), 5u);
  EXPECT_EQ(ints.Get()[4], 0);
  CHeapArray<int32_t> bytes(-10);  // a byte count
  EXPECT_EQ(bytes.Bytes(), 10u);
  ints.Free();
  EXPECT_TRUE(ints.IsEmpty());
  CHeapArray<int32_t> none(0);
  EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
