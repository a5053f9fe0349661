// The platform's profile-file functions: reading values, numbers and lists from ANSI, UTF-8
// and UTF-16 files, the buffer protocols of single values and lists, and writes that change
// only the lines they must and keep the file's form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/files/Profile.h"
#include "tests/support/TestSupport.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { QvSetSystemRoot(root_.Path()); }

  // A file in the system root: its Linux path and its platform path.
  std::string Linux(const std::string& name) const { return root_.File(name); }
  static CStringW Platform(const std::string& name) { return CStringW(("C:\\" + name).c_str()); }

  void Write(const std::string& name, const std::string& bytes) { qvtest::WriteFile(Linux(name), bytes); }
  std::string Read(const std::string& name) const { return qvtest::ReadFile(Linux(name)); }

  // The value of a key with a default of "<none>".
  CStringW Get(const std::string& file, LPCWSTR section, LPCWSTR key) {
    WCHAR buf[256];
    GetPrivateProfileStringW(section, key, u"<none>", buf, 256, Platform(file));
    return CStringW(buf);
  }

  qvtest::TempDir root_;
};

// A NUL-separated list as a vector, up to its double NUL (or the end of the buffer).
std::vector<std::u16string> List(const WCHAR* buf, size_t size) {
  std::vector<std::u16string> items;
  size_t i = 0;
  while (i < size && buf[i]) {
    std::u16string item;
    while (i < size && buf[i]) item += buf[i++];
    items.push_back(item);
    ++i;
  }
  return items;
}

std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST_F(ProfileTest, ReadsValuesByTheLineRules) {
  Write("a.ini",
        "top=before any section\r\n"
        "; comment=not a key\r\n"
        "[Main]\r\n"
        "  Name  =  Roll 1  \r\n"
        "Quoted=\"two words\"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "Empty=\r\n"
        "Bare\r\n"
        "   ; indented comment\r\n"
        "Eq=a=b\r\n"
        "[ Spaced ]\n"
        "k=lf line\r"
        "m=cr line\n"
        "[main]\r\n"
        "Name=second section\r\n"
        "Only=in second\r\n"
        "[Last]\r\n"
        "x=5");
  struct Case {
    LPCWSTR section, key, expected;
  } cases[] = {
      {u"Main", u"Name", u"Roll 1"},      {u"MAIN", u"name", u"Roll 1"},  // first section and key win
      {u"Main", u"Quoted", u"two words"}, {u"Main", u"Single", u"x"},
      {u"Main", u"Half", u"\"open"},      {u"Main", u"Empty", u""},
      {u"Main", u"Bare", u"<none>"},      {u"Main", u"; comment", u"<none>"},
      {u"Main", u"Eq", u"a=b"},           {u"Spaced", u"k", u"lf line"},
      {u"Spaced", u"m", u"cr line"},      {u"Main", u"Only", u"<none>"},
      {u"Last", u"x", u"5"},              {u"Main", u"top", u"<none>"},
      {u"Nowhere", u"x", u"<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get("a.ini", c.section, c.key), CStringW(c.expected)) << CStringW(c.section).ToUtf8() << "/"
                                                                  << CStringW(c.key).ToUtf8();
}

TEST_F(ProfileTest, ReadsEachTextForm) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ansi.ini", "[S]\r\nv=caf\xE9 \x80\r\n"},
      {"utf8.ini", "\xEF\xBB\xBF[S]\r\nv=caf\xC3\xA9 \xE2\x82\xAC\r\n"},
      {"utf16.ini", Utf16Le(u"[S]\r\nv=caf\u00e9 \u20ac\r\n")},
  };
  for (const Case& c : cases) {
    Write(c.name, c.bytes);
    EXPECT_EQ(Get(c.name, u"S", u"v"), CStringW(u"caf\u00e9 \u20ac")) << c.name;
  }
  // An odd last byte of a UTF-16 file is no character.
  Write("odd.ini", Utf16Le(u"[S]\r\nv=1") + "\x32");
  EXPECT_EQ(Get("odd.ini", u"S", u"v"), CStringW(u"1"));
}

TEST_F(ProfileTest, ValueAndDefaultFollowTheBufferProtocol) {
  Write("b.ini", "[S]\r\nlong=abcdef\r\n");
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"long", u"", buf, 4, Platform("b.ini")), 3u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');  // nothing past the given size

  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"long", u"", buf, 7, Platform("b.ini")), 6u);
  EXPECT_EQ(std::u16string(buf), u"abcdef");

  // A missing key gives the default without its trailing blanks.
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"none", u"dflt   ", buf, 8, Platform("b.ini")), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(std::u16string(buf), u"dflt");
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"none", nullptr, buf, 8, Platform("missing.ini")), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"long", u"", buf, 0, Platform("b.ini")), 0u);
}

