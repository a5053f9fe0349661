// The engine-bound device's resident fonts: the engine's font list through a recording engine
// (family and per-face passes, metrics per 1000 of height, width tables, magnifications, skipped
// character sets, the context's life), the ZPL engine's own fonts, and the base device's
// resident-font resource in the built module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/App.h"
#include "engine/DevLM11.h"
#include "engine/DevVX.h"
#include "engine/DevVXFonts.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "platform/Win.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"
#include "util/FastIniFile.h"
#include "util/ResFile.h"

namespace fs = std::filesystem;

namespace {

// Checks how LoadResidentFonts fills a CFontDatabase from what an engine enumerates. MakeFont
// builds entries as an engine would hand them to the enumeration callback, and CFontEngine replays
// them: the families first, then the sizes of a face the device asks for by name. The
// RecordingEngine tests compare the database and the recorded calls. The BuiltModules tests run
// the same load on the real ZPL module and read the font resource of the driver module, both from
// a temporary system root.
struct SEngineFont {
  ENUMLOGFONTEXW font = {};
  TEXTMETRICW metrics = {};
  int type = 0;
};

// Raster metrics follow the height, for height 20 an ascent of 18 and a leading of 2; scalable
// ones are per 1000 of the height, 800 and 100. The weight is set only in the metrics and lfWidth
// stays 0, so a weight or width in the database must come from the metrics.
SEngineFont MakeFont(const char16_t* face, bool raster, int height, int average, int first, int last,
                     bool proportional, BYTE charSet = 0) {
  SEngineFont f;
  // Stops at 31 characters; the structure starts zeroed, so the name stays terminated in its 32
  // places.
  for (int i = 0; face[i] && i < 31; ++i) f.font.elfLogFont.lfFaceName[i] = face[i];
  f.font.elfLogFont.lfCharSet = charSet;
  f.font.elfLogFont.lfHeight = height;
  f.font.elfLogFont.lfEscapement = 900;
  f.metrics.tmHeight = height;
  f.metrics.tmAveCharWidth = average;
  f.metrics.tmAscent = raster ? height - 2 : 800;
  f.metrics.tmInternalLeading = raster ? 2 : 100;
  f.metrics.tmWeight = 700;
  f.metrics.tmFirstChar = static_cast<WCHAR>(first);
  f.metrics.tmLastChar = static_cast<WCHAR>(last);
  f.metrics.tmPitchAndFamily = static_cast<BYTE>(FF_SWISS | (proportional ? 0 : 1));
  f.metrics.tmCharSet = charSet;
  f.type = raster ? RASTER_FONTTYPE | DEVICE_FONTTYPE : DEVICE_FONTTYPE;
  return f;
}

// An engine that reports the test's fonts and records what the device asks.
class CFontEngine : public CLumoraDummytDriverEngine {
 public:
  CFontEngine() : CLumoraDummytDriverEngine(u"C:\\none\\qvPDLM11.DLL") {}

  std::vector<SEngineFont> families;                          // the family pass
  std::vector<std::pair<std::u16string, SEngineFont>> sizes;  // the per-face pass
  HENGINECTX handle = 0x77;
  // Bit n stands for the magnification n + 1: 0x7 gives 1, 2 and 3.
  int xMask = 0, yMask = 0;
  int enables = 0, disables = 0;
  std::vector<std::u16string> faceQueries;
  std::vector<int> selectedWidths;
  std::vector<HENGINECTX> measuredOn;

  HENGINECTX EnableDriverW(SEngineDevMode*, SEngineDeviceInfo*, LPCWSTR, LPCWSTR output, void*) override {
    ++enables;
    return handle;
  }
  void Disable(HENGINECTX) override { ++disables; }
  // A null face asks for the families, a name for the sizes stored under it. The callback's result
  // is ignored, so it cannot end a pass early.
  int EnumFontsW(HENGINECTX h, LPCWSTR face, PFN_EngineEnumFont callback, void* context) override {
    if (!face) {
      for (const SEngineFont& f : families) callback(&f.font, &f.metrics, f.type, context);
      return 1;
    }
    faceQueries.emplace_back(face);
    for (const auto& [name, f] : sizes)
      if (name == face) callback(&f.font, &f.metrics, f.type, context);
    return 1;
  }
  int SelectFontW(HENGINECTX, const LOGFONTW* font) override {
    selectedWidths.push_back(font->lfWidth);
    return 1;
  }
  // The low 16 bits are the width: the character's low byte plus 1; the high bits hold junk.
  int GetTextExtW(HENGINECTX h, LPCWSTR text, int count) override {
    measuredOn.push_back(h);
    // A space, 32, gives 33. The junk makes the width checks fail for a device that does not mask
    // the answer, and with the top bit clear the value stays positive.
    return static_cast<int>(0x7FFF0000u | ((text[0] & 0xFF) + 1u));
  }
  int GetDrvCaps(HENGINECTX, int group, int index) override {
    if (group != ENGINE_CAPS_FONTS) return 0;
    return index == 2 ? xMask : index == 3 ? yMask : 0;
  }
};

class RecordingEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.pEngine = &engine_;
    dev_.strFamily = u"UNIT";
    dev_.strModel = u"M1";
    dev_.pModel->bEnumerateDeviceFonts = 1;
  }
  CFontEngine engine_;
  CDevLM11XX dev_{"XX"};
  CFontDatabase db_;
};

