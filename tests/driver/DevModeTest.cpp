// The driver device mode: the defaults as golden bytes, the length unit by the user's locale,
// acceptance of a caller's device mode, merging with immune fields, the kept copy, validation
// of every field, and the printer's own default device mode through the spooler.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "platform/eventlog/EventLog.h"
#include "platform/locale/Locale.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives one device through building, copying, merging and validating its device mode, then
// compares single fields or the whole buffer with expected values. The buffer is 4836 bytes: a
// public part of 220 followed by a private part of 4616. A test usually makes the caller's bytes
// with a second device, alters them, and hands them to the device under test, which starts from
// fresh defaults. Defaults depend on the user locale, which is shared state, so the fixtures set
// it first and reset it afterwards. The last group installs a driver and a printer under a
// temporary root before it opens a device on them.
constexpr size_t kSize = 4836;

// The buffer starts zeroed and holds no device mode yet: BuildDefaultDevMode, or SetDefaultDevMode
// on an opened device, has to run before its fields mean anything. The name is set here because
// the defaults copy it into dmDeviceName.
std::unique_ptr<CDev> MakeDevice() {
  auto model = GetModelDescriptor("XX");
  auto dev = std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(kSize));
  dev->strDeviceName = u"Label Printer";
  return dev;
}

// Both accessors return references into the device's own buffer. Calling SetUp again replaces the
// device, so a reference taken before that must not be used afterwards.
DEVMODEW& Public(CDev& dev) { return *DevModePublic(dev.pDevMode.get()); }
SDrvPrivateDevMode& Private(CDev& dev) { return *DevModePrivate(dev.pDevMode.get()); }

// Copies instead of casting, because the private fields are not aligned: offset 234, for example,
// is not a multiple of 4.
int32_t IntAt(const BYTE* p, size_t offset) {
  int32_t v;
  std::memcpy(&v, p + offset, sizeof(v));
  return v;
}
void SetIntAt(BYTE* p, size_t offset, int32_t v) { std::memcpy(p + offset, &v, sizeof(v)); }

// A caller's device mode: the defaults of a device of the same model, changed by the case.
std::vector<BYTE> CallerBytes(const std::function<void(DEVMODEW&, SDrvPrivateDevMode&)>& change = nullptr) {
  // The other device name makes it visible if a copy wrongly takes the caller's name over the
  // driver's own.
  auto source = MakeDevice();
  source->strDeviceName = u"Someone else's name";
  source->BuildDefaultDevMode();
  // The change runs after the defaults and nothing validates it, so values out of range reach the
  // call under test as written. The result has the full 4836 bytes even when the change writes
  // other sizes into the header.
  if (change) change(Public(*source), Private(*source));
  return std::vector<BYTE>(source->pDevMode.get(), source->pDevMode.get() + kSize);
}
const DEVMODEW* AsDevMode(const std::vector<BYTE>& bytes) { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }

// Fixture with a device already at its defaults. Table tests call SetUp again for each case, so
// that no value left by one case can satisfy the next.
class DevMode : public ::testing::Test {
 protected:
  void SetUp() override {
    // A metric locale fixes the default length unit at 1; without it the golden bytes would depend
    // on the machine running the test.
    QvSetUserLocaleName("de_DE.UTF-8");
    dev_ = MakeDevice();
    dev_->BuildDefaultDevMode();
  }
  void TearDown() override { QvSetUserLocaleName(nullptr); }
  std::unique_ptr<CDev> dev_;
};

// ---- Defaults -----------------------------------------------------------------------------------

