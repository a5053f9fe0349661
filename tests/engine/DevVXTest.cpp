// The engine-bound device: the model file among the dependent files, opening on printers of the
// reference engine, the dummy engine and refused engines, the engine cache, the property pages,
// the device-mode exchange with the engine, the model description, capabilities and barcode
// types (the last ones against an engine scripted in the test).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/App.h"
#include "driver/DrvConfig.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "engine/DevLM11.h"
#include "engine/DevVX.h"
#include "engine/EngineCache.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "platform/Win.h"
#include "platform/eventlog/EventLog.h"
#include "tests/support/TestSupport.h"
#include "ui/DrvPropertyPage.h"

namespace fs = std::filesystem;

namespace {

// ---- Model-file names ----------------------------------------------------------------------

TEST(ModelFileName, FamilyAndModelFromTheName) {
  struct Case {
    const char16_t* name;
    bool modelFile;          // qualifies in the walk over the dependent files
    const char16_t* family;  // null: the name does not split into a safe family and model
    const char16_t* model;
  } cases[] = {
      {u"ABLM11XX_RZV_MODEL_2.lmd", true, u"RZV", u"MODEL_2"},
      {u"ablm11xx_fam_m.lmd", true, u"fam", u"m"},
      {u"XYLM11XX_FAM_M.LMD", true, u"FAM", u"M"},
      {u"QVLM11XX_F-1_M-2_x.LMD", true, u"F-1", u"M-2_x"},
      {u"LM11XX_FAM_M.LMD", false, nullptr, nullptr},       // the prefix at position 0
      {u"ABLM11XX_.LMD", false, nullptr, nullptr},          // 13 characters
      {u"ABLM11XY_FAM_M.LMD", false, nullptr, nullptr},
      {u"ABLM11XX_FAM_M.LMX", false, nullptr, nullptr},
      {u"ABLM11XX_FAMILY.LMD", true, nullptr, nullptr},     // no '_' in the middle
      {u"ABLM11XX__M.LMD", true, nullptr, nullptr},         // empty family
      {u"ABLM11XX_F_.LMD", true, nullptr, nullptr},         // empty model
      {u"ABLM11XX_..\\..\\X_M.LMD", true, nullptr, nullptr},  // would climb out of the folder
      {u"ABLM11XX_A/B_M.LMD", true, nullptr, nullptr},
      {u"ABLM11XX_A.B_M.LMD", true, nullptr, nullptr},
      {u"ABLM11XX_A_B C.LMD", true, nullptr, nullptr},
      {u"ABLM11XX_A:_M.LMD", true, nullptr, nullptr},
      {u"ABLM11XX_Z\u00e9_M.LMD", true, nullptr, nullptr},  // letters beyond ASCII
  };
  for (const Case& c : cases) {
    const CStringW name(c.name);
    SCOPED_TRACE(name.ToUtf8());
    EXPECT_EQ(IsModelFileName(name) != FALSE, c.modelFile);
    CStringW family(u"kept"), model(u"kept");
    const BOOL split = SplitModelFileName(name, family, model);
    EXPECT_EQ(split != FALSE, c.family != nullptr);
    EXPECT_EQ(family, CStringW(c.family ? c.family : u"kept"));
    EXPECT_EQ(model, CStringW(c.model ? c.model : u"kept"));
  }
}

TEST(ModelFileName, FirstModelFileOfTheDependentFiles) {
  auto list = [](std::vector<std::u16string> names) {
    std::u16string all;
    for (const auto& n : names) all += n + u'\0';
    return all + u'\0';
  };
  struct Case {
    std::u16string files;
    const char16_t* found;  // null: none
  } cases[] = {
      {list({u"C:\\drv\\readme.txt", u"D:\\elsewhere\\QVLM11XX_ZPL_TL203.LMD", u"QVLM11XX_ZPL_TL300.LMD"}),
       u"QVLM11XX_ZPL_TL203.LMD"},
      {list({u"sub/dir/ablm11xx_fam_m.lmd"}), u"ablm11xx_fam_m.lmd"},
      {list({u"LM11XX_FAM_M.LMD", u"x\\QVLM11XX_.LMD"}), nullptr},
      {list({}), nullptr},
  };
  for (const Case& c : cases) {
    CStringW name(u"kept");
    EXPECT_EQ(FindModelFileName(c.files.c_str(), name) != FALSE, c.found != nullptr);
    EXPECT_EQ(name, CStringW(c.found ? c.found : u"kept"));
  }
  CStringW name;
  EXPECT_FALSE(FindModelFileName(nullptr, name));
}

// ---- Acceptance of an engine's device mode ----------------------------------------------------

TEST(EngineDevMode, SizeLimitsOfTheEnginesDeviceMode) {
  struct Case {
    int size, publicSize, privateSize;
    bool accepted;
  } cases[] = {
      {4000, 148, 3852, true},   // the dummy engine's
      {4096, 156, 3940, true},
      {372, 148, 224, true},
      {4097, 148, 3949, false},  // more than the driver's device mode carries
      {0, 148, 224, false},
      {-1, 148, 224, false},
      {371, 148, 223, false},    // a private part too small for the bridge's values
      {400, 69, 331, false},     // a public part without the fields the bridge writes
      {300, 148, 224, false},    // parts larger than the size the engine answered
  };
  for (const Case& c : cases) {
    std::vector<BYTE> dm(kMaxEngineDevModeSize, 0);
    const WORD sizes[2] = {static_cast<WORD>(c.publicSize), static_cast<WORD>(c.privateSize)};
    std::memcpy(dm.data() + offsetof(SEngineDevMode, dmSize), sizes, sizeof(sizes));
    CStringW why;
    EXPECT_EQ(IsEngineDevModeAcceptable(c.size, dm.data(), dm.size(), &why) != FALSE, c.accepted) << c.size;
    EXPECT_EQ(why.IsEmpty(), c.accepted) << why.ToUtf8();
  }
  // A buffer too short for its own header is refused, not read past.
  const BYTE tiny[8] = {};
  EXPECT_FALSE(IsEngineDevModeAcceptable(8, tiny, sizeof(tiny), nullptr));
}

// ---- An engine scripted in the test --------------------------------------------------------

// Answers as the test sets it up and counts what it was asked; no module behind it.
class CScriptedEngine : public CLumoraDummytDriverEngine {
 public:
  CScriptedEngine() : CLumoraDummytDriverEngine(u"C:\\none\\qvPDLM11.DLL") {}

  int devModeSize = 1000;
  WORD publicSize = 148;
  HENGINECTX handle = 0x55;
  SHORT dpiX = 300, dpiY = 300;
  int minExtent[2] = {100, 50};
  int maxExtent[2] = {1041, 9910};
  std::vector<int> paperCodes = {1, 2};
  std::vector<SEngineCodeInfo> codes;
  std::map<std::pair<int, int>, int> caps;
  std::string text;  // answer of both text escapes, copied as it is (up to 256 bytes)

  int enables = 0, disables = 0, devCaps = 0, capsCalls = 0, escapes = 0;
  int lastCountry = -1, lastMeasurement = -1;
  HFONT lastFont = nullptr;
  SEnginePrinterNames lastNames = {};