std::u16string Text(const WCHAR* w) { return std::u16string(w); }

TEST_F(RecordingEngine, RasterFacesComeInTheirSizesScalableFontsScaled) {
  engine_.families = {MakeFont(u"Bitmap", true, 0, 0, 32, 255, false),
                      MakeFont(u"Sans", false, 40, 500, 32, 400, true),
                      MakeFont(u"Symbols", false, 40, 500, 32, 255, true, 2)};
  engine_.sizes = {{u"Bitmap", MakeFont(u"Bitmap", true, 10, 6, 32, 255, false)},
                   {u"Bitmap", MakeFont(u"Bitmap", true, 20, 12, 32, 255, false)}};
  // y values 1, 2, 3 and x values 1, 2.
  engine_.yMask = 0x7;
  engine_.xMask = 0x3;
  ASSERT_TRUE(dev_.LoadResidentFonts(&db_));
  EXPECT_EQ(engine_.enables, 1);
  // One context serves the whole load and is closed again, which leaves the device's handle at 0.
  EXPECT_EQ(engine_.disables, 1);
  EXPECT_EQ(dev_.hFontContext, 0u);
  EXPECT_EQ(dev_.pFontTarget, &db_);
  // Only the raster face is asked for again by name; the scalable one is complete after the family
  // pass.
  EXPECT_EQ(engine_.faceQueries, std::vector<std::u16string>{u"Bitmap"});

  // The raster face itself is not added, each of its sizes is; the other character set is skipped.
  ASSERT_EQ(db_.GetSize(), 3);
  const SFontDat& small = *db_.GetAt(0);
  const SFontDat& large = *db_.GetAt(1);
  const SFontDat& sans = *db_.GetAt(2);
  EXPECT_EQ(small.lf.lfHeight, 10);
  EXPECT_EQ(large.lf.lfHeight, 20);
  EXPECT_EQ(large.lf.lfWidth, 12);
  EXPECT_EQ(large.bScaleable, 0);
  EXPECT_EQ(large.XFormCaps, XFormMagnRot90);
  EXPECT_EQ(large.lf.lfPitchAndFamily, FF_SWISS | 1);
  EXPECT_EQ(large.pWidths, nullptr);
  // One entry for each y value, not for each pair: 3 has no x value of its own, so the third entry
  // keeps x at 2.
  ASSERT_EQ(large.nMagnifications, 3);
  EXPECT_EQ(large.pMagnifications[0], CSize(1, 1));
  EXPECT_EQ(large.pMagnifications[1], CSize(2, 2));
  EXPECT_EQ(large.pMagnifications[2], CSize(2, 3));
  EXPECT_EQ(large.InternalLeading, 2);
  EXPECT_EQ(large.Ascent, 18);
  EXPECT_EQ(large.nKind, kFontKindResident);
  EXPECT_EQ(large.lf.lfEscapement, 900);
  EXPECT_EQ(large.lf.lfWeight, 700);
  EXPECT_EQ(Text(large.StyleName), u"Bold");

  // Metrics per 1000 of the height 40: 500 -> 20, ascent 800 -> 32, leading 100 -> 4.
  EXPECT_EQ(sans.bScaleable, 1);
  EXPECT_EQ(sans.lf.lfHeight, 40);
  EXPECT_EQ(sans.lf.lfWidth, 20);
  EXPECT_EQ(sans.Ascent, 32);
  EXPECT_EQ(sans.InternalLeading, 4);
  EXPECT_EQ(sans.XFormCaps, XFormScaleIsoRot90);
  EXPECT_EQ(sans.nMagnifications, 0);
  EXPECT_EQ(sans.lf.lfPitchAndFamily, FF_SWISS | 2);
  EXPECT_EQ(sans.bVariablePitch, 1);
  // Characters 32 to 400 give a table of 256 entries for 32 to 287, the low 16 bits of each answer.
  EXPECT_EQ(sans.nFirstWidthChar, 32);
  ASSERT_EQ(sans.nWidths, 256);
  EXPECT_EQ(sans.pWidths[0], 33);
  EXPECT_EQ(sans.pWidths[255], (287 & 0xFF) + 1);
  // The widest is character 255, whose answer is 256; a width cut to a byte would be 0.
  EXPECT_EQ(sans.nMaxCharWidth, 256);
  // The font was selected with the scaled average width and measured on the font context.
  EXPECT_EQ(engine_.selectedWidths, (std::vector<int>{6, 12, 20}));
  ASSERT_FALSE(engine_.measuredOn.empty());
  EXPECT_EQ(engine_.measuredOn.front(), engine_.handle);

  // Advances read the table the engine's widths are in (dots).
  EXPECT_EQ(dev_.GetCharAdvance(32, sans, 2, CSize(4096, 4096), CSize(1, 1)), CSize(33 * 16, 40 * 16));
  // Character 20 lies below the table's first, 32, and gets that one's width: 33 * 16 = 528.
  EXPECT_EQ(dev_.GetCharAdvance(20, sans, 2, CSize(4096, 4096), CSize(1, 1)), CSize(33 * 16, 40 * 16));
}

