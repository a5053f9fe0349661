// The media database: media files as a table of texts and the media they give, size numbers,
// display names and their uniqueness, the comparisons of media, and the device's loading and
// saving of the model's, the user's and the default media.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/Media.h"
#include "driver/PrinterDataAccess.h"
#include "engine/DevLM11.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"
#include "util/FastIniFile.h"

namespace {

// Parses a media file text and reads its quality sections.
BOOL LoadText(const std::string& text, CPrnMedia& media, int userFlag = 0) {
  // The copy gives the file a buffer it may write to, as the text is const. It is declared first
  // so that it outlives the file, archive and scanner that read from it.
  std::string bytes = text;
  CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096);
  CTextScanner scanner(&ar);
  CFastIniFile ini;
  ini.Parse(scanner);
  // The result is that of reading the quality sections; the parse's own outcome is not looked at.
  // userFlag ends up in the bUserDefined of the media read.
  return media.LoadPmd(ini, u"Media Quality", userFlag);
}

// One medium as "name|quality|type|width|length|gap".
std::string Describe(const SPrnMedium& m) {
  // Sizes and gap are whole hundredths of the file's numbers: a width of 100 in the file shows as
  // 10000 here. As text, a mismatch is readable in a failed test's output.
  return CStringW(m.szDisplayName).ToUtf8() + "|" + CStringW(m.Quality).ToUtf8() + "|" + std::to_string(m.Type) + "|" +
         std::to_string(m.nWidth) + "|" + std::to_string(m.nLength) + "|" + std::to_string(m.nGap);
}

// Keeps the collection's order, so comparing two of these lists also checks the number of media
// and their sequence.
std::vector<std::string> Describe(const CPrnMedia& media) {
  std::vector<std::string> out;
  for (int i = 0; i < media.GetSize(); ++i) out.push_back(Describe(*media.GetAt(i)));
  return out;
}

// Makes a label medium of 100 by 50. The record is zeroed first, so fields not set here, and the
// characters behind the short texts, are equal in all records made this way; the comparisons of
// whole blobs rely on that.
SPrnMedium Medium(LPCWSTR name, LPCWSTR quality, int user = 1) {
  SPrnMedium m;
  std::memset(&m, 0, sizeof(m));
  // The count of 32 includes the terminator, so at most 31 characters of the name are kept.
  lstrcpynW(m.szDisplayName, name, 32);
  lstrcpynW(m.Quality, quality, 32);
  m.bUserDefined = user;
  m.Type = MEDIA_LABEL;
  m.nWidth = 10000;
  m.nLength = 5000;
  return m;
}

