// A user's own folder inside a shared folder, and its files, opened relative to open handles
// without following links.
#include "platform/files/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/files/Paths.h"

namespace {

constexpr size_t kMaxNameChars = 100;

// A descriptor closed when the holder goes.
class CFd {
 public:
  explicit CFd(int fd = -1) : fd_(fd) {}
  ~CFd() {
    if (fd_ >= 0) close(fd_);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  CFd(CFd&& other) noexcept : fd_(other.Release()) {}
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Makes the folders of an absolute Linux path that are missing, each open to its owner's group
// and others for reading only.
int MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    if (mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// The folder error of a failed open: a link or something other than a folder is refused.
DWORD OpenError(int e) {
  return e == ELOOP || e == ENOTDIR || e == EMLINK ? ERROR_CANT_ACCESS_FILE : QvErrnoToError(e);
}

DWORD WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? QvErrnoToError(errno) : ERROR_WRITE_FAULT;
    done += static_cast<size_t>(n);
  }
  return ERROR_SUCCESS;
}

// Whether an entry of a folder stands as its owner made it, for a user who trusts only root and
// itself: the entry is root's or the user's, and its folder lets nobody else replace it (others
// may not write there, or the sticky bit keeps them to their own entries).
bool Trusted(const struct stat& entry, const struct stat& folder, uid_t self) {
  if (entry.st_uid != 0 && entry.st_uid != self) return false;
  return !(folder.st_mode & (S_IWGRP | S_IWOTH)) || (folder.st_mode & S_ISVTX);
}

// Opens an absolute Linux folder path from the root down, one component at a time, following a
// link only where neither it nor a folder before it could have been planted or replaced by a user
// other than root and the caller. ERROR_CANT_ACCESS_FILE where one could, else the error of the
// component that failed.
DWORD OpenTrustedFolder(const std::string& path, int* out) {
  *out = -1;
  const uid_t self = geteuid();
  std::vector<CFd> walked;  // the folders from the root down, for ".."
  walked.emplace_back(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (walked.back().Get() < 0) return QvErrnoToError(errno);
  // The components still to walk, the next last.
  std::vector<std::string> pending;
  const auto push = [&pending](const std::string& text) {
    std::vector<std::string> parts;
    for (size_t at = 0; at <= text.size();) {
      size_t end = text.find('/', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) parts.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  if (path.empty() || path[0] != '/') return ERROR_PATH_NOT_FOUND;
  push(path);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (walked.size() > 1) walked.pop_back();
      continue;
    }
    const int at = walked.back().Get();
    struct stat folder {}, entry {};
    if (fstat(at, &folder) != 0) return QvErrnoToError(errno);
    if (fstatat(at, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? ERROR_PATH_NOT_FOUND : QvErrnoToError(errno);
    if (!Trusted(entry, folder, self)) return ERROR_CANT_ACCESS_FILE;
    if (S_ISLNK(entry.st_mode)) {
      if (++links > 40) return ERROR_CANT_ACCESS_FILE;
      std::string target(PATH_MAX, '\0');
      const ssize_t n = readlinkat(at, name.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<size_t>(n) >= target.size()) return ERROR_CANT_ACCESS_FILE;
      target.resize(static_cast<size_t>(n));
      if (target[0] == '/') walked.resize(1);
      push(target);
      continue;
    }
    if (!S_ISDIR(entry.st_mode)) return ERROR_PATH_NOT_FOUND;
    CFd next(openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (next.Get() < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : OpenError(errno);
    // What was opened is what was checked, not a folder swapped in meanwhile.
    if (fstat(next.Get(), &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino)
      return ERROR_CANT_ACCESS_FILE;
    walked.emplace_back(next.Release());
  }
  *out = openat(walked.back().Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*out < 0) return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : QvErrnoToError(errno);
  return ERROR_SUCCESS;
}

}  // namespace

QvPrivateFolder::~QvPrivateFolder() {
  if (fd_ >= 0) close(fd_);
}

bool QvPrivateFolder::IsPlainName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxNameChars || !QvIsValidPlatformName(name)) return false;
  if (name.front() == u'.' || name.back() == u'.' || name.back() == u' ') return false;
  return true;
}

bool QvPrivateFolder::LinuxName(std::u16string_view name, std::string& out) const {
  if (!IsPlainName(name) || !QvNameToLinux(name, out)) return false;
  // A name missing exactly is the file of that name ignoring case (the smallest by byte order
  // when several differ only in case), as paths are: one file, whatever case names it. The
  // folder's own new files (beginning with '.') are never taken.
  struct stat st;
  if (fd_ < 0 || fstatat(fd_, out.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return true;
  const int listed = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return true;
  DIR* d = fdopendir(listed);
  if (!d) {
    close(listed);
    return true;
  }
  const std::u16string wanted(name);
  std::string found;
  while (const struct dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.empty() || n[0] == '.') continue;
    if (QvCompareNoCase(QvNameFromLinux(n).c_str(), wanted.c_str()) != 0) continue;
    if (found.empty() || n < found) found = n;
  }
  closedir(d);
  if (!found.empty()) out = found;
  return true;
}

DWORD QvPrivateFolder::Open(LPCWSTR shared, std::u16string_view user) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::string userName;
  if (!LinuxName(user, userName)) return ERROR_INVALID_NAME;
  DWORD err = 0;
  std::string sharedPath = QvPathToLinux(shared, false, &err);
  if (sharedPath.empty()) return err ? err : ERROR_PATH_NOT_FOUND;
  while (sharedPath.size() > 1 && sharedPath.back() == '/') sharedPath.pop_back();
  if (const int e = MakeParents(sharedPath)) return QvErrnoToError(e);

  const bool made = mkdir(sharedPath.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) return QvErrnoToError(errno);
  CFd folder(open(sharedPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.Get() < 0) return OpenError(errno);
  if (made && fchmod(folder.Get(), 01777) != 0) return QvErrnoToError(errno);
  struct stat st;
  if (fstat(folder.Get(), &st) != 0) return QvErrnoToError(errno);
  const uid_t self = geteuid();
  // Only the administrator's or the user's own shared folder, and one where others may make
  // entries only when nobody can take away another's.
  if (!S_ISDIR(st.st_mode) || (st.st_uid != 0 && st.st_uid != self) ||
      ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)))
    return ERROR_CANT_ACCESS_FILE;

  if (mkdirat(folder.Get(), userName.c_str(), 0700) != 0 && errno != EEXIST) return QvErrnoToError(errno);
  CFd own(openat(folder.Get(), userName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (own.Get() < 0) return OpenError(errno);
  if (fstat(own.Get(), &st) != 0) return QvErrnoToError(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != self || (st.st_mode & (S_IWGRP | S_IWOTH))) return ERROR_CANT_ACCESS_FILE;
  fd_ = own.Release();
  return ERROR_SUCCESS;
}

DWORD QvPrivateFolder::Lock() const {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  while (flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) return QvErrnoToError(errno);
  return ERROR_SUCCESS;
}

int QvPrivateFolder::OpenChecked(const std::string& name, int access, DWORD* error) const {
  // Not blocking, so that a FIFO opens at once and is then refused as no regular file.
  CFd fd(openat(fd_, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) {
    *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : OpenError(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) {
    *error = QvErrnoToError(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
    *error = ERROR_CANT_ACCESS_FILE;
    return -1;
  }
  *error = ERROR_SUCCESS;
  return fd.Release();
}

DWORD QvPrivateFolder::Read(std::u16string_view name, size_t limit, std::string& bytes) const {
  bytes.clear();
  std::string file;
  if (!LinuxName(name, file)) return ERROR_INVALID_NAME;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  DWORD error = 0;
  CFd fd(OpenChecked(file, O_RDONLY, &error));
  if (fd.Get() < 0) return error;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd.Get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return QvErrnoToError(errno);
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      bytes.clear();
      return ERROR_FILE_TOO_LARGE;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return ERROR_SUCCESS;
}

DWORD QvPrivateFolder::OpenToRead(std::u16string_view name, const std::vector<uid_t>& owners, int* out) const {
  *out = -1;
  std::string file;
  if (!LinuxName(name, file)) return ERROR_INVALID_NAME;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  CFd fd(openat(fd_, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return ERROR_FILE_NOT_FOUND;
    return errno == ELOOP ? ERROR_CANT_RESOLVE_FILENAME : OpenError(errno);
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return QvErrnoToError(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_CANT_ACCESS_FILE;
  const bool owned = st.st_uid == geteuid() || std::find(owners.begin(), owners.end(), st.st_uid) != owners.end();
  if (!owned || st.st_nlink != 1) return ERROR_CANT_RESOLVE_FILENAME;
  *out = fd.Release();
  return ERROR_SUCCESS;
}

DWORD QvPrivateFolder::CheckReadable(std::u16string_view name, size_t limit) const {
  std::string file;
  if (!LinuxName(name, file)) return ERROR_INVALID_NAME;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  DWORD error = 0;
  CFd fd(OpenChecked(file, O_RDONLY, &error));
  if (fd.Get() < 0) return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return QvErrnoToError(errno);
  return static_cast<uint64_t>(st.st_size) > limit ? ERROR_FILE_TOO_LARGE : ERROR_SUCCESS;
}

DWORD QvPrivateFolder::CheckWritable(std::u16string_view name) const {
  std::string file;
  if (!LinuxName(name, file)) return ERROR_INVALID_NAME;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  struct stat st;
  if (fstat(fd_, &st) != 0) return QvErrnoToError(errno);
  // The owner's right counts even for the administrator, whom the file system would let write.
  if (!(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  if (faccessat(fd_, ".", W_OK, AT_EACCESS) != 0) return QvErrnoToError(errno);
  if (fstatat(fd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ERROR_SUCCESS : QvErrnoToError(errno);
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) return ERROR_CANT_ACCESS_FILE;
  if (!(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD QvPrivateFolder::OpenFolderOf(LPCWSTR path, std::u16string& name) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  name.clear();
  DWORD err = 0;
  const std::string linuxPath = QvPathToLinux(path, false, &err);
  if (linuxPath.empty()) return err ? err : ERROR_PATH_NOT_FOUND;
  const size_t slash = linuxPath.rfind('/');
  if (slash == std::string::npos || slash + 1 == linuxPath.size()) return ERROR_INVALID_NAME;
  const std::string folder = slash == 0 ? std::string("/") : linuxPath.substr(0, slash);
  int fd = -1;
  if (const DWORD error = OpenTrustedFolder(folder, &fd)) return error;
  fd_ = fd;
  name = QvNameFromLinux(linuxPath.substr(slash + 1));
  return ERROR_SUCCESS;
}

QvFileReplacement::~QvFileReplacement() { Drop(); }

void QvFileReplacement::Drop() {
  if (fd_ >= 0) {
    close(fd_);
    unlinkat(folder_, temp_.c_str(), 0);
  }
  if (folder_ >= 0) close(folder_);
  fd_ = folder_ = -1;
}

DWORD QvFileReplacement::Write(const void* bytes, size_t count) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  return WriteAll(fd_, std::string_view(static_cast<const char*>(bytes), count));
}

DWORD QvFileReplacement::Commit(QvDurability durability) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  const bool synced = durability == QvDurability::Synced;
  DWORD error = ERROR_SUCCESS;
  // The content is on the disk before the name: never a name there whose content is not.
  if (fsync(fd_) != 0) error = QvErrnoToError(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && !error) error = QvErrnoToError(errno);
  if (!error && renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) error = QvErrnoToError(errno);
  if (error) unlinkat(folder_, temp_.c_str(), 0);
  else if (synced) fsync(folder_);
  close(folder_);
  folder_ = -1;
  return error;
}

DWORD QvPrivateFolder::BeginReplace(std::u16string_view name, QvFileReplacement& out) const {
  out.Drop();
  if (const DWORD checked = CheckWritable(name)) return checked;
  std::string file;
  LinuxName(name, file);
  static std::atomic<uint32_t> serial{static_cast<uint32_t>(time(nullptr))};
  std::string temp;
  CFd made;
  for (int attempt = 0; attempt < 100 && made.Get() < 0; ++attempt) {
    temp = "." + file + "." + std::to_string(getpid()) + "." + std::to_string(serial.fetch_add(1));
    made.Reset(openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.Get() < 0 && errno != EEXIST) return QvErrnoToError(errno);
  }
  if (made.Get() < 0) return ERROR_FILE_EXISTS;
  out.folder_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (out.folder_ < 0) {
    unlinkat(fd_, temp.c_str(), 0);
    return QvErrnoToError(errno);
  }
  out.fd_ = made.Release();
  out.temp_ = temp;
  out.name_ = file;
  return ERROR_SUCCESS;
}

DWORD QvPrivateFolder::Replace(std::u16string_view name, std::string_view bytes, QvDurability durability) const {
  QvFileReplacement replacement;
  if (const DWORD error = BeginReplace(name, replacement)) return error;
  if (const DWORD error = replacement.Write(bytes.data(), bytes.size())) return error;
  return replacement.Commit(durability);
}

DWORD QvPrivateFolder::SyncNames() const {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  return fsync(fd_) != 0 ? QvErrnoToError(errno) : ERROR_SUCCESS;
}

DWORD QvPrivateFolder::Append(std::u16string_view name, std::string_view bytes) const {
  if (const DWORD checked = CheckWritable(name)) return checked;
  std::string file;
  LinuxName(name, file);
  DWORD error = 0;
  CFd fd(OpenChecked(file, O_WRONLY | O_APPEND, &error));
  if (fd.Get() < 0 && error == ERROR_FILE_NOT_FOUND) {
    fd.Reset(openat(fd_, file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    error = fd.Get() < 0 ? (errno == EEXIST ? ERROR_CANT_ACCESS_FILE : QvErrnoToError(errno)) : ERROR_SUCCESS;
  }
  if (fd.Get() < 0) return error;
  return WriteAll(fd.Get(), bytes);
}