TEST_F(DevMode, DefaultsAsGoldenBytes) {
  // Every byte that is not listed here is 0, up to the end of the buffer.
  struct Field {
    size_t offset;
    int width;  // 2 or 4
    int32_t value;
  } fields[] = {
      {64, 2, 0x401},   {66, 2, 0x300}, {68, 2, 220},  {70, 2, 4616}, {72, 4, 0x10F}, {76, 2, 1},
      {78, 2, 256},     {80, 2, 400},   {82, 2, 600},  {86, 2, 1},    {98, 2, 3},     {200, 4, 3},
      {220, 4, 0x101},  {234, 4, 1},    {238, 4, 1},   {242, 4, 200}, {270, 4, 1},    {282, 4, 1},
      {298, 4, 1},      {302, 4, 2},    {306, 4, 2},   {310, 4, 1},   {318, 4, 6600}, {322, 4, 6600},
      {398, 4, 3},      {414, 2, 20},
  };
  std::vector<BYTE> golden(kSize, 0);
  const char16_t name[] = u"Label Printer";
  // Leaves out the two bytes of the terminator, which the zeroed buffer already supplies. The
  // model code copied next has no terminator either: it fills bytes 224 to 229, right after the
  // version at 220.
  std::memcpy(golden.data(), name, sizeof(name) - 2);
  std::memcpy(golden.data() + 224, "LM11XX", 6);
  // Copies the low bytes of the value, so a field of width 2 gets the right number on a
  // little-endian machine.
  for (const Field& f : fields) std::memcpy(golden.data() + f.offset, &f.value, static_cast<size_t>(f.width));

  const BYTE* got = dev_->pDevMode.get();
  // Stops at the first difference, so one shifted field gives one message with its byte offset
  // instead of thousands.
  for (size_t i = 0; i < kSize; ++i) ASSERT_EQ(got[i], golden[i]) << "byte " << i;
}

TEST_F(DevMode, DefaultsOfAMediaModelStartWithItsDefaultMedium) {
  // With the media flag set, the default paper comes from the media records instead of the fixed
  // 60.0 x 40.0 mm. The records and the default name must be in place before the defaults are
  // built again.
  dev_->pModel->bHasMediaDatabase = 1;
  SPrnMedium narrow = {}, wide = {};
  std::memcpy(narrow.szDisplayName, u"Narrow", 14);
  narrow.nWidth = 5800;
  narrow.nLength = 3000;
  std::memcpy(wide.szDisplayName, u"Long Label 200 * 400", 42);
  wide.nWidth = 6100;
  wide.nLength = 40000;  // 400 mm: beyond what 16 bits of 0.01 mm hold
  wide.bDirectThermal = 1;
  wide.Type = 3;
  dev_->pPrnProp->Media.AddRecord(narrow);
  dev_->pPrnProp->Media.AddRecord(wide);
  // Written in another case than the record's name, so the match has to ignore case.
  dev_->pModel->pszDefMediumName = u"long label 200 * 400";
  dev_->BuildDefaultDevMode();
  const DEVMODEW& dm = Public(*dev_);
  // Orientation, paper size, copies and form name. The width and length bits are absent here,
  // although both values are filled in, because the form name identifies the medium.
  EXPECT_EQ(dm.dmFields, static_cast<DWORD>(0x10103));
  // Paper sizes of media count up from 256 in record order, so the second record is 257. Its
  // dimensions go from 0.01 mm to 0.1 mm: 6100 becomes 610 and 40000 becomes 4000, which fits the
  // 16-bit field.
  EXPECT_EQ(dm.dmPaperSize, 257);
  EXPECT_EQ(dm.dmPaperWidth, 610);
  EXPECT_EQ(dm.dmPaperLength, 4000);
  EXPECT_EQ(CStringW(dm.dmFormName), CStringW(u"Long Label 200 * 400"));
  EXPECT_EQ(Private(*dev_).nPrintMethod, 1);
  EXPECT_EQ(Private(*dev_).nMediaType, 3);

  // Without a named default the closest width wins: 2 mm narrower beats 1 mm wider.
  dev_->pModel->pszDefMediumName = nullptr;
  dev_->BuildDefaultDevMode();
  EXPECT_EQ(Public(*dev_).dmPaperSize, 256);
  // The narrow medium does not have bDirectThermal set, so the method is 2 here, where the direct
  // thermal medium gave 1.
  EXPECT_EQ(Private(*dev_).nPrintMethod, 2);
}

