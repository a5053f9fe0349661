// The XML driver profile: a printer merged into an application's profile file (family, device
// fonts with shared ids, font tables reused when equal, the printer's model with its
// resolutions), names matched by comparison whatever they hold, and a file that cannot be read,
// lacks an element or cannot be saved left as it was.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>

#include <dirent.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Engine names by resolution index, in step with kResolutions below: entry 0 names the 203 dpi
// engine, entry 1 the 300 dpi one. The null ends the list, so with these names the valid model
// indexes are 0 and 1.
const WCHAR* const kEngineNames[] = {u"LM-203", u"LM-300", nullptr};
const SResolutionEntry kResolutions[] = {{203, 203, 2540, 2540, 203, 203, 0}, {300, 300, 2540, 2540, 300, 300, 0}};

// Starts from the real "XX" descriptor and replaces just the engine names, the model index and the
// resolutions, so the rest stays as the driver has it. names may be null, which one case uses for
// a model without a list. nResolutions is written by hand and must follow the length of
// kResolutions.
std::unique_ptr<SModelDescriptor> ProfileModel(const WCHAR* const* names, int modelIndex) {
  auto m = GetModelDescriptor("XX");
  m->pEngineNames = names;
  m->nEngineModelIndex = modelIndex;
  m->pResolutions = kResolutions;
  m->nResolutions = 2;
  return m;
}

// A base device of a model that lists its engine names, with a hand-made font database.
class CProfileDev : public CDev {
 public:
  // The default index 1 picks "LM-300", not the first name, so a merge that always took entry 0
  // would be noticed. The descriptor is fetched a second time for the DEVMODE size because the one
  // from ProfileModel goes to the base class. make_unique fills that buffer with zeros. The font
  // database is made here because AddFont dereferences it.
  explicit CProfileDev(LPCWSTR printer, const WCHAR* const* names = kEngineNames, int modelIndex = 1)
      : CDev(ProfileModel(names, modelIndex), std::make_unique<SPrnProp>(),
             std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize))) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    strPrinterName = printer;
  }
  // Two calls with the same arguments make fonts that count as equal; the tests rely on this for
  // shared ids. The defaults F0, dots and resident are also the values written by hand in the XML
  // of the table reuse test.
  SFontDat* AddFont(LPCWSTR face, int height, int width, int ascent, int leading, LPCWSTR lmFont = u"F0",
                    LPCWSTR conv = u"dots", int kind = kFontKindResident) {
    SFontDat* f = qvtest::AddTestFont(*pFontDatabase, face, height, width, ascent, kind);
    f->InternalLeading = leading;
    // The count includes the terminator, so at most 31 characters are kept.
    lstrcpynW(f->LmFont, lmFont, 32);
    lstrcpynW(f->LmConvHeight, conv, 32);
    return f;
  }
  // Reports success without building anything, so a call leaves the fonts put in by AddFont as
  // they are.
  BOOL BuildFontDatabase() override { return TRUE; }
};

// The smallest profile the merge accepts: a driverfamilies element with nothing in it. The element
// "other" lies outside the merged part and shows whether foreign content survives a save.
constexpr char kEmptyProfile[] =
    "<?xml version=\"1.0\"?>\n<profile><yrvdrivers><driverfamilies/></yrvdrivers><other keep=\"1\"/></profile>\n";

class XmlProfile : public ::testing::Test {
 protected:
  // The log outlives a single test, and ErrorShown searches all of it, so a box left by an earlier
  // test would count here.
  void SetUp() override { QvClearMessageBoxLog(); }
  // Hands the text back so that a test can keep it and compare the file with it later.
  std::string Write(const std::string& text) {
    qvtest::WriteFile(file_, text);
    return text;
  }
  void Generate(CDev& dev) { dev.GenerateXmlProfile(QvPathFromLinux(file_).GetString()); }
  // A parse failure is recorded with the file's content but does not stop the test; the queries
  // that follow then run on an empty document. Nodes are handles into the document, so the caller
  // must keep it alive while using them.
  pugi::xml_document Load() {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file_.c_str())) << qvtest::ReadFile(file_);
    return doc;
  }
  static size_t Count(const pugi::xml_node& root, const char* query) { return root.select_nodes(query).size(); }
  // Takes the first match in document order. The query must end in an attribute: with no match, or
  // with an element matched, pugixml's null attribute gives "", which looks the same as an empty
  // value.
  static std::string Value(const pugi::xml_node& root, const char* query) {
    return root.select_node(query).attribute().value();
  }
  // Compares the whole text of each box, so a box with another message does not count.
  static bool ErrorShown() {
    for (const auto& box : QvMessageBoxLog())
      if (box.text == u"Error in font conversion") return true;
    return false;
  }

  // Must be declared before file_, whose initializer calls it.
  qvtest::TempDir dir_;
  std::string file_ = dir_.File("profile.xml");
};

