// Paper choice, units and page geometry: the resolution entry and the conversions, media lookup
// and the default medium, both forms of the paper choice, paper placement against the head,
// rectangle alignment and the font filters.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/Paper.h"

namespace {

std::unique_ptr<CDev> MakeDevice() {
  auto model = GetModelDescriptor("XX");
  const size_t size = static_cast<size_t>(model->nDevModeSize);
  auto dev = std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(size));
  dev->strDeviceName = u"Label Printer";
  return dev;
}

SPrnMedium Medium(const char16_t* name, int width, int length, int gap, int type, int directThermal) {
  SPrnMedium m = {};
  for (int i = 0; name[i] && i < 31; ++i) m.szDisplayName[i] = name[i];
  m.nWidth = width;
  m.nLength = length;
  m.nGap = gap;
  m.Type = type;
  m.bDirectThermal = directThermal;
  return m;
}

void AddMedia(CDev& dev, const std::vector<SPrnMedium>& media) {
  for (const SPrnMedium& m : media) dev.pPrnProp->Media.AddRecord(m);
}

DEVMODEW& Public(CDev& dev) { return *DevModePublic(dev.pDevMode.get()); }
SDrvPrivateDevMode& Private(CDev& dev) { return *DevModePrivate(dev.pDevMode.get()); }

void SetFormName(DEVMODEW& dm, const char16_t* name) {
  std::memset(dm.dmFormName, 0, sizeof(dm.dmFormName));
  for (int i = 0; name[i] && i < 31; ++i) dm.dmFormName[i] = name[i];
}

// ---- Resolution entry and conversions ------------------------------------------------------------

TEST(Units, ConversionsRoundTruncateAndKeepTheSign) {
  const SResolutionEntry inch203 = {203, 203, 2540, 2540, 203, 203, 1};
  const SResolutionEntry inch203Trunc = {203, 203, 2540, 2540, 203, 203, 0};
  const SResolutionEntry xy = {300, 600, 100, 200, 8, 24, 0};  // x: 8 per mm, y: 12 per mm
  struct Case {
    const SResolutionEntry* entry;
    bool toDots;
    int value, axis, expected;
  } cases[] = {
      {&inch203, true, 1000, 1, 80},        {&inch203Trunc, true, 1000, 1, 79},
      {&inch203, true, -1000, 1, -80},      {&inch203Trunc, true, -1000, 1, -79},
      {&inch203, true, 0, 1, 0},            {&inch203, false, 80, 1, 1001},
      {&inch203Trunc, false, 80, 1, 1000},  {&inch203, false, -80, 0, -1001},
      {&xy, true, 1000, 1, 80},             {&xy, true, 1000, 0, 120},
      {&xy, true, 1000, 3, 80},             {&xy, true, 1000, 2, 120},
      {&xy, false, 120, 0, 1000},           {&xy, false, 80, 1, 1000},
      // Values whose product leaves 32 bits still convert; results beyond 32 bits saturate.
      {&inch203, true, 20000000, 1, 1598425}, {&xy, false, INT_MAX, 1, INT_MAX},
      {&xy, false, INT_MIN, 1, INT_MIN},
  };
  for (const Case& c : cases) {
    const int got = c.toDots ? ConvertMmToDots(*c.entry, c.value, c.axis) : ConvertDotsToMm(*c.entry, c.value, c.axis);
    EXPECT_EQ(got, c.expected) << (c.toDots ? "to dots " : "to mm ") << c.value << " axis " << c.axis;
  }
}

TEST(Units, ResolutionEntryFallsBackToEntryZero) {
  const SResolutionEntry table[] = {
      {300, 300, 2540, 2540, 300, 300, 0},
      {600, 600, 2540, 2540, 600, 600, 0},
      {203, 203, 2540, 0, 203, 203, 0},  // unusable: zero denominator
      {406, 406, 2540, 2540, -1, 406, 0},  // unusable: negative numerator
  };
  auto model = GetModelDescriptor("XX");
  model->pResolutions = table;
  model->nResolutions = 4;
  struct Case {
    int byPrintQuality, index, printQuality, expectedId;
  } cases[] = {
      {0, 1, 0, 600}, {0, 0, 600, 300}, {0, 4, 0, 300},   {0, -1, 0, 300},
      {0, 2, 0, 300}, {0, 3, 0, 300},   {1, 1, 600, 600}, {1, 1, 999, 300},
      {1, 0, 203, 300}, {1, 0, 300, 300},
  };
  for (const Case& c : cases) {
    model->bResolutionByPrintQuality = c.byPrintQuality;
    EXPECT_EQ(SelectResolutionEntry(*model, c.index, c.printQuality).nId, c.expectedId)
        << "by quality " << c.byPrintQuality << " index " << c.index << " quality " << c.printQuality;
  }

  // No usable entry at all: 8 dots per millimetre, never a division by zero.
  const SResolutionEntry broken[] = {{1, 1, 0, 0, 0, 0, 1}};
  model->pResolutions = broken;
  model->nResolutions = 1;
  EXPECT_EQ(ConvertMmToDots(SelectResolutionEntry(*model, 0, 0), 1000, 1), 80);
  model->pResolutions = nullptr;
  model->nResolutions = 3;
  EXPECT_EQ(ConvertDotsToMm(SelectResolutionEntry(*model, 2, 0), 80, 0), 1000);
}

