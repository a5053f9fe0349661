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

// The printer is never asked to store, remove, recall or fill anything itself: every device class
// accepts each request at once, but for a soft font's download and a variable field, which send
// nothing and so do not answer success; the base device knows no engine for its date questions.
TEST(Dev, FixedAnswersOfEveryDeviceClass) {
  auto base = MakeBaseDevice();
  CDevLM11XX model("XX");
  for (CDev* dev : {static_cast<CDev*>(base.get()), static_cast<CDev*>(&model)}) {
    SPrnDateFont date = {};
    CPrnSoftFonts fonts;
    SPrnSoftFont font = {};
    SPrnFormat format = {};
    SPrnPicture picture = {};
    STextFieldBlock field = {1, "abc", 3, u"abc"};
    EXPECT_EQ(dev->ValidateDateFont(date), 1);
    EXPECT_EQ(dev->DeviceReserved(), 1);
    EXPECT_EQ(dev->CanAddSoftFont(nullptr, fonts, nullptr), 1);
    EXPECT_EQ(dev->CanAddSoftFont(nullptr, fonts, &font), 1);
    EXPECT_EQ(dev->DeviceDeleteSoftFont(font), 1);
    // Nothing is sent for a soft font or a variable field: neither answers success.
    EXPECT_EQ(dev->DeviceDownloadSoftFont(nullptr, font), 0);
    EXPECT_EQ(dev->DeviceDeleteFormat(format), 1);
    EXPECT_EQ(dev->DeviceDeletePicture(picture), 1);
    EXPECT_EQ(dev->MatchStoredPicture(&picture, nullptr, 900), 1);
    EXPECT_EQ(dev->DeviceRecallPicture(&picture, nullptr, 2700, RECT{0, 0, 10, 10}, POINT{5, 5}, 3), 1);
    EXPECT_EQ(dev->DeviceTextField(field), 0);
    EXPECT_EQ(dev->IsStaticObjectPrinted(), 1);
    EXPECT_EQ(dev->DeviceFontText(nullptr, nullptr, "a", u"a", nullptr, 0, 1), 1);
    // Nothing of the request was touched.
    EXPECT_EQ(date.nOffset, 0);
    EXPECT_EQ(fonts.GetSize(), 0);
  }
  for (int kind = 0; kind <= 26; ++kind) EXPECT_FALSE(base->IsDateTokenSupported(kind)) << kind;
  for (int unit = -1; unit <= 7; ++unit) EXPECT_EQ(base->IsDateOffsetUnitSupported(unit), unit == 0 ? TRUE : FALSE);
  EXPECT_FALSE(base->IsDateFormatValid(u"dd"));
  EXPECT_FALSE(base->IsDateFormatValid(u""));
  base->pModel->bConcatenateSpecialTexts = 1;
  EXPECT_EQ(base->ConcatenateSpecialTexts(), 0);
}

TEST(Dev, HelpFileBesideTheModule) {
  EXPECT_EQ(MakeHelpFilePath(CFileName(u"C:\\drv\\qvPDLM11.DLL")), CStringW(u"C:\\drv\\qvPD____.Hlp"));
  EXPECT_EQ(MakeHelpFilePath(CFileName(u"Z:\\x y\\abPDLM11.DLL")), CStringW(u"Z:\\x y\\abPD____.Hlp"));
}

// A name a folder can have is the folder's name; one that had to change carries a digest of the
// printer's name, so that printers whose names change to the same keep folders of their own.
TEST(Dev, SafeFolderNames) {
  struct Case {
    const char16_t* name;
    const char16_t* safe;  // before the digest
  } cases[] = {
      {u"Label Printer", u"Label Printer"},
      {u"a_b", u"a_b"},
      {u"..", u"__"},
      {u".", u"_"},
      {u"", u"_"},
      {u"a\\..\\b", u"a_.._b"},
      {u"C:x/y", u"C_x_y"},
      {u"\\\\srv\\p", u"__srv_p"},
  };
  for (const Case& c : cases) {
    const CStringW folder = MakeSafeFolderName(c.name);
    const CStringW safe(c.safe);
    SCOPED_TRACE(CStringW(c.name).ToUtf8());
    if (safe == CStringW(c.name)) {
      EXPECT_EQ(folder, safe);
      continue;
    }
    ASSERT_EQ(folder.GetLength(), safe.GetLength() + 9) << folder.ToUtf8();
    EXPECT_EQ(folder.Left(safe.GetLength() + 1), safe + u"~");
    for (int i = safe.GetLength() + 1; i < folder.GetLength(); ++i)
      EXPECT_NE(CStringW(u"0123456789abcdef").Find(folder[i]), -1) << folder.ToUtf8();
  }
  // Printers whose names change to the same have folders of their own; the name in another case
  // is the same printer's.
  const CStringW slash = MakeSafeFolderName(u"a/b"), colon = MakeSafeFolderName(u"a:b");
  EXPECT_NE(slash, colon);
  EXPECT_NE(slash, CStringW(u"a_b"));
  EXPECT_NE(colon, CStringW(u"a_b"));
  EXPECT_EQ(MakeSafeFolderName(u"A/B").CompareNoCase(slash), 0);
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
  EXPECT_EQ(CFileName(folder).GetFileName().Left(13), CStringW(u".._.._escape~"));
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