// Each text is read into an empty collection. Numbers are multiplied by 100 and cut, not rounded:
// 4.35 in binary is slightly less than written, so its width is 434. The display name shows whole
// units, so the same width reads as 4. When a name must be cut to the field's length, it loses
// enough of its end for the number that keeps it unique.
TEST(Media, MediaFiles) {
  struct Case {
    const char* what;
    std::string text;
    // FALSE does not mean that no media were added. An unknown type or a missing quality or type
    // ends the reading, but media of earlier sections stay; a malformed or missing first size
    // spoils just its own section, and the next one is still read. A missing section or size
    // number is the normal end and leaves the result TRUE.
    BOOL result;
    std::vector<std::string> media;
  } cases[] = {
      {"two sizes, the second with a gap",
       "[Media Quality0]\nQuality=Paper\nType=label\nSize0=100*150\nSize1=4.35*2,0.3\n",
       TRUE,
       {"Paper 100 * 150|Paper|2|10000|15000|0", "Paper 4 * 2|Paper|2|434|200|30"}},
      {"the same size again gets the type word, then a number",
       "[Media Quality0]\nQuality=Paper\nType=Label\nSize0=100*150\nSize1=100*150\nSize2=100*150\n",
       TRUE,
       {"Paper 100 * 150|Paper|2|10000|15000|0", "Paper 100 * 150 Label|Paper|2|10000|15000|0",
        "Paper 100 * 150 Label 2|Paper|2|10000|15000|0"}},
      {"a size without a gap keeps the section's last gap; a new section starts at 0",
       "[Media Quality0]\nQuality=A\nType=Continuous\nSize0=10*20,1.5\nSize1=30*40\n"
       "[media quality1]\nQuality=B\nType=TICKET W GAPS\nSize0=50*60\n[Media Quality2]\nQuality=C\n"
       "Type=ticket w marks\nSize0=1*2\n",
       TRUE,
       {"A 10 * 20|A|1|1000|2000|150", "A 30 * 40|A|1|3000|4000|150", "B 50 * 60|B|3|5000|6000|0",
        "C 1 * 2|C|4|100|200|0"}},
      {"reading stops at the first missing number",
       "[Media Quality0]\nQuality=A\nType=Label\nSize0=10*20\n[Media Quality2]\nQuality=C\nType=Label\nSize0=1*2\n",
       TRUE,
       {"A 10 * 20|A|2|1000|2000|0"}},
      {"an unknown type stops the whole file",
       "[Media Quality0]\nQuality=A\nType=Label\nSize0=10*20\n[Media Quality1]\nQuality=B\nType=Ribbon\nSize0=1*2\n"
       "[Media Quality2]\nQuality=C\nType=Label\nSize0=3*4\n",
       FALSE,
       {"A 10 * 20|A|2|1000|2000|0"}},
      {"a missing type or quality stops the file",
       "[Media Quality0]\nQuality=A\nSize0=10*20\n[Media Quality1]\nQuality=B\nType=Label\nSize0=1*2\n",
       FALSE,
       {}},
      {"", "[Media Quality0]\nType=Label\nSize0=10*20\n", FALSE, {}},
      {"a section without sizes adds nothing, the next is read",
       "[Media Quality0]\nQuality=A\nType=Label\nSize0=\nSize1=5*5\n[Media Quality1]\nQuality=B\nType=Label\nSize0=1*2\n",
       FALSE,
       {"B 1 * 2|B|2|100|200|0"}},
      {"numbered sizes stop at the first gap in the numbers",
       "[Media Quality0]\nQuality=A\nType=Label\nSize0=10*20\nSize2=30*40\n",
       TRUE,
       {"A 10 * 20|A|2|1000|2000|0"}},
      {"a malformed size ends its section's sizes",
       "[Media Quality0]\nQuality=A\nType=Label\nSize0=10*20\nSize1=10x20\nSize2=30*40\n"
       "[Media Quality1]\nQuality=B\nType=Label\nSize0=1*2\n",
       FALSE,
       {"A 10 * 20|A|2|1000|2000|0", "B 1 * 2|B|2|100|200|0"}},
      {"the cut of a name keeps names apart",
       "[Media Quality0]\nQuality=QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ\nType=Label\nSize0=10*20\nSize1=10*20\n",
       TRUE,
       {"QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ|QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ|2|1000|2000|0",
        "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQ 2|QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ|2|1000|2000|0"}},
  };
  for (const Case& c : cases) {
    CPrnMedia media;
    EXPECT_EQ(LoadText(c.text, media), c.result) << c.what;
    EXPECT_EQ(Describe(media), c.media) << c.what;
  }
}

// Width and length must be above zero and a gap must not be negative. The forms inf, nan and 0x10
// are here because the C library's number conversion would take them; 1e10 is a number, but a
// hundred times it does not fit an int. The last text is too long for the size buffer, and what
// the cut leaves of it has no length.
TEST(Media, MalformedSizesAreRefused) {
  for (const char* size : {"10x20", "0*20", "10*0", "-5*20", "10*20*30", "10*abc", "*20", "10*", "10*20,x", "10*20,-1",
                           "1e10*5", "inf*5", "nan*5", "0x10*5", "10 *20", "10*20 ", "1,5*20",
                           "1.000000000000000000000000000000000000000000000000000000000000*20"}) {
    CPrnMedia media;
    EXPECT_FALSE(LoadText(std::string("[Media Quality0]\nQuality=A\nType=Label\nSize0=") + size + "\n", media)) << size;
    // A size that is refused must not leave a half-filled record behind.
    EXPECT_EQ(media.GetSize(), 0) << size;
  }
}