TEST(Units, DeviceConvertsThroughItsModelsTable) {
  auto dev = MakeDevice();
  dev->BuildDefaultDevMode();
  // The static entry: 4 dots per 0.5 mm, rounded.
  EXPECT_EQ(dev->MmToDots(1000, 1), 80);
  EXPECT_EQ(dev->MmToDots(1006, 0), 80);
  EXPECT_EQ(dev->MmToDots(1007, 0), 81);
  EXPECT_EQ(dev->DotsToMm(81, 1), 1013);
  EXPECT_EQ(dev->TenthMmToDots(100, 1), 80);
  EXPECT_EQ(dev->DotsToTenthMm(81, 1), 101);
  EXPECT_EQ(dev->DotsToTenthMm(-81, 1), -100);  // (-1013 + 5) / 10, truncating

  // Chosen by print quality.
  const SResolutionEntry table[] = {{203, 203, 50, 50, 4, 4, 1}, {300, 300, 2540, 2540, 300, 300, 1}};
  dev->pModel->pResolutions = table;
  dev->pModel->nResolutions = 2;
  dev->pModel->bResolutionByPrintQuality = 1;
  Public(*dev).dmPrintQuality = 300;
  EXPECT_EQ(dev->MmToDots(2540, 1), 300);
  Public(*dev).dmPrintQuality = 600;
  EXPECT_EQ(dev->MmToDots(2540, 1), 203);
}

// ---- Media lookup and the default medium ----------------------------------------------------------

TEST(Media, DefaultMediumByNameOrClosestWidth) {
  auto model = GetModelDescriptor("XX");  // default width 60.00 mm
  struct Case {
    const char16_t* defaultName;
    std::vector<int> widths;
    int expected;
  } cases[] = {
      {nullptr, {6100, 5800}, 1},        // 2 mm narrower beats 1 mm wider
      {nullptr, {5800, 6066}, 1},        // 0.66 mm wider (cost 198) beats 2 mm narrower (200)
      {nullptr, {5800, 6067}, 0},        // 0.67 mm wider costs 201
      {nullptr, {7000, 6000, 6000}, 1},  // the exact width, first of equals
      {nullptr, {9000, 8000}, 1},
      {u"m2", {6000, 6000, 1}, 2},      // named, ignoring case
      {u"none", {7000, 6000}, 0},       // a name that names no medium: the first
      {nullptr, {}, -1},
  };
  for (const Case& c : cases) {
    model->pszDefMediumName = c.defaultName;
    CPrnMedia media;
    for (size_t i = 0; i < c.widths.size(); ++i) {
      const char16_t* names[] = {u"M0", u"M1", u"M2"};
      media.AddRecord(Medium(names[i], c.widths[i], 4000, 0, 2, 0));
    }
    EXPECT_EQ(FindDefaultMedium(media, *model), c.expected) << "case with " << c.widths.size() << " media";
  }
}

TEST(Media, LookupByNameAndSize) {
  CPrnMedia media;
  media.AddRecord(Medium(u"Label 100 * 150", 10000, 15000, 300, 2, 1));
  media.AddRecord(Medium(u"Tag", 5050, 2960, 200, 3, 0));
  EXPECT_EQ(FindMediumByName(media, u"LABEL 100 * 150"), 0);
  EXPECT_EQ(FindMediumByName(media, u"tag"), 1);
  EXPECT_EQ(FindMediumByName(media, u"Tag "), -1);
  EXPECT_EQ(FindMediumByName(media, nullptr), -1);
  struct Case {
    int width, length, expected;
  } cases[] = {{5000, 3000, 1}, {5149, 2861, 1}, {5150, 3000, -1}, {5050, 2860, -1}, {9901, 15099, 0}, {9900, 15000, -1}};
  for (const Case& c : cases) EXPECT_EQ(FindMediumBySize(media, c.width, c.length), c.expected) << c.width << "x" << c.length;
}

