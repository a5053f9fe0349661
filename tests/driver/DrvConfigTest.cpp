// The model configuration: the keys of the system read as integers, flags, texts, enumerations
// and lists, missing and empty keys, refused documents, and the file entries.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "driver/DrvConfig.h"
#include "platform/Win.h"
#include "tests/support/TestSupport.h"

namespace {

// Feeds CDrvConfig one sample document and many small ones, and checks what its typed readers
// answer for each. The fixture parses this document anew before each of its tests. The tests then
// query it with paths that start below the root element, so a key begins with UI or Fonts and
// never with ModelConfiguration. Each query passes its own default, which comes back when the key
// is missing or unusable. Several values here are malformed, padded with blanks, out of range or
// given twice, and the case tables name the expected reading of each.
const char16_t kModel[] = uR"(<?xml version="1.0" encoding="utf-8"?>
<!-- model configuration -->
<ModelConfiguration>
  <UI>
    <DocumentProperties>
      <Label>
        <bShow>0</bShow>
        <MediaType>mediatypeuinone</MediaType>
        <Copies><bShow>12abc</bShow></Copies>
        <TestPrint><bShow>abc</bShow></TestPrint>
      </Label>
      <Graphics><bShow>no</bShow></Graphics>
      <Fonts><bShow> 7</bShow></Fonts>
      <Advanced>
        <bShow>
          -3
        </bShow>
        <TruTypeAsGraphics><bShow>+5</bShow></TruTypeAsGraphics>
        <TrueTypeDownloadManagement><bShow></bShow></TrueTypeDownloadManagement>
      </Advanced>
    </DocumentProperties>
    <PrinterProperties><PrinterSettings><bShow>1</bShow></PrinterSettings></PrinterProperties>
  </UI>
  <Device>
    <AdjustDevInfoToDocProp>99999999999</AdjustDevInfoToDocProp>
    <CanCollate>-99999999999</CanCollate>
  </Device>
  <LmDevice>
    <DelayedFontLoad>1</DelayedFontLoad>
    <CopyCountMode>NBLABELINJOB</CopyCountMode>
  </LmDevice>
  <PrinterObjects>
    <BarcodeFonts>
      <AlignX>AligniRight</AlignX>
      <AlignY>AlignRight</AlignY>
      <BarcodeTypes>
        <BarcodeType>Code 128</BarcodeType>
        <BarcodeType>  EAN 13  </BarcodeType>
        <BarcodeType><b>QR</b> Code</BarcodeType>
      </BarcodeTypes>
    </BarcodeFonts>
    <CounterFonts><MaxValue>  999999999999 </MaxValue></CounterFonts>
  </PrinterObjects>
  <SeparatorPage>
    <Prefix><![CDATA[^XA<sep>]]></Prefix>
    <Postfix></Postfix>
  </SeparatorPage>
  <Fonts>
    <TrueTypeMode></TrueTypeMode>
    <DeviceFonts><Enumerate>1</Enumerate></DeviceFonts>
    <DeviceFonts><Enumerate>0</Enumerate></DeviceFonts>
    <Name>Caf&#xE9; &lt;&amp;&gt; a<i>b</i>c</Name>
  </Fonts>
  <Defaults>
    <DocumentProperties>
      <PaperWidth>10160</PaperWidth>
      <PaperSupport>labelmarkbelow</PaperSupport>
    </DocumentProperties>
  </Defaults>
  <Attr value=" 42 "/>
</ModelConfiguration>
)";

