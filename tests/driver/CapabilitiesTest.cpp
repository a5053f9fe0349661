// Device capabilities: the quick stage by code, the paper pre-handler, the process-wide answer
// caches, the core device's answers with and without media, and the whole question on printers
// of the built driver.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/DevCapabilities.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "tests/support/TestSupport.h"

namespace {

// The quick stage neither answers this code nor sends it to the device, so callers get -1.
constexpr WORD kBinAdjust = 19;

// Restores the module's pre-handler and empty caches around a test.
class DevCapsState : public ::testing::Test {
 protected:
  // The caches belong to the process, so an answer kept by one test would otherwise be served to
  // the next.
  void SetUp() override { ResetDevCapsCache(); }
  // QuickStageByCode removes the pre-handler, and other tests count on finding it installed, so it
  // is put back whether or not the test changed it.
  void TearDown() override {
    InstallPaperDevCapsPreHandler();
    ResetDevCapsCache();
  }
};

TEST_F(DevCapsState, QuickStageByCode) {
  // Without the pre-handler, DC_PAPERS and DC_PAPERNAMES go to the device like the other paper
  // codes, which is what the table expects.
  SetDevCapsPreHandler(nullptr);
  struct Case {
    WORD code;
    int answer;
    // handled makes the answer final, even when it is -1 as for DC_TRUETYPE. ask means that a
    // device has to be questioned. With both false the code is unknown and -1 stands.
    bool handled, ask;
  } cases[] = {
      {DC_FIELDS, -1, false, true},         {DC_EXTRA, -1, false, true},
      {DC_COPIES, -1, false, true},         {DC_COLLATE, -1, false, true},
      {DC_PAPERS, -1, false, true},         {DC_PAPERSIZE, -1, false, true},
      {DC_MINEXTENT, -1, false, true},      {DC_MAXEXTENT, -1, false, true},
      {DC_SIZE, -1, false, true},           {DC_PAPERNAMES, -1, false, true},
      {DC_BINS, 0, true, false},            {DC_DUPLEX, 0, true, false},
      {DC_BINNAMES, 0, true, false},        {DC_VERSION, 0x401, true, false},
      {DC_DRIVER, 0x300, true, false},      {DC_ENUMRESOLUTIONS, -1, true, false},
      {DC_FILEDEPENDENCIES, -1, true, false}, {DC_TRUETYPE, -1, true, false},
      {DC_ORIENTATION, 270, true, false},   {kBinAdjust, -1, false, false},
      {20, -1, false, false},               {21, -1, false, false},
      {0, -1, false, false},                {23, -1, false, false},
      {0xFFFF, -1, false, false},
  };
  for (const Case& c : cases) {
    // 7 counts as true, and every row expects false for at least one of the two, so a call that
    // wrote neither output would fail.
    BOOL handled = 7, ask = 7;
    EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, c.code, nullptr, nullptr, &handled, &ask), c.answer) << c.code;
    EXPECT_EQ(handled != FALSE, c.handled) << c.code;
    EXPECT_EQ(ask != FALSE, c.ask) << c.code;
  }
}