TEST_F(RecordingEngine, MasksWithoutValuesGiveOneMagnification) {
  engine_.families = {MakeFont(u"Bitmap", false, 10, 6, 32, 255, false)};
  // The raster flag alone is enough, without the device flag. It is set before the copy below, so
  // both passes report the same type.
  engine_.families[0].type = RASTER_FONTTYPE;
  engine_.sizes = {{u"Bitmap", engine_.families[0]}};
  ASSERT_TRUE(dev_.LoadResidentFonts(&db_));
  ASSERT_EQ(db_.GetSize(), 1);
  ASSERT_EQ(db_.GetAt(0)->nMagnifications, 1);
  EXPECT_EQ(db_.GetAt(0)->pMagnifications[0], CSize(1, 1));
}

TEST_F(RecordingEngine, NoEnumerationOrNoContext) {
  engine_.families = {MakeFont(u"Sans", false, 40, 500, 32, 126, true)};
  dev_.pModel->bEnumerateDeviceFonts = 0;
  // With enumeration off the load succeeds without opening a context, and still sets the target.
  EXPECT_TRUE(dev_.LoadResidentFonts(&db_));
  EXPECT_EQ(engine_.enables, 0);
  EXPECT_EQ(dev_.pFontTarget, &db_);
  EXPECT_EQ(db_.GetSize(), 0);

  dev_.pModel->bEnumerateDeviceFonts = 1;
  // The first load left the target set; without this reset the check below could not show that a
  // failed load leaves it alone.
  dev_.pFontTarget = nullptr;
  engine_.handle = 0;
  EXPECT_FALSE(dev_.LoadResidentFonts(&db_));
  EXPECT_EQ(dev_.pFontTarget, nullptr);
  // A zero handle means no context was opened, so there is nothing to disable.
  EXPECT_EQ(engine_.disables, 0);
  EXPECT_EQ(db_.GetSize(), 0);
}

TEST_F(RecordingEngine, BuildingTheDatabaseStartsWithTheEngineFonts) {
  engine_.families = {MakeFont(u"Sans", false, 40, 500, 32, 126, true)};
  ASSERT_TRUE(dev_.BuildFontDatabase());
  ASSERT_NE(dev_.pFontDatabase, nullptr);
  // Here the device fills its own database instead of db_, and the engine's font takes index 0,
  // the one GetDeviceFontName is asked for.
  ASSERT_EQ(dev_.pFontDatabase->GetSize(), 1);
  CStringW face;
  ASSERT_TRUE(dev_.GetDeviceFontName(0, face));
  EXPECT_EQ(face, CStringW(u"Sans"));
}

// ---- The built modules ---------------------------------------------------------------------

class BuiltModules : public ::testing::Test {
 protected:
  // Runs once, so the tests of the suite share one copy of the driver folder. With the system root
  // set to the temporary folder, the drive path C:\drv leads to these copies. Only the folder's
  // top level is copied.
  static void SetUpTestSuite() {
    root_ = new qvtest::TempDir();
    QvSetSystemRoot(root_->Path());
    const fs::path drv = fs::path(root_->Path()) / "drv";
    fs::create_directories(drv);
    for (const auto& entry : fs::directory_iterator(qvtest::DriverDir()))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), drv / entry.path().filename());
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static qvtest::TempDir* root_;
};
qvtest::TempDir* BuiltModules::root_ = nullptr;