TEST_F(DevMode, LengthUnitFollowsTheMeasurementSystem) {
  // The region decides, not the language: en_US gives 3 but en_GB gives 1, and es_LR gives 3 as
  // well. The plain "C" locale counts as metric.
  struct Case {
    const char* locale;
    int unit;
  } cases[] = {{"en_US.UTF-8", 3}, {"de_DE.UTF-8", 1}, {"en_GB", 1}, {"C", 1}, {"es_LR", 3}};
  for (const Case& c : cases) {
    QvSetUserLocaleName(c.locale);
    dev_->BuildDefaultDevMode();
    EXPECT_EQ(Private(*dev_).nLengthUnit, c.unit) << c.locale;
  }
}

// ---- Acceptance ---------------------------------------------------------------------------------

TEST_F(DevMode, AcceptsOnlyItsOwnPrivatePart) {
  // Applied in every case: the first three values show that the public part arrives, the darkness
  // whether the private part did.
  auto changes = [](DEVMODEW& dm, SDrvPrivateDevMode& priv) {
    dm.dmOrientation = 2;
    dm.dmCopies = 7;
    dm.dmPaperWidth = 800;
    priv.nDarkness = 50;
  };
  struct Case {
    const char* name;
    std::function<void(DEVMODEW&, SDrvPrivateDevMode&)> change;
    // The private part is taken when its six-character model code matches exactly, including case,
    // and its version is at least 0x101. Nine bytes hold the version and five characters of the
    // code, one too few to compare, so that part is left out.
    bool privateTaken;
  } cases[] = {
      {"same model", nullptr, true},
      {"other model", [](DEVMODEW&, SDrvPrivateDevMode& p) { p.DevType[5] = 'Y'; }, false},
      {"other family", [](DEVMODEW&, SDrvPrivateDevMode& p) { p.DevType[0] = 'l'; }, false},
      {"older version", [](DEVMODEW&, SDrvPrivateDevMode& p) { p.dwVersion = 0x100; }, false},
      {"newer version", [](DEVMODEW&, SDrvPrivateDevMode& p) { p.dwVersion = 0x102; }, true},
      {"private part of 9 bytes", [](DEVMODEW& d, SDrvPrivateDevMode&) { d.dmDriverExtra = 9; }, false},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<BYTE> caller = CallerBytes([&](DEVMODEW& d, SDrvPrivateDevMode& p) {
      changes(d, p);
      if (c.change) c.change(d, p);
    });
    dev_->CopyDevMode(AsDevMode(caller));
    const DEVMODEW& dm = Public(*dev_);
    SCOPED_TRACE(c.name);
    // The public part is always taken, with the driver's own header.
    EXPECT_EQ(dm.dmOrientation, 2);
    EXPECT_EQ(dm.dmCopies, 7);
    EXPECT_EQ(dm.dmPaperWidth, 800);
    EXPECT_EQ(CStringW(dm.dmDeviceName), CStringW(u"Label Printer"));
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 4616);
    // When the private part is refused, the darkness stays at its default of 0.
    EXPECT_EQ(Private(*dev_).nDarkness, c.privateTaken ? 50 : 0);
  }
}