// The enumerations of the system's keys, in table order.
struct Enumeration {
  // Runs parallel to values: the entry at one index of both vectors is one name and its number, so
  // they must have the same length.
  std::vector<LPCWSTR> names;
  std::vector<int> values;
};
const Enumeration kMediaType = {{u"MediaTypeUINone", u"MediaTypeUICombo"}, {0, 1}};
const Enumeration kCopyCountMode = {{u"NbLabelInMultiplePage", u"NbLabelInJob"}, {0, 1}};
// The last value jumps from 2 to 5, so a reader must answer the paired value and not the position.
// The spelling AligniRight is the one the sample document uses, and changing it on one side only
// would turn that lookup into the default.
const Enumeration kAlignX = {{u"AlignLeft", u"AlignCenter", u"AligniRight", u"AlignLeftPrefix"}, {0, 1, 2, 5}};
const Enumeration kAlignY = {{u"AlignTop", u"AlignMiddle", u"AlignBottom"}, {0, 1, 2}};
const Enumeration kTrueTypeMode = {{u"DEFAULT", u"TRUETYPE_AS_DEVICE"}, {0, 1}};
// Values start at 1 here, unlike the tables above: LABELMARKBELOW stands at index 6 and answers 7.
// A result of 0 therefore cannot come from this table.
const Enumeration kPaperSupport = {
    {u"LABELGAP", u"CONTINUOUS", u"LABELMARK", u"LABELHOLE", u"VARLENGTH", u"LABELMARKABOVE", u"LABELMARKBELOW",
     u"LABELNOTCH", u"FANFOLDINTO", u"FANFOLDOVER", u"LOWERDOWN", u"LOWERUP", u"UPPERDOWN", u"UPPERUP",
     u"ADVANCEDGAP", u"ADVANCEDNOTCH"},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// The count passed on is that of the names, so a shorter values vector would be read past its end.
int Enum(CDrvConfig& c, LPCWSTR key, int def, const Enumeration& e) {
  return c.GetEnum(key, def, static_cast<int>(e.names.size()), e.values.data(), e.names.data());
}

// The output string starts out as "stale", so a GetString that left it untouched would show up as
// that word instead of passing for an empty answer.
std::string Text(CDrvConfig& c, LPCWSTR key, LPCWSTR def) {
  CStringW out(u"stale");
  c.GetString(out, key, def);
  return out.ToUtf8();
}

class DrvConfigTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test queries a configuration
  // whose document did not load.
  void SetUp() override { ASSERT_TRUE(config_.LoadXmlText(kModel)); }
  CDrvConfig config_;
};

TEST_F(DrvConfigTest, IntegerKeys) {
  struct Case {
    LPCWSTR key;
    int def;
    int expected;
  };
  // Where a value should be read, the default differs from it, so the two outcomes cannot be
  // confused. Leading digits are enough (12abc gives 12), while a text without leading digits
  // gives the default. 99999999999 is above 2147483647 and so answers INT_MAX instead of a wrapped
  // number.
  const std::vector<Case> cases = {
      {u"UI/DocumentProperties/Label/bShow", 1, 0},                 // 0 hides the page
      {u"UI/DocumentProperties/Graphics/bShow", 1, 1},              // a word keeps the default
      {u"UI/DocumentProperties/Label/Copies/bShow", 1, 12},         // 12abc reads 12
      {u"UI/DocumentProperties/Label/TestPrint/bShow", 0, 0},       // abc: default
      {u"UI/DocumentProperties/Fonts/bShow", 1, 7},                 // a blank and 7
      {u"UI/DocumentProperties/Advanced/bShow", 1, -3},             // trimmed, signed
      {u"UI/DocumentProperties/Advanced/TruTypeAsGraphics/bShow", 0, 5},
      {u"UI/DocumentProperties/Advanced/TrueTypeDownloadManagement/bShow", 4, 4},  // empty: default
      {u"UI/PrinterProperties/PrinterSettings/bShow", 0, 1},
      {u"UI/PrinterProperties/PrinterSettings/FontMapping/bShow", 1, 1},  // missing
      {u"Device/AdjustDevInfoToDocProp", 0, INT_MAX},               // saturated
      {u"Device/CanCollate", 0, INT_MIN},
      {u"LmDevice/DelayedFontLoad", 0, 1},
      {u"PrinterObjects/BarcodeFonts/BarcodeModules/BarcodeModuleRSS", 0, 0},
      {u"PrinterObjects/BarcodeFonts/bEnable", 1, 1},
      {u"Fonts/DeviceFonts/Enumerate", 0, 1},                       // the first of two
      {u"Defaults/DocumentProperties/PaperWidth", 5000, 10160},
      {u"Defaults/DocumentProperties/PaperLength", 7000, 7000},
      {u"Attr/@value", 0, 42},                                      // an attribute's value
      {u"ui/documentproperties/label/bshow", 9, 9},                 // element names keep their case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_.GetInt(c.key, c.def), c.expected) << CStringW(c.key).ToUtf8();
  }
}