// Four fonts go in, and the profile must end with two devicefont elements and three references:
// the cartridge font is left out, and the fourth font, equal to the first, adds a reference but no
// element.
TEST_F(XmlProfile, EmptyFamiliesGetTheWholePrinter) {
  Write(kEmptyProfile);
  CProfileDev dev(u"Labels");
  dev.AddFont(u"Swiss", 24, 12, 20, 4, u"A", u"cell");
  dev.AddFont(u"Mono", 30, 15, 25, 5, u"B", u"char");
  dev.AddFont(u"Cart", 30, 15, 25, 5, u"C", u"char", kFontKindCartridge);  // not a resident font
  dev.AddFont(u"Swiss", 24, 12, 20, 4, u"A", u"cell");                     // equal to the first
  Generate(dev);
  EXPECT_FALSE(ErrorShown());

  pugi::xml_document doc = Load();
  const pugi::xml_node families = doc.select_node("/profile/yrvdrivers/driverfamilies").node();
  EXPECT_EQ(Count(families, "driverfamily"), 1u);
  EXPECT_EQ(Value(families, "driverfamily/@family"), "LM");
  const pugi::xml_node conv = families.select_node("driverfamily/conversiondata").node();
  EXPECT_EQ(Count(conv, "devicefonts/devicefont"), 2u);
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/@id"), "Swiss 1");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/@facename"), "Swiss");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/yrvfontmetrics/@height"), "24");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/yrvfontmetrics/@ascent"), "20");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/yrvfontmetrics/@internalleading"), "4");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/yrvfontmetrics/@width"), "12");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/fontconversion/@lmfont"), "A");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[1]/fontconversion/@heightconversion"), "cell");
  EXPECT_EQ(Value(conv, "devicefonts/devicefont[2]/@id"), "Mono 1");
  // One table in the model's font order; equal fonts share one id.
  EXPECT_EQ(Count(conv, "devicefontstables/devicefontstable"), 1u);
  EXPECT_EQ(Value(conv, "devicefontstables/devicefontstable/@id"), "table 1");
  const pugi::xpath_node_set refs = conv.select_nodes("devicefontstables/devicefontstable/devicefontref");
  // Stops the test here because the entries are indexed next.
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_STREQ(refs[0].node().attribute("id").value(), "Swiss 1");
  EXPECT_STREQ(refs[1].node().attribute("id").value(), "Mono 1");
  EXPECT_STREQ(refs[2].node().attribute("id").value(), "Swiss 1");

  const pugi::xml_node model = families.select_node("driverfamily/drivermodels/drivermodel").node();
  EXPECT_EQ(Count(families, "driverfamily/drivermodels/drivermodel"), 1u);
  EXPECT_STREQ(model.attribute("model").value(), "Labels");
  // The device keeps the default index 1, and kEngineNames[1] is "LM-300".
  EXPECT_EQ(Value(model, "conversiondata/lmdriver/@model"), "LM-300");  // the model's own index
  EXPECT_EQ(Value(model, "conversiondata/devicefonttableref/@id"), "table 1");
  const pugi::xpath_node_set subtypes = model.select_nodes("driversubtypes/driversubtype");
  ASSERT_EQ(subtypes.size(), 2u);
  EXPECT_STREQ(subtypes[0].node().attribute("index").value(), "0");
  EXPECT_STREQ(subtypes[0].node().attribute("resolution").value(), "203 x 203");
  // A subtype takes the name at its own resolution's position, so subtype 0 says "LM-203" although
  // the model as a whole says "LM-300".
  EXPECT_EQ(Value(subtypes[0].node(), "conversiondata/lmdriver/@model"), "LM-203");
  EXPECT_STREQ(subtypes[1].node().attribute("index").value(), "1");
  EXPECT_STREQ(subtypes[1].node().attribute("resolution").value(), "300 x 300");
  EXPECT_EQ(Value(subtypes[1].node(), "conversiondata/lmdriver/@model"), "LM-300");
  // What the merge does not own stays.
  EXPECT_EQ(Value(doc, "/profile/other/@keep"), "1");
}