TEST_F(DevMode, RefusesDevModesWithImpossibleSizes) {
  struct Case {
    // The public size must lie between 76 and 1024, and the bytes available must cover both parts:
    // 220 + 100 is refused with 319 bytes and accepted with 320.
    WORD size, extra;
    size_t available;  // bytes the caller really has
    size_t whole;      // 0: refused
  } cases[] = {
      {220, 4616, kSize, kSize}, {156, 0, 156, 156},      {76, 10, 86, 86},      {75, 10, 85, 0},
      {0, 0, 76, 0},             {1024, 0, 1024, 1024},    {1025, 0, 2000, 0},    {220, 100, 319, 0},
      {220, 100, 320, 320},      {220, 0, 71, 0},
  };
  for (const Case& c : cases) {
    // Reserves at least 72 bytes so that writing the two size fields, which end at byte 72, stays
    // inside the vector even in the case that reports 71. The call is still told the smaller
    // number.
    std::vector<BYTE> bytes(std::max<size_t>(c.available, 72), 0);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &c.size, 2);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &c.extra, 2);
    EXPECT_EQ(CallerDevModeSize(bytes.data(), c.available), c.whole) << c.size << "+" << c.extra << " in " << c.available;
  }
  EXPECT_EQ(CallerDevModeSize(nullptr), 0u);

  // A refused device mode changes nothing at all.
  for (WORD size : {WORD(40), WORD(2000)}) {
    // One size is below the lower limit and one above the upper. The calls below receive a pointer
    // without a length, so the sizes in the header are all they can judge by.
    std::vector<BYTE> caller = CallerBytes([&](DEVMODEW& d, SDrvPrivateDevMode&) {
      d.dmOrientation = 2;
      d.dmSize = size;
    });
    std::vector<BYTE> before(dev_->pDevMode.get(), dev_->pDevMode.get() + kSize);
    dev_->CopyDevMode(AsDevMode(caller));
    dev_->MergeDevMode(AsDevMode(caller), TRUE);
    dev_->KeepCallerDevMode(AsDevMode(caller));
    // Compares the whole buffer, so a copy that wrote some fields before refusing would show up
    // too. Even the forced merge must leave it alone.
    EXPECT_EQ(std::vector<BYTE>(dev_->pDevMode.get(), dev_->pDevMode.get() + kSize), before) << size;
    EXPECT_TRUE(dev_->CallerDevMode.empty());
  }
}

