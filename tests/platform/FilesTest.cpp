// The layer's file system: path mapping, dispositions, sharing within and across processes,
// temporary files, searches with wildcards, folder queries and their buffer protocols, pipes
// and devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

// Closes a handle at the end of a scope.
struct Handle {
  // The member is open to the tests, so one can close the handle early; it must then store
  // INVALID_HANDLE_VALUE here, or the destructor closes the same handle a second time.
  HANDLE h;
  explicit Handle(HANDLE value) : h(value) {}
  ~Handle() {
    // A failed open yields INVALID_HANDLE_VALUE, for which CloseHandle is not called. The last
    // error of the failed open therefore survives the end of a temporary Handle, and the next
    // statement can check it.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // A copy would lead to two destructors closing one handle.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Ok() const { return h != INVALID_HANDLE_VALUE; }
};

std::u16string U(const std::string& s) { return CStringW::FromUtf8(s).Str(); }

// The platform form of a Linux path on drive Z:.
std::u16string OnZ(const std::string& linuxPath) {
  // Each byte becomes one UTF-16 unit, so the path has to be plain ASCII. "/dev/null" turns into
  // "Z:\dev\null".
  std::u16string out = u"Z:";
  for (char c : linuxPath) out += c == '/' ? u'\\' : static_cast<char16_t>(c);
  return out;
}

// By default only an existing file is opened. No FILE_FLAG_BACKUP_SEMANTICS is passed, so a folder
// is refused through this helper; the test that opens one calls CreateFileW itself.
HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gives each test a temporary folder of its own as drive C:. Write, Read, LinuxExists and MakeDir
// work on the Linux side with paths relative to that folder, so a test can prepare or inspect
// files without the platform calls it is checking.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  }
  std::string Root(const std::string& rel) const { return root_.Path() + "/" + rel; }
  void Write(const std::string& rel, const std::string& bytes) const { qvtest::WriteFile(Root(rel), bytes); }
  std::string Read(const std::string& rel) const { return qvtest::ReadFile(Root(rel)); }
  bool LinuxExists(const std::string& rel) const {
    struct stat st;
    // The lookup uses the exact spelling, which is how tests see the case a name really has on
    // disk. With lstat a symbolic link counts as existing even if its target is gone.
    return lstat(Root(rel).c_str(), &st) == 0;
  }
  void MakeDir(const std::string& rel) const { std::filesystem::create_directories(Root(rel)); }

  qvtest::TempDir root_;
};

// A path can come back together with an error: a missing file or folder still yields the Linux
// name it would have. The result is empty only in the cases where no Linux name can be formed,
// such as a network path, an unknown drive or a forbidden character.
TEST_F(FilesTest, MapsPlatformPathsToLinux) {
  MakeDir("Data");
  Write("Data/Model.LMD", "m");
  // Linux file systems commonly limit a name to 255 bytes, so 300 characters are too long for a
  // single component.
  const std::string longName(300, 'x');
  struct Case {
    std::u16string path;
    // When set, a missing last component is no error, but its folder must still exist. New.Txt in
    // Data gives 0 with true and ERROR_FILE_NOT_FOUND with false, while Missing\New.Txt gives
    // ERROR_PATH_NOT_FOUND even with true.
    bool forCreate;
    std::string expected;  // relative to the root; "/..." absolute; "" no path
    DWORD error;
  } cases[] = {
      {u"C:\\Data\\Model.LMD", false, "Data/Model.LMD", 0},
      {u"c:/data/MODEL.lmd", false, "Data/Model.LMD", 0},  // '/' and any case
      {u"Data\\.\\sub\\..\\Model.LMD", false, "Data/Model.LMD", 0},
      {u"\\Data\\Model.LMD", false, "Data/Model.LMD", 0},
      {u"C:\\..\\..\\Data\\Model.LMD", false, "Data/Model.LMD", 0},
      {u"C:\\Data\\Model.LMD. ", false, "Data/Model.LMD", 0},  // trailing dots and blanks go
      {u"C:\\DATA\\New.Txt", true, "Data/New.Txt", 0},        // a new name keeps its case
      {u"C:\\DATA\\New.Txt", false, "Data/New.Txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\Missing\\New.Txt", true, "Missing/New.Txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\Data\\Model.LMD\\x", false, "Data/Model.LMD/x", ERROR_PATH_NOT_FOUND},
      {u"C:\\Data\\", false, "Data/", 0},
      {u"\\\\server\\share\\x.txt", false, "", ERROR_BAD_NETPATH},
      {u"Q:\\x.txt", false, "", ERROR_PATH_NOT_FOUND},
      {u"C:\\a<b", true, "", ERROR_INVALID_NAME},
      {u"C:\\Data\\*.txt", false, "", ERROR_INVALID_NAME},
      {u"C:\\" + U(longName), true, "", ERROR_FILENAME_EXCED_RANGE},
      {u"", false, "", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // The odd start value shows that success really stores 0 and does not just leave the variable
    // alone.
    DWORD err = 12345;
    std::string got = QvPathToLinux(c.path.c_str(), c.forCreate, &err);
    // The empty case comes first, since Root("") would give the root with a slash and not "no
    // path".
    std::string want = c.expected.empty() ? "" : c.expected[0] == '/' ? c.expected : Root(c.expected);
    EXPECT_EQ(got, want) << CStringW(c.path.c_str()).ToUtf8();
    EXPECT_EQ(err, c.error) << CStringW(c.path.c_str()).ToUtf8();
  }
  // Drive Z: is the Linux root.
  DWORD err = 1;
  // Names are matched in any case on Z: too: data/model.lmd finds Data/Model.LMD.
  EXPECT_EQ(QvPathToLinux(OnZ(Root("data/model.lmd")).c_str(), false, &err), Root("Data/Model.LMD"));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QvPathToLinux(u"Z:\\", false, &err), "/");
}