TEST_F(DrvConfigTest, EnumerationKeysCompareIgnoringCase) {
  // The document spells it mediatypeuinone, all in lower case. The default of 1 belongs to the
  // other name, so the 0 proves a match.
  EXPECT_EQ(Enum(config_, u"UI/DocumentProperties/Label/MediaType", 1, kMediaType), 0);
  EXPECT_EQ(Enum(config_, u"LmDevice/CopyCountMode", 0, kCopyCountMode), 1);
  EXPECT_EQ(Enum(config_, u"PrinterObjects/BarcodeFonts/AlignX", 0, kAlignX), 2);
  // The document holds AlignRight, which is no vertical alignment in this table.
  EXPECT_EQ(Enum(config_, u"PrinterObjects/BarcodeFonts/AlignY", 0, kAlignY), 0) << "no such name: default";
  // The default passed is 1 although the name DEFAULT stands for 0: an empty element answers the
  // caller's default and is not matched against the names.
  EXPECT_EQ(Enum(config_, u"Fonts/TrueTypeMode", 1, kTrueTypeMode), 1) << "empty element: default";
  EXPECT_EQ(Enum(config_, u"Defaults/DocumentProperties/PaperSupport", 1, kPaperSupport), 7);
  EXPECT_EQ(Enum(config_, u"Defaults/DocumentProperties/Missing", 3, kPaperSupport), 3);
  // With a count of 0 the key's text matches nothing, so the default comes back and the null
  // tables need not be read.
  EXPECT_EQ(config_.GetEnum(u"LmDevice/CopyCountMode", 4, 0, nullptr, nullptr), 4);
}

TEST_F(DrvConfigTest, TextKeys) {
  struct Case {
    LPCWSTR key;
    LPCWSTR def;
    std::string expected;
  };
  // Blanks at the ends of a value are cut, those inside it stay. BarcodeTypes joins the texts of
  // its three children: the two blanks on each side of EAN 13 are its own, while the line breaks
  // and indentation between the elements add nothing. MaxValue has twelve digits, too many for
  // GetInt, and stays whole as text.
  const std::vector<Case> cases = {
      {u"PrinterObjects/CounterFonts/MaxValue", u"9999999999", "999999999999"},
      {u"SeparatorPage/Prefix", u"", "^XA<sep>"},
      {u"SeparatorPage/Postfix", u"default", ""},                 // present but empty: not the default
      {u"SeparatorPage/Missing", u"default", "default"},
      {u"SeparatorPage/Missing", nullptr, ""},
      {u"Fonts/Name", u"", "Caf\xC3\xA9 <&> abc"},                // entities, descendants' text
      {u"PrinterObjects/BarcodeFonts/BarcodeTypes", u"", "Code 128  EAN 13  QR Code"},
      {u"UI/[", u"bad path", "bad path"},                         // no valid path
      {u"count(UI)", u"not nodes", "not nodes"},                  // no node set
      {u"", u"empty key", "empty key"},
      {nullptr, u"null key", "null key"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(config_, c.key, c.def), c.expected) << CStringW(c.key).ToUtf8();
}

TEST_F(DrvConfigTest, ListKeysKeepDocumentOrder) {
  CStringArray list;
  // An entry left from earlier use must be gone after the call, otherwise the list would hold four
  // items instead of three.
  list.Add(u"stale");
  ASSERT_EQ(config_.GetStringList(u"PrinterObjects/BarcodeFonts/BarcodeTypes/BarcodeType", list), 3);
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list[0], u"Code 128");
  EXPECT_EQ(list[1], u"EAN 13");
  // The element's text is put together from its nested b element and the text after it.
  EXPECT_EQ(list[2], u"QR Code");
  // Both DeviceFonts elements match the path, so a list gets their two values, where GetInt on the
  // same key reads the first alone.
  EXPECT_EQ(config_.GetStringList(u"Fonts/DeviceFonts/Enumerate", list), 2);
  EXPECT_EQ(list[1], u"0");
  EXPECT_EQ(config_.GetStringList(u"PrinterObjects/Missing", list), 0);
  // A path that matches nothing also empties the list, which still held two items from the query
  // before.
  EXPECT_EQ(list.GetSize(), 0);
  // A path that cannot be parsed counts as one without matches.
  EXPECT_EQ(config_.GetStringList(u"][", list), 0);
}