TEST_F(DevCapsState, PaperPreHandlerAnswersTheTwoCustomSizes) {
  // Installed when the program started.
  BOOL handled = FALSE, ask = FALSE;
  // With a null output just the number of entries is returned, so a caller can size its array
  // first.
  EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, DC_PAPERS, nullptr, nullptr, &handled, &ask), 2);
  EXPECT_TRUE(handled);
  EXPECT_FALSE(ask);

  WORD papers[3] = {0xAAAA, 0xAAAA, 0xAAAA};
  EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, DC_PAPERS, papers, nullptr, &handled, &ask), 2);
  EXPECT_EQ(papers[0], 256);
  EXPECT_EQ(papers[1], 200);
  EXPECT_EQ(papers[2], 0xAAAA);  // nothing beyond the two entries

  // Three slots for two names: the third keeps its '#' unless the handler writes too far.
  std::vector<WCHAR> names(3 * kPaperNameSlot, u'#');
  EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, DC_PAPERNAMES, names.data(), nullptr, &handled, &ask), 2);
  EXPECT_EQ(CStringW(names.data()), CStringW(u"Custom size"));
  EXPECT_EQ(CStringW(names.data() + kPaperNameSlot), CStringW(u"Driver custom size"));
  // The last character of the slot is zero, so the space behind the short name was cleared and not
  // left as '#'.
  EXPECT_EQ(names[kPaperNameSlot - 1], 0);
  EXPECT_EQ(names[2 * kPaperNameSlot], u'#');

  // The paper sizes come from the device.
  EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, DC_PAPERSIZE, nullptr, nullptr, &handled, &ask), -1);
  // The pre-handler passes on this code, and the quick stage then asks for the device as it does
  // without a pre-handler.
  EXPECT_FALSE(handled);
  EXPECT_TRUE(ask);
  EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, DC_VERSION, nullptr, nullptr, &handled, &ask), 0x401);
}

TEST(PaperNameSlot, LongNamesAreCutWithATerminator) {
  // Longer than a slot, so it must be cut to kPaperNameSlot - 1 characters to leave room for the
  // terminator.
  const std::u16string longName(80, u'x');
  WCHAR slot[kPaperNameSlot];
  // Nonzero bytes everywhere, so the terminator found below must have been written by the call.
  std::memset(slot, 0x55, sizeof(slot));
  WritePaperNameSlot(slot, longName.c_str());
  EXPECT_EQ(CStringW(slot).GetLength(), kPaperNameSlot - 1);
  WritePaperNameSlot(slot, u"A4");
  EXPECT_EQ(CStringW(slot), CStringW(u"A4"));
  EXPECT_EQ(slot[kPaperNameSlot - 1], 0);  // the rest of the slot is cleared
  // A null name is accepted and gives an empty slot.
  WritePaperNameSlot(slot, nullptr);
  EXPECT_EQ(slot[0], 0);
}

TEST_F(DevCapsState, CachesKeepTheFirstAnswerOfCacheableCodes) {
  BOOL handled = FALSE, ask = FALSE;
  // -1 stands for "no answer". If it were kept, a single failure would block every later question
  // for this code.
  CacheDevCapsResult(nullptr, nullptr, DC_COPIES, nullptr, nullptr, -1);  // -1 is not kept
  EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, DC_COPIES, nullptr, nullptr, &handled, &ask), -1);
  EXPECT_TRUE(ask);
  CacheDevCapsResult(nullptr, nullptr, DC_COPIES, nullptr, nullptr, 999);
  CacheDevCapsResult(nullptr, nullptr, DC_COPIES, nullptr, nullptr, 5);  // the first stays
  // As an int this is negative, yet it must be kept: only -1 itself is refused, not every value
  // below zero.
  CacheDevCapsResult(nullptr, nullptr, DC_FIELDS, nullptr, nullptr, static_cast<int>(0x80000000u));
  // Zero is a real answer as well and must not be mistaken for an empty cache entry.
  CacheDevCapsResult(nullptr, nullptr, DC_COLLATE, nullptr, nullptr, 0);
  CacheDevCapsResult(nullptr, nullptr, DC_SIZE, nullptr, nullptr, 220);  // never cached
  struct Case {
    WORD code;
    int answer;
    bool handled;
  } cases[] = {{DC_COPIES, 999, true},
               {DC_FIELDS, static_cast<int>(0x80000000u), true},
               {DC_COLLATE, 0, true},
               {DC_EXTRA, -1, false},
               {DC_SIZE, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(QueryDevCapsQuick(nullptr, nullptr, c.code, nullptr, nullptr, &handled, &ask), c.answer) << c.code;
    EXPECT_EQ(handled != FALSE, c.handled) << c.code;
    // For these codes an answer comes either from the cache or from the device, so ask is the
    // opposite of handled.
    EXPECT_EQ(ask != FALSE, !c.handled) << c.code;
  }
}

