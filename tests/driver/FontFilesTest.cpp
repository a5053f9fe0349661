// Font descriptions in INI text: the keys of one font, width, magnification and table lines,
// translation tables, italic copies, the index rule, cartridge fonts and the two cartridge
// enumerations over a ".cfd" file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/FontDatabase.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"
#include "util/FastIniFile.h"

namespace {

// An INI text parsed from memory.
class CParsedIni {
 public:
  // The bytes are moved into the member first because the memory file works directly on that
  // buffer and needs a writable pointer to it. Archive and scanner live only inside the
  // constructor, so all parsing happens here. The result of Parse is not kept: a malformed text
  // shows up later as missing sections.
  explicit CParsedIni(std::string bytes) : bytes_(std::move(bytes)) {
    CMemFile file(reinterpret_cast<BYTE*>(bytes_.data()), static_cast<UINT>(bytes_.size()));
    CArchive archive(&file, CArchive::load, 4096);
    CTextScanner scanner(&archive);
    ini_.Parse(scanner);
  }
  CFastIniFile& Ini() { return ini_; }

 private:
  std::string bytes_;
  CFastIniFile ini_;
};

// A base device whose cartridge file is the test's (a test program has no module folder).
class CFontFileDev : public CDev {
 public:
  CFontFileDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {}
  // make_unique value-initialises the array, so the device starts from an all-zero device mode of
  // exactly the size the model descriptor names.
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  CStringW cfdPath;
  // Answers for the ".cfd" extension alone. An empty cfdPath gives FALSE, which is how a test
  // plays a printer without a cartridge file; any other path is reported as found, even when no
  // such file exists.
  BOOL FindDataFile(CFileName& path, LPCWSTR ext) override {
    path = CStringW(ext) == CStringW(u".cfd") ? CFileName(cfdPath) : CFileName();
    return !path.IsEmpty();
  }
  // Puts a cartridge record into the device's settings, as the loading code will find it. At most
  // 31 characters of the name are copied, and the zeroed record leaves 0 after them. The slot
  // later comes back as the nSourceIndex of the fonts.
  void InsertCartridge(const char16_t* name, int slot) {
    SPrnFontCartridge cart = {};
    cart.nSlot = slot;
    for (int i = 0; name[i] && i < 31; ++i) cart.szName[i] = name[i];
    pPrnProp->FontCarts.AddRecord(cart);
  }
};

// Makes comparisons go by the characters; two raw WHCAR pointers would compare as addresses.
std::u16string Text(const WCHAR* w) { return std::u16string(w); }

// One font read and completed from a section "Font0" holding the lines.
struct SReadFont {
  // Only the reading step runs here, so a test sees exactly what the lines set and which keys they
  // flagged. A test that wants defaults filled in calls CompleteFontDescription itself. An empty
  // argument still yields a section, just one without keys.
  explicit SReadFont(const std::string& lines) : ini("[Font0]\n" + lines) {
    ok = dev.ReadFontDescription(ini.Ini(), u"Font", 0, &db, *font, keys) != FALSE;
  }
  CFontFileDev dev;
  CFontDatabase db;
  CParsedIni ini;
  SFontDatPtr font = MakeFontDat();
  SFontDatKeys keys;
  bool ok = false;
};

TEST(FontFiles, DescriptionKeysSetTheirMembersAndFlags) {
  // Several values are chosen to be cut down: 257 is 0x101 and keeps its low byte 1, 65568 is
  // 0x10020 and keeps its low 16 bits 32, and the 36-character face name has to fit a 32-character
  // field with its terminator. The blanks around "swiss" must not stop the keyword from matching.
  SReadFont r(
      "Height=-20\nWidth=11\nWeight=700\nbItalic=257\nCharSet=2\nFamily= swiss \nFaceName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n"
      "InternalLeading=4\nExternalLeading=1\nAscent=15\nFirstChar=65568\nLastChar=200\nbScaleable=1\n"
      "bVariablePitch=0\nbCanDoItalic=1\nbCanEmbolden=1\nbDontEnumerate=1\nXFormCaps=xformscaleiso\n"
      "Translation=3\nFamilyName=Fam\nStyleName=Sty\nUniqueName=Uni\nPrnSelString=Sel\nLmFont=Lm\n"
      "LmConvHeight=dots\nParam0=5\nParam9=-7\n");
  ASSERT_TRUE(r.ok);
  const SFontDat& f = *r.font;
  EXPECT_EQ(f.lf.lfHeight, -20);
  EXPECT_EQ(f.lf.lfWidth, 11);
  EXPECT_EQ(f.lf.lfWeight, 700);
  EXPECT_EQ(f.lf.lfItalic, 1);  // one byte of 257
  EXPECT_EQ(f.lf.lfCharSet, 2);
  // The family alone: reading adds no pitch bits, although the text also gives bVariablePitch.
  EXPECT_EQ(f.lf.lfPitchAndFamily, FF_SWISS);
  EXPECT_EQ(Text(f.lf.lfFaceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_EQ(f.FirstChar, 32);  // 16 bits of 65568
  EXPECT_EQ(f.LastChar, 200);
  EXPECT_EQ(f.XFormCaps, XFormScaleIso);
  EXPECT_EQ(f.Translation, 3);
  EXPECT_EQ(Text(f.LmConvHeight), u"dots");
  EXPECT_EQ(f.Param[0], 5);
  EXPECT_EQ(f.Param[9], -7);
  EXPECT_EQ(f.Param[1], 0);
  // A key counts as present because its line exists, not because of its value: bVariablePitch=0
  // must set its flag too. That lets completion tell a given 0 from a missing line.
  for (int key : {kKeyHeight, kKeyWidth, kKeyWeight, kKeyItalic, kKeyCharSet, kKeyFamily, kKeyFaceName,
                  kKeyInternalLeading, kKeyExternalLeading, kKeyAscent, kKeyFirstChar, kKeyLastChar, kKeyScaleable,
                  kKeyVariablePitch, kKeyCanDoItalic, kKeyCanEmbolden, kKeyDontEnumerate, kKeyXFormCaps,
                  kKeyTranslation, kKeyFamilyName, kKeyStyleName, kKeyUniqueName, kKeyPrnSelString, kKeyLmFont,
                  kKeyLmConvHeight})
    EXPECT_TRUE(r.keys.Has(key)) << key;
  for (int key : {kKeyEscapement, kKeyOrientation, kKeyUnderline, kKeyStrikeOut, kKeyWidthTable, kKeyMagnifications})
    EXPECT_FALSE(r.keys.Has(key)) << key;
}

// A keyword the reader doesn't know leaves its flag clear, so completion treats the line as if it
// were not there and puts in the default.
TEST(FontFiles, UnknownKeywordsCountAsAbsent) {
  SReadFont r("Family=Gothic\nXFormCaps=Sideways\nFaceName=F\n");
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.keys.Has(kKeyFamily));
  EXPECT_FALSE(r.keys.Has(kKeyXFormCaps));
  r.dev.CompleteFontDescription(&r.db, *r.font, r.keys);
  // With neither a family nor a pitch given, completion chooses the modern family and the
  // fixed-pitch bit, 1.
  EXPECT_EQ(r.font->lf.lfPitchAndFamily, FF_MODERN | 1);
  EXPECT_EQ(r.font->XFormCaps, XFormMagnRot90);
  SReadFont missing("");
  // The text holds only Font0, so index 1 finds no section; a negative index is refused in the
  // same way.
  EXPECT_FALSE(missing.dev.ReadFontDescription(missing.ini.Ini(), u"Font", 1, &missing.db, *missing.font, missing.keys));
  EXPECT_FALSE(missing.dev.ReadFontDescription(missing.ini.Ini(), u"Font", -1, &missing.db, *missing.font, missing.keys));
}

TEST(FontFiles, WidthLines) {
  struct Case {
    const char* what;
    std::string lines;
    // Characters not named by a line are listed with width 0 where the case is about what must
    // stay untouched.
    std::vector<std::pair<int, int>> widths;  // character, width
  } cases[] = {
      {"one line", "WidthTable0=L, 65, 20, 18, 22\n", {{64, 0}, {65, 20}, {66, 18}, {67, 22}, {68, 0}}},
      {"blanks and lower case", "WidthTable0=  l ,65 ,  7\n", {{65, 7}}},
      {"the end of the table", "WidthTable0=L, 250, 10, 11, 12, 13, 14, 15, 16\n", {{250, 10}, {255, 15}}},
      {"a first character past the table writes nothing", "WidthTable0=L, 300, 10, 11\n", {{44, 0}, {45, 0}}},
      {"a line ends at a malformed element", "WidthTable0=L, 65, 5, x6, 7\n", {{65, 5}, {66, 0}, {67, 0}}},
      {"a line without L is ignored", "WidthTable0=W, 65, 5\nWidthTable1=L, 66, 9\n", {{65, 0}, {66, 9}}},
      {"lines are contiguous", "WidthTable0=L, 65, 5\nWidthTable2=L, 66, 9\n", {{65, 5}, {66, 0}}},
      {"widths are 16 bits at most", "WidthTable0=L, 65, 99999999999\n", {{65, 0xFFFF}}},
  };
  // A line reads as L, the first character, then one width for each following character: "L, 65,
  // 20, 18, 22" sets 65, 66 and 67. Starting at 250, seven widths reach only 255, so the last one,
  // 16, is dropped. For a start at 300 the cases look at 44 and 45, where 300 and 301 would land
  // if the index wrapped at 256.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SReadFont r(c.lines);
    ASSERT_TRUE(r.ok);
    // The key and the full 256-entry table exist as soon as WidthTable0 is there, even when that
    // line is ignored or writes nothing.
    ASSERT_TRUE(r.keys.Has(kKeyWidthTable));
    ASSERT_NE(r.font->pWidths, nullptr);
    EXPECT_EQ(r.font->nFirstWidthChar, 0);
    EXPECT_EQ(r.font->nWidths, 256);
    for (const auto& [ch, width] : c.widths) EXPECT_EQ(r.font->pWidths[ch], width) << ch;
  }
  // Numbering has to start at 0. Without WidthTable0 the search ends at once, so there is no table
  // and no flag.
  SReadFont none("WidthTable1=L, 65, 5\n");
  EXPECT_FALSE(none.keys.Has(kKeyWidthTable));
  EXPECT_EQ(none.font->pWidths, nullptr);
}

TEST(FontFiles, MagnificationLines) {
  struct Case {
    const char* what;
    std::string lines;
    std::vector<CSize> list;
  } cases[] = {
      {"two lines", "Magnification0=1*1, 2*2\nMagnification1=3*3\n", {{1, 1}, {2, 2}, {3, 3}}},
      {"blanks around everything", "Magnification0= 2 * 1 ,1*2 \n", {{2, 1}, {1, 2}}},
      {"a malformed pair ends the line", "Magnification0=1*1, 2x2, 3*3\nMagnification1=4*4\n", {{1, 1}, {4, 4}}},
      {"a zero magnification ends the line", "Magnification0=1*1, 0*2, 3*3\n", {{1, 1}}},
      {"no pair at all", "Magnification0=junk\n", {}},
  };
  // A bad pair drops the rest of its own line but not the lines after it: "1*1, 2x2, 3*3" gives
  // only 1*1, and Magnification1 still adds 4*4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SReadFont r(c.lines);
    ASSERT_TRUE(r.ok);
    // Unlike the width key, this one is set only when at least one pair was read; "junk" leaves
    // both the list and the flag empty.
    EXPECT_EQ(r.keys.Has(kKeyMagnifications), !c.list.empty());
    ASSERT_EQ(r.font->nMagnifications, static_cast<int>(c.list.size()));
    for (size_t i = 0; i < c.list.size(); ++i) EXPECT_EQ(r.font->pMagnifications[i], c.list[i]) << i;
  }
}