// Six merges into one file: Labels twice, the quoted name twice, Labels twice again. Each merge
// removes the printer of the same name and appends the new one, so the last round moves Labels
// behind the quoted name and two models remain, not six.
TEST_F(XmlProfile, RepeatsReplaceThePrinterAndReuseFontsAndTable) {
  // Written once, outside the loops, so that each run reads what the run before it saved.
  Write(kEmptyProfile);
  // Names that would break a query pasted together from them are matched like any other.
  const LPCWSTR printers[] = {u"Labels", u"O'Brien's \"]') or ('1'='1", u"Labels"};
  for (LPCWSTR printer : printers) {
    for (int run = 0; run < 2; ++run) {
      // A new device for each run: ids and the table can be reused only by finding them in the
      // file, not from what an earlier device remembered.
      CProfileDev dev(printer);
      dev.AddFont(u"Swiss", 24, 12, 20, 4);
      dev.AddFont(u"Mono", 30, 15, 25, 5);
      Generate(dev);
    }
  }
  EXPECT_FALSE(ErrorShown());
  pugi::xml_document doc = Load();
  const pugi::xml_node family = doc.select_node("//driverfamily").node();
  EXPECT_EQ(Count(doc, "//driverfamily"), 1u);
  EXPECT_EQ(Count(family, "conversiondata/devicefonts/devicefont"), 2u);
  EXPECT_EQ(Count(family, "conversiondata/devicefontstables/devicefontstable"), 1u);
  const pugi::xpath_node_set models = family.select_nodes("drivermodels/drivermodel");
  ASSERT_EQ(models.size(), 2u);
  // The replaced printer moves to the end.
  EXPECT_EQ(CStringW::FromUtf8(models[0].node().attribute("model").value()), CStringW(printers[1]));
  EXPECT_STREQ(models[1].node().attribute("model").value(), "Labels");
  for (const pugi::xpath_node& m : models)
    EXPECT_EQ(Value(m.node(), "conversiondata/devicefonttableref/@id"), "table 1");
}

// In each case the second font differs from the first in a single property, so a comparison that
// skipped that property would merge the two and leave one element. The third font equals the first
// and must go back to "Swiss 1", not to the latest id. The "f0" case shows that engine font names
// are compared with regard to case.
TEST_F(XmlProfile, FontsOfOneFaceThatDifferGetNumberedIds) {
  struct Case {
    const char* what;
    int height, width, ascent, leading;
    LPCWSTR lmFont, conv;
  } cases[] = {
      {"height", 25, 12, 20, 4, u"F0", u"dots"},          {"width", 24, 13, 20, 4, u"F0", u"dots"},
      {"ascent", 24, 12, 21, 4, u"F0", u"dots"},          {"internal leading", 24, 12, 20, 3, u"F0", u"dots"},
      {"engine font", 24, 12, 20, 4, u"F1", u"dots"},     {"height rule", 24, 12, 20, 4, u"F0", u"cell"},
      {"engine font case", 24, 12, 20, 4, u"f0", u"dots"},
  };
  for (const Case& c : cases) {
    // Starts from an empty family for each case; otherwise the fonts of the case before would be
    // found and the numbering would not begin at 1.
    Write(kEmptyProfile);
    CProfileDev dev(u"Labels");
    dev.AddFont(u"Swiss", 24, 12, 20, 4);
    dev.AddFont(u"Swiss", c.height, c.width, c.ascent, c.leading, c.lmFont, c.conv);
    dev.AddFont(u"Swiss", 24, 12, 20, 4);
    Generate(dev);
    pugi::xml_document doc = Load();
    const pugi::xpath_node_set fonts = doc.select_nodes("//devicefonts/devicefont");
    ASSERT_EQ(fonts.size(), 2u) << c.what;
    EXPECT_STREQ(fonts[0].node().attribute("id").value(), "Swiss 1") << c.what;
    EXPECT_STREQ(fonts[1].node().attribute("id").value(), "Swiss 2") << c.what;
    const pugi::xpath_node_set refs = doc.select_nodes("//devicefontstable/devicefontref");
    ASSERT_EQ(refs.size(), 3u) << c.what;
    EXPECT_STREQ(refs[2].node().attribute("id").value(), "Swiss 1") << c.what;
  }
}