  int GetDevModeW(void*, SEngineDevMode* devMode, LPCWSTR, LPCWSTR, LPCWSTR) override {
    if (devMode) {
      BYTE* b = reinterpret_cast<BYTE*>(devMode);
      std::memset(b, 0x11, static_cast<size_t>(devModeSize));
      const WORD sizes[2] = {publicSize, static_cast<WORD>(devModeSize - publicSize)};
      std::memcpy(b + offsetof(SEngineDevMode, dmSize), sizes, sizeof(sizes));
    }
    return devModeSize;
  }
  HENGINECTX EnableDriverW(SEngineDevMode*, SEngineDeviceInfo* info, LPCWSTR, LPCWSTR, void*) override {
    ++enables;
    if (info && handle) {
      info->nDpiX = dpiX;
      info->nDpiY = dpiY;
    }
    return handle;
  }
  void Disable(HENGINECTX) override { ++disables; }
  int DevCapsW(HENGINECTX, LPCWSTR, LPCWSTR, int index, void* output, void*) override {
    ++devCaps;
    if (index == ENGINE_DC_MINEXTENT && output) std::memcpy(output, minExtent, sizeof(minExtent));
    if (index == ENGINE_DC_MAXEXTENT && output) std::memcpy(output, maxExtent, sizeof(maxExtent));
    if (index == ENGINE_DC_PAPERSUPPORT) {
      if (output) std::memcpy(output, paperCodes.data(), paperCodes.size() * sizeof(int));
      return static_cast<int>(paperCodes.size());
    }
    return 1;
  }
  int GetDrvCaps(HENGINECTX, int group, int index) override {
    ++capsCalls;
    auto it = caps.find({group, index});
    return it == caps.end() ? 0 : it->second;
  }
  int EscapeW(HENGINECTX, int code, int size, const void* input, void* output) override {
    ++escapes;
    if (code == ENGINE_ESC_SETPRINTERINFO && input && size == sizeof(lastNames)) std::memcpy(&lastNames, input, size);
    if ((code == ENGINE_ESC_QUERYENGINETEXT || code == ENGINE_ESC_QUERYDATELANGUAGES) && output)
      std::memcpy(output, text.data(), std::min<size_t>(text.size(), ENGINE_TEXT_ESCAPE_SIZE));
    return 1;
  }
  int EnumCodesW(HENGINECTX, LPCWSTR, PFN_EngineEnumCode callback, void* context) override {
    for (size_t i = 0; i < codes.size(); ++i) callback(&codes[i], static_cast<int>(i), static_cast<int>(codes.size()), context);
    return 1;
  }
  int SetCountry(HENGINECTX, int country, int measurement, HFONT font) override {
    lastCountry = country;
    lastMeasurement = measurement;
    lastFont = font;
    return 1;
  }
};

SEngineCodeInfo Code(WCHAR letter, const char16_t* name, BYTE flag = 0) {
  SEngineCodeInfo c;
  std::memset(&c, 0, sizeof(c));
  c.wLetter = letter;
  c.bHumanReadable = flag;
  for (int i = 0; name[i] && i < 32; ++i) c.szName[i] = name[i];
  return c;
}

// A device of the family "UNIT" on the scripted engine, not opened on any printer.
class ScriptedDevice : public ::testing::Test {
 protected:
  // The program's one system root (the environment below) serves these devices too.
  void SetUp() override {
    dev_.pEngine = &engine_;
    dev_.strFamily = u"UNIT";
    dev_.strModel = u"M1";
  }
  void Configure(const char16_t* xml) { ASSERT_TRUE(dev_.pConfig->LoadXmlText(xml)); }