TEST(FontFiles, TableLinesAndTheIndexRule) {
  CFontFileDev dev;
  // A U line gives a first character and a count, an L line a first character and the codes for it
  // and its successors. Numbers are hexadecimal after an x and decimal otherwise. Letter case and
  // blanks don't matter.
  CParsedIni ini(
      "[TransTable0]\nTable0=U, x20, x5F\nTable1=l ,65, x61 , 98\nTable2=Q, 1, 2\nTable3=L, 70, 1, junk, 3\n"
      "Table40=u,300,4\nTable90=U, 1, 1\n"
      "[TransTable1]\nTable0=U, x2013\n");
  std::vector<SFontTransTableRun> runs;
  ASSERT_TRUE(dev.ParseTranslationTable(nullptr, *ini.Ini().FindSection(u"TransTable", 0), runs));
  // Gaps in the numbering are allowed up to a limit. From Table3 to Table40 only 36 indices are
  // missing, so reading goes on; from Table40 to Table90 it is 49 (41 to 89), and there the search
  // has stopped.
  ASSERT_EQ(runs.size(), 4u);  // the Q line adds none; Table90 lies beyond 49 missing indices
  EXPECT_EQ(runs[0].nFirst, 32);
  EXPECT_EQ(runs[0].nCount, 95);
  // A U run stores no codes: its characters stand for themselves.
  EXPECT_EQ(runs[0].Codes.GetSize(), 0);
  EXPECT_EQ(runs[1].nFirst, 65);
  ASSERT_EQ(runs[1].nCount, 2);
  EXPECT_EQ(runs[1].Codes.GetAt(0), 0x61u);
  EXPECT_EQ(runs[1].Codes.GetAt(1), 98u);
  EXPECT_EQ(runs[2].nCount, 1);  // ends at the malformed element
  EXPECT_EQ(runs[3].nFirst, 300);
  EXPECT_EQ(runs[3].nCount, 4);

  dev.pFontDatabase = std::make_unique<CFontDatabase>();
  CFontDatabase& db = *dev.pFontDatabase;
  // With one glyph set already in the database, the tables of the description can't start at 0.
  // This makes the base visible in the results below.
  dev.AddGlyphSet(&db, {});  // a glyph set from before the description
  ASSERT_TRUE(dev.LoadTranslationTables(&db, ini.Ini()));
  // The base is the number of sets present before loading. The two TransTable sections then take
  // places 1 and 2, which makes three sets in all.
  EXPECT_EQ(db.nTranslationBase, 1);
  ASSERT_EQ(db.GlyphSets.GetSize(), 3);
  // "Translation=1" of this description names its TransTable1, the glyph set at 1 + 1.
  CParsedIni font("[Resident Font0]\nFaceName=X\nTranslation=0\n");
  ASSERT_TRUE(dev.LoadFontSection(font.Ini(), u"Resident Font", 0, &db, kFontKindResident, 0));
  const SFontDat& f = *db.GetAt(0);
  // The font says Translation=0, and loading adds the base: 0 + 1 = 1, the place of TransTable0.
  EXPECT_EQ(f.Translation, 1);
  // Character 65 lies in Table0 (32 to 126) and also in Table1, which would give x61. The earlier
  // run decides, so it stays 65.
  EXPECT_EQ(dev.TranslateChar(u'A', f), static_cast<DWORD>(u'A'));
  // 127 is one past the end of the first run, 32 + 95 - 1 = 126, and lies in no other run; such a
  // character becomes a blank, 32.
  EXPECT_EQ(dev.TranslateChar(0x7F, f), 32u);
  // An explicit run alone maps its characters.
  CParsedIni lone("[TransTable0]\nTable0=L, 65, x61, 98\n");
  // A fresh database has no earlier sets, so here TransTable0 is glyph set 0.
  CFontDatabase other;
  ASSERT_TRUE(dev.LoadTranslationTables(&other, lone.Ini()));
  const _FD_GLYPHSET* set = other.GlyphSetAt(0);
  EXPECT_EQ(TranslateThroughGlyphSet(65, set), 0x61u);
  EXPECT_EQ(TranslateThroughGlyphSet(66, set), 98u);
  EXPECT_EQ(TranslateThroughGlyphSet(67, set), 32u);
}