// ---- Paper choice -------------------------------------------------------------------------------

// Three media; the device mode starts from the defaults with a sentinel gap and type.
class PaperChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = MakeDevice();
    AddMedia(*dev_, {Medium(u"Label 100 * 150", 10000, 15000, 300, 2, 1), Medium(u"Tag 50.5", 5050, 2960, 200, 3, 0),
                     Medium(u"Wide 102.55 * 76", 10255, 7600, 250, 4, 1)});
    dev_->BuildDefaultDevMode();
    Private(*dev_).nLabelGap = 1234;
    Private(*dev_).nMediaType = 9;
    Private(*dev_).nPrintMethod = 9;
  }
  struct Input {
    DWORD fields;
    short paperSize, width, length;
    const char16_t* formName;
  };
  struct Expected {
    short paperSize, width, length;
    const char16_t* formName;
    int gap, type, method;  // the sentinels 1234, 9, 9 when no medium was chosen
    DWORD paperFields;      // of DM_PAPERSIZE, DM_PAPERLENGTH, DM_PAPERWIDTH, DM_FORMNAME
  };
  void Apply(const Input& in) {
    DEVMODEW& dm = Public(*dev_);
    dm.dmFields = in.fields;
    dm.dmPaperSize = in.paperSize;
    dm.dmPaperWidth = in.width;
    dm.dmPaperLength = in.length;
    SetFormName(dm, in.formName);
  }
  void Check(const Expected& e, int line) {
    const DEVMODEW& dm = Public(*dev_);
    const SDrvPrivateDevMode& priv = Private(*dev_);
    SCOPED_TRACE(line);
    EXPECT_EQ(dm.dmPaperSize, e.paperSize);
    EXPECT_EQ(dm.dmPaperWidth, e.width);
    EXPECT_EQ(dm.dmPaperLength, e.length);
    EXPECT_EQ(CStringW(dm.dmFormName), CStringW(e.formName));
    EXPECT_EQ(priv.nLabelGap, e.gap);
    EXPECT_EQ(priv.nMediaType, e.type);
    EXPECT_EQ(priv.nPrintMethod, e.method);
    EXPECT_EQ(dm.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME), e.paperFields);
  }
  std::unique_ptr<CDev> dev_;
};

constexpr DWORD kSizes = DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr DWORD kChosen = DM_PAPERSIZE | DM_FORMNAME;
constexpr DWORD kNothing = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;

