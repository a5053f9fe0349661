// Module resources: finding them by type, name and language, their bytes, string loading with
// its buffer protocol, the framework's per-module string loading, and blobs that are malformed.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "platform/modules/ResourceBlob.h"
#include "tests/platform/modules/TestModIds.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kTestModule = std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL";
const std::string kResourceModule = qvtest::DriverDir() + "/qvR_LM11.DLL";

CStringW Platform(const std::string& linuxPath) { return QvModulePathFromLinux(linuxPath); }

// The test module mapped as a data file for the whole test program.
class ResourcesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadLibraryExW(Platform(kTestModule), nullptr, LOAD_LIBRARY_AS_DATAFILE); }
  static void TearDownTestSuite() { FreeLibrary(module_); }
  void SetUp() override { ASSERT_NE(module_, nullptr); }

  static std::string Bytes(HRSRC r) {
    const char* p = static_cast<const char*>(LockResource(LoadResource(module_, r)));
    return p ? std::string(p, SizeofResource(module_, r)) : std::string();
  }

  static HMODULE module_;
};
HMODULE ResourcesTest::module_ = nullptr;

TEST_F(ResourcesTest, FindsByNameOrIdIgnoringCase) {
  const std::string fonts = qvtest::ReadFile(qvtest::SourceDir() + "/tests/platform/modules/TestModFonts.txt");
  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    std::string bytes;
  } cases[] = {
      {u"TXT", u"FONTS", fonts},
      {u"txt", u"Fonts", fonts},
      {u"TXT", MAKEINTRESOURCEW(12), "twelve"},
      {u"Txt", u"#12", "twelve"},
      {RT_RCDATA, MAKEINTRESOURCEW(IDR_BYTES), std::string("\x01\x02\x03\xff" "A\0B\0C", 9)},
      {u"#10", u"#33", std::string("\x01\x02\x03\xff" "A\0B\0C", 9)},
  };
  for (const Case& c : cases) {
    HRSRC r = FindResourceW(module_, c.name, c.type);
    ASSERT_NE(r, nullptr) << GetLastError();
    EXPECT_EQ(Bytes(r), c.bytes);
  }
  EXPECT_FALSE(FreeResource(LoadResource(module_, FindResourceW(module_, u"FONTS", u"TXT"))));
}