  CScriptedEngine engine_;
  CDevLM11XX dev_{"XX"};
};

template <class T>
T At(const BYTE* b, size_t offset) {
  T v;
  std::memcpy(&v, b + offset, sizeof(T));
  return v;
}
template <class T>
void Put(BYTE* b, size_t offset, T v) {
  std::memcpy(b + offset, &v, sizeof(T));
}

TEST_F(ScriptedDevice, DeviceModeToTheEngineByteForByte) {
  struct Case {
    int copyCountMode;
    DWORD driverFields;
    WORD storedPublicSize;  // dmSize inside the driver's copy of the engine's device mode
  } cases[] = {
      {0, DM_COPIES, 148},
      {1, DM_COPIES | DM_COLLATE, 148},
      {0, DM_COLLATE, 0x7777},  // a stale size is replaced by the engine's own
  };
  for (const Case& c : cases) {
    dev_.nEngineDevModeSize = 1000;
    dev_.pModel->nEngineDevModeSize = 148;
    dev_.pModel->nCopyCountMode = c.copyCountMode;
    BYTE* driver = dev_.pDevMode;
    for (int i = 0; i < kMaxEngineDevModeSize; ++i) driver[kEngineDevModeOffset + i] = static_cast<BYTE>(i * 7 + 3);
    Put<WORD>(driver + kEngineDevModeOffset, offsetof(SEngineDevMode, dmSize), c.storedPublicSize);
    DEVMODEW& dm = *DevModePublic(driver);
    dm.dmFields = c.driverFields;
    dm.dmPaperWidth = 1016;
    dm.dmPaperLength = -1524;
    dm.dmCopies = 3;
    dm.dmCollate = 1;
    DevModePrivate(driver)->nPaperSupport = 2;

    // What the engine must receive: the 1000 bytes as they were, with these values written.
    std::vector<BYTE> expected(kMaxEngineDevModeSize, 0);
    std::memcpy(expected.data(), driver + kEngineDevModeOffset, 1000);
    BYTE* e = expected.data();
    Put<WORD>(e, offsetof(SEngineDevMode, dmSize), 148);
    Put<SHORT>(e, offsetof(SEngineDevMode, dmPaperWidth), 1016);
    Put<SHORT>(e, offsetof(SEngineDevMode, dmPaperLength), -1524);
    Put<SHORT>(e, offsetof(SEngineDevMode, dmCollate), 1);
    if (c.driverFields & DM_COLLATE)
      Put<DWORD>(e, offsetof(SEngineDevMode, dmFields), At<DWORD>(e, offsetof(SEngineDevMode, dmFields)) | 0x8000);
    const std::pair<int, int32_t> privateValues[] = {
        {8, 1},      {c.copyCountMode == 1 ? 16 : 12, 3}, {20, 1},    {32, 2},     {180, 1016}, {184, -1524},
        {188, 0},    {192, 1},  {196, 1},  {200, 0},  {204, 0},  {208, 0}, {212, 0}, {216, -1524}, {220, 1016},
    };
    for (const auto& [offset, value] : privateValues) Put<int32_t>(e, 148 + offset, value);

    std::vector<BYTE> engine(kMaxEngineDevModeSize, 0);
    dev_.DevModeToEngineDevMode(driver, engine.data());
    EXPECT_EQ(engine, expected) << "copy count mode " << c.copyCountMode;
  }
}

TEST_F(ScriptedDevice, EngineValuesStayInsideTheEnginesDeviceMode) {
  // A public part claiming nearly all of the room leaves the private values unwritten; no byte
  // past the engine's device mode changes (the buffer is exactly that large).
  dev_.nEngineDevModeSize = 300;
  dev_.pModel->nEngineDevModeSize = 0;
  Put<WORD>(dev_.pDevMode + kEngineDevModeOffset, offsetof(SEngineDevMode, dmSize), 290);
  std::vector<BYTE> engine(300, 0xEE);
  dev_.DevModeToEngineDevMode(dev_.pDevMode, engine.data());
  for (size_t i = 160; i < 300; ++i) EXPECT_EQ(engine[i], dev_.pDevMode[kEngineDevModeOffset + i]) << i;

  // A size of the engine beyond what the driver carries is held to it.
  dev_.nEngineDevModeSize = 100000;
  EXPECT_EQ(dev_.GetEngineDevModeCapacity(), kMaxEngineDevModeSize);
}

TEST_F(ScriptedDevice, DeviceModeFromTheEngineUpToItsSize) {
  struct Case {
    WORD publicSize, privateSize;
    int engineSize;
    int copied;
  } cases[] = {
      {148, 852, 1000, 1000},
      {148, 2000, 1000, 1000},  // more than the engine's size: only that much
      {0xFFFF, 0xFFFF, 4096, 4096},
      {148, 100, 1000, 248},
      {148, 852, 0, 0},
  };
  for (const Case& c : cases) {
    dev_.nEngineDevModeSize = c.engineSize;
    std::vector<BYTE> engine(kMaxEngineDevModeSize);
    for (size_t i = 0; i < engine.size(); ++i) engine[i] = static_cast<BYTE>(i ^ 0x5A);
    Put<WORD>(engine.data(), offsetof(SEngineDevMode, dmSize), c.publicSize);
    Put<WORD>(engine.data(), offsetof(SEngineDevMode, dmDriverExtra), c.privateSize);
    std::memset(dev_.pDevMode + kEngineDevModeOffset, 0xCC, kMaxEngineDevModeSize);
    EXPECT_EQ(dev_.EngineDevModeToDevMode(engine.data(), dev_.pDevMode), c.copied);
    const BYTE* copy = dev_.pDevMode + kEngineDevModeOffset;
    EXPECT_EQ(std::memcmp(copy, engine.data(), static_cast<size_t>(c.copied)), 0);
    for (int i = c.copied; i < kMaxEngineDevModeSize; ++i) ASSERT_EQ(copy[i], 0xCC) << i;
  }
}

TEST_F(ScriptedDevice, ModelDescriptionFromTheEngine) {
  Configure(u"<M><Defaults><DocumentProperties><PaperLength>5000</PaperLength></DocumentProperties></Defaults>"
            u"<PrinterObjects><BarcodeFonts><AlignX>AligniRight</AlignX><AlignY>AlignRight</AlignY></BarcodeFonts>"
            u"</PrinterObjects><LmDevice><CopyCountMode>nblabelinjob</CopyCountMode></LmDevice></M>");
  engine_.paperCodes = {3, 1};
  dev_.LoadModelDescription(1);
  const SModelDescriptor& m = *dev_.pModel;
  EXPECT_EQ(dev_.nEngineDevModeSize, 1000);
  EXPECT_EQ(m.nDevModeSize, 1740);
  EXPECT_EQ(m.nEngineDevModeSize, 148);
  EXPECT_EQ(m.pResolutions, &dev_.Resolution);
  EXPECT_EQ(m.nResolutions, 1);
  const SResolutionEntry& r = dev_.Resolution;
  EXPECT_EQ(r.nId, 300);
  EXPECT_EQ(r.nDotsY, 300);
  EXPECT_EQ(r.nUnitsX, 2540);
  EXPECT_EQ(r.bRound, 1);
  EXPECT_EQ(m.nMinPaperWidth, 1000);
  EXPECT_EQ(m.nMinPaperLength, 500);
  EXPECT_EQ(m.nMaxPaperWidth, 10410);
  EXPECT_EQ(m.nHeadWidth, 10410);
  EXPECT_EQ(m.nMaxPrintableLength, 99100);
  EXPECT_EQ(m.nDefPaperWidth, 8328);   // 80 % of the largest
  EXPECT_EQ(m.nDefPaperLength, 5000);  // the configuration's
  ASSERT_EQ(m.PaperSupports.nCount, 2);
  EXPECT_EQ(m.PaperSupports.pList[0], 3);
  EXPECT_EQ(m.PaperSupports.nDefault, 3);  // the first code
  EXPECT_EQ(m.nAlignX, 2);                 // "AligniRight" as spelt
  EXPECT_EQ(m.nAlignY, 0);                 // no such name
  EXPECT_EQ(m.nCopyCountMode, 1);
  EXPECT_EQ(m.szCounterMaxValue, CStringW(u"9999999999"));
  EXPECT_EQ(m.nMaxCopies, 32000);
  EXPECT_EQ(m.bLineKinds[2], 0);
  EXPECT_EQ(m.nMaxLineWidth, 32000);
  // Every context opened was closed, and each was told the printer's names.
  EXPECT_EQ(engine_.enables, 1);
  EXPECT_EQ(engine_.disables, 1);
  EXPECT_EQ(engine_.lastNames.cbSize, 652u);

  // A device mode taken over asks for the limits again; the defaults come back to 80 % of the
  // largest paper unless the configuration names them.
  engine_.maxExtent[0] = 500;
  dev_.CopyDevMode(DevModePublic(dev_.pDevMode));
  EXPECT_EQ(m.nMaxPaperWidth, 5000);
  EXPECT_EQ(m.nDefPaperWidth, 4000);
  EXPECT_EQ(m.nDefPaperLength, 5000);
}

// Resolution and paper limits asked again for the current device mode, only when the model
// configuration says so; the configuration's default paper sizes are not applied then.
TEST_F(ScriptedDevice, DeviceModeAdjustmentAsksTheEngineAgain) {
  for (int enabled : {0, 1}) {
    SCOPED_TRACE(enabled);
    CDevLM11XX dev("XX");
    dev.pEngine = &engine_;
    dev.strModel = u"M1";
    ASSERT_TRUE(dev.pConfig->LoadXmlText(
        CStringW(u"<M><Device><AdjustDevInfoToDocProp>") + (enabled ? u"1" : u"0") +
        u"</AdjustDevInfoToDocProp></Device><Defaults><DocumentProperties><PaperLength>5000</PaperLength>"
        u"</DocumentProperties></Defaults></M>"));
    engine_.dpiX = engine_.dpiY = 300;
    engine_.maxExtent[0] = 1041;
    engine_.maxExtent[1] = 9910;
    dev.LoadModelDescription(1);
    SModelDescriptor& m = *dev.pModel;
    m.nJustification = 3;
    m.nRotation = 1;
    m.nCustomPaperIndex = 0;
    const int enables = engine_.enables, disables = engine_.disables;
    engine_.dpiX = engine_.dpiY = 600;
    engine_.minExtent[0] = 50;
    engine_.maxExtent[0] = 800;
    engine_.maxExtent[1] = 2000;
    dev.AdjustDevInfoToDocProp();
    if (!enabled) {
      EXPECT_EQ(engine_.enables, enables);
      EXPECT_EQ(dev.Resolution.nDotsX, 300);
      EXPECT_EQ(m.nMaxPaperWidth, 10410);
      EXPECT_EQ(m.nJustification, 3);
      continue;
    }
    EXPECT_EQ(engine_.enables, enables + 1);
    EXPECT_EQ(engine_.disables, disables + 1);
    EXPECT_EQ(dev.Resolution.nDotsX, 600);
    EXPECT_EQ(dev.Resolution.nDotsY, 600);
    EXPECT_EQ(m.nMinPaperWidth, 500);
    EXPECT_EQ(m.nMaxPaperWidth, 8000);
    EXPECT_EQ(m.nHeadWidth, 8000);
    EXPECT_EQ(m.nMaxPrintableLength, 20000);
    EXPECT_EQ(m.nDefPaperWidth, 6400);
    EXPECT_EQ(m.nDefPaperLength, 16000);  // 80 % of the largest, not the configuration's 5000
    EXPECT_EQ(m.nJustification, -1);
    EXPECT_EQ(m.nRotation, 0);
    EXPECT_EQ(m.nCustomPaperIndex, 256);
    EXPECT_EQ(CStringW(m.pszCustomPaperName), CStringW(u"Driver custom size"));
  }
}

TEST_F(ScriptedDevice, FamilyRzvDefaults) {
  dev_.strFamily = u"RZV";
  dev_.LoadModelDescription(1);
  EXPECT_EQ(dev_.pModel->nDefPaperWidth, 10160);
  EXPECT_EQ(dev_.pModel->nDefPaperLength, 15240);
  EXPECT_EQ(dev_.pModel->PaperSupports.nDefault, 1);
  EXPECT_EQ(dev_.pModel->PaperSupports.nItemTextId, 620);
}

TEST_F(ScriptedDevice, NoResolutionFromTheEngineUsesAFallback) {
  struct Case {
    SHORT x, y;
    int dotsX, dotsY;
  } cases[] = {{0, 0, kFallbackResolutionDpi, kFallbackResolutionDpi}, {0, 600, 600, 600}, {-3, 0, 203, 203}};
  for (const Case& c : cases) {
    engine_.dpiX = c.x;
    engine_.dpiY = c.y;
    dev_.LoadModelDescription(1);
    EXPECT_EQ(dev_.Resolution.nDotsX, c.dotsX);
    EXPECT_EQ(dev_.Resolution.nDotsY, c.dotsY);
    // The conversions have something to divide by.
    EXPECT_GT(dev_.DotsToMm(100, 1), 0);
  }
}

TEST_F(ScriptedDevice, ARefusedContextStopsTheQuestions) {
  engine_.handle = 0;
  dev_.pModel->nMaxPaperWidth = 777;
  dev_.QueryPaperLimits(0);
  EXPECT_EQ(dev_.pModel->nMaxPaperWidth, 777);  // nothing asked, nothing changed
  dev_.LoadModelDescription(1);
  EXPECT_EQ(engine_.devCaps, 0);
  EXPECT_EQ(engine_.disables, 0);
  EXPECT_EQ(dev_.pModel->PaperSupports.nCount, 0);
  EXPECT_EQ(dev_.pModel->nBarcodeDefs, kBarcodeTypeCount);
  EXPECT_EQ(dev_.Resolution.nDotsX, kFallbackResolutionDpi);
  dev_.OpenInfoContext();
  EXPECT_EQ(dev_.hInfoContext, 0u);
  EXPECT_EQ(engine_.lastCountry, -1);  // nothing sent to a context that does not exist
  bool reported = false;
  for (const auto& r : QvReadEventLog(u"System", kEventSourceName))
    reported = reported || (!r.strings.empty() && r.strings[0].find(u"could not open a context") != std::u16string::npos);
  EXPECT_TRUE(reported);
}

TEST_F(ScriptedDevice, CapabilityWordsAreAskedOnce) {
  engine_.caps[{5, 0}] = 0x1234;
  engine_.caps[{0, 2}] = 7;
  EXPECT_EQ(dev_.GetEngineCaps(5, 0), 0x1234);
  EXPECT_EQ(dev_.GetEngineCaps(5, 0), 0x1234);
  EXPECT_EQ(dev_.GetEngineCaps(0, 2), 7);
  EXPECT_EQ(dev_.GetEngineCaps(0, 5), 0);
  EXPECT_EQ(dev_.GetEngineCaps(0, 5), 0);
  EXPECT_EQ(engine_.capsCalls, 3);
  // A later answer of the engine does not replace a kept one.
  engine_.caps[{5, 0}] = 1;
  EXPECT_EQ(dev_.GetEngineCaps(5, 0), 0x1234);
}

TEST_F(ScriptedDevice, EngineTextsAreReadOnceAndAlwaysTerminated) {
  engine_.text = std::string(300, 'x');  // fills the whole buffer without a terminator
  EXPECT_EQ(dev_.GetEngineInfoText(), CStringW(u'x', 255));
  engine_.text = "(UK)(FR)";
  EXPECT_EQ(dev_.GetEngineInfoText(), CStringW(u'x', 255));
  EXPECT_EQ(dev_.GetDateLanguageTags(), CStringW(u"(UK)(FR)"));
  EXPECT_EQ(engine_.escapes, 2);
}

TEST_F(ScriptedDevice, DateTokensThroughTheEnginesWords) {
  engine_.caps[{5, 0}] = 1 << 4;  // "dd"
  engine_.caps[{5, 1}] = 1;       // language tags listed by name
  engine_.text = "LANG(NO)(XX)";
  int index = 0, mask = 0;
  EXPECT_TRUE(dev_.GetDateTokenCaps(u"dd", index, mask));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(mask, 16);
  EXPECT_TRUE(dev_.GetDateTokenCaps(u"(XX)", index, mask));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(dev_.GetDateTokenCaps(u"(ZZ)", index, mask));
}

// The date questions of the device, asked through the core device as the date-font editor asks
// them, are answered from the engine's words of group 5.
TEST_F(ScriptedDevice, DateQuestionsOfTheDeviceThroughTheEnginesWords) {
  CDev& dev = dev_;
  engine_.caps[{5, 0}] = (1 << 4) | (1 << 13);  // "dd", "yyyy"
  engine_.caps[{5, 2}] = 1 << 0;                // "h"
  engine_.caps[{5, 3}] = 16 | 2;                // months, minutes
  engine_.caps[{5, 4}] = 1;                     // "(UK)"
  for (int kind = 0; kind <= 26; ++kind)
    EXPECT_EQ(dev.IsDateTokenSupported(kind), kind == 3 || kind == 11 || kind == 17 ? TRUE : FALSE) << kind;
  const BOOL units[] = {TRUE, FALSE, TRUE, FALSE, FALSE, TRUE, FALSE, FALSE};
  for (int unit = 0; unit < 8; ++unit) EXPECT_EQ(dev.IsDateOffsetUnitSupported(unit), units[unit]) << unit;
  struct Case {
    const char16_t* format;
    BOOL valid;
  } cases[] = {{u"", TRUE},         {u"dd'.'yyyy", TRUE}, {u"(UK)dd h", FALSE}, {u"(UK)ddh", TRUE},
               {u"dd.yyyy", FALSE}, {u"d", FALSE},        {u"dd(UK)", FALSE}};
  for (const Case& c : cases) EXPECT_EQ(dev.IsDateFormatValid(c.format), c.valid) << CStringW(c.format).ToUtf8();
}

TEST_F(ScriptedDevice, SpecialTextsAreJoinedWhenTheModelSaysSo) {
  CDev& dev = dev_;
  EXPECT_EQ(dev.ConcatenateSpecialTexts(), 0);
  dev_.pModel->bConcatenateSpecialTexts = 1;
  EXPECT_EQ(dev.ConcatenateSpecialTexts(), 1);
}

TEST_F(ScriptedDevice, CountryAndMeasurementSystem) {
  struct Case {
    int lengthUnit, measurement;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}, {0, 3}, {7, 3}};
  for (const Case& c : cases) {
    DevModePrivate(dev_.pDevMode)->nLengthUnit = c.lengthUnit;
    dev_.SetEngineCountry(1, nullptr);
    EXPECT_EQ(engine_.lastMeasurement, c.measurement) << c.lengthUnit;
  }
  // The country is the first letter of string 614 counted from 'A': "ENU" gives 4; without a
  // resource module there is no text, and the country is 0.
  HMODULE resources = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
  ASSERT_NE(resources, nullptr);
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(resources);
  dev_.SetEngineCountry(1, nullptr);
  EXPECT_EQ(engine_.lastCountry, 'E' - 'A');
  AfxSetResourceHandle(nullptr);
  dev_.SetEngineCountry(1, nullptr);
  EXPECT_EQ(engine_.lastCountry, 0);
  AfxSetResourceHandle(before);
  FreeLibrary(resources);
}

