// The installed template root: made under a file lock, keyed by the driver files and qvprint.
#include "tests/support/InstalledRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace qvtest {

namespace {

// Holds an exclusive lock on a file while it lives.
class CFileLock {
 public:
  // Waits until the current holder lets go. The lock belongs to this open of the file, so two
  // objects in one process exclude each other too, and O_CLOEXEC keeps a program run meanwhile
  // from inheriting it.
  explicit CFileLock(const std::string& path) : m_fd(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~CFileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// One line per file: its name, size and modification time; a changed file changes the text.
void AppendFileStamp(const fs::path& file, std::string& out) {
  struct stat st;
  // A file that is missing adds no line, so its later appearance changes the stamp as well.
  if (::stat(file.c_str(), &st) != 0) return;
  out += file.filename().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "\n";
}

std::string TemplateStamp() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(DriverDir(), ec))
    if (e.is_regular_file(ec)) files.push_back(e.path());
  // Directory order is unspecified; unsorted, the same files could give a different stamp and
  // force a needless install.
  std::sort(files.begin(), files.end());
  std::string stamp;
  for (const fs::path& f : files) AppendFileStamp(f, stamp);
  AppendFileStamp(fs::path(QV_BINARY_DIR) / "bin" / "qvprint", stamp);
  AppendFileStamp(fs::path(QV_BINARY_DIR) / "lib" / "libqvwin.so", stamp);
  return stamp;
}

// Lets a caller report and return false in one statement; `why` may be null.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool CopyInstalledRoot(const std::string& root, std::string* why) {
  const fs::path cache = fs::path(QV_BINARY_DIR) / "test-cache";
  const fs::path templ = cache / "installed-root";
  std::error_code ec;
  fs::create_directories(cache, ec);
  CFileLock lock((cache / "installed-root.lock").string());
  if (!lock.Held()) return Fail(why, "cannot lock " + cache.string());
  const std::string stamp = TemplateStamp();
  const fs::path stampFile = cache / "installed-root.stamp";
  if (ReadFile(stampFile.string()) != stamp || !fs::is_directory(templ, ec)) {
    // The stamp goes first and is written back only after the install succeeded, so a run that
    // stops halfway leaves no stamp vouching for a partial template.
    fs::remove(stampFile, ec);
    fs::remove_all(templ, ec);
    const std::string log = (cache / "installed-root").string();
    const SProgramRun run = RunProgram({QV_BINARY_DIR "/bin/qvprint", "--root", templ.string(), "install"},
                                       log + ".out", log + ".err");
    if (!run.Succeeded()) return Fail(why, "qvprint install failed: " + ReadFile(log + ".err"));
    WriteFile(stampFile.string(), stamp);
  }
  fs::create_directories(root, ec);
  // The lock is still held here, so no other process can remove the template during the copy.
  // Existing files are not overwritten: one already in `root` under the same name makes the copy
  // fail. This call also resets `ec`, so only its own outcome is checked below.
  fs::copy(templ, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return Fail(why, "cannot copy " + templ.string() + " to " + root + ": " + ec.message());
  return true;
}

}  // namespace qvtest