// A base device of model "XX" without a printer whose media database holds `media` media.
class CMediaDev : public CDev {
 public:
  explicit CMediaDev(int media)
      : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(4836)),
        nMedia(media) {}
  // Fills the list with made-up media whose values follow from their index: medium 2 is 7000 wide
  // and 3209 long and is called "Medium 2". The index becomes a single digit, so the names hold
  // for up to ten media.
  void LoadMediaList() override {
    // Emptied first, so that loading again does not add the same media twice.
    pPrnProp->Media.RemoveAll();
    for (int i = 0; i < nMedia; ++i) {
      SPrnMedium medium = {};
      medium.nId = i;
      medium.nWidth = 5000 + 1000 * i;
      medium.nLength = 3009 + 100 * i;
      if (i == 1) {
        // A name that fills its whole field, without a terminator.
        for (WCHAR& c : medium.szDisplayName) c = u'N';
      } else {
        const std::u16string name = u"Medium " + std::u16string(1, static_cast<char16_t>(u'0' + i));
        // The added one copies the terminator too.
        std::memcpy(medium.szDisplayName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
      }
      pPrnProp->Media.AddRecord(medium);
    }
  }
  // Set after the base constructor has run, which is no obstacle because a virtual call made
  // during that construction would not reach this class's LoadMediaList.
  int nMedia;
};

TEST(DeviceAnswers, CountsWithANullOutputAndFilledArrays) {
  for (int media : {0, 3}) {
    SCOPED_TRACE(media);
    CMediaDev dev(media);
    // Without media the device still offers one paper, the custom size, so the count does not fall
    // to zero.
    const int count = media ? media : 1;
    for (int code : {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES})
      EXPECT_EQ(dev.DeviceCapabilities(code, nullptr, nullptr), count) << code;

    // Each array has one entry more than the count, holding a marker that must survive the call.
    std::vector<WORD> papers(count + 1, 0xEEEE);
    ASSERT_EQ(dev.DeviceCapabilities(DC_PAPERS, papers.data(), nullptr), count);
    std::vector<POINT> sizes(count + 1, POINT{-7, -7});
    ASSERT_EQ(dev.DeviceCapabilities(DC_PAPERSIZE, sizes.data(), nullptr), count);
    std::vector<WCHAR> names((count + 1) * kPaperNameSlot, u'#');
    ASSERT_EQ(dev.DeviceCapabilities(DC_PAPERNAMES, names.data(), nullptr), count);
    // Nothing is written beyond the counted entries.
    EXPECT_EQ(papers[count], 0xEEEE);
    EXPECT_EQ(sizes[count].x, -7);
    EXPECT_EQ(names[count * kPaperNameSlot], u'#');

    const DEVMODEW* dm = DevModePublic(dev.pDevMode.get());
    // The single entry takes its size from the current device mode, not from a medium.
    if (!media) {
      EXPECT_EQ(papers[0], 256);
      EXPECT_EQ(sizes[0].x, dm->dmPaperWidth);
      EXPECT_EQ(sizes[0].y, dm->dmPaperLength);
      EXPECT_EQ(CStringW(names.data()), CStringW(u"Driver custom size"));
      continue;
    }
    for (int i = 0; i < media; ++i) {
      // Paper numbers for media start at 256, so the three media are 256, 257 and 258.
      EXPECT_EQ(papers[i], 256 + i);
      EXPECT_EQ(sizes[i].x, (5000 + 1000 * i) / 10);  // 0.01 mm to 0.1 mm
      // The division drops the remainder: medium 1 is 3109 long and gives 310.
      EXPECT_EQ(sizes[i].y, (3009 + 100 * i) / 10);
    }
    EXPECT_EQ(CStringW(names.data()), CStringW(u"Medium 0"));
    // The name fills its 32-character field without a terminator, so the copy has to stop at the
    // end of the field and add its own.
    EXPECT_EQ(CStringW(names.data() + kPaperNameSlot), CStringW(std::u16string(32, u'N')));
    EXPECT_EQ(CStringW(names.data() + 2 * kPaperNameSlot), CStringW(u"Medium 2"));
  }
}