// A window that answers WM_GETFONT with the font it was given.
class CFontWindow : public QvWindow {
 public:
  explicit CFontWindow(HFONT font) : font_(font) {}
  LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
    return message == WM_GETFONT ? reinterpret_cast<LRESULT>(font_) : 0;
  }

 private:
  HFONT font_;
};

TEST_F(ScriptedDevice, TheEngineGetsTheWindowsFontInTheDialogFace) {
  LOGFONTW wanted = {};
  wanted.lfHeight = -13;
  wanted.lfWeight = 700;
  lstrcpynW(wanted.lfFaceName, u"Arial", LF_FACESIZE);
  const HFONT windowFont = CreateFontIndirectW(&wanted);
  ASSERT_NE(windowFont, nullptr);
  const HWND withFont = QvCreateWindowObject(std::make_shared<CFontWindow>(windowFont));
  const HWND withoutFont = QvCreateWindowObject(std::make_shared<CFontWindow>(nullptr));

  dev_.SetEngineCountry(1, withFont);
  ASSERT_NE(engine_.lastFont, nullptr);
  EXPECT_NE(engine_.lastFont, windowFont);
  LOGFONTW given = {};
  ASSERT_EQ(GetObjectW(engine_.lastFont, sizeof(given), &given), static_cast<int>(sizeof(given)));
  EXPECT_EQ(CStringW(given.lfFaceName), CStringW(u"MS Shell Dlg"));
  EXPECT_EQ(given.lfHeight, -13);
  EXPECT_EQ(given.lfWeight, 700);
  // A second window replaces the font the device keeps for the engine.
  dev_.SetEngineCountry(1, withFont);
  EXPECT_NE(engine_.lastFont, nullptr);

  dev_.SetEngineCountry(1, withoutFont);
  EXPECT_EQ(engine_.lastFont, nullptr);
  dev_.SetEngineCountry(1, nullptr);
  EXPECT_EQ(engine_.lastFont, nullptr);
  QvDestroyWindowObject(withFont);
  QvDestroyWindowObject(withoutFont);
  DeleteObject(windowFont);
}