// A size text is read into 63 characters: a longer one is cut, and what is left is read.
TEST(Media, LongSizeTextsAreCut) {
  CPrnMedia media;
  // 76 characters: the cut leaves "10*20." and 57 zeros, which still reads as 20, so the length is
  // 2000.
  const std::string size = "10*20." + std::string(70, '0');
  ASSERT_TRUE(LoadText("[Media Quality0]\nQuality=A\nType=Label\nSize0=" + size + "\n", media));
  ASSERT_EQ(media.GetSize(), 1);
  EXPECT_EQ(media.GetAt(0)->nWidth, 1000);
  EXPECT_EQ(media.GetAt(0)->nLength, 2000);
  // Cut inside the gap: the gap keeps the digits that fit.
  CPrnMedia gapped;
  // "10*20," and the 56 zeros take 62 characters, so the 1 is the 63rd and last one kept. The gap
  // is read as 1 and stored as 100; uncut it would be 123.
  ASSERT_TRUE(LoadText("[Media Quality0]\nQuality=A\nType=Label\nSize0=10*20," + std::string(56, '0') + "123\n", gapped));
  ASSERT_EQ(gapped.GetSize(), 1);
  EXPECT_EQ(gapped.GetAt(0)->nGap, 100);
}

TEST(Media, RecordFieldsComeFromTheirKeys) {
  CPrnMedia media;
  // The keys are written in mixed case on purpose, since they are matched ignoring case. The
  // trailing 1 is the user flag, checked below as bUserDefined.
  ASSERT_TRUE(LoadText(
      "[Media Quality0]\nquality=Thermal\nbDirectThermal=1\nTYPE=Label\nHeatList=0123456789abcdefXYZ\n"
      "HeatLabelCode=lc\nHeatRibbonCode=rc\nHeatLabelConstant=lk\nHeatLabelFactor=lf\nHeatRibbonConstant=rk\n"
      "HeatRibbonFactor=rf\nHeatNewSupplies=ns\nDefDarkness=12abc\nsize0=50.5*25.25,2\n",
      media, 1));
  ASSERT_EQ(media.GetSize(), 1);
  const SPrnMedium& m = *media.GetAt(0);
  EXPECT_EQ(m.bUserDefined, 1);
  EXPECT_EQ(m.bDirectThermal, 1);
  // The digits at the start of "12abc" count and the rest is ignored, unlike in a size, where
  // trailing characters make the number malformed.
  EXPECT_EQ(m.DefDarkness, 12);
  EXPECT_EQ(std::u16string(m.HeatList), u"0123456789abcde");  // 15 characters
  // Each of these keys has a text of two characters, so a field that was not filled would show up
  // with length 0.
  for (const WCHAR* field : {m.HeatLabelCode, m.HeatRibbonCode, m.HeatLabelConstant, m.HeatLabelFactor,
                             m.HeatRibbonConstant, m.HeatRibbonFactor, m.HeatNewSupplies})
    EXPECT_EQ(std::u16string(field).size(), 2u);
  EXPECT_EQ(std::u16string(m.HeatNewSupplies), u"ns");
  EXPECT_EQ(Describe(m), "Thermal 50 * 25|Thermal|2|5050|2525|200");
  // Everything the record does not use stays zero.
  for (BYTE b : m.Reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(m.nFlags, 0);
  EXPECT_EQ(m.szDisplayName[31], 0);
}

// The value is the number times 100, cut towards zero: 0.009 gives 0.9 and so 0. The limit is that
// of an int: 21474836 gives 2147483600, which fits, while 21474837 would give 2147483700, above
// 2147483647. Leading blanks are accepted, trailing ones are not. Negative numbers pass here; it
// is the reading of a size that refuses them.
TEST(Media, SizeNumbers) {
  struct Case {
    LPCWSTR text;
    BOOL ok;
    int value;
  } cases[] = {
      {u"100", TRUE, 10000},  {u"4.35", TRUE, 434},   {u"0.3", TRUE, 30},    {u"  2", TRUE, 200},
      {u".5", TRUE, 50},      {u"5.", TRUE, 500},     {u"-1.5", TRUE, -150}, {u"+1", TRUE, 100},
      {u"1e2", TRUE, 10000},  {u"0.009", TRUE, 0},    {u"2 ", FALSE, 0},     {u"", FALSE, 0},
      {u".", FALSE, 0},       {u"1e", FALSE, 0},      {u"inf", FALSE, 0},    {u"nan", FALSE, 0},
      {u"0x1p3", FALSE, 0},   {u"1,5", FALSE, 0},     {u"21474837", FALSE, 0}, {u"21474836", TRUE, 2147483600},
  };
  for (const Case& c : cases) {
    int value = -1;
    EXPECT_EQ(ParseMediaNumber(c.text, value), c.ok) << CStringW(c.text).ToUtf8();
    // The value is compared on success alone; after a failure the test asks nothing of it.
    if (c.ok) EXPECT_EQ(value, c.value) << CStringW(c.text).ToUtf8();
  }
  // The process's locale does not change the decimal point.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
    // Reached when one of the two locales is installed; setlocale returns null for an unknown one.
    // Both write a decimal comma, so a conversion that followed the locale would stop at the point
    // in "4.35" and accept "4,35".
    int value = 0;
    EXPECT_TRUE(ParseMediaNumber(u"4.35", value));
    EXPECT_EQ(value, 434);
    EXPECT_FALSE(ParseMediaNumber(u"4,35", value));
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECTs, which do not return on failure, so this line is reached in any case.
    std::setlocale(LC_ALL, "C");
  }
}