TEST_F(BuiltModules, TheZplEngineReportsItsResidentFonts) {
  // Declared before the device, which keeps its address and must be destroyed first.
  CLumoraDriverEngine engine;
  ASSERT_TRUE(engine.Load(u"C:\\drv\\ZPL.DLL", 1, 0));
  CDevLM11XX dev("XX");
  dev.pEngine = &engine;
  dev.strFamily = u"ZPL";
  dev.strModel = u"TL203";
  dev.pModel->bEnumerateDeviceFonts = 1;
  CFontDatabase db;
  ASSERT_TRUE(dev.LoadResidentFonts(&db));
  ASSERT_GE(db.GetSize(), 2);
  const SFontDat* bitmap = nullptr;
  const SFontDat* scalable = nullptr;
  for (INT_PTR i = 0; i < db.GetSize(); ++i) {
    const SFontDat* f = db.GetAt(i);
    EXPECT_EQ(f->nKind, kFontKindResident);
    if (Text(f->lf.lfFaceName) == u"ZPL D") bitmap = f;
    if (f->bScaleable) scalable = f;
  }
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(scalable, nullptr);
  // A bitmap face: fixed pitch at its own size, magnified by whole numbers.
  EXPECT_EQ(bitmap->bScaleable, 0);
  EXPECT_EQ(bitmap->pWidths, nullptr);
  EXPECT_GT(bitmap->lf.lfHeight, 0);
  ASSERT_EQ(bitmap->nMagnifications, 4);
  EXPECT_EQ(bitmap->pMagnifications[3], CSize(4, 4));
  // The scalable face: proportional widths measured per character, consistent with its height.
  EXPECT_EQ(scalable->XFormCaps, XFormScaleIsoRot90);
  ASSERT_NE(scalable->pWidths, nullptr);
  EXPECT_EQ(scalable->nFirstWidthChar, 32);
  // A table index is the character minus the first one: W, 87, is at 55 and i, 105, at 73.
  const int i = 'W' - scalable->nFirstWidthChar;
  const int m = 'i' - scalable->nFirstWidthChar;
  EXPECT_GT(scalable->pWidths[i], scalable->pWidths[m]);
  EXPECT_GT(scalable->lf.lfWidth, 0);
  EXPECT_LT(scalable->lf.lfWidth, scalable->lf.lfHeight);
  EXPECT_EQ(dev.hFontContext, 0u);
}

TEST_F(BuiltModules, TheBaseDevicesResidentFontResourceReads) {
  HMODULE module = LoadLibraryW(u"C:\\drv\\qvPDLM11.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto dev = qvtest::MakeBaseDevice();
  CFontDatabase db;
  {
    // The block ends the archive and then the file before the module is freed, since the resource
    // data belongs to the module.
    CResFile file;
    ASSERT_TRUE(file.Open(u"TXT", u"ResidentFonts", module));
    CArchive ar(&file, CArchive::load, 4096);
    CTextScanner scanner(&ar);
    CFastIniFile ini;
    ini.Parse(scanner);
    // Glyph sets are loaded before the fonts, which refer to them by index in Translation.
    ASSERT_TRUE(dev->LoadTranslationTables(&db, ini));
    // Sections are numbered from 0, and the first number that does not load ends the loop, so a
    // gap would hide the sections after it.
    for (int n = 0; dev->LoadFontSection(ini, u"Resident Font", n, &db, kFontKindResident, 0); ++n) {
    }
  }
  ASSERT_EQ(db.GlyphSets.GetSize(), 1);
  ASSERT_GE(db.GetSize(), 5);
  const SFontDat& first = *db.GetAt(0);
  EXPECT_EQ(first.Translation, 0);
  EXPECT_GT(first.nMagnifications, 1);
  // The euro sign goes through glyph set 0 to byte 0x80, which ties the font's index to the loaded
  // table.
  EXPECT_EQ(TranslateThroughGlyphSet(0x20AC, db.GlyphSetAt(first.Translation)), 0x80u);
  bool italic = false;
  for (INT_PTR i = 0; i < db.GetSize(); ++i) italic = italic || db.GetAt(i)->lf.lfItalic;
  EXPECT_TRUE(italic);  // the scalable face has its slanted copy
  FreeLibrary(module);
}

}  // namespace