TEST_F(ScriptedDevice, PrinterNamesAreCutToTheirFields) {
  dev_.strPrinterName = CStringW(u'p', 40);
  dev_.strPortName = u"file:/tmp/out.zpl";
  dev_.SendPrinterNames(1);
  EXPECT_EQ(engine_.lastNames.cbSize, 652u);
  EXPECT_EQ(CStringW(engine_.lastNames.szPrinter), CStringW(u'p', 31));
  EXPECT_EQ(CStringW(engine_.lastNames.szPort), CStringW(u"file:/tmp/out.zpl"));
}

TEST_F(ScriptedDevice, ValidationTakesTheEnginesPaperSupportAndDownloadModes) {
  Configure(u"<M><UI><DocumentProperties><Advanced><TrueTypeDownloadManagement><bShow>1</bShow>"
            u"</TrueTypeDownloadManagement></Advanced></DocumentProperties></UI></M>");
  engine_.paperCodes = {1, 3};
  dev_.LoadModelDescription(1);
  dev_.BuildDefaultDevMode();
  struct Case {
    int paperSupport, ttDownload;
    int paperAfter, ttAfter;
  } cases[] = {{3, 1, 3, 1}, {2, 4, 1, 2}, {0, 3, 1, 3}};
  for (const Case& c : cases) {
    DevModePrivate(dev_.pDevMode)->nPaperSupport = c.paperSupport;
    DevModePrivate(dev_.pDevMode)->nTrueTypeDownload = c.ttDownload;
    DevModePublic(dev_.pDevMode)->dmTTOption = DMTT_BITMAP;
    dev_.ValidateDevMode();
    EXPECT_EQ(DevModePrivate(dev_.pDevMode)->nPaperSupport, c.paperAfter);
    EXPECT_EQ(DevModePrivate(dev_.pDevMode)->nTrueTypeDownload, c.ttAfter);
    EXPECT_EQ(DevModePublic(dev_.pDevMode)->dmTTOption, DMTT_SUBDEV);
  }
}

TEST_F(ScriptedDevice, DefaultDeviceModeCarriesTheEnginesDefaults) {
  engine_.paperCodes = {2, 3};
  dev_.LoadModelDescription(1);
  dev_.BuildDefaultDevMode();
  EXPECT_EQ(DevModePrivate(dev_.pDevMode)->nPaperSupport, 2);
  const BYTE* e = dev_.pDevMode + kEngineDevModeOffset;
  EXPECT_EQ(At<WORD>(e, offsetof(SEngineDevMode, dmSize)), 148);
  EXPECT_EQ(At<WORD>(e, offsetof(SEngineDevMode, dmDriverExtra)), 852);
  EXPECT_EQ(e[500], 0x11);
  EXPECT_EQ(e[999], 0x11);
  EXPECT_EQ(e[1000], 0);
}

// ---- Barcode types and capability masks ----------------------------------------------------

TEST_F(ScriptedDevice, BarcodeTypesOfferedByTheEngine) {
  engine_.codes = {Code(u'C', u"Code 128", 1), Code(u'|', u"RSS"), Code(u'7', u"Nothing"), Code(u'x', u"Nothing"),
                   Code(u'A', u"Code 39 with a name that is much too long for it")};
  dev_.LoadModelDescription(1);
  const SModelDescriptor& m = *dev_.pModel;
  ASSERT_EQ(m.nBarcodeDefs, kBarcodeTypeCount);
  ASSERT_EQ(m.pBarcodeDefs, dev_.BarcodeDefPtrs);
  std::vector<int> offered;
  for (int t = 0; t < kBarcodeTypeCount; ++t)
    if (m.pBarcodeDefs[t]) offered.push_back(t);
  EXPECT_EQ(offered, (std::vector<int>{8, 9, 67, 68, 69, 70, 71, 72, 73}));
  EXPECT_EQ(dev_.GetRecordedBarcodeName(9), CStringW(u"Code 128"));
  EXPECT_EQ(dev_.GetRecordedBarcodeName(8), CStringW(u"Code 39 with a name that is muc"));
  EXPECT_EQ(dev_.GetRecordedBarcodeName(70), CStringW(u"RSS14 Limited"));
  EXPECT_EQ(dev_.GetRecordedBarcodeName(73), CStringW(u"RSS14 Expanded Stacked"));
  EXPECT_TRUE(dev_.GetRecordedBarcodeName(0).IsEmpty());
  EXPECT_TRUE(dev_.GetRecordedBarcodeName(74).IsEmpty());

  // The default definition, byte for byte; the engine's flag makes the word at byte 1 41.
  BYTE expected[kBarcodeDefSize] = {2, 33, 0, 1, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 1, 100, 2, 200, 0, 0, 0, 0, 1, 100, 2, 200};
  EXPECT_EQ(std::memcmp(dev_.BarcodeDefs[8], expected, sizeof(expected)), 0);
  expected[1] = 41;
  EXPECT_EQ(std::memcmp(m.pBarcodeDefs[9], expected, sizeof(expected)), 0);
}

TEST_F(ScriptedDevice, BarcodeTypesAllowedByTheConfiguration) {
  Configure(u"<M><PrinterObjects><BarcodeFonts><BarcodeTypes><BarcodeType>rss14 LIMITED</BarcodeType>"
            u"<BarcodeType>Code 128</BarcodeType></BarcodeTypes></BarcodeFonts></PrinterObjects></M>");
  engine_.codes = {Code(u'|', u"RSS"), Code(u'A', u"Code 39")};
  dev_.LoadModelDescription(1);
  std::vector<int> offered;
  for (int t = 0; t < kBarcodeTypeCount; ++t)
    if (dev_.BarcodeDefPtrs[t]) offered.push_back(t);
  EXPECT_EQ(offered, std::vector<int>{70});
  EXPECT_EQ(dev_.GetRecordedBarcodeName(8), CStringW(u"Code 39"));  // recorded, not offered

  // Read again, the tables start empty.
  engine_.codes.clear();
  dev_.LoadModelDescription(1);
  for (int t = 0; t < kBarcodeTypeCount; ++t) EXPECT_EQ(dev_.BarcodeDefPtrs[t], nullptr);
  EXPECT_TRUE(dev_.GetRecordedBarcodeName(70).IsEmpty());
}

TEST_F(ScriptedDevice, LettersTheBarcodeTypesAreDrawnWith) {
  // Every type 1-73: its letter, or none for the types the engine has no letter for.
  const std::u16string letters =
      u"I2_3__FAC" u"GCKKKKK" u"_yM8efEg" u"hUcd9ab__LPC" u"DCA" u"O_16__KCCy___6zxxx5_H_{CBjk" u"XXXXXXX";
  ASSERT_EQ(letters.size(), 73u);
  const int rssSubTypes[7] = {1, 3, 6, 4, 2, 5, 7};
  for (int type = 1; type <= 73; ++type) {
    BYTE record[kBarcodeDefSize] = {};
    record[1] = static_cast<BYTE>(type);
    SEngineCodeInfo info;
    std::memset(&info, 0, sizeof(info));
    dev_.MapBarcodeToEngineCode(reinterpret_cast<const SBarcodeRec*>(record), &info);
    const char16_t expected = letters[static_cast<size_t>(type - 1)];
    if (type >= 67) {
      EXPECT_EQ(info.wLetter, u'|') << type;
      EXPECT_EQ(info.nSubType, rssSubTypes[type - 67]) << type;
    } else {
      EXPECT_EQ(info.wLetter, expected == u'_' ? 0 : expected) << type;
      EXPECT_EQ(info.nSubType, 0) << type;
    }
  }
}

TEST_F(ScriptedDevice, TypesALetterOffers) {
  struct Case {
    WCHAR letter;
    std::vector<int> types;
  } cases[] = {{u'C', {9}}, {u'4', {44}}, {u'6', {53}}, {u'y', {49}}, {u'7', {}}, {u'x', {}}, {u'Q', {}},
               {u'|', {67, 68, 69, 70, 71, 72, 73}}};
  for (const Case& c : cases) {
    int types[7] = {};
    const SEngineCodeInfo code = Code(c.letter, u"");
    const int n = dev_.MapEngineCode(&code, types);
    EXPECT_EQ(std::vector<int>(types, types + n), c.types) << static_cast<char>(c.letter);
  }
}