TEST_F(DrvConfigTest, FlagsAsYesOrNo) {
  CDrvConfig c;
  ASSERT_TRUE(c.LoadXml(u"<r><a>YES</a><b>no</b><c>1</c><d> yes </d></r>"));
  EXPECT_TRUE(c.GetBool(u"a", FALSE));
  EXPECT_FALSE(c.GetBool(u"b", TRUE));
  // The default is TRUE here, so the FALSE comes from the text: a key that is present with
  // anything but yes does not fall back to its default.
  EXPECT_FALSE(c.GetBool(u"c", TRUE)) << "1 is no yes";
  EXPECT_TRUE(c.GetBool(u"d", FALSE));
  EXPECT_TRUE(c.GetBool(u"missing", TRUE));
  EXPECT_FALSE(c.GetBool(u"missing", FALSE));
}

// Text that does not parse, or a document the configuration refuses, leaves no document: every
// query gives its default, also after a good document was held.
TEST_F(DrvConfigTest, RefusedDocumentsLeaveOnlyDefaults) {
  // In order: no content, broken nesting, more than one root or text after it, no root at all,
  // document type declarations, and an undeclared entity in an unfinished document. The
  // declaration before a plain r element is well formed XML and is refused all the same.
  const std::vector<const char16_t*> refused = {
      u"",
      u"   ",
      u"not xml at all",
      u"<a>",
      u"<a></b>",
      u"<a><b></a></b>",
      u"<a/><b/>",
      u"<a/>trailing text",
      u"<?xml version=\"1.0\"?>",
      u"<!-- only a comment -->",
      u"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><UI>&x;</UI></r>",
      u"<!DOCTYPE r SYSTEM \"http://example.invalid/r.dtd\"><r/>",
      u"<a></a><!DOCTYPE a>",
      u"<a>&bogus;</a",
  };
  for (const char16_t* text : refused) {
    CDrvConfig c;
    // Holding a good document first is what gives the checks below their meaning: if it survived
    // the refused one, GetInt would answer 5 and the list would have one item.
    ASSERT_TRUE(c.LoadXml(u"<r><UI>5</UI></r>"));
    EXPECT_FALSE(c.LoadXml(text)) << CStringW(text).ToUtf8();
    EXPECT_FALSE(c.IsLoaded());
    EXPECT_EQ(c.GetInt(u"UI", 1), 1);
    EXPECT_EQ(Text(c, u"UI", u"def"), "def");
    CStringArray list;
    EXPECT_EQ(c.GetStringList(u"UI", list), 0);
  }
  CDrvConfig none;
  // A null text is refused like an empty one, and the queries on an object that never held a
  // document still answer their defaults.
  EXPECT_FALSE(none.LoadXmlText(nullptr));
  EXPECT_EQ(none.GetInt(u"UI/DocumentProperties/Label/bShow", 1), 1);
}

