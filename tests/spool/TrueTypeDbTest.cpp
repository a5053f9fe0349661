// The built-in TrueType metrics: entries read from INI text (and refused when a line is not
// whole), scaling to logical fonts, widths from runs or the average, extents turned by the
// escapement; the module's own resource loads, and the engine's text-extent query answers from it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/DevLM11.h"
#include "platform/modules/ModulePaths.h"
#include "spool/TrueTypeDb.h"
#include "util/FastIniFile.h"

namespace {

// An INI text parsed as the resource would be.
class CIniText {
 public:
  explicit CIniText(std::string text)
      : bytes_(std::move(text)), file_(reinterpret_cast<BYTE*>(bytes_.data()), static_cast<UINT>(bytes_.size())),
        archive_(&file_, CArchive::load, 4096), scanner_(&archive_) {
    ini_.Parse(scanner_);
  }
  const CFastIniFile& Ini() const { return ini_; }

 private:
  std::string bytes_;
  CMemFile file_;
  CArchive archive_;
  CTextScanner scanner_;
  CFastIniFile ini_;
};

// Height 100, internal leading 20, average width 40, variable pitch; A and B have runs.
const char kFace[] =
    "[Sans]\r\n"
    "TM=100, 80, 20, 20, 4, 40, 90, 400, 0, 96, 96, 32, 255, 31, 32, 0, 0, 0, 1, 0\r\n"
    "Width0=65,60,70\r\n"
    "Width50=32,999\r\n";

LOGFONTW Font(int height, int width = 0, int escapement = 0, const char16_t* face = u"Sans") {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return lf;
}

TEST(TrueTypeDb, ScalesAnEntryToTheLogicalFont) {
  CTrueTypeDb db;
  ASSERT_TRUE(db.BuildEntries(CIniText(kFace).Ini()));
  const LOGFONTW half = Font(-40);  // a character height: 40 x 100 / 80 = 50
  auto font = db.CreateFont(&half);
  ASSERT_TRUE(font);
  TEXTMETRICW tm;
  font->GetTextMetrics(&tm);
  EXPECT_EQ(tm.tmHeight, 50);
  EXPECT_EQ(tm.tmAscent, 40);
  EXPECT_EQ(tm.tmDescent, 10);
  EXPECT_EQ(tm.tmExternalLeading, 2);
  EXPECT_EQ(font->GetCharWidth(u'A'), 60);  // the width is not scaled with lfWidth 0
  EXPECT_EQ(font->GetCharWidth(u'B'), 70);
  EXPECT_EQ(font->GetCharWidth(u' '), 40) << "outside every run: the average width; Width50 is not read";

  const LOGFONTW design = Font(0, 20);
  font = db.CreateFont(&design);
  font->GetTextMetrics(&tm);
  EXPECT_EQ(tm.tmHeight, 100);
  EXPECT_EQ(tm.tmAveCharWidth, 20);
  SIZE extent;
  font->GetTextExtent(u"AB ", 3, &extent);
  EXPECT_EQ(extent.cx, 30 + 35 + 20);
  EXPECT_EQ(extent.cy, 100);

  // Odd quadrants swap width and height.
  const struct {
    int escapement;
    bool swapped;
  } turns[] = {{0, false}, {900, true}, {1800, false}, {2700, true}, {-900, true}};
  for (const auto& t : turns) {
    const LOGFONTW lf = Font(100, 0, t.escapement);
    db.CreateFont(&lf)->GetTextExtent(u"A", 1, &extent);
    EXPECT_EQ(extent.cx, t.swapped ? 100 : 60) << t.escapement;
  }
  // A face the database does not have is measured with the first entry; null leaves the size.
  const LOGFONTW other = Font(100, 0, 0, u"Nowhere");
  EXPECT_TRUE(db.CreateFont(&other));
  db.CreateFont(&other)->GetTextExtent(u"A", 1, nullptr);
}

TEST(TrueTypeDb, RefusesLinesThatAreNotWhole) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"19 numbers", "[F]\r\nTM=100,80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1\r\n"},
      {"21 numbers", "[F]\r\nTM=100,80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0,0\r\n"},
      {"text after a number", "[F]\r\nTM=100x,80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\n"},
      {"no TM", "[F]\r\nWidth0=65,60\r\n"},
      {"zero height", "[F]\r\nTM=0,80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\n"},
      {"no character height", "[F]\r\nTM=20,80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\n"},
      {"zero average width", "[F]\r\nTM=100,80,20,20,4,0,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\n"},
      {"an ascent below zero", "[F]\r\nTM=100,-80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\n"},
      {"an ascent above the height", "[F]\r\nTM=100,101,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\n"},
      {"a width that is not a number", std::string(kFace) + "[G]\r\nTM=100,80,20,20,4,40,90,400,0,96,96,32,255,31,32,0,0,0,1,0\r\nWidth3=65,6o\r\n"},
  };
  for (const auto& c : cases) {
    CTrueTypeDb db;
    EXPECT_FALSE(db.BuildEntries(CIniText(c.text).Ini())) << c.what;
    EXPECT_FALSE(db.IsLoaded());
  }
}

// Texts the fuzzer found: each was measured into a signed overflow.
TEST(TrueTypeDb, RefusesTheFuzzersFinds) {
  for (const char* name : {"truetype-negative-ascent.ini"}) {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/spool/inputs/malformed/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CTrueTypeDb db;
    EXPECT_FALSE(db.BuildEntries(CIniText(text).Ini())) << name;
  }
}

TEST(TrueTypeDb, TheModulesResourceAnswersTheEnginesQuestion) {
  const std::string module = std::string(QV_DRIVER_DIR) + "/qvPDLM11.DLL";
  HMODULE h = LoadLibraryExW(QvModulePathFromLinux(module), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  CTrueTypeDb db;
  EXPECT_TRUE(db.LoadFromResource(u"TXT", u"TrueTypeDB", h));
  EXPECT_TRUE(db.IsLoaded());
  EXPECT_GE(db.GetEntries().size(), 3u);
  FreeLibrary(h);

  // The engine-bound device measures with it; a query without a size answers 0.
  CDevLM11XX dev("XX");
  h = LoadLibraryExW(QvModulePathFromLinux(module), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(dev.TrueTypeDb.LoadFromResource(u"TXT", u"TrueTypeDB", h));
  FreeLibrary(h);
  const LOGFONTW arial = Font(-100, 0, 0, u"arial");
  SIZE extent = {};
  EXPECT_EQ(dev.OnQueryTextExtent(&arial, u"Label", 5, &extent), 1);
  EXPECT_GT(extent.cx, 100);
  EXPECT_GT(extent.cy, 100);
  EXPECT_EQ(dev.OnQueryTextExtent(&arial, u"Label", 5, nullptr), 0);
}

}  // namespace