TEST(CapabilityMasks, NthValueAndLargestValueAtMost) {
  CDevLM11XX dev("XX");
  const int bits013 = 0b1011;                         // values 1, 2, 4
  const int range4 = static_cast<int>(0xFFFCFFFFu);   // the high word holds -4: values 1-4
  struct Case {
    int mask, n, nth;
  } nth[] = {{bits013, 1, 1},  {bits013, 2, 2},  {bits013, 3, 4}, {bits013, 4, -1}, {range4, 3, 3},
             {range4, 5, -1},  {0, 1, -1},       {bits013, 0, -1}, {static_cast<int>(0x80000000u), 1, 32}};
  for (const Case& c : nth) EXPECT_EQ(dev.GetNthCapValue(c.mask, c.n), c.nth) << std::hex << c.mask << " " << c.n;
  struct AtMost {
    int mask, limit, value;
  } atMost[] = {{bits013, 3, 2}, {bits013, 4, 4}, {bits013, 1, 1}, {range4, 9, 4}, {range4, 2, 2},
                {0, 5, -1},      {0b1000, 3, -1}, {static_cast<int>(0x0000FFFFu), 3, -1}};
  for (const AtMost& c : atMost)
    EXPECT_EQ(dev.GetCapValueAtMost(c.mask, c.limit), c.value) << std::hex << c.mask << " " << c.limit;
}

// ---- The engine cache ----------------------------------------------------------------------

TEST(EngineCache, ConcurrentFirstLoadsOfAFamilyLoadOnce) {
  std::atomic<int> loads{0};
  std::vector<CLumoraDriverEngine*> got(8, nullptr);
  std::latch arrived(static_cast<std::ptrdiff_t>(got.size()));
  auto load = [&] {
    ++loads;
    // The load ends only once every thread has come to ask, so the others ask while it runs.
    arrived.wait();
    return std::unique_ptr<CLumoraDriverEngine>(std::make_unique<CLumoraDummytDriverEngine>(u"C:\\x\\qvPDLM11.DLL"));
  };
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      arrived.count_down();
      got[i] = g_engineCache.GetOrLoad(u"CONCURRENT", load);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(loads.load(), 1);
  for (CLumoraDriverEngine* e : got) EXPECT_EQ(e, got[0]);
  EXPECT_EQ(g_engineCache.Lookup(u"CONCURRENT"), got[0]);
  EXPECT_EQ(g_engineCache.Lookup(u"concurrent"), nullptr);  // names are compared exactly

  // A replaced engine stays alive for the devices that hold it.
  g_engineCache.Insert(u"CONCURRENT", std::make_unique<CLumoraDummytDriverEngine>(u"C:\\y\\qvPDLM11.DLL"));
  EXPECT_NE(g_engineCache.Lookup(u"CONCURRENT"), got[0]);
  EXPECT_EQ(got[0]->GetVersionInfo(), nullptr);

  int runs = 0;
  EXPECT_TRUE(g_engineCache.OncePerFamily(u"CONCURRENT", 7, [&] { ++runs; }));
  EXPECT_FALSE(g_engineCache.OncePerFamily(u"CONCURRENT", 7, [&] { ++runs; }));
  EXPECT_TRUE(g_engineCache.OncePerFamily(u"CONCURRENT", 8, [&] { ++runs; }));
  EXPECT_EQ(runs, 2);
}

// ---- The model configuration from the model file ------------------------------------------