TEST_F(ProfileTest, ListsSectionsKeysAndLines) {
  Write("c.ini", "[One]\r\na=1\r\n;c=3\r\nb = 2 \r\nbare\r\n\r\n[Two]\r\n[Three]\r\nz=9\r\n");
  WCHAR buf[64];
  const CStringW file = Platform("c.ini");

  DWORD n = GetPrivateProfileSectionNamesW(buf, 64, file);
  EXPECT_EQ(n, 14u);  // "One\0Two\0Three\0"
  EXPECT_EQ(List(buf, 64), (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
  EXPECT_EQ(buf[n], 0);

  n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 64, file);
  EXPECT_EQ(List(buf, 64), (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
  n = GetPrivateProfileStringW(u"one", nullptr, u"", buf, 64, file);
  EXPECT_EQ(List(buf, 64), (std::vector<std::u16string>{u"a", u"b", u"bare"}));
  n = GetPrivateProfileSectionW(u"ONE", buf, 64, file);
  EXPECT_EQ(List(buf, 64), (std::vector<std::u16string>{u"a=1", u"b=2", u"bare"}));
  EXPECT_EQ(n, 13u);

  // An empty section and a missing one give an empty list: two NULs, result 0.
  for (LPCWSTR section : {u"Two", u"Four"}) {
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(GetPrivateProfileSectionW(section, buf, 64, file), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
  }

  // A list that does not fit is cut inside its last string and ends with two NULs.
  struct Cut {
    DWORD size;
    std::vector<std::u16string> items;
  } cuts[] = {
      {1, {}},
      {2, {}},
      {4, {u"On"}},
      {5, {u"One"}},           // "One\0" + final NUL: exactly no room for "Two"
      {7, {u"One", u"T"}},
  };
  for (const Cut& c : cuts) {
    std::fill(std::begin(buf), std::end(buf), u'#');
    DWORD got = GetPrivateProfileSectionNamesW(buf, c.size, file);
    EXPECT_EQ(got, c.size >= 2 ? c.size - 2 : 0u) << c.size;
    EXPECT_EQ(List(buf, c.size), c.items) << c.size;
    if (c.size >= 2) EXPECT_EQ(buf[c.size - 2], 0) << c.size;
    EXPECT_EQ(buf[c.size - 1], 0) << c.size;
    EXPECT_EQ(buf[c.size], u'#') << c.size;
  }
}

TEST_F(ProfileTest, ReadsIntegers) {
  Write("d.ini", "[N]\r\na=42\r\nb=-7\r\nc=12abc\r\nd=0x10\r\ne=\r\nf=words\r\ng=  +3\r\nh=\"5\"\r\n");
  struct Case {
    LPCWSTR key;
    int expected;
  } cases[] = {{u"a", 42}, {u"b", -7}, {u"c", 12}, {u"d", 0}, {u"e", 99}, {u"f", 0}, {u"g", 3}, {u"h", 5}, {u"zz", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"N", c.key, 99, Platform("d.ini"))), c.expected)
        << CStringW(c.key).ToUtf8();
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
  const CStringW file = Platform("e.ini");
  Write("e.ini", "; header comment\r\n[A]\r\nx=1\r\n; keep me\r\n\r\n[B]\n y = 2\n");

  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"new", u"n", file));  // after the last entry line
  ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"Y", u"3", file));    // the file's spelling stays
  ASSERT_TRUE(WritePrivateProfileStringW(u"C", u"z", u"caf\u00e9", file));
  EXPECT_EQ(Read("e.ini"),
            "; header comment\r\n[A]\r\nx=1\r\n; keep me\r\nnew=n\r\n\r\n[B]\r\ny=3\r\n[C]\r\nz=caf\xE9\r\n");

  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"x", nullptr, file));  // one key
  ASSERT_TRUE(WritePrivateProfileStringW(u"b", nullptr, nullptr, file));  // a whole section
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"missing", nullptr, file));
  EXPECT_EQ(Read("e.ini"), "; header comment\r\n[A]\r\n; keep me\r\nnew=n\r\n\r\n[C]\r\nz=caf\xE9\r\n");
}

TEST_F(ProfileTest, WritesKeepTheFileForm) {
  Write("u.ini", Utf16Le(u"[S]\r\na=1\r\n"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"\u4e2d", Platform("u.ini")));
  EXPECT_EQ(Read("u.ini"), Utf16Le(u"[S]\r\na=1\r\nb=\u4e2d\r\n"));
  Write("u8.ini", "\xEF\xBB\xBF[S]\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"\u20ac", Platform("u8.ini")));
  EXPECT_EQ(Read("u8.ini"), "\xEF\xBB\xBF[S]\r\nb=\xE2\x82\xAC\r\n");

  // A new file is ANSI; a bare name lies in the Windows folder.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"bare.ini"));
  EXPECT_EQ(Read("Windows/bare.ini"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 5, u"BARE.INI"), 0u);
  ASSERT_TRUE(WriteProfileStringW(u"W", u"n", u"12"));
  EXPECT_EQ(GetProfileIntW(u"W", u"n", 0), 12u);
}

TEST_F(ProfileTest, WritesSectionsAndRefusesWhatCannotBeWritten) {
  const CStringW file = Platform("f.ini");
  Write("f.ini", "[A]\r\nold=1\r\n; gone too\r\n[B]\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"A", u"n1=x\0n2=y\0", file));
  ASSERT_TRUE(WritePrivateProfileSectionW(u"C", u"c=3\0", file));
  EXPECT_EQ(Read("f.ini"), "[A]\r\nn1=x\r\nn2=y\r\n[B]\r\nb=2\r\n[C]\r\nc=3\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"B", nullptr, file));
  EXPECT_EQ(Read("f.ini"), "[A]\r\nn1=x\r\nn2=y\r\n[C]\r\nc=3\r\n");

  // Deleting from a file that is not there creates nothing.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"k", nullptr, Platform("none.ini")));
  EXPECT_EQ(GetFileAttributesW(Platform("none.ini")), INVALID_FILE_ATTRIBUTES);

  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", Platform("nofolder\\g.ini")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, file));
}

}  // namespace
