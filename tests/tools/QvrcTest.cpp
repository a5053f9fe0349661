// The resource compiler: the layouts it writes (string-table blocks, the version resource),
// ids shared through headers, the dependency file, and its errors and exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/modules/ResourceBlob.h"
#include "platform/modules/ResourceFormat.h"
#include "platform/modules/Version.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the built qvrc tool through the shell on scripts written to a temporary directory, then
// checks what it leaves: exit code, messages, blob, id header and dependency file. Qvrc captures
// one run; the fixture's Compile writes in.qvrc, runs the tool and parses out.qvres, and Data
// copies one entry's bytes out of that blob for checks at fixed offsets. Tests of failures, id
// headers and dependency files call Qvrc directly. Files stay in the fixture's directory between
// the runs of a test, so a later run can reuse the script of an earlier Compile.
struct QvrcRun {
  // -1 when the shell could not be started or the run did not end by a normal exit, so it matches
  // no code the tests expect.
  int exitCode;
  // Holds stdout too, since the command sends both streams into the one pipe.
  std::string output;  // stderr
};

QvrcRun Qvrc(const std::string& args) {
  // The shell splits args at spaces, so callers put one space between arguments. popen with "r"
  // reads stdout alone; without the redirection the messages would never reach output.
  const std::string cmd = std::string(QV_BINARY_DIR) + "/bin/qvrc " + args + " 2>&1";
  QvrcRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  // pclose waits for the command and returns a wait status, not an exit code, hence the macros. It
  // comes after the read loop has seen the end of the pipe, so no output is lost.
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Reads a little-endian 16-bit value: bytes BD 04 give 0x04BD. There is no bounds check, so at + 1
// must lie inside b; the tests assert the size first.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

class QvrcTest : public ::testing::Test {
 protected:
  // Compiles a script and parses the blob; the test fails when either step does.
  QvResourceBlob Compile(const std::string& script) {
    qvtest::WriteFile(dir_.File("in.qvrc"), script);
    QvrcRun r = Qvrc(dir_.File("in.qvrc") + " " + dir_.File("out.qvres"));
    // Compile returns a value, and gtest's ASSERT macros work only in functions returning void.
    // After a failed run it therefore goes on and parses whatever it read back.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string bytes = qvtest::ReadFile(dir_.File("out.qvres"));
    QvResourceBlob blob;
    EXPECT_TRUE(blob.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    return blob;
  }
  // Returns a copy, or an empty vector when the entry is missing; an entry of size 0 looks the
  // same. The language defaults to 0, so entries under a LANGUAGE statement need theirs passed.
  static std::vector<uint8_t> Data(const QvResourceBlob& blob, WORD type, WORD name, WORD language = 0) {
    DWORD err = 0;
    const QvResourceEntry* e = blob.Find(QvResId::Id(type), QvResId::Id(name), language, &err);
    if (!e) return {};
    return std::vector<uint8_t>(blob.Data(*e), blob.Data(*e) + e->size);
  }

  qvtest::TempDir dir_;
};

TEST_F(QvrcTest, StringTablesAreBlocksOfSixteenCountedStrings) {
  // An id goes to block id / 16 + 1, slot id % 16: 0 and 15 are the first and last slots of block
  // 1, and 16 opens block 2. The comma after an id may be left out, as the entry for 15 does.
  QvResourceBlob blob = Compile("STRINGTABLE {\n 0, \"zero\"\n 15 \"x\\ty\"\n 16, \"a\" \"b\"\n}\n");
  std::vector<uint8_t> first = Data(blob, qvres::kTypeString, 1);
  // "zero", 14 empty strings, "x\ty": 16 counts and 7 characters.
  ASSERT_EQ(first.size(), 16u * 2 + 7 * 2);
  EXPECT_EQ(Le16(first, 0), 4);
  EXPECT_EQ(Le16(first, 2), 'z');
  // "zero" takes a count and 4 characters, 10 bytes, so the empty slot i has its count at 10 + (i
  // - 1) * 2. Slot 15 then starts at 38: its count, 'x' at 40 and the tab at 42.
  for (size_t i = 1; i < 15; ++i) EXPECT_EQ(Le16(first, 10 + (i - 1) * 2), 0) << i;
  EXPECT_EQ(Le16(first, 10 + 14 * 2), 3);
  EXPECT_EQ(Le16(first, 10 + 14 * 2 + 4), '\t');
  std::vector<uint8_t> second = Data(blob, qvres::kTypeString, 2);
  ASSERT_EQ(second.size(), 16u * 2 + 2 * 2);
  EXPECT_EQ(Le16(second, 0), 2);  // adjacent strings join
  // Block 3 would hold ids 32 to 47; with none of them defined, it is not written at all.
  EXPECT_TRUE(Data(blob, qvres::kTypeString, 3).empty());
}

// Known layout of a small VS_VERSIONINFO: every block on a 32-bit boundary, lengths that cover
// the children, text lengths in characters with the NUL, binary lengths in bytes.
TEST_F(QvrcTest, VersionResourceHasThePlatformLayout) {
  QvResourceBlob blob = Compile(
      "VERSIONINFO {\n FILEVERSION 1, 2, 3, 4\n PRODUCTVERSION 5, 6\n"
      " STRINGFILEINFO \"040904B0\" { \"A\", \"B\" }\n"
      " VARFILEINFO { TRANSLATION 0x0409, 1200 }\n}\n");
  std::vector<uint8_t> v = Data(blob, qvres::kTypeVersion, 1);
  ASSERT_EQ(v.size(), 236u);
  // Offsets follow from a 6-byte header, the key with its NUL, and padding to 4 bytes. For "A" at
  // 152: 6 + 4 ends at 162, the text starts at 164 and takes 4 bytes, so the length is 16. The
  // parents end where their last child does: 128 + 40 and 92 + 76 both give 168. Type 1 marks
  // text, 0 binary.
  struct Block {
    size_t at;
    uint16_t length, valueLength, type;
  } blocks[] = {
      {0, 236, 52, 0},    // VS_VERSION_INFO, the fixed record at 40
      {92, 76, 0, 1},     // StringFileInfo
      {128, 40, 0, 1},    // 040904B0
      {152, 16, 2, 1},    // "A" = "B": the text at 164
      {168, 68, 0, 1},    // VarFileInfo
      {200, 36, 4, 0},    // Translation: the DWORD at 232
  };
  for (const Block& b : blocks) {
    EXPECT_EQ(Le16(v, b.at), b.length) << b.at;
    EXPECT_EQ(Le16(v, b.at + 2), b.valueLength) << b.at;
    EXPECT_EQ(Le16(v, b.at + 4), b.type) << b.at;
  }
  EXPECT_EQ(Le16(v, 6), 'V');
  EXPECT_EQ(Le16(v, 40), 0x04BD);  // signature 0xFEEF04BD
  EXPECT_EQ(Le16(v, 42), 0xFEEF);
  // The first number of a pair is the high word of its DWORD, so in little-endian order the 2 of
  // 1.2 comes before the 1.
  EXPECT_EQ(Le16(v, 48), 2);  // dwFileVersionMS = 1.2
  EXPECT_EQ(Le16(v, 50), 1);
  EXPECT_EQ(Le16(v, 52), 4);  // dwFileVersionLS = 3.4
  EXPECT_EQ(Le16(v, 54), 3);
  EXPECT_EQ(Le16(v, 164), 'B');
  EXPECT_EQ(Le16(v, 232), 0x0409);
  EXPECT_EQ(Le16(v, 234), 1200);

  LPVOID value = nullptr;
  UINT len = 0;
  // The path is in lower case where the script has "040904B0" and "A", so this also checks that
  // the lookup ignores case. The length of 2 is "B" with its NUL.
  ASSERT_TRUE(QvVerQueryValueBounded(v.data(), v.size(), u"\\StringFileInfo\\040904b0\\a", &value, &len));
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"B");
}

TEST_F(QvrcTest, EntriesOfAStringFileInfoStaySeparate) {
  // Adjacent strings join within a value, yet the key on the next line must not be drawn into it
  // although no separator stands between the entries. VALUE in front of an entry is optional.
  QvResourceBlob blob = Compile(
      "VERSIONINFO { STRINGFILEINFO \"040904B0\" {\n"
      "  \"CompanyName\", \"QV\"\n"
      "  VALUE \"FileDescription\", \"Label \" \"printer\"\n"
      "  \"FileVersion\", \"1.3\"\n"
      "} }\n");
  std::vector<uint8_t> v = Data(blob, qvres::kTypeVersion, 1);
  struct Case {
    const char16_t* key;
    const char16_t* text;
  } cases[] = {{u"CompanyName", u"QV"}, {u"FileDescription", u"Label printer"}, {u"FileVersion", u"1.3"}};
  for (const Case& c : cases) {
    LPVOID value = nullptr;
    UINT len = 0;
    std::u16string sub = std::u16string(u"\\StringFileInfo\\040904B0\\") + c.key;
    ASSERT_TRUE(QvVerQueryValueBounded(v.data(), v.size(), sub.c_str(), &value, &len));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), c.text);
  }
}