// The configuration is the text after the first line break, and only when that break is not the
// first character; the first line itself is not read.
TEST(DevVXOnOpened, ConfigurationFollowsTheFirstLine) {
  qvtest::TempDir dir;
  const char* xml = "<M><Fonts><bConcatenateSpecialTexts>1</bConcatenateSpecialTexts></Fonts></M>";
  struct Case {
    std::string text;  // null-free content; "<missing>" writes no file
    int value;         // also whether the file reads as a model file
  } cases[] = {
      {std::string("QV model\n") + xml, 1},
      {std::string("QV model\r\n") + xml, 1},
      {std::string("Q\n") + xml, 1},
      {xml, 0},                           // no line break
      {std::string("\n") + xml, 0},      // the break is the first character
      {"QV model\n", 0},                 // nothing after it
      {"", 0},
      {"QV model\n<M><Fonts>", 0},       // a configuration that does not parse
      {std::string("QV model\n") + xml + std::string(1, '\0') + "junk", 1},  // the text ends at a 0 byte
      {"<missing>", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir.Path() + "/m" + std::to_string(n++) + ".lmd";
    if (c.text != "<missing>") qvtest::WriteFile(path, c.text);
    CDevLM11XX dev("XX");
    dev.strModelFile = QvPathFromLinux(path);
    EXPECT_TRUE(dev.OnOpened()) << c.text;
    EXPECT_EQ(dev.pConfig->GetInt(u"Fonts/bConcatenateSpecialTexts", 0), c.value) << c.text;
    CDrvConfig config;
    EXPECT_EQ(ReadModelFile(dev.strModelFile, config), c.value == 1) << c.text;
  }
}

// A model file whose bytes changed since its installation opens no device; until then it reads.
TEST(DevVXOnOpened, AModelFileChangedAfterInstallationOpensNoDevice) {
  qvtest::TempDir dir;
  const std::string path = dir.File("QVLM11XX_ZPL_M.LMD");
  qvtest::WriteFile(path, "QV model\n<M><Fonts><bConcatenateSpecialTexts>1</bConcatenateSpecialTexts></Fonts></M>");
  ASSERT_EQ(QvRecordInstalledFile(path), static_cast<DWORD>(ERROR_SUCCESS));
  {
    CDevLM11XX dev("XX");
    dev.strModelFile = QvPathFromLinux(path);
    EXPECT_TRUE(dev.OnOpened());
    EXPECT_EQ(dev.pConfig->GetInt(u"Fonts/bConcatenateSpecialTexts", 0), 1);
  }
  qvtest::WriteFile(path, "QV model\n<M><Fonts><bConcatenateSpecialTexts>0</bConcatenateSpecialTexts></Fonts></M>");
  CDevLM11XX dev("XX");
  dev.strModelFile = QvPathFromLinux(path);
  SetLastError(0);
  EXPECT_FALSE(dev.OnOpened());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
}

// ---- Pages --------------------------------------------------------------------------------

TEST(DevVXPages, ListsFromTheConfiguration) {
  struct Case {
    const char16_t* xml;
    std::vector<int> all, printer, document;
  } cases[] = {
      {u"<M/>", {300, 400, 500, 700, 100}, {100}, {300, 400, 500, 700}},
      {u"<M><UI><DocumentProperties><Graphics><bShow>0</bShow></Graphics><Fonts><bShow>no</bShow></Fonts>"
       u"</DocumentProperties><PrinterProperties><PrinterSettings><bShow>0</bShow></PrinterSettings>"
       u"</PrinterProperties></UI></M>",
       {300, 500, 700},
       {},
       {300, 500, 700}},
      {u"<M><UI><DocumentProperties><Label><bShow>0</bShow></Label><Graphics><bShow>0</bShow></Graphics>"
       u"<Fonts><bShow>0</bShow></Fonts><Advanced><bShow>0</bShow></Advanced></DocumentProperties>"
       u"<PrinterProperties><PrinterSettings><bShow>0</bShow></PrinterSettings></PrinterProperties></UI></M>",
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    CDevLM11XX dev("XX");
    ASSERT_TRUE(dev.pConfig->LoadXmlText(c.xml));
    dev.BuildPropPageLists();
    dev.BuildPropPageLists();  // made anew, not appended
    auto ids = [&](int printer, int document) {
      std::vector<int> out;
      SPropPageInfo* info = nullptr;
      for (int i = 0; dev.GetPageInfo(i, printer, document, &info); ++i) out.push_back(info->nPageId);
      EXPECT_EQ(info, nullptr);
      return out;
    };
    EXPECT_EQ(ids(1, 1), c.all);
    EXPECT_EQ(ids(1, 0), c.printer);
    EXPECT_EQ(ids(0, 1), c.document);
    EXPECT_TRUE(ids(0, 0).empty());
  }
}

TEST(DevVXPages, PageObjectsKeepTheirDevice) {
  CDevLM11XX dev("XX");
  dev.BuildPropPageLists();
  // The device makes its pages through the pages' registered factory.
  std::unique_ptr<CCtlPropertyPage> printerMade(dev.CreatePage(4, 1, 1));
  auto* printerPage = dynamic_cast<CDrvPropertyPage*>(printerMade.get());
  ASSERT_NE(printerPage, nullptr);
  EXPECT_EQ(printerPage->GetPageId(), 100);
  EXPECT_EQ(printerPage->IsPrinterPage(), 1);
  EXPECT_EQ(printerPage->GetDevice(), &dev);
  EXPECT_EQ(printerPage->GetSafeHwnd(), nullptr);
  auto* vx = dynamic_cast<CDrvPropertyPageVX*>(printerPage);
  ASSERT_NE(vx, nullptr);
  EXPECT_EQ(vx->GetDeviceVX(), &dev);
  std::unique_ptr<CCtlPropertyPage> labelMade(dev.CreatePage(0, 0, 1));
  auto* label = dynamic_cast<CDrvPropertyPage*>(labelMade.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetPageId(), 300);
  EXPECT_EQ(label->IsPrinterPage(), 0);
  EXPECT_EQ(dev.CreatePage(5, 1, 1), nullptr);
  EXPECT_EQ(dev.CreatePage(0, 0, 0), nullptr);

  // OK marks the device changed and refreshes the 0.1 mm mirrors.
  SDrvPrivateDevMode& priv = *DevModePrivate(dev.pDevMode);
  priv.nLabelGap = 305;
  priv.nPrintOffsetX = -1234;
  priv.nPrintOffsetY = 4;
  label->OnOK();
  EXPECT_EQ(dev.bChanged, 1);
  EXPECT_EQ(priv.sLabelGap10, 31);
  EXPECT_EQ(priv.sPrintOffsetX10, -123);
  EXPECT_EQ(priv.sPrintOffsetY10, 0);
}

// ---- Devices on printers: the reference engine, the dummy and refused engines -------------

// One system root for the program: the driver folder C:\drv holds the built driver files and
// the test's own model files and engine copies, and this program takes the module in it as its
// own (the engine cache lives for the process, as in the module).
class DriverFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<qvtest::TempDir>();
    QvSetSystemRoot(root_->Path());
    QvSetEventLogMirror([](int, const char*) {});
    const fs::path drv = fs::path(root_->Path()) / "drv";
    fs::create_directories(drv);
    for (const auto& entry : fs::directory_iterator(qvtest::DriverDir()))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), drv / entry.path().filename());
    const fs::path fakes = fs::path(QV_TEST_MODULE_DIR) / "engine";
    const std::string bare = "A model file without configuration\n";
    qvtest::WriteFile((drv / "QVLM11XX_NOENG_BARE.LMD").string(), bare);
    qvtest::WriteFile((drv / "QVLM11XX_BADDM_M.LMD").string(), bare);
    qvtest::WriteFile((drv / "QVLM11XX_MIXED_TL203.LMD").string(), bare);
    qvtest::WriteFile((drv / "QVLM11XX_ZPL_HIDDEN.LMD").string(),
                      "Hidden pages\n<M><UI><DocumentProperties><Label><bShow>0</bShow></Label><Graphics><bShow>0"
                      "</bShow></Graphics><Fonts><bShow>0</bShow></Fonts><Advanced><bShow>0</bShow></Advanced>"
                      "</DocumentProperties><PrinterProperties><PrinterSettings><bShow>0</bShow></PrinterSettings>"
                      "</PrinterProperties></UI></M>");
    fs::copy_file(fakes / "FAKEREC.DLL", drv / "BADDM.DLL");    // no device mode worth carrying
    fs::copy_file(fakes / "FAKEMISS.DLL", drv / "MIXED.PRN");   // lacks an entry point
    fs::copy_file(drv / "ZPL.DLL", drv / "MIXED.DLL");
    // The family spelt in lower case: the same engine cache entry as "ZPL".
    fs::copy_file(drv / "QVLM11XX_ZPL_TL203.LMD", drv / "qvlm11xx_zpl_TL203.lmd");

    module_ = LoadLibraryW(u"C:\\drv\\qvPDLM11.DLL");
    ASSERT_NE(module_, nullptr) << GetLastError();
    app_ = std::make_unique<CQvPD__App>();
    app_->m_hInstance = module_;
    ASSERT_TRUE(app_->InitInstance());
    ASSERT_EQ(GetModulePath(), CStringW(u"C:\\drv\\qvPDLM11.DLL"));
  }
  void TearDown() override {
    if (app_) app_->ExitInstance();
    app_.reset();
    QvSetEventLogMirror(nullptr);
  }

 private:
  std::unique_ptr<qvtest::TempDir> root_;
  HMODULE module_ = nullptr;
  std::unique_ptr<CQvPD__App> app_;
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new DriverFolderEnvironment);

// Installs a driver whose first dependent file is the model file and adds a printer of it.
HANDLE AddPrinterOf(const std::u16string& printer, const std::u16string& modelFile) {
  QvDriverSetup driver;
  driver.name = u"qvLM11 " + modelFile;
  driver.driverPath = u"qvPDLM11.DLL";
  driver.configFile = u"qvPDLM11.DLL";
  driver.dataFile = u"qvLM11XX.PDD";
  driver.dependentFiles = {u"qvR_LM11.DLL", u"D:\\not\\the\\folder\\" + modelFile};
  EXPECT_TRUE(QvAddPrinterDriver(driver)) << GetLastError();
  QvPrinterSetup printerSetup;
  printerSetup.name = printer;
  printerSetup.port = u"file:" + CStringW::FromUtf8(QvSystemRootLinux() + "/" + CStringW(printer.c_str()).ToUtf8() + ".out").Str();
  printerSetup.driver = driver.name;
  EXPECT_TRUE(QvAddPrinter(printerSetup)) << GetLastError();
  HANDLE handle = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr)) << GetLastError();
  return handle;
}

struct SOpenDevice {
  HANDLE printer = nullptr;
  std::unique_ptr<CDevLM11XX> dev = std::make_unique<CDevLM11XX>("XX");
  BOOL opened = FALSE;
  ~SOpenDevice() {
    dev.reset();
    if (printer) ClosePrinter(printer);
  }
};

std::unique_ptr<SOpenDevice> OpenOn(const std::u16string& printer, const std::u16string& modelFile) {
  auto d = std::make_unique<SOpenDevice>();
  d->printer = AddPrinterOf(printer, modelFile);
  d->opened = d->dev->Open(d->printer, 1, 0);
  return d;
}

std::vector<std::u16string> EventsMentioning(const std::u16string& text) {
  std::vector<std::u16string> out;
  for (const auto& r : QvReadEventLog(u"System", kEventSourceName))
    for (const auto& s : r.strings)
      if (s.find(text) != std::u16string::npos) out.push_back(s);
  return out;
}