// A name starts as quality and size. If that is taken it gets the type's word, and if that is
// taken too, a number starting at 2.
TEST(Media, DisplayNamesAreUniqueIgnoringCase) {
  CPrnMedia media;
  // The record keeps the name it is given, although its quality is "Other". That lets the test
  // place a name that differs from the one wanted for m in case alone.
  media.AddRecord(Medium(u"PAPER 100 * 50", u"Other"));
  SPrnMedium m = Medium(u"", u"Paper");
  media.MakeDisplayName(m);
  EXPECT_EQ(std::u16string(m.szDisplayName), u"Paper 100 * 50 Label");
  media.AddRecord(Medium(u"paper 100 * 50 label", u"Other"));
  media.MakeDisplayName(m);
  EXPECT_EQ(std::u16string(m.szDisplayName), u"Paper 100 * 50 Label 2");
  // A record of the collection does not collide with itself.
  media.MakeDisplayName(*media.GetAt(0));
  // The record was passed by reference, so its name is rewritten inside the collection, built anew
  // from its quality "Other".
  EXPECT_EQ(std::u16string(media.GetAt(0)->szDisplayName), u"Other 100 * 50");
  // Each type has its word (the last one without its "s").
  struct Case {
    int type;
    LPCWSTR word;
  } words[] = {{1, u"Continuous"}, {2, u"Label"}, {3, u"Ticket w Gaps"}, {4, u"Ticket w Mark"}};
  // The first call finds an empty collection and gives the plain "Q 100 * 50". AddRecord stores a
  // copy of it, so the second call finds that name taken and must add the word of the type.
  for (const Case& w : words) {
    CPrnMedia one;
    SPrnMedium a = Medium(u"", u"Q");
    a.Type = w.type;
    one.MakeDisplayName(a);
    one.AddRecord(a);
    one.MakeDisplayName(a);
    EXPECT_EQ(CStringW(a.szDisplayName), CStringW(u"Q 100 * 50 ") + w.word);
  }
}