TEST(FontFiles, ScalableItalicFontsAreAddedTwiceSharingTheirBlocks) {
  CFontFileDev dev;
  CFontDatabase db;
  CParsedIni ini(
      "[Font0]\nFaceName=Slanted\nHeight=100\nbScaleable=1\nbCanDoItalic=1\nbVariablePitch=1\nWidthTable0=L, 32, 20\n"
      "[Font1]\nFaceName=Upright\nHeight=100\nbScaleable=0\nbCanDoItalic=1\n");
  ASSERT_TRUE(dev.LoadFontSection(ini.Ini(), u"Font", 0, &db, kFontKindCartridge, 3));
  ASSERT_TRUE(dev.LoadFontSection(ini.Ini(), u"Font", 1, &db, kFontKindCartridge, 3));
  // There is no Font2 section: the call fails and must add nothing, as the size of 3 below
  // confirms.
  EXPECT_FALSE(dev.LoadFontSection(ini.Ini(), u"Font", 2, &db, kFontKindCartridge, 3));
  ASSERT_EQ(db.GetSize(), 3);
  EXPECT_EQ(db.GetAt(0)->lf.lfItalic, 0);
  EXPECT_EQ(db.GetAt(1)->lf.lfItalic, 1);
  // The pointers are equal, not just the widths: the slanted copy refers to the block of the
  // upright font. A change through one entry would show in the other, and the block must not be
  // released once for each entry.
  EXPECT_EQ(db.GetAt(1)->pWidths, db.GetAt(0)->pWidths);
  EXPECT_EQ(Text(db.GetAt(1)->lf.lfFaceName), u"Slanted");
  EXPECT_EQ(db.GetAt(1)->nSourceIndex, 3);
  EXPECT_EQ(Text(db.GetAt(2)->lf.lfFaceName), u"Upright");  // not scalable: no slanted copy
}

