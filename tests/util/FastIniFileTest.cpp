// The INI text reader: the dialect as a table of texts and what they parse to, the format
// error, indexed lookups, the number and string getters, the scanner's decoding across block
// ends, its position tracking, read errors, the token readers and the checksum line.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/Win.h"
#include "util/FastIniFile.h"

namespace {

// A text in memory behind a loading archive and a scanner.
class IniText {
 public:
  explicit IniText(std::string bytes, UINT codePage = 0)
      : bytes_(std::move(bytes)),
        file_(reinterpret_cast<BYTE*>(bytes_.data()), static_cast<UINT>(bytes_.size())),
        archive_(&file_, CArchive::load, 4096),
        scanner_(&archive_) {
    scanner_.SetCodePage(codePage);
  }
  CTextScanner& Scanner() { return scanner_; }

 private:
  std::string bytes_;
  CMemFile file_;
  CArchive archive_;
  CTextScanner scanner_;
};

// The parse as text: "[name]" lines with "key=value" lines under them.
std::string Dump(const CFastIniFile& ini) {
  std::string out;
  for (INT_PTR s = 0; s < ini.GetSize(); ++s) {
    const CIniSection* section = ini.GetAt(s);
    out += "[" + section->GetName().ToUtf8() + "]\n";
    for (INT_PTR e = 0; e < section->GetSize(); ++e)
      out += section->GetAt(e)->strKey.ToUtf8() + "=" + section->GetAt(e)->strValue.ToUtf8() + "\n";
  }
  return out;
}

std::string ParseToText(const std::string& bytes) {
  IniText text(bytes);
  CFastIniFile ini;
  EXPECT_TRUE(ini.Parse(text.Scanner()));
  return Dump(ini);
}

TEST(FastIniFileTest, ParsesTheDialect) {
  struct Case {
    std::string text, parsed;
  } cases[] = {
      {"[Media]\nName = Roll", "[Media]\nName= Roll\n"},
      {"[ Fonts ] ; list\n", "[Fonts]\n"},
      {"[  a  b  ]", "[a  b]\n"},
      {"[a=b;c]x=1\n", "[a=b;c]\n"},  // text after ']' is ignored, '=' and ';' belong to the name
      {"[S]\nKey=a=b\nEmpty=\nNoEquals\n", "[S]\nKey=a=b\nEmpty=\n"},
      {"[S]\r\nv=a\rb\r\nw = \r\n", "[S]\nv=ab\nw= \n"},
      {"[S]\n   ;x=1\nx=1 ;note\n", "[S]\nx=1 ;note\n"},
      {"\t [S]\t\r\n\t key \t=\t v \t\n", "[S]\nkey=\t v \t\n"},
      {"[S]\n x y = z", "[S]\nx y= z\n"},
      {"[A]\na=1\n[a]\na=2\n", "[A]\na=1\n[a]\na=2\n"},
      {"[S]\n[Bad\nk=v\n", "[S]\nk=v\n"},  // a header without ']' is dropped
      {"[S]\n[T", "[S]\n"},
      {"[S]\nk", "[S]\n"},
      {"[S]\n=v\n==w\n]x=1\n", "[S]\n==w\n]x=1\n"},  // a line's first character always starts the key
      {"x\n[S]\n", "[S]\n"},                          // a key line without '=' before any section
      {"", ""},
      {"; only\n;comments", ""},
      {";;Checksum=0123ABCD\r\n[S]\r\nk=1\r\n", "[S]\nk=1\n"},
      {"[S]\nk=caf\xE9", "[S]\nk=caf\xC3\xA9\n"},  // ANSI text
  };
  for (const Case& c : cases) EXPECT_EQ(ParseToText(c.text), c.parsed) << c.text;
  // A NUL ends the text.
  EXPECT_EQ(ParseToText(std::string("[S]\nk=v\0x=1\n", 12)), "[S]\nk=v\n");
}

TEST(FastIniFileTest, NamesKeysAndValuesKeep1023Characters) {
  const std::string longText(3000, 'n');
  std::string parsed = ParseToText("[" + longText + "]\n" + longText + "=" + longText + "\nnext=1\n");
  std::string cut(1023, 'n');
  EXPECT_EQ(parsed, "[" + cut + "]\n" + cut + "=" + cut + "\nnext=1\n");
}

TEST(FastIniFileTest, AnEntryBeforeTheFirstSectionIsAFormatError) {
  for (std::string text : {"k=v\n[S]\n", "\xEF\xBB\xBF[Media]\r\nName=Roll\r\n", "  k=", "x\n y=1\n"}) {
    IniText ini(text);
    CFastIniFile file;
    EXPECT_THROW(file.Parse(ini.Scanner()), CInvalidArgException) << text;
  }
  // What was read before the error stays; a second text appends to the last section.
  CFastIniFile file;
  IniText first("[A]\na=1\n");
  file.Parse(first.Scanner());
  IniText second("b=2\n[B]\n");
  file.Parse(second.Scanner());
  EXPECT_EQ(Dump(file), "[A]\na=1\nb=2\n[B]\n");
}

TEST(FastIniFileTest, LooksUpNamesIgnoringCaseWithAnIndex) {
  IniText text("[Font Cartridge0]\nSize0=a\nsize1=b\nName=c\n[font cartridge12]\n[FONT CARTRIDGE0]\nx=y\n");
  CFastIniFile ini;
  ini.Parse(text.Scanner());
  CIniSection* first = ini.FindSection(u"Font Cartridge", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, ini.GetAt(0));  // the first of two equal names
  EXPECT_EQ(ini.FindSection(u"FONT CARTRIDGE", 12), ini.GetAt(1));
  EXPECT_EQ(ini.FindSection(u"Font Cartridge", 1), nullptr);
  EXPECT_EQ(ini.FindSection(u"Font Cartridge"), nullptr);  // no index: the name alone
  EXPECT_EQ(ini.FindSection(u"font cartridge0"), ini.GetAt(0));
  EXPECT_EQ(ini.GetAt(3), nullptr);

  CStringW value;
  EXPECT_TRUE(first->GetString(u"SIZE", value, 1));
  EXPECT_EQ(value, CStringW(u"b"));
  EXPECT_TRUE(first->GetString(u"name", value));
  EXPECT_EQ(value, CStringW(u"c"));
  EXPECT_FALSE(first->GetString(u"Size", value, 2));
  EXPECT_TRUE(value.IsEmpty());
}

TEST(FastIniFileTest, ReadsNumbersIntoTheirWidths) {
  IniText text(
      "[N]\nhex=0x10\nbig=300\nneg=  -5\nover=99999999999\nunder=-99999999999\nwide=70000\n"
      "tail=12abc\nempty=\nplus=+7\n");
  CFastIniFile ini;
  ini.Parse(text.Scanner());
  const CIniSection* n = ini.FindSection(u"N");
  ASSERT_NE(n, nullptr);
  struct Case {
    LPCWSTR key;
    int asInt;
    BYTE asBool;
    short asShort;
    UINT asUInt;
  } cases[] = {
      {u"hex", 0, 0, 0, 0u},
      {u"big", 300, 44, 300, 300u},
      {u"neg", -5, 0xFB, -5, 0xFFFFFFFBu},
      {u"over", INT_MAX, 0xFF, -1, 0x7FFFFFFFu},
      {u"under", INT_MIN, 0, 0, 0x80000000u},
      {u"wide", 70000, 0x70, 4464, 70000u},
      {u"tail", 12, 12, 12, 12u},
      {u"empty", 0, 0, 0, 0u},
      {u"plus", 7, 7, 7, 7u},
  };
  for (const Case& c : cases) {
    int i = -1;
    BYTE b = 1;
    short s = 1;
    UINT u = 1;
    DWORD d = 1;
    EXPECT_TRUE(n->GetInt(c.key, i) && n->GetBool(c.key, b) && n->GetShort(c.key, s) && n->GetUInt(c.key, u) &&
                n->GetDWord(c.key, d));
    EXPECT_EQ(i, c.asInt) << CStringW(c.key).ToUtf8();
    EXPECT_EQ(b, c.asBool) << CStringW(c.key).ToUtf8();
    EXPECT_EQ(s, c.asShort) << CStringW(c.key).ToUtf8();
    EXPECT_EQ(u, c.asUInt) << CStringW(c.key).ToUtf8();
    EXPECT_EQ(d, c.asUInt) << CStringW(c.key).ToUtf8();
  }
  // A missing key leaves the out value alone.
  int i = 17;
  BYTE b = 17;
  EXPECT_FALSE(n->GetInt(u"none", i));
  EXPECT_FALSE(n->GetBool(u"none", b));
  EXPECT_EQ(i, 17);
  EXPECT_EQ(b, 17);
}

TEST(FastIniFileTest, CopiesStringsIntoBuffersThatFit) {
  IniText text("[S]\nv=abcdef\n");
  CFastIniFile ini;
  ini.Parse(text.Scanner());
  const CIniSection* s = ini.GetAt(0);
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_TRUE(s->GetStringBuf(u"v", buf, 4));
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');
  EXPECT_TRUE(s->GetStringBuf(u"v", buf, 8));
  EXPECT_EQ(std::u16string(buf), u"abcdef");
  EXPECT_FALSE(s->GetStringBuf(u"w", buf, 8));
  EXPECT_EQ(buf[0], 0);
  buf[0] = u'#';
  EXPECT_TRUE(s->GetStringBuf(u"v", buf, 0));
  EXPECT_EQ(buf[0], u'#');
}

TEST(FastIniFileTest, DecodesCharactersAcrossBlockEnds) {
  // A comment line pads the text so that the character's first byte is the block's last.
  auto padded = [](const std::string& value) {
    const std::string head = "[S]\n;", tail = "\nv=";
    return head + std::string(CTextScanner::kBlockBytes - 1 - head.size() - tail.size() - 4, 'p') + tail + value;
  };
  struct Case {
    std::string bytes;
    UINT codePage;
    std::u16string value;
  } cases[] = {
      {padded("aaaa\xC3\xA9z\n"), CP_UTF8, u"aaaa\u00e9z"},
      {padded("aaaa\xF0\x9F\x98\x80z"), CP_UTF8, u"aaaa\U0001F600z"},
      {padded("aaaa\xC3\xA9z\n"), 0, u"aaaa\u00c3\u00a9z"},  // the ANSI code page has no lead bytes
  };
  for (const Case& c : cases) {
    IniText text(c.bytes, c.codePage);
    CFastIniFile ini;
    ini.Parse(text.Scanner());
    CStringW value;
    ASSERT_TRUE(ini.GetAt(0)->GetString(u"v", value));
    EXPECT_EQ(value.Str(), c.value);
  }
}

TEST(FastIniFileTest, TracksLinesAndColumns) {
  IniText text("a\tb\n\t\tc");
  CTextScanner& s = text.Scanner();
  struct Step {
    int ch, line, column;
  } steps[] = {{'a', 1, 2}, {'\t', 1, 4}, {'b', 1, 5}, {'\n', 2, 1}, {'\t', 2, 4}, {'\t', 2, 4}, {'c', 2, 5}, {-1, 2, 5}};
  for (const Step& step : steps) {
    EXPECT_EQ(s.GetChar(), step.ch);
    EXPECT_EQ(s.GetLine(), step.line);
    EXPECT_EQ(s.GetColumn(), step.column);
  }
  // Attaching starts over.
  s.Attach(nullptr);
  EXPECT_EQ(s.PeekChar(), -1);
  EXPECT_EQ(s.GetLine(), 1);
}

// A memory file whose reads fail after the first block.
class FailingFile : public CMemFile {
 public:
  FailingFile(BYTE* data, UINT size) : CMemFile(data, size) {}
  UINT Read(void* buf, UINT count) override {
    if (reads_++ > 0) AfxThrowFileException(CFileException::hardIO);
    return CMemFile::Read(buf, count);
  }