TEST_F(PaperChoice, ByMedium) {
  struct Case {
    int line;
    Input in;
    Expected out;
  } cases[] = {
      // The paper number chooses the medium; the device mode's own size stays.
      {__LINE__, {DM_PAPERSIZE | kSizes, 258, 1000, 500, u""}, {258, 1000, 500, u"Wide 102.55 * 76", 250, 4, 1, kChosen}},
      {__LINE__, {DM_PAPERSIZE, 257, 0, 0, u""}, {257, 505, 296, u"Tag 50.5", 200, 3, 2, kChosen}},
      // A paper number that names no medium chooses nothing, whatever the form name says.
      {__LINE__, {DM_PAPERSIZE | DM_FORMNAME, 9, 0, 0, u"Tag 50.5"}, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
      {__LINE__, {DM_PAPERSIZE | kSizes, 259, 700, 500, u""}, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
      // The form name, ignoring case.
      {__LINE__, {DM_FORMNAME, 0, 0, 0, u"tag 50.5"}, {257, 505, 296, u"Tag 50.5", 200, 3, 2, kChosen}},
      {__LINE__, {DM_FORMNAME | kSizes, 0, 700, 500, u"No such"}, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
      // Sizes within 1 mm choose a medium; exactly 1 mm off is a custom size.
      {__LINE__, {kSizes, 0, 500, 300, u""}, {257, 500, 300, u"Tag 50.5", 200, 3, 2, kChosen}},
      {__LINE__, {kSizes, 0, 515, 300, u""}, {256, 515, 300, u"", 1234, 9, 9, kChosen}},
      // Every field bit set, no paper number: the form name is ignored and the sizes decide.
      {__LINE__, {0xFFFFFFFFu, 0, 1000, 1500, u"Tag 50.5"}, {256, 1000, 1500, u"Label 100 * 150", 300, 2, 1, kChosen}},
      // Nothing to go by: the model default size.
      {__LINE__, {0, 0, 0, 0, u""}, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
      {__LINE__, {DM_PAPERWIDTH, 0, 500, 300, u""}, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
  };
  for (const Case& c : cases) {
    SetUp();
    Apply(c.in);
    dev_->SelectPaperByMedium();
    Check(c.out, c.line);
  }
}

// Paper number 256 without a form name is the custom size, not medium 0: validated again (the
// sheet validates before every reload), a custom size keeps its size, and so does the default
// size a device mode without any paper got.
TEST_F(PaperChoice, ACustomSizeStaysCustomWhenValidatedAgain) {
  const struct {
    int line;
    Input in;
    short width, length;
  } cases[] = {
      {__LINE__, {kSizes, 0, 515, 300, u""}, 515, 300},
      {__LINE__, {0, 0, 0, 0, u""}, 600, 400},
      {__LINE__, {DM_PAPERSIZE | kSizes, 256, 0, 300, u""}, 600, 400},  // a size typed as 0: no medium
  };
  for (const auto& c : cases) {
    SetUp();
    Apply(c.in);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(c.line * 10 + round);
      dev_->SelectPaperByMedium();
      const DEVMODEW& dm = Public(*dev_);
      EXPECT_EQ(dm.dmPaperSize, 256);
      EXPECT_EQ(dm.dmPaperWidth, c.width);
      EXPECT_EQ(dm.dmPaperLength, c.length);
      EXPECT_EQ(CStringW(dm.dmFormName), CStringW(u""));
      EXPECT_EQ(Private(*dev_).nLabelGap, 1234);  // no medium's
    }
  }
  // Medium 0 itself, named by its form name, stays medium 0.
  SetUp();
  Apply({DM_PAPERSIZE | DM_FORMNAME, 256, 0, 0, u"Label 100 * 150"});
  dev_->SelectPaperByMedium();
  dev_->SelectPaperByMedium();
  Check({256, 1000, 1500, u"Label 100 * 150", 300, 2, 1, kChosen}, __LINE__);
}

TEST_F(PaperChoice, BySize) {
  struct Case {
    int line;
    Input in;
    bool keptSizes;
    Expected out;
  } cases[] = {
      // Sizes within 1 mm take the medium's exact size.
      {__LINE__, {kSizes, 0, 500, 300, u""}, false, {257, 505, 296, u"Tag 50.5", 200, 3, 2, kNothing}},
      {__LINE__, {kSizes | DM_PAPERSIZE, 256, 700, 700, u""}, false, {256, 700, 700, u"", 1234, 9, 9, kNothing}},
      {__LINE__, {DM_PAPERSIZE, 256, 0, 0, u""}, false, {256, 1000, 1500, u"Label 100 * 150", 300, 2, 1, kNothing}},
      // A paper number that names no medium leaves the choice to the form name.
      {__LINE__, {DM_PAPERSIZE | DM_FORMNAME, 300, 0, 0, u"WIDE 102.55 * 76"}, false, {258, 1026, 760, u"Wide 102.55 * 76", 250, 4, 1, kNothing}},
      {__LINE__, {DM_FORMNAME, 0, 0, 0, u"Nothing"}, false, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
      // Nothing chosen: the kept caller's sizes, else the model default.
      {__LINE__, {0, 0, 0, 0, u""}, true, {256, 700, 450, u"", 1234, 9, 9, kNothing}},
      {__LINE__, {DM_FORMNAME, 0, 0, 0, u"x"}, false, {256, 600, 400, u"", 1234, 9, 9, kNothing}},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.keptSizes) {
      auto printer = MakeDevice();
      printer->BuildDefaultDevMode();
      Public(*printer).dmPaperWidth = 700;
      Public(*printer).dmPaperLength = 450;
      dev_->KeepCallerDevMode(DevModePublic(printer->pDevMode.get()));
    }
    Apply(c.in);
    dev_->SelectPaperBySize();
    Check(c.out, c.line);
  }

  // A kept device mode without both size bits gives no size.
  SetUp();
  auto printer = MakeDevice();
  printer->BuildDefaultDevMode();
  Public(*printer).dmFields = DM_PAPERWIDTH;
  Public(*printer).dmPaperWidth = 700;
  dev_->KeepCallerDevMode(DevModePublic(printer->pDevMode.get()));
  Apply({0, 0, 0, 0, u""});
  dev_->SelectPaperBySize();
  EXPECT_EQ(Public(*dev_).dmPaperWidth, 600);
}

// ---- Geometry ---------------------------------------------------------------------------------

TEST(Geometry, PaperAgainstTheHead) {
  struct Case {
    short width, length;
    int justification, printable;
    RECT margins;
    LONG offsetX;
  } cases[] = {
      {1100, 1000, 0, 20000, {300, 0, 300, 0}, 0},   {1100, 1000, -1, 20000, {0, 0, 600, 0}, 0},
      {1100, 1000, 1, 20000, {600, 0, 0, 0}, 0},     {1100, 1000, 7, 20000, {0, 0, 0, 0}, 0},
      {500, 1000, 0, 20000, {0, 0, 0, 0}, 2700},     {500, 1000, 1, 20000, {0, 0, 0, 0}, 5400},
      {500, 1000, -1, 20000, {0, 0, 0, 0}, 0},       {1040, 1000, 1, 20000, {0, 0, 0, 0}, 0},
      {1000, 2500, -1, 20000, {0, 2500, 0, 2500}, 0}, {1000, 2501, -1, 20005, {0, 2502, 0, 2503}, 0},
      {1000, 2000, -1, 20000, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    auto dev = MakeDevice();
    dev->BuildDefaultDevMode();
    dev->pModel->nJustification = c.justification;
    dev->pModel->nMaxPrintableLength = c.printable;
    Public(*dev).dmPaperWidth = c.width;
    Public(*dev).dmPaperLength = c.length;
    dev->PaperOffsetMm = {99, 99};
    RECT margins = {1, 2, 3, 4};
    dev->JustifyPaper(margins);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.length << " J " << c.justification);
    EXPECT_EQ(margins.left, c.margins.left);
    EXPECT_EQ(margins.top, c.margins.top);
    EXPECT_EQ(margins.right, c.margins.right);
    EXPECT_EQ(margins.bottom, c.margins.bottom);
    EXPECT_EQ(dev->PaperOffsetMm.x, c.offsetX);
    EXPECT_EQ(dev->PaperOffsetMm.y, 0);
  }
}

TEST(Geometry, AlignTo32DotsAndFixedAnswers) {
  struct Case {
    RECT in, out;
  } cases[] = {
      {{-5, 3, 33, 64}, {0, 0, 64, 64}},
      {{-40, -33, -1, 0}, {-32, -32, 0, 0}},
      {{32, 64, 96, 128}, {32, 64, 96, 128}},
      {{31, 63, 97, 129}, {0, 32, 128, 160}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX / 32 * 32, INT_MAX / 32 * 32}},
  };
  auto dev = MakeDevice();
  for (const Case& c : cases) {
    RECT r = c.in;
    dev->AlignRectTo32Dots(r);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }

  RECT rect = {1, 2, 3, 4};
  dev->AdjustPrintableRect(rect);
  EXPECT_EQ(rect.right, 3);
  POINT origin = {5, 5};
  dev->GetPrintOriginOffset(origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  dev->pModel->nRotation = 3;
  EXPECT_EQ(dev->GetDeviceRotation(), 3);
  CStringW text;
  dev->FormatObjectId(7, 42, text);
  EXPECT_EQ(text, CStringW(u"42"));
  dev->FormatObjectId(0, -7, text);
  EXPECT_EQ(text, CStringW(u"-7"));
}

TEST(Geometry, FontFilters) {
  auto dev = MakeDevice();
  LOGFONTW font = {};
  TEXTMETRICW metrics = {};
  struct Case {
    int softFonts, trueTypeOnly, fontType, charset;
    BOOL downloadable, mappable;
  } cases[] = {
      {0, 0, TRUETYPE_FONTTYPE, ANSI_CHARSET, FALSE, TRUE},
      {1, 0, 0, ANSI_CHARSET, TRUE, FALSE},
      {1, 1, 0, ANSI_CHARSET, FALSE, FALSE},
      {1, 1, TRUETYPE_FONTTYPE | 1, ANSI_CHARSET, TRUE, TRUE},
      {1, 0, TRUETYPE_FONTTYPE, 2, TRUE, FALSE},
  };
  for (const Case& c : cases) {
    dev->pModel->bSoftFonts = c.softFonts;
    dev->pModel->bTrueTypeSoftFontsOnly = c.trueTypeOnly;
    font.lfCharSet = static_cast<BYTE>(c.charset);
    EXPECT_EQ(dev->IsFontDownloadable(font, metrics, c.fontType), c.downloadable);
    EXPECT_EQ(!!dev->IsFontMappable(font, metrics, c.fontType), !!c.mappable);
  }
}

}  // namespace
