// The SHA-256 records of installed files: the digest's known answers, a changed file found by
// its record, and the loader refusing a changed module while it maps an unchanged one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Hex(const QvSha256& d) {
  std::string s;
  char b[3];
  for (uint8_t c : d) {
    std::snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

// The same size, other bytes: as a damaged disk block or a careless edit leaves a file.
void ZeroInside(const std::string& path, size_t at, size_t count) {
  std::string bytes = qvtest::ReadFile(path);
  ASSERT_GT(bytes.size(), at + count);
  bytes.replace(at, count, std::string(count, '\0'));
  qvtest::WriteFile(path, bytes);
}

TEST(InstalledFilesTest, DigestsGiveTheKnownAnswers) {
  qvtest::TempDir dir;
  struct Case {
    std::string bytes;
    const char* sha256;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one read of the file: the reads are joined.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    qvtest::WriteFile(dir.File("f"), c.bytes);
    QvSha256 d{};
    ASSERT_EQ(QvSha256OfFile(dir.File("f"), d), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Hex(d), c.sha256) << c.bytes.size();
  }
  QvSha256 d{};
  EXPECT_EQ(QvSha256OfFile(dir.File("missing"), d), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(QvSha256OfFile(dir.Path(), d), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
}

TEST(InstalledFilesTest, AFileChangedAfterItsRecordIsFound) {
  qvtest::TempDir dir;
  const std::string a = dir.File("A.DLL"), b = dir.File("B.LMD"), loose = dir.File("C.TXT");
  qvtest::WriteFile(a, std::string(200000, 'x'));
  qvtest::WriteFile(b, "model\n<ModelConfiguration/>\n");
  qvtest::WriteFile(loose, "not installed");
  ASSERT_EQ(QvRecordInstalledFile(a), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(QvRecordInstalledFile(b), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvCheckInstalledFile(b), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvCheckInstalledFile(loose), static_cast<DWORD>(ERROR_SUCCESS));  // no record: not checked
  EXPECT_TRUE(QvChangedInstalledFiles(dir.Path()).empty());

  ZeroInside(a, 65536, 4096);
  qvtest::WriteFile(b, "model\n<ModelConfiguration/>\r");  // one byte, same size
  qvtest::WriteFile(loose, "changed");
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
  EXPECT_EQ(QvCheckInstalledFile(b), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
  EXPECT_EQ(QvCheckInstalledFile(loose), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvChangedInstalledFiles(dir.Path()), (std::vector<std::string>{"A.DLL", "B.LMD"}));

  // Recording again takes the new bytes; a damaged record is a changed installation.
  ASSERT_EQ(QvRecordInstalledFile(a), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_SUCCESS));
  qvtest::WriteFile(dir.File(".sha256/A.DLL.sha256"), "short");
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));

  // A recorded file whose record is gone, or that is no regular file any more, is changed too;
  // the file never recorded is still not checked.
  ASSERT_EQ(QvRecordInstalledFile(b), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(std::filesystem::remove(dir.File(".sha256/A.DLL.sha256")));
  ASSERT_TRUE(std::filesystem::remove(b));
  ASSERT_EQ(mkfifo(b.c_str(), 0644), 0);
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
  EXPECT_EQ(QvCheckInstalledFile(b), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
  EXPECT_EQ(QvCheckInstalledFile(loose), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvChangedInstalledFiles(dir.Path()), (std::vector<std::string>{"A.DLL", "B.LMD"}));
}

// Waits until the file's last change is more than two seconds old: then its digest is kept.
void WaitUntilSettled(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  timespec until = st.st_ctim;
  until.tv_sec += 3;
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

TEST(InstalledFilesTest, ASettledFileIsReadOnceAProcessUntilItIsWrittenAgain) {
  qvtest::TempDir dir;
  const std::string a = dir.File("A.DLL"), b = dir.File("B.DLL"), fresh = dir.File("C.DLL");
  const std::string bytes(300000, 'x');
  for (const std::string& f : {a, b}) {
    qvtest::WriteFile(f, bytes);
    ASSERT_EQ(QvRecordInstalledFile(f), static_cast<DWORD>(ERROR_SUCCESS));
  }
  WaitUntilSettled(b);
  qvtest::WriteFile(fresh, bytes);
  ASSERT_EQ(QvRecordInstalledFile(fresh), static_cast<DWORD>(ERROR_SUCCESS));

  // Checked three times (as the folder check, the loader and the device do), read once.
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_SUCCESS));
  const uint64_t before = QvInstalledFileBytesHashed();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(QvChangedInstalledFiles(dir.Path()).empty());
  // The folder check read only the files not read before: B once, and C, changed a moment ago,
  // every time it is checked.
  EXPECT_EQ(QvInstalledFileBytesHashed() - before, 2 * bytes.size());
  EXPECT_EQ(QvCheckInstalledFile(fresh), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(QvInstalledFileBytesHashed() - before, 3 * bytes.size());

  // Written in place with its size kept, or replaced by another file: found at once.
  ZeroInside(a, 100000, 4096);
  EXPECT_EQ(QvCheckInstalledFile(a), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
  const std::string other = dir.File("other");
  qvtest::WriteFile(other, std::string(bytes.size(), 'y'));
  ASSERT_EQ(std::rename(other.c_str(), b.c_str()), 0);
  EXPECT_EQ(QvCheckInstalledFile(b), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH));
  EXPECT_EQ(QvChangedInstalledFiles(dir.Path()), (std::vector<std::string>{"A.DLL", "B.DLL"}));
}

// A file found to match its record, settled, is not read again by later processes (each starts
// without this process's digests) while it stays the same file with the same times; whatever
// changes it, its bytes, its mode, the file in its place or its record, has it read again, and a
// changed file is refused as before.
TEST(InstalledFilesTest, AFileThatMatchedItsRecordIsNotReadAgainByLaterProcesses) {
  qvtest::TempDir dir;
  const std::string bytes(300000, 'x');
  const auto renamedInto = [&](const std::string& file) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const std::string other = file + ".other";
    qvtest::WriteFile(other, std::string(bytes.size(), 'y'));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
  };
  struct SCase {
    const char* what;
    std::string file;
    std::function<void(const std::string&)> change;
    DWORD result;
  } cases[] = {
      {"its mode changed, its bytes kept", dir.File("MODE.DLL"), [](const std::string& f) { chmod(f.c_str(), 0600); },
       ERROR_SUCCESS},
      {"its note damaged", dir.File("NOTE.DLL"),
       [&](const std::string&) { qvtest::WriteFile(dir.File(".sha256/NOTE.DLL.seen"), "0 0 0\n"); }, ERROR_SUCCESS},
      {"written in place, its size kept", dir.File("WRITTEN.DLL"), [](const std::string& f) { ZeroInside(f, 1000, 16); },
       ERROR_INVALID_IMAGE_HASH},
      {"recorded again with its new bytes", dir.File("RECORDED.DLL"),
       [](const std::string& f) {
         ZeroInside(f, 1000, 16);
         QvRecordInstalledFile(f);
       },
       ERROR_SUCCESS},
      {"another file renamed into its place with its size and times", dir.File("RENAMED.DLL"), renamedInto,
       ERROR_INVALID_IMAGE_HASH},
  };
  for (const SCase& c : cases) {
    qvtest::WriteFile(c.file, bytes);
    ASSERT_EQ(QvRecordInstalledFile(c.file), static_cast<DWORD>(ERROR_SUCCESS));
  }
  for (const SCase& c : cases) WaitUntilSettled(c.file);
  // Checked as a later process checks, without the digests of the checks before.
  const auto checkedAnew = [&](const std::string& file, uint64_t& read) {
    QvForgetInstalledFileDigests();
    const uint64_t before = QvInstalledFileBytesHashed();
    const DWORD result = QvCheckInstalledFile(file);
    read = QvInstalledFileBytesHashed() - before;
    return result;
  };
  EXPECT_TRUE(QvChangedInstalledFiles(dir.Path()).empty());
  uint64_t read = 0;
  for (const SCase& c : cases) {
    EXPECT_EQ(checkedAnew(c.file, read), static_cast<DWORD>(ERROR_SUCCESS)) << c.what;
    EXPECT_EQ(read, 0u) << c.what;
  }

  for (const SCase& c : cases) c.change(c.file);
  for (const SCase& c : cases) WaitUntilSettled(c.file);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(checkedAnew(c.file, read), c.result);
    EXPECT_EQ(read, bytes.size());
    // Found unchanged, it is noted again; a changed file is read by every check.
    EXPECT_EQ(checkedAnew(c.file, read), c.result);
    EXPECT_EQ(read, c.result == ERROR_SUCCESS ? 0u : bytes.size());
  }
  EXPECT_EQ(QvChangedInstalledFiles(dir.Path()), (std::vector<std::string>{"RENAMED.DLL", "WRITTEN.DLL"}));
}

TEST(InstalledFilesTest, TheLoaderRefusesAChangedModuleAndLoadsAnUnchangedOne) {
  qvtest::TempDir dir;
  const std::string module = qvtest::ReadFile(qvtest::DriverDir() + "/qvR_LM11.DLL");
  ASSERT_GT(module.size(), 70000u);
  const std::string good = dir.File("Good.DLL"), changed = dir.File("Changed.DLL");
  for (const std::string& f : {good, changed}) {
    qvtest::WriteFile(f, module);
    ASSERT_EQ(QvRecordInstalledFile(f), static_cast<DWORD>(ERROR_SUCCESS));
  }
  ZeroInside(changed, module.size() / 2, 4096);

  HMODULE h = LoadLibraryW(QvModulePathFromLinux(good));
  EXPECT_NE(h, nullptr) << GetLastError();
  if (h) FreeLibrary(h);
  for (DWORD flags : {0u, static_cast<DWORD>(LOAD_LIBRARY_AS_DATAFILE)}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(QvModulePathFromLinux(changed), nullptr, flags), nullptr) << flags;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH)) << flags;
  }
}

}  // namespace