TEST(DeviceAnswers, SingleValues) {
  CMediaDev dev(2);
  const DEVMODEW* dm = DevModePublic(dev.pDevMode.get());
  const SModelDescriptor& m = *dev.pModel;
  // The extents pack the length into the high word and the width into the low word, both divided
  // by 10. With a minimum width of 1200, the low word of DC_MINEXTENT is 120. The codes that give
  // -1 have no answer at this level, though the quick stage answers DC_BINS and DC_VERSION itself.
  struct Case {
    int code;
    int answer;
  } cases[] = {
      {DC_MINEXTENT, (m.nMinPaperLength / 10) << 16 | (m.nMinPaperWidth / 10)},
      {DC_MAXEXTENT, (m.nMaxPaperLength / 10) << 16 | (m.nMaxPaperWidth / 10)},
      {DC_COPIES, m.nMaxCopies},
      {DC_COLLATE, -1},
      {DC_BINS, -1},
      {DC_VERSION, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(dev.DeviceCapabilities(c.code, nullptr, nullptr), c.answer) << c.code;
  // These describe the device mode after the question's own device mode was merged.
  EXPECT_EQ(dev.DeviceCapabilities(DC_SIZE, nullptr, nullptr), dm->dmSize);
  EXPECT_EQ(dev.DeviceCapabilities(DC_EXTRA, nullptr, nullptr), dm->dmDriverExtra);
  EXPECT_EQ(dev.DeviceCapabilities(DC_FIELDS, nullptr, nullptr), static_cast<int>(dm->dmFields));
  // Pins one value of the record, because the expectations in the table are computed from that
  // same record and would follow any change in it.
  EXPECT_EQ(m.nMinPaperWidth, 1200);  // the record the table above was computed from
}

TEST(DeviceAnswers, TheQuestionsDeviceModeIsMerged) {
  CMediaDev dev(0);
  // Asked for its effect on pDevMode, so that the copy below starts from a device mode that has
  // been through a question.
  dev.DeviceCapabilities(DC_SIZE, nullptr, nullptr);
  // Copies nDevModeSize bytes, the private part included, because a merge may read past the public
  // structure.
  std::vector<BYTE> mine(dev.pDevMode.get(), dev.pDevMode.get() + dev.pModel->nDevModeSize);
  DEVMODEW* dm = DevModePublic(mine.data());
  // The width is moved by 100 so that it differs from what the device holds; otherwise the checks
  // would pass without a merge.
  dm->dmPaperWidth = static_cast<short>(dm->dmPaperWidth + 100);
  POINT size = {};
  ASSERT_EQ(dev.DeviceCapabilities(DC_PAPERSIZE, &size, dm), 1);
  // The answer has to match both the device's own mode and the caller's, which shows that the
  // merge changed the device and not just the reply.
  EXPECT_EQ(size.x, DevModePublic(dev.pDevMode.get())->dmPaperWidth);
  EXPECT_EQ(size.x, dm->dmPaperWidth);
}

// ---- The whole question on printers of the built driver ---------------------------------------

class BuiltPrinter : public DevCapsState {
 protected:
  static qvtest::TestPrinter::Options Built(const char16_t* name) { return qvtest::TestPrinter::BuiltDriver(name); }
};

TEST_F(BuiltPrinter, FixedCodesNeedNoPrinter) {
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, nullptr, DC_VERSION, nullptr, nullptr), 0x401u);
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, nullptr, DC_DRIVER, nullptr, nullptr), 0x300u);
  // The entry returns an unsigned value, so the quick stage's -1 appears as 0xFFFFFFFF.
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, nullptr, kBinAdjust, nullptr, nullptr), 0xFFFFFFFFu);
  // Two entries come from the paper pre-handler, so no printer is needed for this code either.
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), 2u);
  // A code for the device without a device to ask.
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, nullptr, DC_COPIES, nullptr, nullptr), 0xFFFFFFFFu);
  BOOL handled = FALSE, ask = FALSE;
  QueryDevCapsQuick(nullptr, nullptr, DC_COPIES, nullptr, nullptr, &handled, &ask);
  EXPECT_TRUE(ask) << "a failure is not cached";
}