TEST_F(ResourcesTest, ReportsWhatIsMissing) {
  HMODULE noResources = LoadLibraryExW(Platform(QV_BINARY_DIR "/lib/libqvwin.so"), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(noResources, nullptr);
  struct Case {
    HMODULE module;
    LPCWSTR type;
    LPCWSTR name;
    DWORD error;
  } cases[] = {
      {module_, u"NOTYPE", u"FONTS", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {module_, u"TXT", u"NONAME", ERROR_RESOURCE_NAME_NOT_FOUND},
      {module_, u"TXT", MAKEINTRESOURCEW(13), ERROR_RESOURCE_NAME_NOT_FOUND},
      {module_, u"TXT", u"#abc", ERROR_RESOURCE_NAME_NOT_FOUND},  // a name, not an id
      {module_, u"TXT", nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {noResources, RT_RCDATA, MAKEINTRESOURCEW(1), ERROR_RESOURCE_DATA_NOT_FOUND},
      {reinterpret_cast<HMODULE>(&cases), RT_RCDATA, MAKEINTRESOURCEW(1), ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  FreeLibrary(noResources);

  // A resource handle only works with its own module.
  HMODULE other = LoadLibraryExW(Platform(kResourceModule), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(other, nullptr);
  HRSRC fonts = FindResourceW(module_, u"FONTS", u"TXT");
  SetLastError(0);
  EXPECT_EQ(LoadResource(other, fonts), nullptr);
  EXPECT_EQ(SizeofResource(other, fonts), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(reinterpret_cast<char*>(fonts) + 1)), nullptr);
  FreeLibrary(other);
}

TEST_F(ResourcesTest, LanguagesFallBackByPrimaryLanguage) {
  struct Case {
    WORD language;
    const char16_t* first;  // text of string 1, null when no block of that language is found
  } cases[] = {
      {0, u"first"},  // no neutral block: US English before the first one
      {0x0409, u"first"},
      {0x0407, u"erste"},
      {0x0807, u"erste"},  // Swiss German finds German
      {0x040C, nullptr},   // French: none
  };
  for (const Case& c : cases) {
    SetLastError(0);
    HRSRC r = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), c.language);
    if (!c.first) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
      continue;
    }
    ASSERT_NE(r, nullptr) << c.language;
    const auto* block = static_cast<const uint8_t*>(LockResource(LoadResource(module_, r)));
    const WCHAR* text = nullptr;
    int length = 0;
    ASSERT_TRUE(QvStringFromBlock(block, SizeofResource(module_, r), 1, &text, &length));
    EXPECT_EQ(std::u16string(text, static_cast<size_t>(length)), c.first);
  }
}

TEST_F(ResourcesTest, LoadStringCopiesTruncatesAndPoints) {
  struct Case {
    UINT id;
    int cch;
    int result;
    const char16_t* text;
  } cases[] = {
      {1, 64, 5, u"first"},
      {15, 64, 15, u"last of block 1"},
      {16, 64, 16, u"first of block 2"},
      {IDS_GREETING, 64, 15, u"Gr\u00fc\u00dfe, \"world\"\n"},
      {65535, 64, 7, u"highest"},
      {1, 3, 2, u"fi"},  // cut to cch - 1 and a NUL
      {1, 6, 5, u"first"},
      {1, 1, 0, u""},
      {2, 64, 0, u""},    // no such string in an existing block
      {200, 64, 0, u""},  // an empty string counts as missing
      {300, 64, 0, u""},  // no such block
      {70000, 64, 0, u""},
  };
  for (const Case& c : cases) {
    WCHAR buf[64];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(LoadStringW(module_, c.id, buf, c.cch), c.result) << c.id << "/" << c.cch;
    EXPECT_EQ(std::u16string(buf), c.text) << c.id << "/" << c.cch;
  }

  // cch 0: a read-only pointer to the text in the resource, and its length.
  const WCHAR* text = nullptr;
  EXPECT_EQ(LoadStringW(module_, 16, reinterpret_cast<LPWSTR>(&text), 0), 16);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 16), u"first of block 2");
  EXPECT_EQ(LoadStringW(module_, 2, reinterpret_cast<LPWSTR>(&text), 0), 0);

  SetLastError(0);
  EXPECT_EQ(LoadStringW(module_, 1, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FrameworkStrings, LoadFromTheModulesResourceHandle) {
  HMODULE mod = LoadLibraryW(Platform(kTestModule));
  ASSERT_NE(mod, nullptr);
  auto loadString = reinterpret_cast<int (*)(UINT, LPWSTR, int)>(GetProcAddress(mod, "TestModLoadString"));
  auto setResources = reinterpret_cast<void (*)(HINSTANCE)>(GetProcAddress(mod, "TestModSetResourceHandle"));
  ASSERT_TRUE(loadString && setResources);
  WCHAR buf[64];

  // By default a module's strings come from the module itself.
  EXPECT_EQ(loadString(1, buf, 64), 5);
  EXPECT_EQ(std::u16string(buf), u"first");
  // Pointed at the resource module, as the driver's start-up does, they come from there.
  HMODULE res = LoadLibraryW(Platform(kResourceModule));
  ASSERT_NE(res, nullptr);
  setResources(res);
  EXPECT_EQ(loadString(1, buf, 64), 8);
  EXPECT_EQ(std::u16string(buf), u"qvDriver");
  EXPECT_EQ(loadString(0xFFF0, buf, 64), -1);  // an id the resource module has not

  // The program's own state is separate: its resource handle is still null (the program).
  CStringW s(u"unchanged");
  EXPECT_FALSE(s.LoadString(1));
  EXPECT_EQ(s, CStringW(u"unchanged"));
  EXPECT_TRUE(s.LoadString(res, 1));
  EXPECT_EQ(s, CStringW(u"qvDriver"));

  setResources(mod);
  FreeLibrary(res);
  FreeLibrary(mod);
  FreeLibrary(mod);
}

// A module loaded to run has its resources where the loader mapped it (no copy, valid while it
// stays loaded); the same module as a data file reads the same bytes. In a process of its own,
// where the module is not loaded yet.
TEST(ModuleResources, LoadedModulesUseTheirMappedImage) {
  if (qvtest::RanInFreshProcess()) return;
  // The data file first: a module already loaded to run serves data-file requests too.
  HMODULE data = LoadLibraryExW(Platform(kResourceModule), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMODULE mod = LoadLibraryW(Platform(kResourceModule));
  ASSERT_TRUE(mod && data);
  ASSERT_NE(mod, data);
  const HRSRC inImage = FindResourceW(mod, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(6));  // the first string block
  const HRSRC inFile = FindResourceW(data, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(6));
  ASSERT_TRUE(inImage && inFile);
  const void* mapped = LockResource(LoadResource(mod, inImage));
  const void* read = LockResource(LoadResource(data, inFile));
  ASSERT_EQ(SizeofResource(mod, inImage), SizeofResource(data, inFile));
  EXPECT_EQ(std::memcmp(mapped, read, SizeofResource(mod, inImage)), 0);
  Dl_info info{};
  ASSERT_NE(dladdr(mapped, &info), 0);
  EXPECT_NE(std::string(info.dli_fname).find("qvR_LM11.DLL"), std::string::npos);
  EXPECT_EQ(dladdr(read, &info), 0);  // the data file's copy is the loader's own memory
  FreeLibrary(data);
  FreeLibrary(mod);
}

// Blob parsing refuses the whole blob on any inconsistency.
TEST(ResourceBlob, MalformedBlobsGiveNoResources) {
  // A hand-made blob with one RCDATA entry {1, "abc"}, then corruptions of each field.
  std::vector<uint8_t> blob = {'Q', 'V', 'R', 'S', 1, 0, 16, 0, 1, 0, 0, 0, 16, 0, 0, 0,
                               10,  0,   0,   0,   1, 0, 0,  0, 9, 4, 0, 0, 36, 0, 0, 0,
                               3,   0,   0,   0,   'a', 'b', 'c', 0};
  QvResourceBlob ok;
  ASSERT_TRUE(ok.Parse(blob));
  DWORD err = 0;
  ASSERT_NE(ok.Find(QvResId::Id(10), QvResId::Id(1), 0, &err), nullptr);

  struct Corruption {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},
      {"format version", 4, 2},
      {"entry count beyond the data", 8, 3},
      {"index beyond the data", 12, 200},
      {"type id 0", 16, 0},
      {"type name record outside", 19, 0xFF},
      {"data beyond the end", 32, 8},
      {"misaligned data", 28, 37},
  };
  for (const Corruption& c : cases) {
    std::vector<uint8_t> bad = blob;
    bad[c.at] = c.value;
    QvResourceBlob b;
    EXPECT_FALSE(b.Parse(bad)) << c.what;
    EXPECT_TRUE(b.Empty()) << c.what;
  }
  QvResourceBlob truncated;
  EXPECT_FALSE(truncated.Parse(std::vector<uint8_t>(blob.begin(), blob.begin() + 12)));

  // String blocks: a length running past the block is refused, never read.
  const uint8_t block[] = {1, 0, 'a', 0, 5, 0, 'b', 0};
  const WCHAR* text = nullptr;
  int length = 0;
  EXPECT_TRUE(QvStringFromBlock(block, sizeof block, 0, &text, &length));
  EXPECT_EQ(length, 1);
  EXPECT_FALSE(QvStringFromBlock(block, sizeof block, 1, &text, &length));
  EXPECT_FALSE(QvStringFromBlock(block, sizeof block, 16, &text, &length));
}

}  // namespace