TEST_F(FilesTest, MapsLinuxPathsToPlatformForm) {
  MakeDir("Data");
  EXPECT_EQ(QvPathFromLinux(Root("Data/x.txt")), CStringW(u"C:\\Data\\x.txt"));
  // The root itself keeps its backslash, as C:\, while a folder below it is given without one.
  EXPECT_EQ(QvPathFromLinux(root_.Path()), CStringW(u"C:\\"));
  // "." and ".." are folded away before the result is formed, so Data/../Data ends as C:\Data.
  EXPECT_EQ(QvPathFromLinux(root_.Path() + "/./Data/../Data"), CStringW(u"C:\\Data"));
  // A path outside the root has no place on C: and is expressed through Z:, the Linux root.
  EXPECT_EQ(QvPathFromLinux("/usr/lib"), CStringW(u"Z:\\usr\\lib"));
  EXPECT_EQ(QvPathFromLinux("/"), CStringW(u"Z:\\"));
  // A folder beside the root whose name starts like it is not inside it.
  EXPECT_EQ(QvPathFromLinux(root_.Path() + "x/y"), CStringW(OnZ(root_.Path() + "x/y").c_str()));
  // Mapping there and back gives the same path. The error pointer may be null.
  EXPECT_EQ(QvPathToLinux(QvPathFromLinux(Root("Data")), false, nullptr), Root("Data"));
}

TEST_F(FilesTest, CreationDispositions) {
  struct Case {
    DWORD disposition;
    bool existsBefore;
    bool ok;
    // The last error after the call, which also matters on success: CREATE_ALWAYS and OPEN_ALWAYS
    // report ERROR_ALREADY_EXISTS for a file that was there, although the open succeeds.
    DWORD error;
    std::string after;  // content afterwards
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, 0, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, 0, ""},
      {OPEN_EXISTING, true, true, 0, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, 0, ""},
      {TRUNCATE_EXISTING, true, true, 0, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    // The file exists as "f.bin" and is opened as "F.BIN"; a new one is made as "F.BIN".
    std::filesystem::remove(Root("f.bin"));
    // Either spelling may be left from the case before, and a leftover would be found as the
    // existing file.
    std::filesystem::remove(Root("F.BIN"));
    if (c.existsBefore) Write("f.bin", "old");
    // A successful open of a new file must set the last error to 0, which this value would reveal
    // if it stayed.
    SetLastError(12345);
    Handle h(Open(u"C:\\F.BIN", GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
    // Taken at once, before the trace and the checks below can make calls that change it.
    DWORD err = GetLastError();
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.existsBefore);
    EXPECT_EQ(h.Ok(), c.ok);
    EXPECT_EQ(err, c.error);
    // An existing file keeps its own spelling when it is opened, recreated or truncated under
    // another one; only a new file takes the spelling of the call.
    const std::string made = c.existsBefore ? "f.bin" : "F.BIN";
    EXPECT_EQ(LinuxExists(made), c.ok || c.existsBefore);
    if (LinuxExists(made)) EXPECT_EQ(Read(made), c.after);
  }
  SetLastError(0);
  EXPECT_FALSE(Handle(Open(u"C:\\nodir\\f.bin", GENERIC_WRITE, 0, CREATE_ALWAYS)).Ok());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  MakeDir("folder");
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, and the error is access denied,
  // not file not found. The call after it passes the flag and succeeds.
  EXPECT_FALSE(Handle(Open(u"C:\\folder", GENERIC_READ, FILE_SHARE_READ)).Ok());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Handle(CreateFileW(u"C:\\folder", 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)).Ok());
}