// ---- Cartridge files -----------------------------------------------------------------------

class CartridgeFile : public ::testing::Test {
 protected:
  // The system root is the temporary directory, so the path C:\test.cfd given to the device leads
  // to the file that Write creates there.
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    dev_.cfdPath = u"C:\\test.cfd";
  }
  void Write(const std::string& text) { qvtest::WriteFile(root_.File("test.cfd"), text); }
  // Collects "name|help" for each cartridge until the call returns FALSE. The limit of 100 keeps
  // an enumeration that never ends from hanging the test.
  std::vector<std::string> Cartridges() {
    std::vector<std::string> out;
    CStringW name, help;
    for (int n = 0; dev_.GetFontCartridge(n, name, help) && n < 100; ++n)
      out.push_back(name.ToUtf8() + "|" + help.ToUtf8());
    return out;
  }
  // The loop goes by the return value and not by the text, since a font section without a FaceName
  // is still an entry, with an empty face.
  std::vector<std::string> Faces(int cartridge) {
    std::vector<std::string> out;
    CStringW face;
    for (int k = 0; dev_.GetCartridgeFontName(cartridge, k, face) && k < 100; ++k) out.push_back(face.ToUtf8());
    return out;
  }
  // Loads into a new database each time and lists "face@slot". An empty list can mean nothing to
  // load or a failure; loadResult_ tells the two apart.
  std::vector<std::string> Loaded() {
    std::vector<std::string> out;
    CFontDatabase db;
    loadResult_ = dev_.LoadCartridgeFonts(&db);
    for (INT_PTR i = 0; i < db.GetSize(); ++i)
      out.push_back(CStringW(db.GetAt(i)->lf.lfFaceName).ToUtf8() + "@" + std::to_string(db.GetAt(i)->nSourceIndex));
    return out;
  }

  // Declared before the device, so the directory is removed only after the device is gone.
  qvtest::TempDir root_;
  CFontFileDev dev_;
  BOOL loadResult_ = FALSE;
};