// The three comparisons are nested. Same quality covers the quality and heat texts, print method,
// type, darkness and user flag; same size also needs equal measurements; same also needs the
// display name. A difference in an inner one therefore makes the outer ones false as well. Texts
// are compared ignoring case.
TEST(Media, Comparisons) {
  SPrnMedium base = Medium(u"Name", u"Quality");
  lstrcpyW(base.HeatList, u"ab");
  struct Case {
    const char* what;
    void (*change)(SPrnMedium&);
    bool quality, size, same;
  } cases[] = {
      {"nothing", [](SPrnMedium&) {}, true, true, true},
      {"quality case", [](SPrnMedium& m) { lstrcpyW(m.Quality, u"QUALITY"); }, true, true, true},
      {"heat text case", [](SPrnMedium& m) { lstrcpyW(m.HeatList, u"AB"); }, true, true, true},
      {"display name case", [](SPrnMedium& m) { lstrcpyW(m.szDisplayName, u"NAME"); }, true, true, true},
      {"display name", [](SPrnMedium& m) { lstrcpyW(m.szDisplayName, u"Other"); }, true, true, false},
      {"width", [](SPrnMedium& m) { m.nWidth++; }, true, false, false},
      {"gap", [](SPrnMedium& m) { m.nGap++; }, true, false, false},
      {"user flag", [](SPrnMedium& m) { m.bUserDefined = 0; }, false, false, false},
      {"quality", [](SPrnMedium& m) { lstrcpyW(m.Quality, u"Q2"); }, false, false, false},
      {"heat text", [](SPrnMedium& m) { lstrcpyW(m.HeatRibbonFactor, u"7"); }, false, false, false},
      {"print method", [](SPrnMedium& m) { m.bDirectThermal = 1; }, false, false, false},
      {"type", [](SPrnMedium& m) { m.Type = 3; }, false, false, false},
      {"darkness", [](SPrnMedium& m) { m.DefDarkness = 5; }, false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, so that the two media differ in that one change and nothing else.
    SPrnMedium other = base;
    c.change(other);
    EXPECT_EQ(base.IsSameQuality(other) != 0, c.quality) << c.what;
    EXPECT_EQ(base.IsSameSize(other) != 0, c.size) << c.what;
    EXPECT_EQ(base.IsSame(other) != 0, c.same) << c.what;
  }
}

// ---- The device's media ----------------------------------------------------------------------

// A device of the model with a media database whose files lie where the test puts them (a test
// program has no module folder, so the model's files are named by full paths).
class CMediaDev : public CDevLM11XX {
 public:
  CMediaDev(const CStringW& mediaFile, const CStringW& defaultFile)
      : CDevLM11XX("XX"), mediaFile_(mediaFile), defaultFile_(defaultFile) {}
  // Answers for the media file alone, and for that only while it exists on disk. For any other
  // extension, or when a test has not written the file, the path is emptied and the result is
  // FALSE.
  BOOL FindDataFile(CFileName& path, LPCWSTR ext) override {
    path = CStringW(ext) == CStringW(u".pmd") && GetFileAttributesW(mediaFile_) != INVALID_FILE_ATTRIBUTES
               ? CFileName(mediaFile_)
               : CFileName();
    return !path.IsEmpty();
  }
  // Changes the model data of an opened device, so it is called after Open and before the media
  // are loaded. The file name is held in a member, so it lives as long as the device does.
  void UseMediaDatabase(BOOL on) {
    pModel->bHasMediaDatabase = on;
    pModel->pszMediaFileName = defaultFile_;
  }

 private:
  CStringW mediaFile_, defaultFile_;
};

// Media as "name|user|id".
std::vector<std::string> Listed(const CPrnMedia& media) {
  // The id is included because loading numbers the media anew by their place in the list, whatever
  // id they were stored with.
  std::vector<std::string> out;
  for (int i = 0; i < media.GetSize(); ++i) {
    const SPrnMedium& m = *media.GetAt(i);
    out.push_back(CStringW(m.szDisplayName).ToUtf8() + "|" + std::to_string(m.bUserDefined) + "|" + std::to_string(m.nId));
  }
  return out;
}

// Builds the bytes the device keeps as the MediaDB value and reads from the default media file, so
// tests use it both as input and as the expected result.
std::vector<BYTE> BlobOf(std::initializer_list<SPrnMedium> records) {
  CPrnMedia media;
  for (const SPrnMedium& m : records) media.AddRecord(m);
  return media.ToBlob();
}

// The fixture passes kPrinter, the name that WriteStored and Stored use as well; all of them must
// mean the same printer.
qvtest::TestPrinter::Options LabelDriverOptions(const char16_t* printer) {
  qvtest::TestPrinter::Options o;
  o.printer = printer;
  o.driver = u"qv Label Driver";
  o.driverPath = u"qvKMLM11.DLL";
  o.dataFile = u"qvLM11XX.PDD";
  o.builtModelFile = u"QVLM11XX_ZPL_TL203.LMD";  // the engine-bound device opens on a real model
  return o;
}

// Every test gets its own printer, with a root folder that stands for drive C: a file written to
// root_ is found by the device under C:\. Tests place files and stored values first, then open a
// device, load, and compare lists or stored bytes.
class DeviceMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.Ok());
    handle_ = printer_.Open(PRINTER_ACCESS_USE);
    ASSERT_TRUE(handle_);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at a failed assertion, and then the handle may still
    // be null.
    if (handle_) ClosePrinter(handle_);
  }

  // The device works on the fixture's handle. The tests hold it in a local variable, so it is
  // destroyed before TearDown closes that handle.
  std::unique_ptr<CMediaDev> OpenDevice(BOOL mediaDatabase = TRUE) {
    auto dev = std::make_unique<CMediaDev>(u"C:\\qvLM11XX.pmd", u"C:\\default.pmm");
    EXPECT_TRUE(dev->Open(handle_, 1, 0));
    dev->UseMediaDatabase(mediaDatabase);
    return dev;
  }
  std::vector<std::string> Load(CMediaDev& dev) {
    // Loading happens inside a printer data access opened with FALSE; the saving tests below pass
    // TRUE.
    CPrinterDataAccess access(dev, FALSE);
    dev.LoadMediaList();
    return Listed(dev.pPrnProp->Media);
  }
  // Writes through a handle of its own with full access, because handle_ was opened with the right
  // to use the printer and setting printer data needs more. Empty data makes a value of length 0,
  // which is a different case from having no value.
  void WriteStored(const std::vector<BYTE>& data) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &defaults));
    EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"MediaDB"), REG_BINARY, const_cast<BYTE*>(data.data()),
                              static_cast<DWORD>(data.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
  }
  // Returns null if the value does not exist. The pointer leads into values_, which each call
  // fills anew, so a result must not be kept across another call.
  const QvPrinterDataValue* Stored() {
    values_ = QvEnumPrinterData(kPrinter);
    for (const QvPrinterDataValue& v : values_)
      if (v.name == u"MediaDB") return &v;
    return nullptr;
  }

  static constexpr const char16_t* kPrinter = u"Labels";
  static constexpr const char* kMediaFile =
      "[Media Quality0]\r\nQuality=Paper\r\nType=Label\r\nSize0=100*150\r\nSize1=50*30,3\r\n";
  // Must stay before root_, which is bound to this printer's folder; members are initialised in
  // the order of their declaration.
  qvtest::TestPrinter printer_{LabelDriverOptions(kPrinter)};
  const qvtest::TempDir& root_ = printer_.Root();
  HANDLE handle_ = nullptr;
  std::vector<QvPrinterDataValue> values_;
};