TEST_F(QvrcTest, NamesIdsHeadersAndInlineData) {
  qvtest::WriteFile(dir_.File("ids.h"),
                    "#pragma once\n#define IDS_A 7\n# define IDR_B (0x20)\n#define NOT_A_NUMBER foo\n");
  // The explicit length is needed: the data begins with a NUL, and a plain C string would end
  // there and leave the file empty.
  qvtest::WriteFile(dir_.File("data.bin"), std::string("\0\1\2", 3));
  QvResourceBlob blob = Compile(
      "#include \"ids.h\"\n#define LOCAL 9\n"
      "STRINGTABLE { IDS_A, \"seven\" }\n"
      "RESOURCE RCDATA IDR_B { 0x41, 66 L\"C\", \"\\xff\" }\n"
      "RESOURCE TXT \"Fonts\" FILE \"data.bin\"\n"
      "RESOURCE \"#5\" LOCAL { \"x\" }\n"
      "LANGUAGE 0x0407\nRESOURCE 300 Name { \"de\" }\n");
  // A number gives one byte, an L string two bytes a character, and a plain string its bytes
  // without a NUL. IDR_B also shows that "# define" and a parenthesised hexadecimal value are
  // read.
  EXPECT_EQ(Data(blob, qvres::kTypeRcData, 0x20), (std::vector<uint8_t>{0x41, 66, 'C', 0, 0xff}));
  DWORD err = 0;
  // The script writes TXT and "Fonts"; names are found whatever their case.
  const QvResourceEntry* fonts = blob.Find(QvResId::FromArg(u"txt"), QvResId::FromArg(u"FONTS"), 0, &err);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->size, 3u);
  // "#5" in quotes means the numeric type 5, not a name.
  EXPECT_EQ(Data(blob, 5, 9), (std::vector<uint8_t>{'x'}));
  const QvResourceEntry* de = blob.Find(QvResId::Id(300), QvResId::FromArg(u"name"), 0x0407, &err);
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->language, 0x0407);
  EXPECT_FALSE(Data(blob, qvres::kTypeString, 1).empty());  // id 7 is in block 1

  // The dependency file names what the script read.
  QvrcRun r = Qvrc("--depfile " + dir_.File("out.d") + " " + dir_.File("in.qvrc") + " " + dir_.File("out2.qvres"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(qvtest::ReadFile(dir_.File("out.d")),
            dir_.File("out2.qvres") + ": " + dir_.File("ids.h") + " " + dir_.File("data.bin") + "\n");
}

// The id header holds the names the script itself defines, in its order and with their last
// values (those of an included header are the code's own already); it is left alone when
// unchanged, so that a new text rebuilds no code.
TEST_F(QvrcTest, WritesTheScriptsOwnNamesAsAHeader) {
  qvtest::WriteFile(dir_.File("ids.h"), "#define IDS_SHARED 7\n");
  qvtest::WriteFile(dir_.File("in.qvrc"),
                    "#include \"ids.h\"\n#define IDS_OK 63\n#define IDC_LIST 0x6C\n#define IDS_OK 64\n"
                    "STRINGTABLE { IDS_OK, \"OK\" IDS_SHARED, \"x\" }\n");
  const std::string header = dir_.File("ids/ResourceIds.h");
  std::filesystem::create_directories(dir_.File("ids"));
  QvrcRun r = Qvrc("--ids " + header + " " + dir_.File("in.qvrc"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string text = qvtest::ReadFile(header);
  EXPECT_NE(text.find("#pragma once\n"), std::string::npos) << text;
  const size_t ok = text.find("inline constexpr int IDS_OK = 64;\n");
  const size_t list = text.find("inline constexpr int IDC_LIST = 108;\n");
  EXPECT_NE(ok, std::string::npos) << text;
  EXPECT_NE(list, std::string::npos) << text;
  // IDS_OK keeps the place of its first definition although its value, 64, comes from the second.
  EXPECT_LT(ok, list);
  EXPECT_EQ(text.find("IDS_SHARED"), std::string::npos) << text;
  // The name starts 21 characters into its line, so a search from ok + 30 passes the first
  // constant and would find a repeat.
  EXPECT_EQ(text.find("IDS_OK =", ok + 30), std::string::npos) << "one constant per name\n" << text;

  // A new text with the same names leaves the file as it was; a new name rewrites it, from the
  // run that writes the blob too.
  ASSERT_EQ(std::system(("touch -d 2000-01-01 " + header).c_str()), 0);
  const auto before = std::filesystem::last_write_time(header);
  qvtest::WriteFile(dir_.File("in.qvrc"), qvtest::ReadFile(dir_.File("in.qvrc")) + "STRINGTABLE { 1, \"new\" }\n");
  r = Qvrc("--ids " + header + " " + dir_.File("in.qvrc"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(std::filesystem::last_write_time(header), before);
  qvtest::WriteFile(dir_.File("in.qvrc"), qvtest::ReadFile(dir_.File("in.qvrc")) + "#define IDS_NEW 2\n");
  r = Qvrc("--ids " + header + " " + dir_.File("in.qvrc") + " " + dir_.File("out.qvres"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(qvtest::ReadFile(header), text + "inline constexpr int IDS_NEW = 2;\n");
  EXPECT_FALSE(qvtest::ReadFile(dir_.File("out.qvres")).empty());
  // A header alone takes no dependency file.
  EXPECT_EQ(Qvrc("--ids " + header + " --depfile x.d " + dir_.File("in.qvrc")).exitCode, 2);
}

TEST_F(QvrcTest, ErrorsNameTheLineAndLeaveNoOutput) {
  // Exit code 1 is for mistakes in the script, 3 for a file that cannot be read. The messages are
  // matched as parts of the output, so some leave out the line number.
  struct Case {
    const char* script;
    int exitCode;
    const char* message;
  } cases[] = {
      {"STRINGTABLE {\n 1, \"open\n}\n", 1, ":2: unterminated string"},
      {"STRINGTABLE {\n 1, \"a\"\n 1, \"b\"\n}\n", 1, ":3: string id 1 defined twice"},
      {"\n\nBOGUS\n", 1, ":3: unknown statement 'BOGUS'"},
      {"STRINGTABLE { IDS_NONE, \"a\" }", 1, ":1: unknown name 'IDS_NONE'"},
      {"STRINGTABLE { 70000, \"a\" }", 1, ":1: number does not fit 16 bits"},
      {"STRINGTABLE { 1, \"\\q\" }", 1, ":1: unknown escape \\q"},
      {"STRINGTABLE { 1, \"\xff\" }", 1, ":1: text is not UTF-8"},
      {"RESOURCE RCDATA 1 { 256 }", 1, ":1: inline numbers are bytes"},
      {"RESOURCE RCDATA 0 { 1 }", 1, ":1: resource ids are 1 to 65535"},
      {"RESOURCE 6 1 { 1 }", 1, "have statements of their own"},
      {"RESOURCE RCDATA 1 { 1 }\nRESOURCE RCDATA 1 { 2 }", 1, "defined twice"},
      {"RESOURCE RCDATA 1 FILE \"missing.bin\"", 3, ":1: cannot read"},
      {"#include \"missing.h\"", 3, ":1: cannot read"},
      {"VERSIONINFO { STRINGFILEINFO \"0409\" { } }", 1, "8 hexadecimal digits"},
      {"VERSIONINFO { STRINGFILEINFO \"040904B0\" { \"Key\" \"Text\" } }", 1, ":1: expected ','"},
      {"VERSIONINFO { }\nVERSIONINFO { }", 1, ":2: a second VERSIONINFO"},
      {"VERSIONINFO { FILEVERSION 1, 2", 1, "expected '}'"},
      {"/* open comment", 1, ":1: unterminated comment"},
  };
  for (const Case& c : cases) {
    qvtest::WriteFile(dir_.File("bad.qvrc"), c.script);
    // The cases share one output path, so a blob left from before would spoil the check that a
    // failed run writes none.
    std::remove(dir_.File("bad.qvres").c_str());
    QvrcRun r = Qvrc(dir_.File("bad.qvrc") + " " + dir_.File("bad.qvres"));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.script << "\n" << r.output;
    // Position 0: the output must begin with the tool's name and the script's path.
    EXPECT_EQ(r.output.find("qvrc: " + dir_.File("bad.qvrc")), 0u) << r.output;
    EXPECT_TRUE(qvtest::ReadFile(dir_.File("bad.qvres")).empty()) << c.script;
  }
  // Missing arguments are a usage error, 2, while a script that does not exist gives 3, as a
  // missing include does.
  EXPECT_EQ(Qvrc("").exitCode, 2);
  EXPECT_EQ(Qvrc("--depfile").exitCode, 2);
  EXPECT_EQ(Qvrc(dir_.File("nothing.qvrc") + " " + dir_.File("x.qvres")).exitCode, 3);
}

}  // namespace