TEST_F(BuiltPrinter, DeviceAnswersAndTheCacheServesPrintersOfTheSameModel) {
  {
    // This printer lives until the end of the block, and the second one writes its output below
    // its root directory.
    qvtest::TestPrinter printer(Built(u"First"));
    ASSERT_TRUE(printer.Ok());
    HANDLE h = printer.Open();
    ASSERT_TRUE(h);
    // The first question goes to a device and its answer is kept. The checks further down depend
    // on this call having been made.
    EXPECT_EQ(DeviceCapabilitiesEntry(h, printer.Name(), DC_COPIES, nullptr, nullptr), 32000u);
    // One entry more than the two sizes expected; the -1 in the third shows that nothing is
    // written there.
    POINT sizes[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    EXPECT_EQ(DeviceCapabilitiesEntry(h, printer.Name(), DC_PAPERSIZE, nullptr, nullptr), 2u);
    EXPECT_EQ(DeviceCapabilitiesEntry(h, printer.Name(), DC_PAPERSIZE, sizes, nullptr), 2u);
    EXPECT_GT(sizes[0].x, 0);
    EXPECT_GT(sizes[0].y, 0);
    EXPECT_EQ(sizes[1].x, sizes[0].x);
    EXPECT_EQ(sizes[1].y, sizes[0].y);
    EXPECT_EQ(sizes[2].x, -1);
    ClosePrinter(h);
    // Another printer of the same model gets the kept answer without a device.
    QvPrinterSetup second;
    second.name = u"Second";
    second.port = u"file:" + CStringW::FromUtf8(printer.Root().File("second.prn")).Str();
    // Sharing the driver gives the second printer the same model, which is what lets it use the
    // kept answer.
    second.driver = printer.Settings().driver;
    ASSERT_TRUE(QvAddPrinter(second));
    HANDLE h2 = nullptr;
    ASSERT_TRUE(OpenPrinterW(second.name.data(), &h2, nullptr));
    BOOL handled = FALSE, ask = FALSE;
    // The quick stage opens no device, so 32000 can only come from the cache filled through the
    // first printer.
    EXPECT_EQ(QueryDevCapsQuick(h2, second.name.c_str(), DC_COPIES, nullptr, nullptr, &handled, &ask), 32000);
    EXPECT_TRUE(handled);
    ClosePrinter(h2);
  }
  // A printer of another driver (model) does not: its device does not open (no model file), so
  // it has no answer.
  qvtest::TestPrinter other;
  ASSERT_TRUE(other.Ok());
  HANDLE h = other.Open();
  ASSERT_TRUE(h);
  // DC_COPIES is still cached for the first model at this point. A failure here shows that the
  // entry is not served to a printer of another model.
  EXPECT_EQ(DeviceCapabilitiesEntry(h, other.Name(), DC_COPIES, nullptr, nullptr), 0xFFFFFFFFu);
  // DC_SIZE is not cached, so it always needs a device and fails here for want of one.
  EXPECT_EQ(DeviceCapabilitiesEntry(h, other.Name(), DC_SIZE, nullptr, nullptr), 0xFFFFFFFFu);
  ClosePrinter(h);
}

}  // namespace