// The model's media come first with user flag 0, followed by the stored ones, or by the default
// file's if nothing is stored.
TEST_F(DeviceMedia, LoadsModelThenStoredOrDefaultMedia) {
  SPrnMedium user1 = Medium(u"Mine", u"Own"), user2 = Medium(u"Yours", u"Own");
  // Ids 7 and 9 fit no place in the expected lists, so the test shows that loading replaces them:
  // behind two model media they become 2 and 3.
  user1.nId = 7;
  user2.nId = 9;
  enum MediaFile { kNone, kGood, kBroken };
  struct Case {
    const char* what;
    MediaFile mediaFile;
    bool defaultFile;
    int stored;  // -1 no value, 0 an empty value, 1 the two user media
    std::vector<std::string> media;
  } cases[] = {
      {"model media, then the stored ones; the default file is not read", kGood, true, 1,
       {"Paper 100 * 150|0|0", "Paper 50 * 30|0|1", "Mine|1|2", "Yours|1|3"}},
      {"without stored media the default file is read", kGood, true, -1,
       {"Paper 100 * 150|0|0", "Paper 50 * 30|0|1", "Default|1|2"}},
      {"an empty stored value counts as none", kNone, true, 0, {"Default|1|0"}},
      {"no files and nothing stored", kNone, false, -1, {}},
      {"a media file that does not parse gives no model media", kBroken, false, 1, {"Mine|1|0", "Yours|1|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one printer and folder, so files of the case before must go first.
    DeleteFileW(u"C:\\qvLM11XX.pmd");
    DeleteFileW(u"C:\\default.pmm");
    if (c.mediaFile == kGood) qvtest::WriteFile(root_.File("qvLM11XX.pmd"), kMediaFile);
    // The key before any section is what makes the parse fail.
    if (c.mediaFile == kBroken)
      qvtest::WriteFile(root_.File("qvLM11XX.pmd"), "Quality=before any section\r\n[Media Quality0]\r\n");
    if (c.defaultFile) {
      const std::vector<BYTE> blob = BlobOf({Medium(u"Default", u"Def")});
      qvtest::WriteFile(root_.File("default.pmm"), std::string(blob.begin(), blob.end()));
    }
    if (c.stored >= 0) WriteStored(c.stored ? BlobOf({user1, user2}) : std::vector<BYTE>());
    auto dev = OpenDevice();
    EXPECT_EQ(Load(*dev), c.media);
    EXPECT_EQ(Load(*dev), c.media);  // a second load replaces the first
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &defaults));
    // Puts the printer back to having no stored value for the next case. The result is not
    // checked, as some cases store nothing and there is nothing to delete.
    DeletePrinterDataW(admin, const_cast<LPWSTR>(u"MediaDB"));
    ClosePrinter(admin);
  }
}

