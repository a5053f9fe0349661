// The downloaded-font list file: its bytes (golden sizes, versions, short and cut files, counts
// beyond the file, long names), reading and writing with the sharing rules, and two processes
// adding fonts to one printer's list at once without losing any.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/DownloadedFonts.h"
#include "platform/files/Paths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

SPrnDownloadedFont Font(const std::u16string& name) { return MakeDownloadedFont(name.c_str(), name.size()); }
std::u16string Name(const SPrnDownloadedFont& f) { return std::u16string(f.szName); }

TEST(DownloadedFonts, BytesOfTheList) {
  const CDownloadedFontList two = {Font(u"Arial"), Font(u"Courier New")};
  const std::vector<BYTE> bytes = EncodeDownloadedFonts(two);
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 12), (std::vector<BYTE>{1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}));
  CDownloadedFontList back;
  EXPECT_TRUE(ParseDownloadedFonts(bytes, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(Name(back[0]), u"Arial");
  EXPECT_EQ(Name(back[1]), u"Courier New");

  EXPECT_EQ(EncodeDownloadedFonts({}), (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(ParseDownloadedFonts(EncodeDownloadedFonts({}), back));
  EXPECT_TRUE(back.empty());

  // Any version is read.
  std::vector<BYTE> v2 = bytes;
  v2[0] = 2;
  EXPECT_TRUE(ParseDownloadedFonts(v2, back));
  EXPECT_EQ(back.size(), 2u);
}

TEST(DownloadedFonts, DamagedBytes) {
  const std::vector<BYTE> bytes = EncodeDownloadedFonts({Font(u"Arial"), Font(u"Courier New")});
  CDownloadedFontList list;
  // Cut inside the second name: the first entry and the characters read stay.
  const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + 30);
  EXPECT_FALSE(ParseDownloadedFonts(cut, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Name(list[0]), u"Arial");
  EXPECT_EQ(Name(list[1]), u"Co");

  // A count far beyond the bytes is not taken.
  std::vector<BYTE> huge = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_FALSE(ParseDownloadedFonts(huge, list));
  EXPECT_EQ(list.size(), 1u);

  // A name of 120 characters keeps 99, and the next entry stays in step.
  const std::u16string longName(120, u'x');
  std::vector<BYTE> longBytes = {1, 0, 0, 0, 2, 0, 0, 0, 120, 0, 0, 0};
  for (char16_t c : longName) longBytes.insert(longBytes.end(), {static_cast<BYTE>(c), 0});
  longBytes.insert(longBytes.end(), {1, 0, 0, 0, 'Z', 0});
  EXPECT_TRUE(ParseDownloadedFonts(longBytes, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Name(list[0]), std::u16string(99, u'x'));
  EXPECT_EQ(Name(list[1]), u"Z");

  // A fuzzer's find: a name with a NUL inside ends there, and encodes back to the same list.
  const std::string found = qvtest::ReadFile(QV_SOURCE_DIR "/tests/driver/inputs/malformed/downloaded-fonts-nul-in-name.dat");
  ASSERT_FALSE(found.empty());
  ParseDownloadedFonts(std::span<const BYTE>(reinterpret_cast<const BYTE*>(found.data()), found.size()), list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Name(list[1]), u"Cour0");
  for (size_t i = 5; i < 100; ++i) EXPECT_EQ(list[1].szName[i], 0) << i;
  CDownloadedFontList again;
  EXPECT_TRUE(ParseDownloadedFonts(EncodeDownloadedFonts(list), again));
  EXPECT_EQ(Name(again[1]), u"Cour0");
}

// The list and its entries through the framework's archive, as part of a longer stream: the
// bytes are the file's, and a read stops right after the list.
TEST(DownloadedFonts, ThroughAnArchive) {
  CDownloadedFontList list = {Font(u"Arial"), Font(u"Courier New")};
  CMemFile file(64);
  {
    CArchive ar(&file, CArchive::store);
    ar << DWORD{0xA1A1A1A1};
    EXPECT_TRUE(SerializeDownloadedFonts(list, ar));
    SPrnDownloadedFont one = Font(u"OCR");
    EXPECT_TRUE(one.Serialize(ar, 1));
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  const std::vector<BYTE> alone = EncodeDownloadedFonts(list);
  ASSERT_EQ(bytes.size(), 4 + alone.size() + 4 + 6);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 4, bytes.begin() + 4 + alone.size()), alone);
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - 10, bytes.end()), (std::vector<BYTE>{3, 0, 0, 0, 'O', 0, 'C', 0, 'R', 0}));

  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  DWORD head = 0;
  in >> head;
  CDownloadedFontList back;
  EXPECT_TRUE(SerializeDownloadedFonts(back, in));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(Name(back[1]), u"Courier New");
  SPrnDownloadedFont next = Font(u"left over");
  EXPECT_TRUE(next.Serialize(in, 1));
  EXPECT_EQ(Name(next), u"OCR");
  // At the end of the stream the archive's error is the answer.
  EXPECT_FALSE(next.Serialize(in, 1));
  EXPECT_EQ(Name(next), u"");
  in.Close();
}

TEST(DownloadedFonts, FileReadAndWrittenWithItsSharingRules) {
  qvtest::TempDir dir;
  const CStringW path = QvPathFromLinux(dir.File("DownloadedFonts.dat"));
  CDownloadedFontList list = {Font(u"x")};
  EXPECT_FALSE(LoadDownloadedFonts(list, path.GetString())) << "no file yet";
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(LoadDownloadedFonts(list, u""));

  EXPECT_TRUE(SaveDownloadedFonts({Font(u"Arial"), Font(u"Verdana")}, path.GetString()));
  EXPECT_TRUE(LoadDownloadedFonts(list, path.GetString()));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Name(list[1]), u"Verdana");

  // Files below 8 bytes are not read.
  qvtest::WriteFile(dir.File("short.dat"), std::string(7, '\0'));
  EXPECT_FALSE(LoadDownloadedFonts(list, QvPathFromLinux(dir.File("short.dat")).GetString()));
  EXPECT_TRUE(list.empty());

  // While a reader holds the file a writer gives up after its retries and writes nothing.
  HANDLE reader = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SaveDownloadedFonts({}, path.GetString()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(reader);
  EXPECT_TRUE(LoadDownloadedFonts(list, path.GetString()));
  EXPECT_EQ(list.size(), 2u);

  // Adding merges with what the file holds, names compared ignoring case.
  CDownloadedFontList mine;
  EXPECT_TRUE(AddDownloadedFonts(mine, path.GetString(), {Font(u"ARIAL"), Font(u"Tahoma")}));
  ASSERT_EQ(mine.size(), 3u);
  EXPECT_EQ(Name(mine[2]), u"Tahoma");
}

// The child half of the two-process test: adds its fonts one by one to the named file.
TEST(DownloadedFontsChild, AddsItsFonts) {
  const char* file = std::getenv("QV_TEST_FONT_LIST");
  const char* tag = std::getenv("QV_TEST_FONT_TAG");
  if (!file || !tag) GTEST_SKIP() << "run by DownloadedFonts.TwoProcessesLoseNoEntry";
  const CStringW path = QvPathFromLinux(file);
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string(tag) + " " + std::to_string(i);
    CDownloadedFontList list;
    ASSERT_TRUE(AddDownloadedFonts(list, path.GetString(), {Font(std::u16string(name.begin(), name.end()))})) << i;
  }
}

TEST(DownloadedFonts, TwoProcessesLoseNoEntry) {
  qvtest::TempDir dir;
  const std::string file = dir.File("DownloadedFonts.dat");
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  std::vector<pid_t> children;
  for (const char* tag : {"Alpha", "Beta"}) {
    int error = 0;
    const pid_t pid = qvtest::StartProgram({self, "--gtest_filter=DownloadedFontsChild.AddsItsFonts"},
                                           dir.File(std::string(tag) + ".log"), "", &error,
                                           {"QV_TEST_FONT_LIST=" + file, std::string("QV_TEST_FONT_TAG=") + tag});
    ASSERT_EQ(error, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) EXPECT_TRUE(qvtest::WaitProgram(pid).Succeeded()) << qvtest::ReadFile(dir.File("Alpha.log"));
  CDownloadedFontList list;
  ASSERT_TRUE(LoadDownloadedFonts(list, QvPathFromLinux(file).GetString()));
  EXPECT_EQ(list.size(), 80u);
}

}  // namespace