 private:
  int reads_ = 0;
};

TEST(FastIniFileTest, AReadErrorEndsTheInput) {
  // The first block ends inside the value of w; the read of the second block fails.
  const std::string head = "[S]\n;" + std::string(1500, 'p') + "\nv=1\nw=";
  std::string bytes = head + std::string(3000, 'y');
  FailingFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096, nullptr);
  CTextScanner scanner(&ar);
  CFastIniFile ini;
  EXPECT_TRUE(ini.Parse(scanner));
  EXPECT_EQ(Dump(ini), "[S]\nv=1\nw=" + std::string(CTextScanner::kBlockBytes - head.size(), 'y') + "\n");
}

TEST(FastIniFileTest, TokenReaders) {
  {
    IniText text("name_1 rest");
    CStringW id;
    EXPECT_TRUE(text.Scanner().ReadIdentifier(id));
    EXPECT_EQ(id, CStringW(u"name_1"));
    EXPECT_FALSE(text.Scanner().ReadIdentifier(id));  // a blank cannot start one
    text.Scanner().SkipSet(u" \t");
    EXPECT_TRUE(text.Scanner().ReadWord(id));
    EXPECT_EQ(id, CStringW(u"rest"));
    EXPECT_EQ(text.Scanner().PeekChar(), -1);
  }
  {
    IniText text("-42 +7 - 9");
    CTextScanner& s = text.Scanner();
    int n = 0;
    EXPECT_TRUE(s.ReadNumber(n));
    EXPECT_EQ(n, -42);
    s.SkipChar();
    EXPECT_TRUE(s.ReadNumber(n));
    EXPECT_EQ(n, 7);
    s.SkipChar();
    EXPECT_FALSE(s.ReadNumber(n));  // a sign without a digit after it
    EXPECT_EQ(n, 7);
  }
  {
    IniText text("99999999999");
    int n = 0;
    EXPECT_TRUE(text.Scanner().ReadNumber(n));
    EXPECT_EQ(n, INT_MAX);
  }
  {
    IniText text("'quoted text' tail|end");
    CTextScanner& s = text.Scanner();
    CStringW q;
    EXPECT_TRUE(s.ReadQuoted(q));
    EXPECT_EQ(q, CStringW(u"quoted text"));
    EXPECT_TRUE(s.SkipToSet(u"|"));
    EXPECT_EQ(s.GetChar(), '|');
    WCHAR buf[3];
    EXPECT_TRUE(s.ReadUntil(buf, 3, u'|'));  // cut at size - 1
    EXPECT_EQ(std::u16string(buf), u"en");
    EXPECT_TRUE(s.ReadUntil(buf, 3, u'|'));
    EXPECT_EQ(std::u16string(buf), u"d");
    EXPECT_FALSE(s.ReadUntil(buf, 3, u'|'));
    EXPECT_FALSE(s.SkipToSet(u"|"));
  }
  // The string readers store at most 1024 characters.
  for (size_t length : {size_t(1024), size_t(1025)}) {
    IniText text(std::string(length, 'w'));
    CStringW word;
    EXPECT_EQ(text.Scanner().ReadWord(word), length == 1024) << length;
    EXPECT_EQ(word.GetLength(), length == 1024 ? 1024 : 0) << length;
  }
}

TEST(FastIniFileTest, ChecksumLine) {
  struct Case {
    std::string text;
    DWORD value;
  } cases[] = {{";;Checksum=0A1b2C3d\r\n[S]\r\n", 0x0A1B2C3Du},
               {";;Checksum=12345678", 0x12345678u},
               {";;Checksum=1234567", 0u},
               {";;Checksum=1234567G\r\n", 0u},
               {"[S]\r\nk=;;Checksum=12345678", 0u}};
  for (const Case& c : cases) {
    IniText text(c.text);
    EXPECT_EQ(CFastIniFile::ReadChecksumLine(text.Scanner()), c.value) << c.text;
  }
  // The fold covers names, keys and values in order.
  auto fold = [](const std::string& bytes) {
    IniText text(bytes);
    CFastIniFile ini;
    ini.Parse(text.Scanner());
    return ini.ComputeChecksum();
  };
  EXPECT_EQ(fold("[S]\nk=v\n"), fold(";c\n[S]\r\nk=v"));
  EXPECT_NE(fold("[S]\nk=v\n"), fold("[S]\nk=w\n"));
  EXPECT_NE(fold("[S]\nab=c\n"), fold("[S]\nba=c\n"));
}

}  // namespace