// Reuse needs the same ids, no more and no fewer: a table that merely contains the wanted font, or
// an empty one, is passed over and a new table is added. In the last case the only table is "table
// 2"; the new one becomes "table 3", neither a second "table 2" nor the free "table 1".
TEST_F(XmlProfile, OnlyATableOfExactlyTheFontsIsReused) {
  // The family holds font "Swiss 1" (the device's only font) and a table given per case.
  struct Case {
    const char* what;
    const char* tables;
    const char* expectedId;
    size_t tableCount;
  } cases[] = {
      {"same ids", "<devicefontstable id=\"table 1\"><devicefontref id=\"Swiss 1\"/></devicefontstable>", "table 1",
       1},
      {"one more id",
       "<devicefontstable id=\"table 1\"><devicefontref id=\"Swiss 1\"/><devicefontref id=\"Other\"/>"
       "</devicefontstable>",
       "table 2", 2},
      {"one fewer id", "<devicefontstable id=\"table 1\"/>", "table 2", 2},
      {"other id", "<devicefontstable id=\"table 1\"><devicefontref id=\"Swiss 2\"/></devicefontstable>", "table 2",
       2},
      {"the next number is taken", "<devicefontstable id=\"table 2\"/>", "table 3", 2},
  };
  for (const Case& c : cases) {
    // The metrics and conversion repeat AddFont(u"Swiss", 24, 12, 20, 4) with its defaults. If
    // either side changes alone, the font no longer matches, a second devicefont appears and the
    // count of 1 below fails. The root is "p" here, so the merge does not depend on the root's
    // name.
    Write(std::string("<p><yrvdrivers><driverfamilies><driverfamily family=\"LM\"><conversiondata><devicefonts>"
                      "<devicefont id=\"Swiss 1\" facename=\"Swiss\"><yrvfontmetrics height=\"24\" ascent=\"20\" "
                      "internalleading=\"4\" width=\"12\"/><fontconversion lmfont=\"F0\" heightconversion=\"dots\"/>"
                      "</devicefont></devicefonts><devicefontstables>") +
          c.tables + "</devicefontstables></conversiondata></driverfamily></driverfamilies></yrvdrivers></p>");
    CProfileDev dev(u"Labels");
    dev.AddFont(u"Swiss", 24, 12, 20, 4);
    Generate(dev);
    pugi::xml_document doc = Load();
    // The name test matches devicefont exactly; devicefonts and devicefontref are not counted.
    EXPECT_EQ(Count(doc, "//devicefont"), 1u) << c.what;
    EXPECT_EQ(Count(doc, "//devicefontstable"), c.tableCount) << c.what;
    EXPECT_EQ(Value(doc, "//devicefonttableref/@id"), c.expectedId) << c.what;
  }
}

// Failures come out in two ways. A file that cannot be read or parsed ends in the message box and
// a normal return; a well-formed file that lacks an element the merge needs makes
// GenerateXmlProfile throw, with no box. The incomplete families are named "LM", this device's own
// family, so the merge enters them instead of adding a new one.
TEST_F(XmlProfile, FailuresLeaveTheFileAsItWas) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    bool message;      // "Error in font conversion" shown; otherwise the parser's error is raised
  } cases[] = {
      {"missing file", nullptr, true},
      {"not well-formed", "<p><yrvdrivers><driverfamilies></p>", true},
      {"empty file", "", true},
      {"no driverfamilies", "<p><yrvdrivers/></p>", false},
      {"family without conversiondata",
       "<p><yrvdrivers><driverfamilies><driverfamily family=\"LM\"/></driverfamilies></yrvdrivers></p>", false},
      {"family without devicefontstables",
       "<p><yrvdrivers><driverfamilies><driverfamily family=\"LM\"><conversiondata><devicefonts/></conversiondata>"
       "</driverfamily></driverfamilies></yrvdrivers></p>",
       false},
      {"devicefont without metrics",
       "<p><yrvdrivers><driverfamilies><driverfamily family=\"LM\"><conversiondata><devicefonts><devicefont id=\"x\">"
       "<fontconversion/></devicefont></devicefonts><devicefontstables/></conversiondata></driverfamily>"
       "</driverfamilies></yrvdrivers></p>",
       false},
  };
  for (const Case& c : cases) {
    QvClearMessageBoxLog();
    // Removes the file of the case before, so that a case without text really starts with no file.
    std::remove(file_.c_str());
    // Tests the pointer, not the length: "" still writes an empty file, which differs from a
    // missing one.
    if (c.text) Write(c.text);
    CProfileDev dev(u"Labels");
    dev.AddFont(u"Swiss", 24, 12, 20, 4);
    if (c.message) {
      Generate(dev);
      EXPECT_TRUE(ErrorShown()) << c.what;
    } else {
      EXPECT_ANY_THROW(Generate(dev)) << c.what;
      EXPECT_FALSE(ErrorShown()) << c.what;
    }
    // With a text, the file must be the same byte for byte; without one, stat must still fail, so
    // the merge may not create a profile of its own.
    struct stat st;
    if (c.text)
      EXPECT_EQ(qvtest::ReadFile(file_), c.text) << c.what;
    else
      EXPECT_NE(stat(file_.c_str(), &st), 0) << c.what;
  }
}