TEST_F(DrvConfigTest, FilesInEachEncoding) {
  qvtest::TempDir dir;
  struct Case {
    const char* file;
    std::string bytes;
  };
  const std::string xmlUtf8 = "<r><t>Caf\xC3\xA9</t></r>";
  // Little-endian UTF-16 with its byte order mark. The loop writes the low byte of each unit
  // first, so the accented letter becomes E9 00.
  std::string utf16 = "\xFF\xFE";
  for (char16_t ch : std::u16string(u"<r><t>Caf\u00E9</t></r>")) {
    utf16 += static_cast<char>(ch & 0xFF);
    utf16 += static_cast<char>(ch >> 8);
  }
  // The three files hold the same text and differ in how the encoding can be told: a mark FF FE, a
  // mark EF BB BF, and none. In the last file E9 is followed by a plain "<", which is not valid
  // UTF-8, so the bytes have to be read as ANSI.
  const std::vector<Case> cases = {
      {"utf16.xml", utf16},
      {"utf8.xml", "\xEF\xBB\xBF" + xmlUtf8},
      {"ansi.xml", "<r><t>Caf\xE9</t></r>"},
  };
  for (const Case& c : cases) {
    qvtest::WriteFile(dir.File(c.file), c.bytes);
    const CStringW path = QvPathFromLinux(dir.File(c.file));
    // Two objects, because both loading routes must give the same text for each encoding, and a
    // shared one could keep the first route's document.
    CDrvConfig fromText, fromFile;
    ASSERT_TRUE(fromText.LoadFileText(path.GetString())) << c.file;
    ASSERT_TRUE(fromFile.LoadFile(path.GetString())) << c.file;
    EXPECT_EQ(Text(fromText, u"t", u""), "Caf\xC3\xA9") << c.file;
    EXPECT_EQ(Text(fromFile, u"t", u""), "Caf\xC3\xA9") << c.file;
  }
  qvtest::WriteFile(dir.File("empty.xml"), "");
  const CStringW missing = QvPathFromLinux(dir.File("missing.xml"));
  const CStringW empty = QvPathFromLinux(dir.File("empty.xml"));
  CDrvConfig c;
  CStringW text(u"stale");
  c.ReadFileText(text, missing.GetString());
  // A file that cannot be read leaves an empty text, not the caller's old one.
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(c.LoadFileText(missing.GetString()));
  EXPECT_FALSE(c.LoadFile(empty.GetString()));
  EXPECT_EQ(c.ParseXmlFile(missing.GetString()), nullptr);
}

// A deeply nested document neither exhausts the stack while parsed nor while its text is read.
TEST_F(DrvConfigTest, DeepDocument) {
  // One stack frame per level would be 200000 frames, both for a recursive parser and for a
  // recursive collector of text, which is what this depth rules out.
  const int depth = 200000;
  std::u16string text = u"<r>";
  for (int i = 0; i < depth; ++i) text += u"<a>";
  text += u"deep";
  for (int i = 0; i < depth; ++i) text += u"</a>";
  text += u"</r>";
  CDrvConfig c;
  ASSERT_TRUE(c.LoadXml(text.c_str()));
  // The path selects the outermost a, whose only text lies 199999 levels further down, so reading
  // it walks the whole depth.
  EXPECT_EQ(Text(c, u"a", u""), "deep");
  EXPECT_EQ(Text(c, u"a/a/a", u""), "deep");
}

// The model files shipped with the reference engine: the XML after their first line.
TEST_F(DrvConfigTest, ShippedModelFilesParse) {
  for (const char* model : {"QVLM11XX_ZPL_TL203.LMD", "QVLM11XX_ZPL_TL300.LMD"}) {
    const std::string bytes = qvtest::ReadFile(qvtest::DriverDir() + "/" + model);
    // The first line is not XML and would make the parser refuse the file, so the text starts one
    // byte after the line feed. Without a line feed, npos + 1 would wrap to 0 and pass the whole
    // file on, hence the check.
    const size_t nl = bytes.find('\n');
    ASSERT_NE(nl, std::string::npos) << model;
    CDrvConfig c;
    ASSERT_TRUE(c.LoadXmlText(CStringW::FromUtf8(bytes.substr(nl + 1)).GetString())) << model;
    EXPECT_EQ(c.GetInt(u"Defaults/DocumentProperties/PaperWidth", 0), 10160) << model;
    // The default of 0 is no value of the table, so 1 means that LABELGAP was really read.
    EXPECT_EQ(Enum(c, u"Defaults/DocumentProperties/PaperSupport", 0, kPaperSupport), 1) << model;
    EXPECT_EQ(c.GetInt(u"UI/DocumentProperties/Label/bShow", 0), 1) << model;
  }
}

}  // namespace