TEST_F(FilesTest, ReadWriteAndFilePointer) {
  Handle h(Open(u"C:\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(h.Ok());
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h.h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // The write left the pointer at 11, so it goes back to the start before reading.
  EXPECT_EQ(SetFilePointer(h.h, 0, nullptr, FILE_BEGIN), 0u);
  char buf[32] = {};
  ASSERT_TRUE(ReadFile(h.h, buf, 5, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "hello");
  // The file has 11 bytes, and 5 back from the end is 6. From there, 100 back would be -94, which
  // is refused and must leave the pointer at 6.
  EXPECT_EQ(SetFilePointer(h.h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h.h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h.h, 0, nullptr, FILE_CURRENT), 6u);  // unchanged by the failure
  LONG high = 1;  // 4 GiB + 2: the 64-bit form through the high half
  // The high half is both input and output. The target is 4294967298, of which the low half, 2, is
  // returned and the high half, 1, is written back.
  EXPECT_EQ(SetFilePointer(h.h, 2, &high, FILE_BEGIN), 2u);
  EXPECT_EQ(high, 1);
  LARGE_INTEGER to, pos;
  to.QuadPart = 4;
  ASSERT_TRUE(SetFilePointerEx(h.h, to, &pos, FILE_BEGIN));
  EXPECT_EQ(pos.QuadPart, 4);
  // The file is cut at the pointer, which stands at 4, so "hello world" becomes "hell". The size
  // and both reads below depend on this.
  ASSERT_TRUE(SetEndOfFile(h.h));
  // The start value must be overwritten with 0, as the size fits in the low half.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h.h, &sizeHigh), 4u);
  EXPECT_EQ(sizeHigh, 0u);
  ASSERT_TRUE(ReadFile(h.h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  OVERLAPPED ov{};
  // The offset of the structure decides where the read starts, not the file pointer at 4. Ten
  // bytes are asked for from offset 1 of "hell", and the three that remain are returned.
  ov.Offset = 1;
  ASSERT_TRUE(ReadFile(h.h, buf, 10, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "ell");
  FILETIME write{};
  ASSERT_TRUE(GetFileTime(h.h, nullptr, nullptr, &write));
  // FILETIME counts steps of 100 nanoseconds from the year 1601, so a present-day time has a high
  // half other than 0.
  EXPECT_NE(write.dwHighDateTime, 0u);
  ASSERT_TRUE(FlushFileBuffers(h.h));

  Handle ro(Open(u"C:\\rw.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  ASSERT_FALSE(ro.Ok());  // the first handle shares nothing
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The handle shares nothing, so the file can be opened again below only once it is closed.
  // Clearing the member keeps the destructor from closing it twice.
  CloseHandle(h.h);
  h.h = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // The rights belong to the handle, not to the file: this one may only read, so writing and
  // cutting fail, and the write-only handle below cannot read.
  Handle reader(Open(u"C:\\rw.bin", GENERIC_READ, FILE_SHARE_READ));
  ASSERT_TRUE(reader.Ok());
  EXPECT_FALSE(WriteFile(reader.h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(reader.h));
  Handle writer(Open(u"C:\\w.bin", GENERIC_WRITE, 0, CREATE_NEW));
  EXPECT_FALSE(ReadFile(writer.h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Sharing is checked in both directions: the second open may ask only for what the first shares,
// and must itself share what the first has. With a first handle of R|W sharing both and a second
// of R sharing only R, the reading is admitted, but the second denies the writing already held, so
// it fails.
TEST_F(FilesTest, SharingBetweenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
              SD = FILE_SHARE_DELETE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool ok;
  } cases[] = {
      {R, SR, R, SR, true},                  // readers admit readers
      {R, SR, W, SW, false},                 // readers deny writers
      {W, SW, R, SR, false},                 // the writer denies readers
      {W, SW, W, SW, true},                  // and admits writers
      {R, SR | SW, W, SR | SW, true},
      {R, SR, W, SR | SW, false},            // the second wants what the first denies
      {R | W, SR | SW, R, SR, false},        // the second denies what the first has
      {R, 0, R, SR, false},
      {0, 0, R | W, 0, true},                // an attributes-only handle takes no part
      {R | W, 0, 0, 0, true},
      {DELETE, SR | SW | SD, R, SR | SD, true},
      {DELETE, SR | SW | SD, R, SR, false},  // the second denies deletion the first has
  };
  // One file serves all the cases. Both handles close at the end of each round, so no sharing
  // state passes to the next one.
  Write("s.bin", "data");
  for (const auto& c : cases) {
    Handle first(Open(u"C:\\s.bin", c.access1, c.share1));
    ASSERT_TRUE(first.Ok());
    // Clears what the first open left, so that the error checked below comes from the second.
    SetLastError(0);
    Handle second(Open(u"C:\\s.bin", c.access2, c.share2));
    EXPECT_EQ(second.Ok(), c.ok) << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                 << c.share2;
    if (!c.ok) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  {
    // Recreating a file that a reader holds fails before anything is truncated.
    Handle reader(Open(u"C:\\s.bin", R, SR));
    EXPECT_FALSE(Handle(Open(u"C:\\s.bin", W, SR | SW, CREATE_ALWAYS)).Ok());
    EXPECT_EQ(Read("s.bin"), "data");
    // Deletion and renaming need the holder to share deletion.
    EXPECT_FALSE(DeleteFileW(u"C:\\s.bin"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(u"C:\\s.bin", u"C:\\t.bin"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(LinuxExists("s.bin"));
  }
  {
    // With deletion shared, the Linux name is gone as soon as DeleteFileW returns, even though the
    // reader is still open.
    Handle reader(Open(u"C:\\s.bin", R, SR | SD));
    EXPECT_TRUE(DeleteFileW(u"C:\\s.bin"));
    EXPECT_FALSE(LinuxExists("s.bin"));
  }
}

TEST_F(FilesTest, SharingAcrossProcesses) {
  Write("shared.dat", "x");
  const std::u16string path = u"C:\\Shared.dat";
  // Child opens while the parent holds a reader: another reader gets in, a writer does not.
  {
    Handle reader(Open(path, GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(reader.Ok());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child cannot report through the test's own checks, so it answers in its exit code: 1
      // if the writer was not refused with a sharing violation, 2 if the reader was refused, 3 for
      // both.
      int code = 0;
      HANDLE w = Open(path, GENERIC_WRITE, FILE_SHARE_WRITE);
      if (w != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) code |= 1;
      HANDLE r = Open(path, GENERIC_READ, FILE_SHARE_READ);
      if (r == INVALID_HANDLE_VALUE) code |= 2;
      // _exit leaves at once. Returning would let the child carry on with the test as a second
      // copy, and exit would flush output buffers copied from the parent.
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // Parent opens while a child holds a writer; once the child is gone the reader gets in.
  int ready[2], done[2];
  // "ready" carries the child's answer to the parent and "done" tells the child to leave. Both are
  // made before the fork so that the two processes share them.
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The answer is sent only after the open, and the child then waits on "done", so its writer is
    // certain to be held while the parent tries. The child leaves without CloseHandle: the end of
    // the process alone has to give up its share.
    HANDLE w = Open(path, GENERIC_WRITE, FILE_SHARE_WRITE);
    char c = w != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    if (read(done[0], &c, 1) != 1) _exit(4);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_FALSE(Handle(Open(path, GENERIC_READ, FILE_SHARE_READ)).Ok());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  // The child must be gone before the next open, or the writer could still be counted.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(Handle(Open(path, GENERIC_READ, FILE_SHARE_READ)).Ok());
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(FilesTest, TemporaryFiles) {
  WCHAR dir[MAX_PATH];
  DWORD len = GetTempPathW(MAX_PATH, dir);
  ASSERT_GT(len, 0u);
  EXPECT_EQ(CStringW(dir), CStringW(u"C:\\Temp\\"));
  // "C:\Temp\" has 8 characters, so success returns 8 without the NUL, and a buffer that is too
  // small returns 9 with it. The buffer is filled again afterwards, as the names below are built
  // from it.
  EXPECT_EQ(GetTempPathW(3, dir), len + 1);  // too small: the size with the NUL
  ASSERT_EQ(GetTempPathW(MAX_PATH, dir), len);

  // Builds the expected name: the first three characters of the prefix "LmDrv", the number in
  // upper-case hexadecimal without leading zeros, and ".tmp". The number 0x1A2B gives LmD1A2B.tmp.
  auto nameFor = [&](UINT u) {
    CStringW n;
    n = CStringW(dir) + u"LmD";
    char hex[8];
    snprintf(hex, sizeof hex, "%X", u);
    n += CStringW(hex);
    return n + u".tmp";
  };
  WCHAR name[MAX_PATH];
  // A number of 0 asks the call to choose one and to create the file, which must be empty and open
  // to its owner only.
  UINT first = GetTempFileNameW(dir, u"LmDrv", 0, name);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(CStringW(name), nameFor(first));
  std::string linuxPath = QvPathToLinux(name, false, nullptr);
  struct stat st;
  ASSERT_EQ(stat(linuxPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);

  // Names that are taken (in any case) are passed over and keep their contents.
  std::vector<std::string> taken;
  UINT u = first;
  for (int i = 0; i < 3; ++i) {
    // Steps to the next number within 1 to 0xFFFF: 5 gives 6, and 0xFFFF wraps to 1. 0 is never
    // reached, as it would mean "choose one".
    u = (u % 0xFFFF) + 1;
    std::string p = QvPathToLinux(nameFor(u), true, nullptr);
    // The second of the three names gets its extension in capitals, so it is taken only if the
    // check ignores case.
    if (i == 1) p = p.substr(0, p.size() - 4) + ".TMP";
    qvtest::WriteFile(p, "keep");
    taken.push_back(p);
  }
  for (int i = 0; i < 20; ++i) {
    UINT next = GetTempFileNameW(dir, u"LmDrv", 0, name);
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, first);
    // An empty file shows that the call made a new one and did not hand out a taken name, whose
    // content would be "keep".
    EXPECT_EQ(qvtest::ReadFile(QvPathToLinux(name, false, nullptr)), "");
  }
  for (const auto& p : taken) EXPECT_EQ(qvtest::ReadFile(p), "keep");

  // A given number only forms the name.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"ab", 0x1A2B, name), 0x1A2Bu);
  // The missing backslash after the folder is added, and a prefix shorter than three characters is
  // used whole.
  EXPECT_EQ(CStringW(name), CStringW(u"C:\\Temp\\ab1A2B.tmp"));
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchDir", u"x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FilesTest, FindsWithPlatformWildcards) {
  MakeDir("List/sub");
  for (const char* f : {"a.txt", "B.TXT", "c.tx", "README", "d.txt.bak"}) Write(std::string("List/") + f, "12345");
  // The link points to the folder that contains it. A search must list it as one entry and not go
  // into it.
  std::filesystem::create_directory_symlink(Root("List"), Root("List/loop"));
  // Collects the names in the order the search returns them. A failed search gives an empty list,
  // which is what the mask that matches nothing expects.
  auto list = [](const std::u16string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(CStringW(fd.cFileName).ToUtf8());
    while (FindNextFileW(h, &fd));
    // The end of a search is told from a failure only by the last error, so it is checked before
    // FindClose can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using V = std::vector<std::string>;
  // The order is part of the check: "." and ".." first, then the names sorted without regard to
  // case, so B.TXT stands between a.txt and c.tx.
  const V all = {".", "..", "a.txt", "B.TXT", "c.tx", "d.txt.bak", "loop", "README", "sub"};
  // "*.*" also matches names without a dot, such as README, while "*." matches only those. A "?"
  // at the end may stand for nothing, so "?.tx?" takes c.tx as well as a.txt.
  struct Case {
    std::u16string mask;
    V names;
  } cases[] = {
      {u"*", all},
      {u"*.*", all},
      {u"*.txt", {"a.txt", "B.TXT"}},
      {u"*.TXT", {"a.txt", "B.TXT"}},
      {u"*.", {".", "..", "loop", "README", "sub"}},
      {u"?.tx?", {"a.txt", "B.TXT", "c.tx"}},
      {u"readme", {"README"}},
      {u"*.bak", {"d.txt.bak"}},
      {u"x*", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list(u"C:\\list\\" + c.mask), c.names) << CStringW(c.mask.c_str()).ToUtf8();

  WIN32_FIND_DATAW fd;
  SetLastError(0);
  // A mask without a match and a folder that does not exist fail with different errors.
  EXPECT_EQ(FindFirstFileW(u"C:\\List\\x*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"C:\\NoSuch\\*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A drive's root has no "." and "..".
  V root = list(u"C:\\*");
  EXPECT_TRUE(std::find(root.begin(), root.end(), ".") == root.end());
  EXPECT_TRUE(std::find(root.begin(), root.end(), "List") != root.end());

  // A search for a plain name returns that entry itself. A link to a folder is reported as a
  // folder and a reparse point, with the symlink tag in dwReserved0, and folders have size 0.
  struct Attr {
    std::u16string path;
    DWORD attributes;
    DWORD size;
  } attrs[] = {
      {u"C:\\List\\sub", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\List\\loop", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
      {u"C:\\List\\a.txt", FILE_ATTRIBUTE_ARCHIVE, 5},
  };
  for (const auto& a : attrs) {
    Handle h(FindFirstFileW(a.path.c_str(), &fd));
    ASSERT_NE(h.h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, a.attributes);
    EXPECT_EQ(fd.nFileSizeLow, a.size);
    EXPECT_EQ(fd.dwReserved0, (a.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? IO_REPARSE_TAG_SYMLINK : 0u);
    EXPECT_EQ(GetFileAttributesW(a.path.c_str()), a.attributes);
  }
}

// The matcher is called on strings alone, so no root folder is set up. A "?" stands for one
// character, or for none before a dot or at the end: "a?" matches "a" but not "abc". The mask must
// cover the whole name, which is why "*a*b" refuses "xaYbc", and case is ignored beyond ASCII too.
TEST(FileMaskTest, MatchesLikeThePlatform) {
  struct Case {
    const char16_t* mask;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"file?.txt", u"file.txt", true},  {u"file?.txt", u"file1.txt", true}, {u"a?", u"a", true},
      {u"a?", u"abc", false},             {u"*.tx?", u"a.tx", true},          {u"*.txt", u"a.txt.bak", false},
      {u"*.txt", u"a.b.TXT", true},       {u"*.", u"a.b", false},             {u".*", u".profile", true},
      {u"*a*b", u"xaYbc", false},          {u"*a*b", u"xayb", true},           {u"abc", u"ABC", true},
      {u"\u00e9*", u"\u00c9t\u00e9", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QvMatchFileMask(c.mask, c.name), c.match)
        << CStringW(c.mask).ToUtf8() << " ~ " << CStringW(c.name).ToUtf8();
}

TEST_F(FilesTest, FolderQueriesAndBufferProtocols) {
  MakeDir("Data");
  Write("Data/file.txt", "x");
  // The folder is found in any case and kept as it was typed, without the final backslash: later
  // queries give "c:\data", not "C:\Data".
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\data\\"));
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 8u);  // "c:\data" and the NUL
  // The text has 7 characters. A buffer of 7 lacks room for the NUL, so the needed size, 8, is
  // returned; a buffer of 8 is enough, and the length without the NUL, 7, comes back.
  EXPECT_EQ(GetCurrentDirectoryW(7, buf), 8u);
  EXPECT_EQ(GetCurrentDirectoryW(8, buf), 7u);
  EXPECT_EQ(CStringW(buf), CStringW(u"c:\\data"));
  EXPECT_EQ(QvPathToLinux(u"file.txt", false, nullptr), Root("Data/file.txt"));

  LPWSTR part = nullptr;
  // The path is worked out as text: neither x nor y.txt exists. "c:\data\y.txt" has 13 characters,
  // and the part pointer is set to the last name inside the buffer. With a buffer of 5 the answer
  // is 14, counting the NUL.
  EXPECT_EQ(GetFullPathNameW(u"x\\..\\y.txt", MAX_PATH, buf, &part), 13u);
  EXPECT_EQ(CStringW(buf), CStringW(u"c:\\data\\y.txt"));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(CStringW(part), CStringW(u"y.txt"));
  EXPECT_EQ(GetFullPathNameW(u"y.txt", 5, buf, &part), 14u);
  // ".." removes a folder below the share, and the server and share stay in front. The part
  // pointer may be null.
  EXPECT_EQ(GetFullPathNameW(u"\\\\srv\\share\\a\\..\\b", MAX_PATH, buf, nullptr), 13u);
  EXPECT_EQ(CStringW(buf), CStringW(u"\\\\srv\\share\\b"));
  // Only "\\?\" with backslashes is the long form; "\\?/" names a server "?", which cannot
  // be, so normalising never turns a path into a long-form one.
  SetLastError(0);
  EXPECT_EQ(GetFullPathNameW(u"\\\\?/C:\\tmp\\a.", MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Data\\file.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Nope"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // These two calls take the buffer before its size, the reverse of GetCurrentDirectoryW, but
  // follow the same rule: 10 characters on success, 11 with the NUL when the buffer is too small.
  EXPECT_EQ(GetWindowsDirectoryW(buf, 3), 11u);
  EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(CStringW(buf), CStringW(u"C:\\Windows"));
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(CStringW(buf), CStringW(u"C:\\Windows\\System32"));

  // The folder has to be missing first, or its presence afterwards would not show that
  // CSIDL_FLAG_CREATE made it.
  std::filesystem::remove_all(Root("ProgramData"));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buf), S_OK);
  EXPECT_EQ(CStringW(buf), CStringW(u"C:\\ProgramData"));
  EXPECT_TRUE(LinuxExists("ProgramData"));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buf), S_OK);
  CStringW docs(buf);
  // The user's name in the middle differs between machines, so only the 9 characters before it and
  // the 10 after it are compared.
  EXPECT_EQ(docs.Left(9), CStringW(u"C:\\Users\\"));
  EXPECT_EQ(docs.Right(10), CStringW(u"\\Documents"));
  EXPECT_EQ(GetFileAttributesW(docs), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  LPITEMIDLIST pidl = nullptr;
  // The way through an item list must lead to the same path as the direct query. The caller owns
  // the list and frees it with ILFree.
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &pidl), S_OK);
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, buf));
  EXPECT_EQ(CStringW(buf), docs);
  ILFree(pidl);
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x77, nullptr, 0, buf), E_INVALIDARG);
}

TEST_F(FilesTest, AttributesFoldersCopyAndMove) {
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\none\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\DIR", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is created; a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  Write("Dir/f.txt", "abc");

  // The read-only attribute refuses writing and deletion.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Dir\\f.txt", FILE_ATTRIBUTE_READONLY));
  // A regular file reports the archive attribute although only read-only was set. Setting
  // FILE_ATTRIBUTE_NORMAL below takes read-only away again, which the later copying, moving and
  // deleting need.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Dir\\f.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(Handle(Open(u"C:\\Dir\\f.txt", GENERIC_WRITE, 0)).Ok());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(u"C:\\Dir\\f.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Dir\\f.txt", FILE_ATTRIBUTE_NORMAL));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Dir\\f.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeLow, 3u);

  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Dir"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Dir\\f.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

  // Copying.
  Write("Dir/g.txt", "old");
  // TRUE means fail if the target exists, and G.TXT counts as the existing g.txt. With FALSE the
  // content is replaced and the file keeps the name g.txt.
  EXPECT_FALSE(CopyFileW(u"C:\\Dir\\f.txt", u"C:\\Dir\\G.TXT", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(Read("Dir/g.txt"), "old");
  ASSERT_TRUE(CopyFileW(u"C:\\Dir\\f.txt", u"C:\\Dir\\G.TXT", FALSE));
  EXPECT_EQ(Read("Dir/g.txt"), "abc");
  // The two paths differ only in case and name one file. Emptying the target before reading the
  // source would lose the content, so the copy must be refused with "abc" intact.
  EXPECT_FALSE(CopyFileW(u"C:\\Dir\\f.txt", u"C:\\dir\\F.txt", FALSE));  // onto itself
  EXPECT_EQ(Read("Dir/f.txt"), "abc");
  EXPECT_FALSE(CopyFileW(u"C:\\Dir\\none.txt", u"C:\\Dir\\h.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A copy whose source is missing must not leave an empty target behind.
  EXPECT_FALSE(LinuxExists("Dir/h.txt"));

  // Moving.
  EXPECT_FALSE(MoveFileW(u"C:\\Dir\\f.txt", u"C:\\Dir\\g.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Without the flag the existing target stops the move, as just checked; with it, g.txt is
  // replaced.
  ASSERT_TRUE(MoveFileExW(u"C:\\Dir\\f.txt", u"C:\\Dir\\g.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(LinuxExists("Dir/f.txt"));
  // The target name is found as the source itself, so it must not count as an existing file that
  // blocks the move.
  ASSERT_TRUE(MoveFileW(u"C:\\Dir\\g.txt", u"C:\\Dir\\G.Txt"));  // a change of case only
  EXPECT_TRUE(LinuxExists("Dir/G.Txt"));
  EXPECT_FALSE(LinuxExists("Dir/g.txt"));
  ASSERT_TRUE(DeleteFileW(u"C:\\dir\\g.txt"));
  EXPECT_FALSE(DeleteFileW(u"C:\\dir\\g.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\dir"));
  EXPECT_FALSE(LinuxExists("Dir"));
}

}  // namespace

namespace {

// Opens a FIFO on a thread of its own. An open that waits for the FIFO's other end is reported
// and then released by opening that end, so that a regression fails instead of hanging.
std::pair<HANDLE, DWORD> OpenFifoWithoutWaiting(const std::u16string& path, const std::string& linuxPath,
                                                DWORD access) {
  // The handle and its error travel together. The platform keeps the last error per thread, so it
  // must be read on the thread that did the open.
  std::promise<std::pair<HANDLE, DWORD>> opened;
  std::future<std::pair<HANDLE, DWORD>> answer = opened.get_future();
  // The lambda uses the locals and parameters by reference, so the thread has to be joined before
  // this function returns.
  std::thread opener([&] {
    HANDLE h = Open(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE);
    opened.set_value({h, GetLastError()});
  });
  const bool waited = answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
  // On Linux, opening a FIFO for both reading and writing does not wait and counts as either end,
  // so it frees a waiting reader as well as a waiting writer. It is closed only after the join, so
  // that the waiting open can finish first.
  int release = waited ? open(linuxPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
  opener.join();
  if (release >= 0) close(release);
  EXPECT_FALSE(waited) << "the open waited for the other end of the FIFO";
  return answer.get();
}

}  // namespace

TEST_F(FilesTest, PipesAndDevicesOpenWithoutWaitingAndSayWhatTheyAre) {
  ASSERT_EQ(mkfifo(Root("fifo").c_str(), 0600), 0);
  {
    // A reader without a writer: opened at once, a pipe, and its read ends at once with nothing.
    Handle reader(OpenFifoWithoutWaiting(u"C:\\fifo", Root("fifo"), GENERIC_READ).first);
    ASSERT_TRUE(reader.Ok());
    EXPECT_EQ(GetFileType(reader.h), static_cast<DWORD>(FILE_TYPE_PIPE));
    char buf[4];
    DWORD got = 99;
    // With no writer on the FIFO the read meets the end of the data, which is success with a count
    // of 0. The start value 99 shows that the count is really written.
    EXPECT_TRUE(ReadFile(reader.h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
  }
  {
    // A writer without a reader is refused at once rather than made its own reader.
    auto [h, error] = OpenFifoWithoutWaiting(u"C:\\fifo", Root("fifo"), GENERIC_WRITE);
    // Takes over the handle so that it is closed if the open succeeds against expectation. The
    // error comes from the pair, as this thread's own last error says nothing about that open.
    Handle writer(h);
    EXPECT_FALSE(writer.Ok());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  }
  {
    // With a reader there, the bytes written reach it.
    int readEnd = open(Root("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // This end must be open before the writer, which would otherwise be refused as above.
    // O_NONBLOCK lets it open without a writer.
    ASSERT_GE(readEnd, 0);
    Handle writer(OpenFifoWithoutWaiting(u"C:\\fifo", Root("fifo"), GENERIC_WRITE).first);
    ASSERT_TRUE(writer.Ok());
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(writer.h, "abc", 3, &put, nullptr));
    char buf[8] = {};
    // The bytes are already in the FIFO when WriteFile returns, so this read finds them at once.
    // The buffer starts as zeros, which ends the text for the comparison.
    EXPECT_EQ(read(readEnd, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    close(readEnd);
  }
  // A character device is one, and CREATE_ALWAYS does not try to cut it; a file is a disk file.
  Handle device(Open(OnZ("/dev/null"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS));
  ASSERT_TRUE(device.Ok());
  EXPECT_EQ(GetFileType(device.h), static_cast<DWORD>(FILE_TYPE_CHAR));
  Write("plain.bin", "x");
  Handle plain(Open(u"C:\\plain.bin", GENERIC_READ, FILE_SHARE_READ));
  EXPECT_EQ(GetFileType(plain.h), static_cast<DWORD>(FILE_TYPE_DISK));
}