TEST_F(DevMode, ShortPartsCopyOnlyWhatBothSidesHave) {
  // A public part of 156 bytes (an older version) followed by a private part of 18 bytes.
  std::vector<BYTE> full = CallerBytes([](DEVMODEW& d, SDrvPrivateDevMode& p) {
    d.dmOrientation = 2;
    d.dmICMMethod = 77;  // beyond 156 bytes: not taken
    p.dwVersion = 0x101;
    p.nLengthUnit = 3;        // private bytes 14..17: taken
    p.nInitializeOption = 9;  // private bytes 18..21: beyond the part, not taken
  });
  // Drops public bytes 156 to 219 and puts the private part directly behind the shortened public
  // one. The private part therefore starts at byte 156, and has to be found through dmSize instead
  // of the fixed offset 220.
  std::vector<BYTE> caller(full.begin(), full.begin() + 156);
  caller.insert(caller.end(), full.begin() + 220, full.begin() + 238);
  const WORD size = 156, extra = 18;
  // The header still claims 220 and 4616 after the cut, so both sizes must be corrected before the
  // bytes are used.
  std::memcpy(caller.data() + offsetof(DEVMODEW, dmSize), &size, 2);
  std::memcpy(caller.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
  ASSERT_EQ(CallerDevModeSize(caller.data(), caller.size()), caller.size());

  dev_->CopyDevMode(AsDevMode(caller));
  EXPECT_EQ(Public(*dev_).dmOrientation, 2);
  EXPECT_EQ(Public(*dev_).dmICMMethod, 0u);
  // The German locale gave this device unit 1, so 3 can have come from the caller alone. The next
  // field keeps its default of 1, because the caller's 9 lies beyond the 18 bytes.
  EXPECT_EQ(Private(*dev_).nLengthUnit, 3);
  EXPECT_EQ(Private(*dev_).nInitializeOption, 1);
}

TEST_F(DevMode, ChangedMirrorsWinAndNamesAreTerminated) {
  struct Case {
    // The field in tenths mirrors the finer one. If it equals the finer value divided by 10 and
    // rounded, the finer value stays; if not, it was changed and wins, times 10. So 30 beside 304
    // keeps 304, while 25 beside 300 gives 250.
    int16_t gap10;
    int32_t gap;
    int16_t offsetX10;
    int32_t offsetX;
    int32_t expectedGap, expectedOffsetX;
  } cases[] = {
      {25, 300, 0, 0, 250, 0},
      {30, 304, 0, 0, 304, 0},
      {30, 305, -3, -25, 300, -25},  // MulDiv(305, 1, 10) = 31; MulDiv(-25, 1, 10) = -3
      {-2, 0, 2, 14, -20, 20},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<BYTE> caller = CallerBytes([&](DEVMODEW& d, SDrvPrivateDevMode& p) {
      p.sLabelGap10 = c.gap10;
      p.nLabelGap = c.gap;
      p.sPrintOffsetX10 = c.offsetX10;
      p.nPrintOffsetX = c.offsetX;
      // Fills all 32 characters and leaves no terminator. The copy must give up the last character
      // for one, hence the length of 31 below.
      for (int i = 0; i < 32; ++i) {
        p.szFormatName[i] = u'F';
        d.dmFormName[i] = u'N';
      }
    });
    dev_->CopyDevMode(AsDevMode(caller));
    const SDrvPrivateDevMode& priv = Private(*dev_);
    EXPECT_EQ(priv.nLabelGap, c.expectedGap) << c.gap10 << "/" << c.gap;
    EXPECT_EQ(priv.nPrintOffsetX, c.expectedOffsetX) << c.offsetX10 << "/" << c.offsetX;
    EXPECT_EQ(CStringW(priv.szFormatName).GetLength(), 31);
    EXPECT_EQ(CStringW(Public(*dev_).dmFormName).GetLength(), 31);
  }
}

// ---- Merging and the kept copy ------------------------------------------------------------------

TEST_F(DevMode, MergeKeepsTheImmuneFieldsUnlessForced) {
  struct Case {
    // Bit 1 of the first mask protects the orientation, and bit 1 of the second the rotation; bit
    // 2 in either protects neither. Force overrides both masks. The darkness is outside these
    // bits, so it is merged in every case.
    uint32_t immune, extraImmune;
    BOOL force;
    short orientation;
    int rotate;
  } cases[] = {
      {0, 0, FALSE, 2, 1}, {1, 0, FALSE, 1, 1}, {1, 0, TRUE, 2, 1}, {0, 1, FALSE, 2, 0},
      {3, 1, FALSE, 1, 0}, {2, 2, FALSE, 2, 1}, {1, 1, TRUE, 2, 1},
  };
  const std::vector<BYTE> landscape = CallerBytes([](DEVMODEW& d, SDrvPrivateDevMode& p) {
    d.dmOrientation = 2;
    p.bRotate180 = 1;
    p.nDarkness = 10;
  });
  for (const Case& c : cases) {
    SetUp();
    // The masks belong to the printer properties that SetUp has just created anew, so they have to
    // be set after it.
    dev_->pPrnProp->DocPropImmuneFields = c.immune;
    dev_->pPrnProp->DocPropExtraImmuneFields = c.extraImmune;
    dev_->MergeDevMode(AsDevMode(landscape), c.force);
    SCOPED_TRACE(testing::Message() << c.immune << "/" << c.extraImmune << " force " << c.force);
    EXPECT_EQ(Public(*dev_).dmOrientation, c.orientation);
    EXPECT_EQ(Private(*dev_).bRotate180, c.rotate);
    EXPECT_EQ(Private(*dev_).nDarkness, 10);
  }
  // Merging null does nothing, even with force; the darkness is still the 10 from the last case.
  dev_->MergeDevMode(nullptr, TRUE);
  EXPECT_EQ(Private(*dev_).nDarkness, 10);
}

TEST_F(DevMode, KeepsACopyOfTheWholeCallerDevMode) {
  std::vector<BYTE> caller = CallerBytes();
  // The header now announces 220 + 100 bytes, so 320 are kept although the buffer behind it is
  // longer.
  const WORD extra = 100;
  std::memcpy(caller.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
  dev_->KeepCallerDevMode(AsDevMode(caller));
  ASSERT_EQ(dev_->CallerDevMode.size(), 320u);
  EXPECT_TRUE(std::equal(caller.begin(), caller.begin() + 320, dev_->CallerDevMode.begin()));
  // The kept copy itself may be given again.
  dev_->KeepCallerDevMode(reinterpret_cast<const DEVMODEW*>(dev_->CallerDevMode.data()));
  EXPECT_EQ(dev_->CallerDevMode.size(), 320u);
  EXPECT_TRUE(std::equal(caller.begin(), caller.begin() + 320, dev_->CallerDevMode.begin()));
  dev_->KeepCallerDevMode(nullptr);
  EXPECT_TRUE(dev_->CallerDevMode.empty());
}

// ---- Validation ---------------------------------------------------------------------------------

TEST_F(DevMode, ValidationPutsEveryPrivateFieldInRange) {
  // Byte offset in the device mode, stored value, value after validation. The paper is the
  // model default (60.0 x 40.0 mm), so the print offsets stay within +-6000 and +-4000.
  struct Case {
    size_t offset;
    // Where a bad value ends up differs by field: at 242, -1 becomes 0, but at 286, -5 becomes
    // 32000, and at 318, -1 becomes 20000 while 100 becomes 6600. Rows with equal numbers show
    // values that validation leaves alone, such as -9 at 258.
    int32_t in, out;
  } cases[] = {
      {220, 7, 0x101},     {230, 9, 0},         {234, -1, 3},       {234, 0, 1},         {234, 2, 2},
      {238, 5, 0},         {242, -1, 0},        {242, 6000, 5000},  {242, 4999, 4999},   {246, 77, 77},
      {258, -9, -9},       {262, 7000, 6000},   {262, -7000, -6000}, {266, 4001, 4000},  {266, -4000, -4000},
      {270, 7, 1},         {270, 0, 0},         {274, 9, 9},        {278, -9, -9},       {282, 5, 5},
      {286, -5, 32000},    {286, 40000, 32000}, {290, 2, 1},        {290, -1, 1},        {294, -1, 0},
      {294, 6000, 5000},   {298, 5, 1},         {302, 1, 2},        {306, 4, 2},         {310, 9, 1},
      {314, -500, -100},   {314, 500, 100},     {314, -7, -7},      {318, 100, 6600},    {318, -1, 20000},
      {322, 30000, 20000}, {326, 3, 0},         {394, 2, 1},        {394, -1, 1},        {398, 0, 1},
      {398, 4, 3},         {398, -2, 3},        {402, -101, -100},  {406, 2, 1},         {410, -3, 1},
      {422, 5, 5},         {426, 8, 8},         {484, 4, 4},
  };
  for (const Case& c : cases) {
    SetUp();
    // Writes by byte offset, not by field name, so the test also pins the layout of the stored
    // structure.
    SetIntAt(dev_->pDevMode.get(), c.offset, c.in);
    dev_->ValidateDevMode();
    EXPECT_EQ(IntAt(dev_->pDevMode.get(), c.offset), c.out) << "offset " << c.offset << " value " << c.in;
  }

  // Model lists decide when the model has them.
  static const int methods[] = {1, 2};
  SetUp();
  // With this list, 1 is allowed and stays, while 3 is not in it and falls back to 2.
  dev_->pModel->PrintMethods = {2, methods, 2};
  Private(*dev_).nPrintMethod = 1;
  dev_->ValidateDevMode();
  EXPECT_EQ(Private(*dev_).nPrintMethod, 1);
  Private(*dev_).nPrintMethod = 3;
  dev_->ValidateDevMode();
  EXPECT_EQ(Private(*dev_).nPrintMethod, 2);
}

TEST_F(DevMode, ValidationOfThePublicPart) {
  struct Case {
    const char* name;
    // Each case changes one aspect of valid defaults, and the predicate checks what validation
    // made of it. Copies are held to 1 through 32000, and paper to 12.0 through 116.0 mm wide and
    // 5.0 through 546.0 mm long. An unknown option returns to its default instead of the nearest
    // value.
    std::function<void(DEVMODEW&)> change;
    std::function<bool(const DEVMODEW&)> ok;
  } cases[] = {
      {"orientation 3", [](DEVMODEW& d) { d.dmOrientation = 3; }, [](const DEVMODEW& d) { return d.dmOrientation == 1; }},
      {"orientation 2", [](DEVMODEW& d) { d.dmOrientation = 2; }, [](const DEVMODEW& d) { return d.dmOrientation == 2; }},
      {"copies 0", [](DEVMODEW& d) { d.dmCopies = 0; }, [](const DEVMODEW& d) { return d.dmCopies == 1; }},
      {"copies -5", [](DEVMODEW& d) { d.dmCopies = -5; }, [](const DEVMODEW& d) { return d.dmCopies == 1; }},
      {"copies 32001", [](DEVMODEW& d) { d.dmCopies = 32001; }, [](const DEVMODEW& d) { return d.dmCopies == 32000; }},
      {"TT option 2", [](DEVMODEW& d) { d.dmTTOption = 2; }, [](const DEVMODEW& d) { return d.dmTTOption == 3; }},
      {"TT option 1027", [](DEVMODEW& d) { d.dmTTOption = 1027; }, [](const DEVMODEW& d) { return d.dmTTOption == 1027; }},
      {"dither 10", [](DEVMODEW& d) { d.dmDitherType = 10; }, [](const DEVMODEW& d) { return d.dmDitherType == 3; }},
      {"dither 5", [](DEVMODEW& d) { d.dmDitherType = 5; }, [](const DEVMODEW& d) { return d.dmDitherType == 5; }},
      {"paper too small", [](DEVMODEW& d) { d.dmPaperWidth = 100; d.dmPaperLength = 10; },
       [](const DEVMODEW& d) { return d.dmPaperWidth == 120 && d.dmPaperLength == 50; }},
      {"paper too large", [](DEVMODEW& d) { d.dmPaperWidth = 2000; d.dmPaperLength = 6000; },
       [](const DEVMODEW& d) { return d.dmPaperWidth == 1160 && d.dmPaperLength == 5460; }},
      {"fields cleared", [](DEVMODEW& d) { d.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH; },
       [](const DEVMODEW& d) { return d.dmFields == (DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH); }},
      {"header", [](DEVMODEW& d) { d.dmSize = 3; d.dmDriverExtra = 0; d.dmSpecVersion = 0; d.dmDeviceName[0] = u'x'; },
       [](const DEVMODEW& d) {
         // Validation rewrites the sizes, versions and name from the driver's own values, so a
         // damaged header does not survive it.
         return d.dmSize == 220 && d.dmDriverExtra == 4616 && d.dmSpecVersion == 0x401 && d.dmDriverVersion == 0x300 &&
                CStringW(d.dmDeviceName) == CStringW(u"Label Printer");
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.change(Public(*dev_));
    dev_->ValidateDevMode();
    EXPECT_TRUE(c.ok(Public(*dev_))) << c.name;
  }

  // The print offsets are held within the paper that validation leaves.
  SetUp();
  // The order inside validation matters. The width of 2000 tenths is first cut to 1160, which
  // limits the offset to 11600; checked against the uncut width, the offset of 20000 would have
  // passed.
  Public(*dev_).dmPaperWidth = 2000;
  Private(*dev_).nPrintOffsetX = 20000;
  dev_->ValidateDevMode();
  EXPECT_EQ(Private(*dev_).nPrintOffsetX, 11600);
}

// ---- The printer's default device mode ----------------------------------------------------------

// A printer of the driver on a temporary system root, with a default device mode or none.
class PrinterDefault : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetUserLocaleName("de_DE.UTF-8");
    // The root must point at the temporary folder before the driver is installed, so that nothing
    // is written outside it.
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    QvSetCurrentUser(u"admin");
    QvDriverSetup driver;
    driver.name = u"qv Label Driver";
    driver.driverPath = u"qvKMLM11.DLL";
    driver.dataFile = u"qvLM11XX.PDD";
    driver.configFile = u"qvPDLM11.DLL";
    ASSERT_TRUE(QvAddPrinterDriver(driver));
  }
  void TearDown() override {
    // The handle is null when no printer was opened or when the test closed it itself.
    if (handle_) ClosePrinter(handle_);
    QvSetCurrentUser(nullptr);
    QvStore::Instance().Close();
    QvSetUserLocaleName(nullptr);
  }
  // Call it after SetUp, since the printer refers to the driver by name, and once per test, since
  // there is one handle to close. A failed assertion here leaves this helper but not the test,
  // which then continues with a null handle.
  void AddPrinter(const char16_t* name, std::vector<BYTE> devMode) {
    QvPrinterSetup printer;
    printer.name = name;
    printer.port = CStringW::FromUtf8("file:" + root_.File("out.prn")).Str();
    printer.driver = u"qv Label Driver";
    printer.administrators = {u"admin"};
    printer.devMode = std::move(devMode);
    ASSERT_TRUE(QvAddPrinter(printer));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &handle_, &defaults));
  }
  qvtest::TempDir root_;
  HANDLE handle_ = nullptr;
};

