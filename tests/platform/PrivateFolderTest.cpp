// The folder of a file an administrator named (the diagnostic files, the separator page): its
// path is walked without following a link another user could have planted, and its files are
// opened without following links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/files/Paths.h"
#include "platform/files/PrivateFolder.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr uid_t kOtherUser = 65534;

// A folder path walked from the root down: a link or a folder of another user, or one in a folder
// where others may replace it, is refused; root's own links and relative links are followed. (A
// link "sub" another user planted in a folder open to all was followed, so that root's job wrote
// its diagnostic output into a folder only root may enter.)
TEST(PrivateFolder, TheFoldersPathFollowsNoLinkAnotherUserCouldPlant) {
  if (geteuid() != 0) GTEST_SKIP() << "files of another user need root to make";
  qvtest::TempDir dir;
  const auto folder = [&](const std::string& name, mode_t mode, uid_t owner = 0) {
    ASSERT_EQ(mkdir(dir.File(name).c_str(), mode), 0);
    ASSERT_EQ(chmod(dir.File(name).c_str(), mode), 0);
    ASSERT_EQ(chown(dir.File(name).c_str(), owner, owner), 0);
  };
  const auto link = [&](const std::string& target, const std::string& name, uid_t owner = 0) {
    ASSERT_EQ(symlink(target.c_str(), dir.File(name).c_str()), 0);
    ASSERT_EQ(lchown(dir.File(name).c_str(), owner, owner), 0);
  };
  folder("private", 0700);
  folder("shared", 01777);
  folder("open", 0777);
  folder("shared/theirs", 0755, kOtherUser);
  folder("open/mine", 0755);
  link(dir.File("private"), "shared/planted", kOtherUser);
  link(dir.File("private"), "shared/roots");
  link(dir.File("private"), "open/replaceable");
  link("private", "relative");
  link("shared/../private", "dots");
  link("planted", "shared/throughplanted");
  qvtest::WriteFile(dir.File("file"), "");
  struct SCase {
    const char* folder;
    DWORD result;
  } cases[] = {
      {"private", ERROR_SUCCESS},
      {"shared/roots", ERROR_SUCCESS},
      {"relative", ERROR_SUCCESS},
      {"dots", ERROR_SUCCESS},
      {"shared/planted", ERROR_CANT_ACCESS_FILE},
      {"shared/throughplanted", ERROR_CANT_ACCESS_FILE},
      {"shared/theirs", ERROR_CANT_ACCESS_FILE},
      {"open/replaceable", ERROR_CANT_ACCESS_FILE},
      {"open/mine", ERROR_CANT_ACCESS_FILE},
      {"missing", ERROR_PATH_NOT_FOUND},
      {"file", ERROR_PATH_NOT_FOUND},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.folder);
    QvPrivateFolder opened;
    std::u16string name;
    const std::string path = dir.File(c.folder) + "/diag.prn";
    ASSERT_EQ(opened.OpenFolderOf(QvPathFromLinux(path).GetString(), name), c.result);
    if (c.result != ERROR_SUCCESS) continue;
    EXPECT_EQ(name, u"diag.prn");
    ASSERT_EQ(opened.Replace(name, c.folder), ERROR_SUCCESS);
    EXPECT_EQ(qvtest::ReadFile(dir.File("private/diag.prn")), c.folder);
  }
}

// A file of the folder is not read through a link, even to a separate file of the user's own
// with one name (which every other check takes), nor through a second name.
TEST(PrivateFolder, AFileIsNotReadThroughALink) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("target"), "the user's own");
  qvtest::WriteFile(dir.File("twice"), "one file");
  ASSERT_EQ(::link(dir.File("twice").c_str(), dir.File("second").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("linked").c_str()), 0);
  QvPrivateFolder folder;
  std::u16string name;
  ASSERT_EQ(folder.OpenFolderOf(QvPathFromLinux(dir.File("linked")).GetString(), name), ERROR_SUCCESS);
  std::string bytes;
  EXPECT_EQ(folder.Read(u"linked", 1024, bytes), ERROR_CANT_ACCESS_FILE);
  EXPECT_EQ(folder.Read(u"second", 1024, bytes), ERROR_CANT_ACCESS_FILE);
  EXPECT_EQ(folder.Read(u"target", 1024, bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, "the user's own");
  int fd = -1;
  EXPECT_EQ(folder.OpenToRead(u"linked", {}, &fd), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(folder.OpenToRead(u"second", {}, &fd), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(folder.OpenToRead(u"missing", {}, &fd), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(folder.OpenToRead(u"target", {}, &fd), ERROR_SUCCESS);
  EXPECT_GE(fd, 0);
  close(fd);
  // Another user's file is read only when the caller names that user.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.File("target").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(folder.OpenToRead(u"target", {}, &fd), ERROR_CANT_RESOLVE_FILENAME);
    ASSERT_EQ(folder.OpenToRead(u"target", {kOtherUser}, &fd), ERROR_SUCCESS);
    close(fd);
  }
}

}  // namespace
