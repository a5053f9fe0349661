// Version information read from module files: the fixed record, translations, texts per
// language, the buffer protocol, and files without (or with broken) version information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test picks its module by content: this one lists two translations and gives its file and
// product versions different values, while the resource module has one translation.
const std::string kTestModule = std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL";
const std::string kResourceModule = qvtest::DriverDir() + "/qvR_LM11.DLL";

// The version functions take platform paths in wide characters, so the Linux paths of the tests go
// through here first.
CStringW Platform(const std::string& linuxPath) { return QvModulePathFromLinux(linuxPath); }

// Asks for the size, then reads a block of that size. The handle starts at 7 so that the check for
// 0 proves the call wrote it. A size of 0 gives an empty vector, which callers must rule out
// before they query it.
std::vector<uint8_t> VersionBlock(const CStringW& path) {
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<uint8_t> block(size);
  if (size) EXPECT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  return block;
}

std::u16string QueryText(const std::vector<uint8_t>& block, LPCWSTR sub, UINT* len = nullptr) {
  LPVOID value = nullptr;
  UINT n = 0;
  if (!VerQueryValueW(block.data(), sub, &value, &n)) return u"<none>";
  if (len) *len = n;
  return std::u16string(static_cast<const WCHAR*>(value));
}

TEST(Version, ResourceModuleCarriesTheDriverVersion) {
  std::vector<uint8_t> block = VersionBlock(Platform(kResourceModule));
  ASSERT_FALSE(block.empty());

  LPVOID value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  // The value points into a byte vector, so the record is copied out instead of being read through
  // a cast pointer.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed.dwStrucVersion, VS_FFI_STRUCVERSION);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010003u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00010003u);
  EXPECT_EQ(fixed.dwFileType, VFT_DLL);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
  ASSERT_EQ(len, 4u);
  DWORD translation;
  std::memcpy(&translation, value, 4);
  // A translation is two 16-bit words, language first. Read as one little-endian number the
  // language lands in the low half, so 0x0409 and 0x04B0 give the table key 040904B0 used below.
  EXPECT_EQ(translation, 0x04B00409u);

  UINT chars = 0;
  EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040904B0\\FileDescription", &chars),
            u"Label printer driver resources");
  EXPECT_EQ(chars, 31u);  // characters, the NUL included
  EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040904B0\\CompanyName"), u"QV");
  EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040904B0\\FileVersion"), u"1.3.0.0");
}

// The graphics-module check: every listed translation, its table key written in lower case.
TEST(Version, TranslationsLeadToTheirStringTables) {
  std::vector<uint8_t> block = VersionBlock(Platform(kTestModule));
  ASSERT_FALSE(block.empty());
  LPVOID value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
  // Two translations of four bytes each: the loop runs twice and leaves four entries in found.
  ASSERT_EQ(len, 8u);
  std::vector<std::u16string> found;
  for (UINT i = 0; i < len / 4; ++i) {
    WORD pair[2];
    std::memcpy(pair, static_cast<const uint8_t*>(value) + i * 4, 4);
    CStringW sub;
    sub.Format(u"\\StringFileInfo\\%04x%04x\\kvoDriverType", pair[0], pair[1]);
    UINT chars = 0;
    std::u16string text = QueryText(block, sub, &chars);
    found.push_back(text + u"/" + std::u16string(1, static_cast<char16_t>(u'0' + chars)));
    sub.Format(u"\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
    found.push_back(QueryText(block, sub));
  }
  // The second table lacks kvoDriverType but has its own FileVersion, whose commas come back as
  // written.
  EXPECT_EQ(found, (std::vector<std::u16string>{u"UserMode/9", u"2.5.7.11", u"<none>/0", u"2,5,7,11"}));

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &len));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00020005u);
  // 0x0007 and 0x000B are 7 and 11, the last two parts of 2.5.7.11.
  EXPECT_EQ(fixed.dwFileVersionLS, 0x0007000Bu);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00020005u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileFlags, VS_FF_DEBUG);

  struct Miss {
    LPCWSTR sub;
  } misses[] = {{u"\\StringFileInfo\\040904B0\\NoSuchKey"}, {u"\\NoSuchBlock"}, {u"\\StringFileInfo\\041104B0"}};
  // The misses lie at different depths: a key inside a table, a block under the root, and a table
  // itself.
  for (const Miss& m : misses)
    EXPECT_FALSE(VerQueryValueW(block.data(), m.sub, &value, &len)) << CStringW(m.sub).ToUtf8();
}