TEST_F(PrinterDefault, IsKeptAndMergedWithForce) {
  // The printer's default: landscape, 70.0 x 45.0 mm, darkness 30; immune fields do not apply.
  AddPrinter(u"Shipping", CallerBytes([](DEVMODEW& d, SDrvPrivateDevMode& p) {
               d.dmOrientation = 2;
               d.dmPaperWidth = 700;
               d.dmPaperLength = 450;
               p.nDarkness = 30;
             }));
  auto dev = MakeDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  // In an ordinary merge this mask would keep the orientation at 1. Getting 2 shows that the
  // printer's default is merged with force.
  dev->pPrnProp->DocPropImmuneFields = 1;
  dev->SetDefaultDevMode();
  EXPECT_EQ(Public(*dev).dmOrientation, 2);
  EXPECT_EQ(Private(*dev).nDarkness, 30);
  ASSERT_EQ(dev->CallerDevMode.size(), kSize);

  // Validation of a device mode without sizes falls back to the printer's default size.
  Public(*dev).dmFields = DM_ORIENTATION;
  dev->ValidateDevMode();
  EXPECT_EQ(Public(*dev).dmPaperWidth, 700);
  EXPECT_EQ(Public(*dev).dmPaperLength, 450);
}

TEST_F(PrinterDefault, WithoutOneTheModelDefaultsStay) {
  AddPrinter(u"Plain", {});
  auto dev = MakeDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  dev->SetDefaultDevMode();
  auto reference = MakeDevice();
  reference->BuildDefaultDevMode();
  // Both devices have the same name and locale, so the entire buffers can be compared, unused
  // bytes included.
  EXPECT_EQ(std::memcmp(dev->pDevMode.get(), reference->pDevMode.get(), kSize), 0);
  EXPECT_TRUE(dev->CallerDevMode.empty());
}

TEST_F(PrinterDefault, UnreadablePrinterIsReported) {
  // The event source needs a message file that loads: the built module.
  ASSERT_TRUE(RegisterEventSourceKey(QvPathFromLinux(qvtest::DriverDir() + "/qvPDLM11.DLL").GetString()));
  // Emptied beforehand, so that the count of one below covers this test's event alone.
  QvClearEventLog(nullptr);
  AddPrinter(u"Gone", {});
  auto dev = MakeDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  // Closed after the device has taken the handle, so Open succeeds and the later read of the
  // printer's default fails.
  ClosePrinter(handle_);
  handle_ = nullptr;  // the device's handle no longer names a printer
  dev->SetDefaultDevMode();
  // The failure is not fatal: the device still has the model's default width, and the problem
  // appears as a warning. Its text starts with the name of the printer, "Gone", not with the
  // device name given in MakeDevice.
  EXPECT_EQ(Public(*dev).dmPaperWidth, 600);
  const auto events = QvReadEventLog(u"System", u"qvDriver");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EVENTLOG_WARNING_TYPE);
  ASSERT_EQ(events[0].strings.size(), 1u);
  EXPECT_EQ(events[0].strings[0], u"Gone\r\nCannot get default document properties");
}

}  // namespace
