// Resource files, the registry key holder and the profile helpers: a module resource read as a
// read-only file (and through the INI reader), the key's value access with its type rules and
// results, and the profile helpers' default file, numbered keys and number reading.
#include <gtest/gtest.h>

#include <string>

#include "platform/Win.h"
#include "platform/files/Profile.h"
#include "platform/modules/ModulePaths.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"
#include "util/CtlRegKey.h"
#include "util/FastIniFile.h"
#include "util/ProfileHelpers.h"
#include "util/ResFile.h"

namespace {

const std::string kTestModule = std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL";

// The module is loaded once for the whole suite, as a data file: its resources can be read, but
// none of its code runs. SetUp checks the handle before each test, so a module that failed to load
// is reported there and not as a missing resource.
class ResFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryExW(QvModulePathFromLinux(kTestModule), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() { FreeLibrary(module_); }
  void SetUp() override { ASSERT_NE(module_, nullptr); }

  static std::string ReadAll(CFile& file) {
    std::string bytes;
    // A buffer of seven bytes makes the reads cross the resource in many small pieces, usually
    // with a short one at the end; a read of 0 bytes ends the loop.
    char chunk[7];
    while (UINT n = file.Read(chunk, sizeof(chunk))) bytes.append(chunk, n);
    return bytes;
  }

  static HMODULE module_;
};
HMODULE ResFileTest::module_ = nullptr;

TEST_F(ResFileTest, ReadsAResourceAsAReadOnlyFile) {
  const std::string fonts = qvtest::ReadFile(qvtest::SourceDir() + "/tests/platform/modules/TestModFonts.txt");
  // Type and name are written here in another case than in the tests below, which find the same
  // resource with "TXT" and "FONTS".
  CResFile file(u"txt", u"Fonts", module_);
  EXPECT_EQ(file.GetLength(), fonts.size());
  EXPECT_EQ(ReadAll(file), fonts);
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);  // past the end

  // The position is at the end after ReadAll, so the file is rewound before the refused calls.
  file.SeekToBegin();
  try {
    file.Write("x", 1);
    ADD_FAILURE() << "a resource file was written";
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  }
  EXPECT_THROW(file.SetLength(1), CFileException);
  // There is no seek before this read: the full text shows that the refused write and SetLength
  // changed neither the bytes nor the position.
  EXPECT_EQ(ReadAll(file), fonts);  // unchanged

  // Numbered names, and the framework's resource module when no module is given.
  CResFile numbered;
  EXPECT_TRUE(numbered.Open(u"TXT", MAKEINTRESOURCEW(12), module_));
  EXPECT_EQ(ReadAll(numbered), "twelve");
  numbered.Close();
  // After Close the object is empty and can be opened again, as happens below.
  EXPECT_EQ(numbered.GetLength(), 0u);
  HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(module_);
  EXPECT_TRUE(numbered.Open(u"TXT", u"#12"));
  // The resource handle is put back before the data is read: it matters for finding the resource
  // in Open, not for the reads that follow.
  AfxSetResourceHandle(previous);
  EXPECT_EQ(ReadAll(numbered), "twelve");
}

TEST_F(ResFileTest, AMissingResourceIsRefused) {
  CResFile file;
  EXPECT_FALSE(file.Open(u"TXT", u"NoSuchName", module_));
  EXPECT_FALSE(file.Open(u"NOTYPE", u"FONTS", module_));
  EXPECT_EQ(file.GetLength(), 0u);
  // The usual file form of Open, with a path and flags, is refused: this class opens resources and
  // not paths.
  EXPECT_FALSE(file.Open(u"C:\\some.file", CFile::modeRead));
  try {
    // A constructor has no result to return, so the same failure that Open answers with FALSE
    // arrives as an exception, with no system error code and no file name.
    CResFile missing(u"TXT", u"NoSuchName", module_);
    ADD_FAILURE() << "no exception";
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, -1);
    EXPECT_TRUE(e.m_strFileName.IsEmpty());
  }
}

TEST_F(ResFileTest, FeedsTheIniReader) {
  CResFile file(u"TXT", u"FONTS", module_);
  // The archive reads from the file and the scanner from the archive, each through a pointer, so
  // they are declared in this order and destroyed in reverse.
  CArchive ar(&file, CArchive::load, 4096);
  CTextScanner scanner(&ar);
  CFastIniFile ini;
  ASSERT_TRUE(ini.Parse(scanner));
  ASSERT_NE(ini.FindSection(u"font"), nullptr);
  CStringW name;
  EXPECT_TRUE(ini.FindSection(u"font")->GetString(u"Name", name));
  EXPECT_EQ(name, CStringW(u"Test"));
}