// Every resolution and the model itself need an engine name before anything is written. shortList
// has one name for two resolutions, so it fails although model index 0 is valid. With
// kEngineNames, index 2 is the place of the closing null. A model with no list at all is left out
// silently, without the box.
TEST_F(XmlProfile, ModelsWithoutEveryEngineNameWriteNothing) {
  const WCHAR* const shortList[] = {u"LM-203", nullptr};  // no name for the second resolution
  struct Case {
    const char* what;
    const WCHAR* const* names;
    int modelIndex;
    bool message;
  } cases[] = {
      {"no list: the models of this driver", nullptr, 0, false},
      {"a resolution without a name", shortList, 0, true},
      {"the model index past the list", kEngineNames, 2, true},
      {"a negative model index", kEngineNames, -1, true},
  };
  for (const Case& c : cases) {
    QvClearMessageBoxLog();
    const std::string before = Write(kEmptyProfile);
    CProfileDev dev(u"Labels", c.names, c.modelIndex);
    dev.AddFont(u"Swiss", 24, 12, 20, 4);
    Generate(dev);
    // No part of the printer may be left behind, not even an empty family.
    EXPECT_EQ(qvtest::ReadFile(file_), before) << c.what;
    EXPECT_EQ(ErrorShown(), c.message) << c.what;
  }
}

TEST_F(XmlProfile, AFailedSaveKeepsTheOldFileAndNoTemporaryFile) {
  // A folder so deep that the profile's name fits the path limit but a temporary name beside it
  // does not: the save cannot be made, and the old profile must survive whole.
  std::string folder = dir_.Path();
  // Lengths are taken from the converted path, since the limit applies to that form. Folders are
  // made level by level, each name at most 40 letters; the last is cut to what is left up to 240.
  while (QvPathFromLinux(folder).GetLength() < 240) {
    folder += "/" + std::string(std::min<size_t>(40, 240 - QvPathFromLinux(folder).GetLength()), 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
  }
  while (QvPathFromLinux(folder).GetLength() < 250) folder += "e";
  // The added letters lengthen the last name, so this makes a new, empty folder beside the one
  // made last, not inside it. At 250 characters, "/p.xml" brings the profile to 256, within the
  // 259 that MAX_PATH leaves beside its terminator.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // Write and Generate both use file_, so from here they work in the deep folder.
  file_ = folder + "/p.xml";
  ASSERT_LE(QvPathFromLinux(file_).GetLength(), 259);
  const std::string before = Write(kEmptyProfile);

  CProfileDev dev(u"Labels");
  dev.AddFont(u"Swiss", 24, 12, 20, 4);
  Generate(dev);
  EXPECT_TRUE(ErrorShown());
  EXPECT_EQ(qvtest::ReadFile(file_), before);
  // The folder was empty before Write, so one entry means the profile alone; a temporary file left
  // behind would make two.
  DIR* d = opendir(folder.c_str());
  ASSERT_NE(d, nullptr);
  int entries = 0;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++entries;
  closedir(d);
  EXPECT_EQ(entries, 1);
}

// The counterpart of the failed save: after a successful one the folder must again hold nothing
// but the profile.
TEST_F(XmlProfile, ASavedProfileLeavesNoTemporaryFileBeside) {
  Write(kEmptyProfile);
  CProfileDev dev(u"Labels");
  dev.AddFont(u"Swiss", 24, 12, 20, 4);
  Generate(dev);
  EXPECT_FALSE(ErrorShown());
  DIR* d = opendir(dir_.Path().c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  // Compares names, not just a count, so a temporary file left in place of the profile would fail
  // too.
  EXPECT_EQ(names, std::vector<std::string>{"profile.xml"});
}

}  // namespace