// A model without a media database reads neither the model's media file nor its default media,
// but the media the user stored come back: what the media dialog saved does not vanish.
TEST_F(DeviceMedia, AModelWithoutMediaDatabaseLoadsOnlyTheStoredMedia) {
  qvtest::WriteFile(root_.File("qvLM11XX.pmd"), kMediaFile);
  const std::vector<BYTE> blob = BlobOf({Medium(u"Default", u"Def")});
  qvtest::WriteFile(root_.File("default.pmm"), std::string(blob.begin(), blob.end()));
  auto dev = OpenDevice(FALSE);
  // A record already in the list shows that loading empties it even when there is nothing to load.
  dev->pPrnProp->Media.AddRecord(Medium(u"Left over", u"Old"));
  EXPECT_TRUE(Load(*dev).empty());
  SPrnMedium mine = Medium(u"Mine", u"Own");
  mine.nId = 5;
  WriteStored(BlobOf({mine}));
  EXPECT_EQ(Load(*dev), (std::vector<std::string>{"Mine|1|0"}));
}

TEST_F(DeviceMedia, SavesOnlyTheUserMedia) {
  qvtest::WriteFile(root_.File("qvLM11XX.pmd"), kMediaFile);
  auto dev = OpenDevice();
  Load(*dev);
  CPrnMedia& media = dev->pPrnProp->Media;

  // Saved media write nothing.
  {
    // The braces end the access before the stored value is read back below.
    CPrinterDataAccess access(*dev, TRUE);
    // A list just loaded counts as saved, so this succeeds without writing, and no value appears.
    EXPECT_TRUE(dev->SaveMediaList());
  }
  EXPECT_EQ(Stored(), nullptr);

  // Model media only: the header with count 0.
  media.bSaved = 0;
  {
    CPrinterDataAccess access(*dev, TRUE);
    EXPECT_TRUE(dev->SaveMediaList());
  }
  ASSERT_NE(Stored(), nullptr);
  EXPECT_EQ(Stored()->data, BlobOf({}));
  EXPECT_EQ(media.bSaved, 0);  // the device's flag is the caller's to set

  // User media between model media keep their order.
  const SPrnMedium first = Medium(u"First", u"Own");
  // The list is now 100 * 150, First, 50 * 30, Second: user media both between and behind those of
  // the model.
  media.InsertAt(1, &first, 1);
  media.AddRecord(Medium(u"Second", u"Own"));
  {
    CPrinterDataAccess access(*dev, TRUE);
    EXPECT_TRUE(dev->SaveMediaList());
  }
  EXPECT_EQ(Stored()->data, BlobOf({Medium(u"First", u"Own"), Medium(u"Second", u"Own")}));
  // The model's media are left out of the stored bytes, not removed from the device's list: two of
  // each remain.
  EXPECT_EQ(media.GetSize(), 4);

  // And they come back after the model's media.
  auto other = OpenDevice();
  // First stood at place 1 when saved but comes back with id 2, since both model media are loaded
  // ahead of the stored ones.
  EXPECT_EQ(Load(*other), (std::vector<std::string>{"Paper 100 * 150|0|0", "Paper 50 * 30|0|1", "First|1|2",
                                                     "Second|1|3"}));
}

}  // namespace