class CtlRegKeyTest : public ::testing::Test {
 protected:
  // The root is moved to the temporary folder first and the store closed after that, so that a
  // store left open by an earlier test is not used on. The key is created through the plain
  // registry call because CCtlRegKey's Open does not create a missing key.
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QvKeyTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(key_.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QvKeyTest", KEY_ALL_ACCESS), ERROR_SUCCESS);
  }
  // Key and store are closed here, before the members are destroyed and the temporary folder with
  // them.
  void TearDown() override {
    key_.Close();
    QvStore::Instance().Close();
  }
  // A null data pointer asks for the stored size alone. The size is in bytes and includes a NUL if
  // one was stored: "abc" takes (3 + 1) x 2 = 8, an empty text 2.
  DWORD RawSize(LPCWSTR name) {
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    return size;
  }

  qvtest::TempDir root_;
  CCtlRegKey key_;
};

TEST_F(CtlRegKeyTest, ReadsAndWritesValuesByType) {
  EXPECT_EQ(key_.SetString(u"Text", u"abc"), ERROR_SUCCESS);
  EXPECT_EQ(RawSize(u"Text"), 8u);
  EXPECT_EQ(key_.SetString(u"Empty", u""), ERROR_SUCCESS);
  EXPECT_EQ(RawSize(u"Empty"), 2u);
  EXPECT_EQ(key_.SetDWord(u"Number", 0x01020304), ERROR_SUCCESS);
  const BYTE blob[] = {9, 8, 7, 6, 5};
  EXPECT_EQ(key_.SetBinary(u"Blob", blob, sizeof(blob)), ERROR_SUCCESS);
  // A text stored without its NUL, and one with a NUL inside.
  const char16_t raw[] = u"xyz\0tail";
  // Six bytes are the three characters of xyz without a NUL; the next call stores the whole array,
  // where the text goes on after an inner NUL. Both have to read back as xyz.
  RegSetValueExW(key_, u"NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 6);
  RegSetValueExW(key_, u"Inner", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof(raw));

  // A value of another type gives ERROR_SUCCESS and leaves the string untouched, so the result
  // alone does not tell whether a text was read. A missing value also keeps the string but returns
  // the registry's error.
  struct Case {
    LPCWSTR name;
    LONG result;
    LPCWSTR text;  // what the string holds afterwards (it starts as "before")
  } cases[] = {
      {u"Text", ERROR_SUCCESS, u"abc"},   {u"Empty", ERROR_SUCCESS, u""},      {u"NoNul", ERROR_SUCCESS, u"xyz"},
      {u"Inner", ERROR_SUCCESS, u"xyz"},  {u"Number", ERROR_SUCCESS, u"before"}, {u"Blob", ERROR_SUCCESS, u"before"},
      {u"Missing", ERROR_FILE_NOT_FOUND, u"before"},
  };
  for (const Case& c : cases) {
    CStringW text(u"before");
    EXPECT_EQ(key_.QueryString(c.name, text), c.result) << CStringW(c.name).ToUtf8();
    EXPECT_EQ(text, CStringW(c.text)) << CStringW(c.name).ToUtf8();
  }

  DWORD size = 0;
  // Without a buffer the call asks for the size, and then the type counts: a text value is
  // answered with 1, not with a registry error. With neither a buffer nor a size pointer there is
  // nothing to report, and even a missing value gives success.
  EXPECT_EQ(key_.QueryBinary(u"Blob", nullptr, 0, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(blob));
  EXPECT_EQ(key_.QueryBinary(u"Text", nullptr, 0, &size), 1);
  EXPECT_EQ(key_.QueryBinary(u"Missing", nullptr, 0, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key_.QueryBinary(u"Missing", nullptr, 0, nullptr), ERROR_SUCCESS);
  BYTE out[8] = {};
  EXPECT_EQ(key_.QueryBinary(u"Blob", out, sizeof(out), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(blob));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), std::string(reinterpret_cast<const char*>(blob), 5));
  EXPECT_EQ(key_.QueryBinary(u"Number", out, 4, nullptr), ERROR_SUCCESS);  // any type with a buffer
  // The number is stored with its low byte first, so 0x01020304 begins with 4.
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(key_.QueryBinary(u"Blob", out, 2, &size), ERROR_MORE_DATA);
}

TEST_F(CtlRegKeyTest, HoldsOneKeyAtATime) {
  CCtlRegKey other;
  EXPECT_EQ(other.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NoSuchKey", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(other.GetKey(), nullptr);
  ASSERT_EQ(other.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QvKeyTest", KEY_READ), ERROR_SUCCESS);
  // The raw handle is remembered to test it after the object has moved on to another key.
  HKEY first = other.GetKey();
  ASSERT_EQ(other.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE", KEY_READ), ERROR_SUCCESS);
  EXPECT_NE(RegCloseKey(first), ERROR_SUCCESS);  // the first key was closed by the second open
  EXPECT_EQ(other.Close(), ERROR_SUCCESS);
  EXPECT_EQ(other.GetKey(), nullptr);
  // Closing an object that holds no key is a success too.
  EXPECT_EQ(other.Close(), ERROR_SUCCESS);
  // A read-only key refuses writes with the registry's own error.
  ASSERT_EQ(other.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QvKeyTest", KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(other.SetDWord(u"x", 1), ERROR_ACCESS_DENIED);
}

class ProfileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { QvSetSystemRoot(root_.Path()); }
  qvtest::TempDir root_;
};

TEST_F(ProfileHelpersTest, DefaultFileNumberedKeysAndNumbers) {
  const CStringW file(u"C:\\h.ini");
  // The helpers see this same file as C:\h.ini, since the system root is the temporary folder.
  qvtest::WriteFile(root_.File("h.ini"), "[Ports]\r\nPort3=9100\r\nPort4=x\r\n[N]\r\nv=12abc\r\nw=  -4z\r\n");
  // The key name is the base text followed by the number: Port and 3 make Port3. Port5 does not
  // exist, so the default comes back.
  EXPECT_EQ(CtlGetProfileIntAt(-1, u"Port", 3, u"Ports", file), 9100);
  EXPECT_EQ(CtlGetProfileIntAt(-1, u"Port", 5, u"Ports", file), -1);
  EXPECT_EQ(CtlGetProfileStringAt(u"d", u"Port", 4, u"Ports", file), CStringW(u"x"));
  // Room for two characters and the NUL: 9100 is cut to 91, and the returned length does not count
  // the NUL.
  WCHAR buf[3];
  EXPECT_EQ(CtlGetProfileStringBufAt(buf, 3, u"", u"Port", 3, u"Ports", file), 2u);
  EXPECT_EQ(std::u16string(buf), u"91");

  // Reading a number stops at the first character that does not belong to it: 12abc gives 12, and
  // -4z after blanks gives -4.
  EXPECT_EQ(CtlReadIniInt(file, u"N", u"v", 0), 12);
  EXPECT_EQ(CtlReadIniInt(file, u"N", u"w", 0), -4);
  EXPECT_EQ(CtlReadIniInt(file, u"N", u"missing", -7), -7);
  // A null default counts as an empty text.
  EXPECT_EQ(CtlReadIniString(file, u"N", u"missing", nullptr), CStringW(u""));

  EXPECT_TRUE(CtlWriteIniInt(file, u"N", u"i", -12));
  EXPECT_TRUE(CtlWriteProfileIntAt(5, u"Port", 6, u"Ports", file));
  // Read back as text to show the sign and digits as they were written, and below by the full key
  // name to show how Port and 6 were joined.
  EXPECT_EQ(CtlReadIniString(file, u"N", u"i", u""), CStringW(u"-12"));
  EXPECT_EQ(CtlGetProfileInt(0, u"Port6", u"Ports", file), 5);

  // Without a file the helpers of the first group use Win.ini in the Windows folder.
  EXPECT_TRUE(CtlWriteProfileString(u"on", u"Flag", u"Cfg"));
  EXPECT_EQ(qvtest::ReadFile(root_.File("Windows/Win.ini")), "[Cfg]\r\nFlag=on\r\n");
  // Section and key are found regardless of case: they were written as Cfg and Flag.
  EXPECT_EQ(CtlGetProfileString(u"", u"flag", u"CFG"), CStringW(u"on"));

  // Values are read into 1024 characters.
  EXPECT_TRUE(CtlWriteIniString(file, u"L", u"long", CStringW(u'q', 2000)));
  // One of the 1024 places goes to the NUL, so 1023 of the 2000 characters come back.
  EXPECT_EQ(CtlReadIniString(file, u"L", u"long", u"").GetLength(), 1023);
}

TEST(CtlFindStringTest, FindsTheFirstEqualElement) {
  CStringArray array;
  // beta and BETA differ in case alone, so the exact search has to pass over index 1, where the
  // search that ignores case stops.
  for (LPCWSTR s : {u"Alpha", u"beta", u"BETA", u"gamma"}) array.Add(s);
  EXPECT_EQ(CtlFindString(array, u"BETA"), 2);
  EXPECT_EQ(CtlFindStringNoCase(array, u"BETA"), 1);
  EXPECT_EQ(CtlFindString(array, u"alpha"), -1);
  EXPECT_EQ(CtlFindStringNoCase(array, u"alpha"), 0);
  EXPECT_EQ(CtlFindStringNoCase(array, u"delta"), -1);
}

}  // namespace