TEST(Version, ShortBufferKeepsQueriesInsideIt) {
  std::vector<uint8_t> full = VersionBlock(Platform(kResourceModule));
  ASSERT_GT(full.size(), 200u);
  // Room for the fixed record but not for the string tables behind it.
  std::vector<uint8_t> part(120, 0xEE);
  ASSERT_TRUE(GetFileVersionInfoW(Platform(kResourceModule), 0, 120, part.data()));
  // The first word of a block is its length. It must be cut to the 120 bytes copied, because
  // VerQueryValueW is given no buffer size and has only this word to stop at. An unwritten buffer
  // would show 0xEEEE.
  EXPECT_EQ(part[0] | (part[1] << 8), 120);
  LPVOID value = nullptr;
  UINT len = 0;
  // The root header and its padded key take 40 bytes and the fixed record 52, so the record ends
  // at 92, inside the 120.
  EXPECT_TRUE(VerQueryValueW(part.data(), u"\\", &value, &len));
  EXPECT_FALSE(VerQueryValueW(part.data(), u"\\StringFileInfo\\040904B0\\CompanyName", &value, &len));
  EXPECT_FALSE(VerQueryValueW(part.data(), u"\\VarFileInfo\\Translation", &value, &len));
}

TEST(Version, FilesWithoutVersionInformation) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("text.dll"), "no module at all");
  // A module whose resources hold no version information.
  std::string plain = qvtest::ReadFile(QV_BINARY_DIR "/lib/libqvwin.so");
  ASSERT_FALSE(plain.empty());
  qvtest::WriteFile(dir.File("plain.dll"), plain);
  // The resource module with its section table moved beyond the end of the file.
  std::string broken = qvtest::ReadFile(kResourceModule);
  // The section table offset of a 64-bit ELF header is eight little-endian bytes at 0x28. Setting
  // the highest one puts the table far past any real file size.
  broken[0x28 + 7] = 0x7f;
  qvtest::WriteFile(dir.File("broken.dll"), broken);

  struct Case {
    std::string file;
    DWORD error;
  } cases[] = {
      {dir.File("missing.dll"), ERROR_FILE_NOT_FOUND},
      {dir.File("text.dll"), ERROR_RESOURCE_DATA_NOT_FOUND},
      {dir.File("plain.dll"), ERROR_RESOURCE_DATA_NOT_FOUND},
      {dir.File("broken.dll"), ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    DWORD handle = 5;
    // Three cases in a row expect the same code, so the error is reset to keep one case from
    // passing on what the case before it left.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(Platform(c.file), &handle), 0u) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
    uint8_t buf[64];
    EXPECT_FALSE(GetFileVersionInfoW(Platform(c.file), 0, sizeof buf, buf));
  }
}

// Version blocks that lie about their sizes are refused, never read past.
TEST(Version, MalformedBlocksAreRefused) {
  std::vector<uint8_t> good = VersionBlock(Platform(kTestModule));
  ASSERT_GT(good.size(), 100u);
  LPVOID value = nullptr;
  UINT len = 0;
  struct Case {
    const char* what;
    size_t size;  // bytes of the block given to the query
    // Offset of the 16-bit word to overwrite; 0 is the root's length.
    size_t at;
    uint16_t value;
  } cases[] = {
      {"root length beyond the block", 60, 0, 0xFFFF},
      {"root shorter than its header", 60, 0, 4},
      {"root without room for the fixed record", 60, 0, 60},
  };
  // With 60 bytes given, 0xFFFF runs past the end and 4 is less than the six-byte header. A length
  // of 60 is true to the buffer, but the fixed record would end at 92.
  for (const Case& c : cases) {
    std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<long>(c.size));
    bad[c.at] = static_cast<uint8_t>(c.value);
    bad[c.at + 1] = static_cast<uint8_t>(c.value >> 8);
    EXPECT_FALSE(QvVerQueryValueBounded(bad.data(), bad.size(), u"\\", &value, &len)) << c.what;
  }
  // A key without its NUL inside the block.
  std::vector<uint8_t> unterminated(good.begin(), good.begin() + 20);
  // The length agrees with the 20 bytes kept, so only the key can be at fault: after the header 14
  // bytes remain, 7 of the 15 characters of VS_VERSION_INFO.
  unterminated[0] = 20;
  unterminated[1] = 0;
  EXPECT_FALSE(QvVerQueryValueBounded(unterminated.data(), unterminated.size(), u"\\", &value, &len));
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &value, &len));
}

}  // namespace