constexpr const char* kCartridges =
    "[Font Cartridge0]\nName=Card One\nHelpString=Two faces\nFontIndex0=0\nFontIndex1=1\nFontIndex40=2\n"
    "[Font Cartridge1]\nName=Card^Two\nFontIndex0=3\nFontIndex50=0\n"
    "[Font Cartridge2]\nHelpString=nameless\nFontIndex0=1\n"
    "[Font Cartridge4]\nName=After a gap\n"
    "[Cartridge Font0]\nFaceName=Alpha\n"
    "[Cartridge Font1]\nFaceName=Beta\n"
    "[Cartridge Font2]\nHeight=10\n"
    "[Cartridge Font3]\nFaceName=Gamma\n";

TEST_F(CartridgeFile, EnumeratesCartridgesAndTheirFaces) {
  Write(kCartridges);
  // A "^" in a name without a HelpString splits it: "Card^Two" gives the name "Card" and the help
  // "Two^". A section without a name still counts, but the missing section 3 ends the list before
  // cartridge 4.
  EXPECT_EQ(Cartridges(), (std::vector<std::string>{"Card One|Two faces", "Card|Two^", "|nameless"}));
  // FontIndex40 lies within 49 missing indices of FontIndex1; FontIndex50 is beyond FontIndex0's.
  EXPECT_EQ(Faces(0), (std::vector<std::string>{"Alpha", "Beta", ""}));
  EXPECT_EQ(Faces(1), (std::vector<std::string>{"Gamma"}));
  EXPECT_EQ(Faces(3), std::vector<std::string>{});
  EXPECT_EQ(Faces(-1), std::vector<std::string>{});
  // Each enumeration runs from its start again.
  EXPECT_EQ(Cartridges().size(), 3u);
  // An enumeration that has run to its end leaves no entries in the cache.
  EXPECT_EQ(dev_.CartridgeCache.GetCount(), 0);
}