TEST(DevVXOnPrinter, ReferenceEngineOf203DotsPerInch) {
  auto d = OpenOn(u"Label 203", u"QVLM11XX_ZPL_TL203.LMD");
  ASSERT_TRUE(d->opened);
  CDevVX& dev = *d->dev;
  EXPECT_EQ(dev.strModelFile, CStringW(u"C:\\drv\\QVLM11XX_ZPL_TL203.LMD"));
  EXPECT_EQ(dev.strFamily, CStringW(u"ZPL"));
  EXPECT_EQ(dev.strModel, CStringW(u"TL203"));
  EXPECT_EQ(dev.strDeviceName, CStringW(u"TL203"));
  ASSERT_NE(dev.pEngine, nullptr);
  EXPECT_EQ(dynamic_cast<CLumoraDummytDriverEngine*>(dev.pEngine), nullptr);
  EXPECT_EQ(g_engineCache.Lookup(u"ZPL"), dev.pEngine);
  EXPECT_EQ(dev.Resolution.nDotsX, 203);
  EXPECT_EQ(dev.Resolution.nDotsY, 203);
  const SModelDescriptor& m = *dev.pModel;
  EXPECT_EQ(m.nMinPaperWidth, 1000);
  EXPECT_EQ(m.nMinPaperLength, 600);
  EXPECT_EQ(m.nMaxPaperWidth, 10410);
  EXPECT_EQ(m.nMaxPaperLength, 99100);
  EXPECT_EQ(m.nDefPaperWidth, 10160);  // the model file's defaults
  EXPECT_EQ(m.nDefPaperLength, 15240);
  ASSERT_EQ(m.PaperSupports.nCount, 3);
  EXPECT_EQ(std::vector<int>(m.PaperSupports.pList, m.PaperSupports.pList + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m.PaperSupports.nDefault, 1);
  EXPECT_EQ(m.nDevModeSize, 740 + dev.nEngineDevModeSize);
  EXPECT_LE(m.nDevModeSize, CDevLM11XX::kDevModeBufferSize);
  EXPECT_EQ(m.bCanCollate, 1);
  EXPECT_EQ(m.szCounterMaxValue, CStringW(u"999999999999"));
  int offered = 0;
  for (int t = 1; t < kBarcodeTypeCount; ++t)
    if (m.pBarcodeDefs[t]) {
      ++offered;
      EXPECT_FALSE(dev.GetRecordedBarcodeName(t).IsEmpty()) << t;
    }
  EXPECT_GT(offered, 5);
  SPropPageInfo* info = nullptr;
  ASSERT_TRUE(dev.GetPageInfo(4, 1, 1, &info));
  EXPECT_EQ(info->nPageId, 100);

  // The default device mode carries the engine's defaults from byte 740, byte for byte.
  dev.BuildDefaultDevMode();
  std::vector<BYTE> defaults(kMaxEngineDevModeSize, 0);
  dev.pEngine->GetDevModeW(nullptr, reinterpret_cast<SEngineDevMode*>(defaults.data()), u"TL203", u"LPT1",
                           CDevVX::GetEngineProfilePath());
  EXPECT_EQ(std::memcmp(dev.pDevMode + kEngineDevModeOffset, defaults.data(), static_cast<size_t>(dev.nEngineDevModeSize)), 0);
  EXPECT_EQ(DevModePrivate(dev.pDevMode)->nPaperSupport, 1);
  // The capability words and the engine text come from the engine (without a context).
  EXPECT_FALSE(dev.GetEngineInfoText().IsEmpty());
}

TEST(DevVXOnPrinter, ModelsOfOneFamilyShareTheirEngine) {
  auto a = OpenOn(u"Label A", u"QVLM11XX_ZPL_TL203.LMD");
  auto b = OpenOn(u"Label B", u"QVLM11XX_ZPL_TL300.LMD");
  ASSERT_TRUE(a->opened && b->opened);
  EXPECT_EQ(a->dev->pEngine, b->dev->pEngine);
  EXPECT_EQ(b->dev->Resolution.nDotsX, 300);
  EXPECT_EQ(b->dev->pModel->nMaxPaperWidth, 10560);
  auto hidden = OpenOn(u"Label hidden", u"QVLM11XX_ZPL_HIDDEN.LMD");
  ASSERT_TRUE(hidden->opened);
  EXPECT_EQ(hidden->dev->pEngine, a->dev->pEngine);
  // Model files that spell the family in lower and in upper case share one engine.
  auto lower = OpenOn(u"Label lower", u"qvlm11xx_zpl_TL203.lmd");
  ASSERT_TRUE(lower->opened);
  EXPECT_EQ(lower->dev->strFamily, CStringW(u"ZPL"));
  EXPECT_EQ(lower->dev->pEngine, a->dev->pEngine);
  EXPECT_EQ(g_engineCache.Lookup(u"ZPL"), a->dev->pEngine);
  SPropPageInfo* info = nullptr;
  EXPECT_FALSE(hidden->dev->GetPageInfo(0, 1, 1, &info));
  EXPECT_FALSE(hidden->dev->GetPageInfo(0, 1, 0, &info));
  EXPECT_FALSE(hidden->dev->GetPageInfo(0, 0, 1, &info));
}

TEST(DevVXOnPrinter, WithoutAnEngineModuleTheDummyAnswersAndTheLogSaysSo) {
  auto d = OpenOn(u"No engine", u"QVLM11XX_NOENG_BARE.LMD");
  ASSERT_TRUE(d->opened);
  CDevVX& dev = *d->dev;
  ASSERT_NE(dynamic_cast<CLumoraDummytDriverEngine*>(dev.pEngine), nullptr);
  const SModelDescriptor& m = *dev.pModel;
  EXPECT_EQ(m.nMaxPaperWidth, 4000);
  EXPECT_EQ(m.nMaxPaperLength, 4000);
  EXPECT_EQ(m.nMinPaperWidth, 0);
  EXPECT_EQ(m.nDefPaperWidth, 3200);
  EXPECT_EQ(m.nDefPaperLength, 3200);
  EXPECT_EQ(m.PaperSupports.nCount, 0);
  EXPECT_EQ(dev.nEngineDevModeSize, 4000);
  EXPECT_EQ(m.nDevModeSize, 4740);
  EXPECT_EQ(dev.Resolution.nDotsX, kFallbackResolutionDpi);
  for (int t = 0; t < kBarcodeTypeCount; ++t) EXPECT_EQ(m.pBarcodeDefs[t], nullptr);

  // Another device of the family: the same dummy, and the fallback is reported once.
  auto again = OpenOn(u"No engine 2", u"QVLM11XX_NOENG_BARE.LMD");
  ASSERT_TRUE(again->opened);
  EXPECT_EQ(again->dev->pEngine, dev.pEngine);
  const auto fallback = EventsMentioning(u"family 'NOENG' could be loaded");
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_NE(fallback[0].find(u"C:\\drv\\NOENG.PRN"), std::u16string::npos);
  EXPECT_NE(fallback[0].find(u"C:\\drv\\NOENG.DLL"), std::u16string::npos);
  EXPECT_EQ(EventsMentioning(u"family 'NOENG' reports no resolution").size(), 1u);
}

TEST(DevVXOnPrinter, AnEngineWhoseDeviceModeCannotTravelIsRefused) {
  auto d = OpenOn(u"Bad device mode", u"QVLM11XX_BADDM_M.LMD");
  ASSERT_TRUE(d->opened);
  EXPECT_NE(dynamic_cast<CLumoraDummytDriverEngine*>(d->dev->pEngine), nullptr);
  const auto refused = EventsMentioning(u"C:\\drv\\BADDM.DLL' is refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find(u"public part"), std::u16string::npos);
  EXPECT_EQ(EventsMentioning(u"family 'BADDM' could be loaded").size(), 1u);
  // The refused module is not kept loaded, not even by the dummy.
  EXPECT_EQ(GetModuleHandleW(u"C:\\drv\\BADDM.DLL"), nullptr);
}

TEST(DevVXOnPrinter, ACompleteDllIsTakenWhenThePrnModuleIsRefused) {
  auto d = OpenOn(u"Mixed", u"QVLM11XX_MIXED_TL203.LMD");
  ASSERT_TRUE(d->opened);
  CDevVX& dev = *d->dev;
  ASSERT_EQ(dynamic_cast<CLumoraDummytDriverEngine*>(dev.pEngine), nullptr);
  WCHAR path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(dev.pEngine->GetModule(), path, MAX_PATH), 0u);
  EXPECT_EQ(CStringW(path), CStringW(u"C:\\drv\\MIXED.DLL"));
  EXPECT_EQ(dev.Resolution.nDotsX, 203);
  EXPECT_EQ(GetModuleHandleW(u"C:\\drv\\MIXED.PRN"), nullptr);
}

TEST(DevVXOnPrinter, NoModelFileFailsTheOpen) {
  HANDLE printer = AddPrinterOf(u"No model", u"readme.txt");
  CDevLM11XX dev("XX");
  EXPECT_FALSE(dev.Open(printer, 1, 0));
  EXPECT_EQ(dev.pEngine, nullptr);
  ClosePrinter(printer);
}

}  // namespace