TEST_F(CartridgeFile, FontsOfTheInsertedCartridges) {
  // The added section 3 fills the gap in the numbering. Its FontIndex1 names Cartridge Font9,
  // which does not exist.
  Write(kCartridges +
        std::string("[Font Cartridge3]\nName=Broken\nFontIndex0=0\nFontIndex1=9\nFontIndex2=1\n"));
  // Nothing inserted: no file is even read.
  EXPECT_EQ(Loaded(), std::vector<std::string>{});
  EXPECT_TRUE(loadResult_);
  // If slot -1 were taken as inserted, the list below would hold "Alpha@-1".
  dev_.InsertCartridge(u"card one", -1);  // no slot: not inserted
  // Names are matched ignoring case. "Card One" brings its three fonts under slot 2, the nameless
  // one as "@2"; "Broken" brings only Alpha under slot 5. A cartridge the file doesn't know adds
  // nothing and is no failure.
  dev_.InsertCartridge(u"CARD ONE", 2);
  dev_.InsertCartridge(u"broken", 5);
  dev_.InsertCartridge(u"Not in the file", 1);
  // "Broken" names a missing font section second: its fonts end there.
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"Alpha@2", "Beta@2", "@2", "Alpha@5"}));
  EXPECT_TRUE(loadResult_);
}

// A description is read as UTF-8 after a UTF-8 byte order mark, and when its bytes are UTF-8
// with any beyond ASCII; otherwise in Windows-1252, where the same letters are single bytes.
TEST_F(CartridgeFile, UnicodeAndWindowsTextsAreReadInTheirOwnEncoding) {
  // The literals are split before the "e" because a hexadecimal escape takes in every hex digit
  // that follows: "\x9Fe" would be read as one number.
  const std::string utf8 = "[Font Cartridge0]\nName=Karte Gr\xC3\xB6\xC3\x9F" "e\nFontIndex0=0\n"
                           "[Cartridge Font0]\nFaceName=Gr\xC3\xB6\xC3\x9F" "e Sans\n";
  const std::string windows = "[Font Cartridge0]\nName=Karte Gr\xF6\xDF" "e\nFontIndex0=0\n"
                              "[Cartridge Font0]\nFaceName=Gr\xF6\xDF" "e Sans\n";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"UTF-8", utf8},
               {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
               {"Windows-1252", windows},
               // One byte that is no UTF-8 makes the whole file Windows-1252.
               {"Windows-1252 beside UTF-8", windows + "; \xC3\xB6\n"}};
  // Whatever the encoding of the file, the texts must come out the same; the helpers return UTF-8,
  // so one expected value serves all cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.bytes);
    EXPECT_TRUE(IsCartridgeDescriptionFile(u"C:\\test.cfd"));
    EXPECT_EQ(Cartridges(), (std::vector<std::string>{"Karte Gr\xC3\xB6\xC3\x9F" "e|"}));
    EXPECT_EQ(Faces(0), (std::vector<std::string>{"Gr\xC3\xB6\xC3\x9F" "e Sans"}));
  }
}

TEST_F(CartridgeFile, MissingOrBrokenFiles) {
  // Without an inserted cartridge the loader wouldn't look at the file, and none of the failures
  // below could show.
  dev_.InsertCartridge(u"Card One", 0);
  // No file: nothing, and building goes on.
  dev_.cfdPath = u"";
  EXPECT_EQ(Loaded(), std::vector<std::string>{});
  EXPECT_TRUE(loadResult_);
  EXPECT_EQ(Cartridges(), std::vector<std::string>{});
  // A file that cannot be parsed ends the building.
  dev_.cfdPath = u"C:\\test.cfd";
  // A key before the first section header makes the parse fail. The matching cartridge section
  // after it must not be used either.
  Write("Name=before any section\n[Font Cartridge0]\nName=Card One\n");
  EXPECT_EQ(Loaded(), std::vector<std::string>{});
  EXPECT_FALSE(loadResult_);
  EXPECT_EQ(Cartridges(), std::vector<std::string>{});
  // A file named but absent cannot be opened.
  dev_.cfdPath = u"C:\\absent.cfd";
  // Only loadResult_ matters here. FindDataFile reports this path as found, so unlike the empty
  // path it counts as a failure.
  Loaded();
  EXPECT_FALSE(loadResult_);
}

}  // namespace
