// The layer's file system: file handles with sharing between handles and processes, attributes,
// folders, copy/move/delete, searches, temporary files and the platform's folder queries.
#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/files/Paths.h"

namespace {

// Access and sharing bits: the same values as FILE_SHARE_READ/WRITE/DELETE.
constexpr DWORD kRead = FILE_SHARE_READ;
constexpr DWORD kWrite = FILE_SHARE_WRITE;
constexpr DWORD kDelete = FILE_SHARE_DELETE;
// Serves as "every kind of access" and also as the mask of valid sharing bits: CreateFileW refuses
// a share mode with a bit outside it.
constexpr DWORD kAllBits = kRead | kWrite | kDelete;

// ---------------------------------------------------------------------------------------------
// Sharing through open-file-description locks. Far past any data, byte kGuard serialises the
// check-and-take of one open, bytes 1-3 say "a handle has read/write/delete access" and bytes
// 4-6 "a handle denies read/write/delete"; each handle holds shared locks on its bytes. An open
// with access A conflicts with a handle that denies A, and an open that denies S conflicts with
// a handle that has S. A handle whose descriptor can take write locks checks first and then
// takes its bytes, all under the exclusive guard; a read-only descriptor (which can take only
// shared locks) takes its bytes first and checks after, under the shared guard: either way no
// two conflicting handles can both succeed.
constexpr off_t kLockBase = static_cast<off_t>(1) << 62;
constexpr int kGuard = 0;
// Expects exactly one bit, since whatever is not read or write falls through to slot 3. The
// matching deny slot lies three further on, so write is 2 for "has" and 5 for "denies".
int HasSlot(DWORD bit) { return bit == kRead ? 1 : bit == kWrite ? 2 : 3; }
int DenySlot(DWORD bit) { return HasSlot(bit) + 3; }

// Returns 0 or the errno value, retrying when a signal interrupts the call. These locks belong to
// the open file description, so two opens within one process conflict as two processes would. The
// structure is zeroed because the kernel requires a zero l_pid for these commands.
int OfdLock(int fd, short type, int slot, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + slot;
  fl.l_len = 1;
  int r;
  do {
    r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// Asks whether a write lock could be placed, since that conflicts with shared locks as well. The
// descriptor's own locks are not reported, so a handle does not conflict with itself. When the
// query fails, the byte counts as free.
bool HeldByOther(int fd, int slot) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + slot;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Checks both directions for each kind of access. Example: a new open for reading that shares only
// reading meets a writer that shares everything. Nobody denies reading, but slot 2 (has write) is
// held and the new open does not share writing, so it conflicts.
bool ShareConflict(int fd, DWORD access, DWORD share) {
  for (DWORD bit : {kRead, kWrite, kDelete}) {
    if ((access & bit) && HeldByOther(fd, DenySlot(bit))) return true;
    if (!(share & bit) && HeldByOther(fd, HasSlot(bit))) return true;
  }
  return false;
}

// Frees the six access and deny bytes but not the guard, which AcquireShare drops itself.
// Unlocking a byte that is not held does no harm, so this also cleans up after a partly finished
// PlaceShare.
void ReleaseShare(int fd) {
  for (int slot = 1; slot <= 6; ++slot) OfdLock(fd, F_UNLCK, slot, false);
}

// The locks are shared ones, so many handles can mark the same byte. On an error the bytes taken
// so far stay locked, and the caller has to release them.
int PlaceShare(int fd, DWORD access, DWORD share) {
  for (DWORD bit : {kRead, kWrite, kDelete}) {
    if (access & bit)
      if (int e = OfdLock(fd, F_RDLCK, HasSlot(bit), false)) return e;
    if (!(share & bit))
      if (int e = OfdLock(fd, F_RDLCK, DenySlot(bit), false)) return e;
  }
  return 0;
}

// Takes the sharing locks of a new handle; 0 or ERROR_SHARING_VIOLATION. A file system without
// locks leaves the sharing unenforced.
DWORD AcquireShare(int fd, DWORD access, DWORD share, bool writableFd) {
  // A handle opened without read, write or delete access takes no part in sharing: it is not
  // checked and it denies nothing.
  if (!(access & kAllBits)) return 0;
  // An exclusive lock needs a descriptor open for writing, hence the choice by writableFd. This
  // call waits, which is acceptable because the guard is held just for the few calls below.
  if (OfdLock(fd, writableFd ? F_WRLCK : F_RDLCK, kGuard, true) != 0) return 0;
  DWORD result = 0;
  if (writableFd) {
    if (ShareConflict(fd, access, share))
      result = ERROR_SHARING_VIOLATION;
    else if (PlaceShare(fd, access, share) != 0)
      ReleaseShare(fd);
  } else {
    // Read-only opens can be under the shared guard together, so each shows its own bytes before
    // it looks for others. If two conflicting ones overlap, at worst both see the other and both
    // fail. Checking first would let both pass.
    if (PlaceShare(fd, access, share) != 0) {
      ReleaseShare(fd);
    } else if (ShareConflict(fd, access, share)) {
      ReleaseShare(fd);
      result = ERROR_SHARING_VIOLATION;
    }
  }
  // The guard is dropped, but the access and deny bytes stay locked until the descriptor is
  // closed; that is what keeps the sharing in force for the life of the handle.
  OfdLock(fd, F_UNLCK, kGuard, false);
  return result;
}

// A descriptor that holds delete access (sharing everything) while a file is deleted or
// renamed, so that handles that deny deletion stop it. -1 when the file cannot be opened for
// that (a link, an unreadable file): the operation then goes ahead unchecked.
class DeleteAccess {
 public:
  explicit DeleteAccess(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The path may change between lstat and this open: O_NOFOLLOW refuses a link put in its place,
    // and O_NONBLOCK keeps a FIFO from blocking the call.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  }
  ~DeleteAccess() {
    if (fd_ >= 0) close(fd_);
  }
  DeleteAccess(const DeleteAccess&) = delete;
  DeleteAccess& operator=(const DeleteAccess&) = delete;
  // Asks for delete access while sharing everything, so it conflicts only with handles that deny
  // deletion. The locks last until the destructor closes the descriptor, so the object must
  // outlive the unlink or rename it protects.
  DWORD Acquire() { return fd_ < 0 ? 0 : AcquireShare(fd_, kDelete, kAllBits, false); }

 private:
  int fd_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Status of Linux paths.
struct Info {
  uint32_t mode = 0;
  uint64_t size = 0;
  uint64_t nlink = 0;
  uint64_t dev = 0;
  uint64_t ino = 0;
  FILETIME birth{}, access{}, write{};
};

void FillInfo(const struct stat& st, Info& out) {
  out.mode = st.st_mode;
  out.size = static_cast<uint64_t>(st.st_size);
  out.nlink = st.st_nlink;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.access = QvFileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  out.write = QvFileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  // Plain stat has no birth time, so the last write time stands in for it.
  out.birth = out.write;
}

// stat (follow) or lstat of a path, or fstat of a descriptor (path null); with the birth time
// where the file system keeps one.
int GetInfo(int fd, const char* path, bool follow, Info& out) {
  struct statx sx;
  // With no path, the empty string together with AT_EMPTY_PATH makes statx report on the
  // descriptor itself.
  int flags = path ? (follow ? 0 : AT_SYMLINK_NOFOLLOW) : AT_EMPTY_PATH;
  if (statx(path ? AT_FDCWD : fd, path ? path : "", flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    out.mode = sx.stx_mode;
    out.size = sx.stx_size;
    out.nlink = sx.stx_nlink;
    // The major number goes in the upper 32 bits and the minor in the lower: major 8, minor 1
    // gives 0x0000000800000001.
    out.dev = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.ino = sx.stx_ino;
    out.access = QvFileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    out.write = QvFileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // The mask tells whether the file system supplied a birth time; the field means nothing
    // without that bit.
    out.birth = (sx.stx_mask & STATX_BTIME) ? QvFileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                             : out.write;
    return 0;
  }
  // Only a kernel without statx leads to the older calls; other errors are real answers about the
  // path and are returned as errno values.
  if (errno != ENOSYS) return errno;
  struct stat st;
  int r = path ? (follow ? stat(path, &st) : lstat(path, &st)) : fstat(fd, &st);
  if (r != 0) return errno;
  FillInfo(st, out);
  return 0;
}

// For a link, callers pass the mode of its target and set the link flag. The owner's write bit
// alone decides read-only, so mode 0464 is read-only although the group may write. A folder is not
// reported read-only.
DWORD AttributesOf(uint32_t mode, bool link) {
  DWORD a = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!S_ISDIR(mode) && !(mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (link) a |= FILE_ATTRIBUTE_REPARSE_POINT;
  return a;
}

// Needed before lstat and unlink: a trailing slash makes the system follow a link instead of
// looking at the link itself. The root "/" is kept as it is.
std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The Linux path of an existing platform path, or empty with the last error set.
std::string MapExisting(LPCWSTR path) {
  DWORD e = 0;
  std::string lp = QvPathToLinux(path, false, &e);
  if (e) {
    SetLastError(e);
    return std::string();
  }
  return lp;
}

// ---------------------------------------------------------------------------------------------
// Handles.
class QvFileObject : public QvKernelObject {
 public:
  QvFileObject(int fd, std::string path, DWORD access, bool deleteOnClose, bool directory)
      : fd_(fd), path_(std::move(path)), access_(access), deleteOnClose_(deleteOnClose), directory_(directory) {}
  ~QvFileObject() override {
    // The name is removed while the descriptor, and with it the sharing locks, is still held.
    if (deleteOnClose_) unlink(path_.c_str());
    close(fd_);
  }
  const char* Kind() const override { return "file"; }
  int Fd() const { return fd_; }
  DWORD Access() const { return access_; }
  bool IsDirectory() const { return directory_; }

 private:
  int fd_;
  std::string path_;
  DWORD access_;
  bool deleteOnClose_;
  bool directory_;
};

// Hands out a shared reference, so the descriptor stays open for the length of a call even if
// another thread closes the handle meanwhile. A null result comes with the last error already set.
std::shared_ptr<QvFileObject> FileOf(HANDLE h) {
  std::shared_ptr<QvFileObject> f;
  if (h && h != INVALID_HANDLE_VALUE) f = QvLookupHandleAs<QvFileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Reduces the requested rights to the three bits that sharing works with. Execute counts as read
// and append as write. A request with none of these rights gives 0: the handle can be queried, but
// ReadFile and WriteFile refuse it.
DWORD AccessBits(DWORD a) {
  if (a & GENERIC_ALL) return kAllBits;
  DWORD r = 0;
  if (a & (GENERIC_READ | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE)) r |= kRead;
  if (a & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) r |= kWrite;
  if (a & DELETE) r |= kDelete;
  return r;
}

// Maps errno values from opens and path lookups. The cases listed here take precedence over the
// general mapping.
DWORD OpenErrno(int e) {
  switch (e) {
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENXIO: return ERROR_PIPE_NOT_CONNECTED;  // a FIFO without a reader, a device not there
    default: return QvErrnoToError(e);
  }
}

// Returns the size needed, terminator included, when the text does not fit or there is no buffer,
// and otherwise the length without it. "abc" returns 3 for a buffer of 4, but 4 with nothing
// written for a buffer of 3. A result below the buffer length therefore means the text was copied.
template <class CharT>
DWORD CopyOut(const std::u16string& text, CharT* buffer, DWORD length) {
  DWORD needed = static_cast<DWORD>(text.size()) + 1;
  if (!buffer || length < needed) return needed;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return needed - 1;
}

// ---------------------------------------------------------------------------------------------
// Searches.
struct FindEntry {
  std::u16string name;
  std::string sortKey;  // the Linux name, for a stable order among names equal ignoring case
  DWORD attributes = 0;
  DWORD reparseTag = 0;
  FILETIME creation{}, access{}, write{};
  uint64_t size = 0;
};

// Holds the complete result of a search, gathered by FindFirstFileW, and a cursor into it. Files
// created or deleted afterwards do not change what FindNextFileW reports.
class QvFindObject : public QvKernelObject {
 public:
  explicit QvFindObject(std::vector<FindEntry> entries) : entries_(std::move(entries)) {}
  const char* Kind() const override { return "find"; }
  // The pointer stays valid as long as the object does, because the list is not changed after
  // construction. The lock makes two threads that share a handle receive different entries.
  const FindEntry* Next() {
    std::lock_guard<std::mutex> g(lock_);
    return next_ < entries_.size() ? &entries_[next_++] : nullptr;
  }

 private:
  std::mutex lock_;
  std::vector<FindEntry> entries_;
  size_t next_ = 0;
};

void FillFindData(const FindEntry& e, WIN32_FIND_DATAW* data) {
  // Zeroing the structure also supplies the terminator of the name, which is copied below without
  // one and cut to MAX_PATH - 1 characters.
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = e.attributes;
  data->ftCreationTime = e.creation;
  data->ftLastAccessTime = e.access;
  data->ftLastWriteTime = e.write;
  // A 64-bit size is split in two: 5 GiB (0x140000000) gives a high part of 1 and a low part of
  // 0x40000000.
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size);
  data->dwReserved0 = e.reparseTag;
  size_t n = std::min<size_t>(e.name.size(), MAX_PATH - 1);
  std::copy(e.name.begin(), e.name.begin() + static_cast<std::ptrdiff_t>(n), data->cFileName);
}

// Looks at the path itself first and then, for a link, at its target. Size, times and attributes
// come from the target, and the reparse mark shows that it is a link. False usually means the file
// vanished after its folder was read.
bool MakeEntry(const std::string& linuxPath, std::u16string name, FindEntry& out) {
  Info li;
  if (GetInfo(-1, linuxPath.c_str(), false, li) != 0) return false;
  bool link = S_ISLNK(li.mode);
  Info ti = li;
  if (link && GetInfo(-1, linuxPath.c_str(), true, ti) != 0) ti = li;  // a dangling link
  out.name = std::move(name);
  out.attributes = AttributesOf(ti.mode, link);
  out.reparseTag = link ? IO_REPARSE_TAG_SYMLINK : 0;
  out.creation = ti.birth;
  out.access = ti.access;
  out.write = ti.write;
  out.size = S_ISDIR(ti.mode) ? 0 : ti.size;
  return true;
}

// The tokens are negative so that they can share one vector of int with folded characters, which
// are not negative.
enum MaskToken : int { kStar = -1, kDosStar = -2, kDosQm = -3, kDosDot = -4 };

}  // namespace

// ---------------------------------------------------------------------------------------------

FILETIME QvFileTimeFromUnix(int64_t seconds, long nanoseconds) {
  FILETIME ft{0, 0};
  const int64_t kEpochDiff = 11644473600LL;  // seconds from 1601 to 1970
  // Times before 1601 cannot be expressed and become the zero file time.
  if (seconds < -kEpochDiff) return ft;
  // Limits the seconds so that the tick count below stays within a signed 64-bit value, with one
  // second left for the fraction.
  if (seconds > (INT64_MAX / 10000000) - kEpochDiff - 1) seconds = (INT64_MAX / 10000000) - kEpochDiff - 1;
  // A tick is 100 ns. Unix time 0 becomes 116444736000000000, and 250 ns on top of it adds 2
  // ticks, the remaining 50 ns being dropped.
  uint64_t ticks = static_cast<uint64_t>(seconds + kEpochDiff) * 10000000ULL +
                   static_cast<uint64_t>(std::clamp<long>(nanoseconds, 0, 999999999) / 100);
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// For a time before 1970 the seconds are rounded down and the nanoseconds stay positive, as a
// timespec needs: one tick before 1970 gives -1 second and 999999900 ns. Either output may be
// null.
void QvFileTimeToUnix(const FILETIME& time, int64_t* seconds, long* nanoseconds) {
  uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  if (seconds) *seconds = static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
  if (nanoseconds) *nanoseconds = static_cast<long>(ticks % 10000000ULL) * 100;
}

BOOL QvStat(LPCWSTR path, QvFileStatus* status) {
  if (!path || !status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string lp = MapExisting(path);
  if (lp.empty()) return FALSE;
  // Remembered before the slash is stripped, because a path written with a trailing separator must
  // name a folder; for a file it fails below with ERROR_INVALID_NAME.
  bool dirSyntax = lp.size() > 1 && lp.back() == '/';
  lp = StripSlash(lp);
  Info li;
  if (int e = GetInfo(-1, lp.c_str(), false, li)) {
    SetLastError(OpenErrno(e));
    return FALSE;
  }
  bool link = S_ISLNK(li.mode);
  Info ti = li;
  // A dangling link has no target to report on, so the values of the link itself are used.
  if (link && GetInfo(-1, lp.c_str(), true, ti) != 0) ti = li;
  if (dirSyntax && !S_ISDIR(ti.mode)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  status->attributes = AttributesOf(ti.mode, link);
  status->size = S_ISDIR(ti.mode) ? 0 : ti.size;
  status->creationTime = ti.birth;
  status->lastAccessTime = ti.access;
  status->lastWriteTime = ti.write;
  // This is the mode of the target, the same file that chmod changes when SetFileAttributesW uses
  // it with the link's path.
  status->mode = ti.mode;
  status->isDirectory = S_ISDIR(ti.mode);
  status->isLink = link;
  status->linuxPath = lp;
  QvFullPlatformPath(path, status->fullPath, nullptr);
  return TRUE;
}

// Works in a fixed order: check the arguments, map the path, deal with folders, open a descriptor,
// take the sharing locks, and only then truncate. The last error is set on success too, where
// ERROR_ALREADY_EXISTS tells the caller that an "always" disposition met an existing file.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD flags, HANDLE) {
  if (!fileName || (shareMode & ~kAllBits) || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD access = AccessBits(desiredAccess);
  // Closing such a handle deletes the file, so it has to claim delete access now; a handle that
  // denies deletion then makes this open fail.
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) access |= kDelete;
  const bool wantRead = access & kRead;
  const bool wantWrite = access & kWrite;
  if (disposition == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  DWORD e = 0;
  std::string lp = QvPathToLinux(fileName, creates, &e);
  if (e) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }

  struct stat st;
  // stat follows links, so a link to a folder takes the folder branch below.
  bool exists = stat(lp.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    int fd = open(lp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      SetLastError(OpenErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    // The access is 0, so ReadFile and WriteFile refuse the handle, and no sharing locks are taken
    // for folders.
    HANDLE h = QvMakeHandle(std::make_shared<QvFileObject>(fd, lp, 0, false, true));
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : 0);
    return h;
  }
  // The bit is tested here because a privileged process could open the file for writing in spite
  // of its mode.
  const bool readOnlyFile = exists && !(st.st_mode & S_IWUSR);
  if (readOnlyFile && (wantWrite || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  // A FIFO or a device is opened without waiting (a FIFO's open would wait for its other end),
  // then set back to blocking reads and writes, as the platform's pipes and devices behave.
  int extra = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Append access without a general write right means that writes go to the end of the file
  // wherever its position is.
  const bool appendOnly = (desiredAccess & FILE_APPEND_DATA) &&
                          !(desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
  if (appendOnly) extra |= O_APPEND;
  if (flags & FILE_FLAG_WRITE_THROUGH) extra |= O_DSYNC;
  // The read-only mode applies to later opens; the descriptor that creates the file can still
  // write to it.
  const mode_t createMode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  // Descriptor modes to try: read-write for writers (a write-only descriptor when the file may
  // not be read), read-only for everyone else.
  std::vector<int> modes;
  if (exists && S_ISFIFO(st.st_mode)) {
    // Read-write would make this handle its own reader: a FIFO opens for the ends asked for,
    // and a writer without a reader is refused at once.
    modes.push_back(wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY);
  } else if (wantWrite) {
    // Read-write comes first even when only writing was asked for, because the shared sharing
    // locks need a readable descriptor. A write-only descriptor is the second choice, and it skips
    // the sharing locks further down.
    modes.push_back(O_RDWR);
    if (!wantRead) modes.push_back(O_WRONLY);
  } else {
    modes.push_back(O_RDONLY);
  }
  int fd = -1;
  int accMode = 0;
  bool created = false;
  int err = 0;
  for (int m : modes) {
    accMode = m;
    int base = m | extra;
    err = 0;
    if (disposition == CREATE_NEW) {
      // O_EXCL makes the check and the creation one step, so of two processes creating the same
      // name only one succeeds.
      fd = open(lp.c_str(), base | O_CREAT | O_EXCL, createMode);
      created = fd >= 0;
    } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
      fd = open(lp.c_str(), base);
    } else {
      // Opening and exclusive creation are tried in turn, so that it is certain whether this call
      // created the file. Another process may create or delete it between the two, which leads to
      // another turn. The limit ends cases that would not settle, such as a dangling link, which
      // reports "missing" to the first open and "exists" to the second.
      for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        fd = open(lp.c_str(), base);
        if (fd >= 0 || errno != ENOENT) break;
        fd = open(lp.c_str(), base | O_CREAT | O_EXCL, createMode);
        if (fd >= 0) {
          created = true;
          break;
        }
        if (errno != EEXIST) break;
      }
    }
    if (fd >= 0) break;
    err = errno;
    // Just a refusal of permission is worth another try with the next mode; other errors would not
    // change.
    if (err != EACCES) break;
  }
  if (fd < 0) {
    SetLastError(OpenErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  // The status is read again from the descriptor, since the path may have led elsewhere at the
  // earlier stat. The steps below rely on this fresh status.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // became a folder meanwhile
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const bool regular = S_ISREG(st.st_mode);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // FIFOs and devices take no sharing locks, and neither does a write-only descriptor, which
  // cannot hold the shared locks they are made of.
  if (regular && accMode != O_WRONLY) {
    if (DWORD se = AcquireShare(fd, access, shareMode, accMode == O_RDWR)) {
      close(fd);
      SetLastError(se);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Truncation waits until the sharing locks are granted. With O_TRUNC in the open call, a refused
  // open would already have emptied a file that someone else is using.
  if (regular && !created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    if (ftruncate(fd, 0) != 0) {
      int te = errno;
      close(fd);
      SetLastError(QvErrnoToError(te));
      return INVALID_HANDLE_VALUE;
    }
    // An existing file keeps its other permission bits and loses the write bits: 0644 becomes
    // 0444. A new file already got its mode when it was created.
    if (disposition == CREATE_ALWAYS && (flags & FILE_ATTRIBUTE_READONLY)) fchmod(fd, st.st_mode & 07555);
  }
  HANDLE h = QvMakeHandle(
      std::make_shared<QvFileObject>(fd, lp, access, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0, false));
  SetLastError((disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) && !created ? ERROR_ALREADY_EXISTS : 0);
  return h;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  CStringW wide(fileName);
  return CreateFileW(wide, desiredAccess, shareMode, security, disposition, flags, templateFile);
}

// Goes on after short reads, so fewer bytes than asked for mean the data ended. On an error the
// count still tells how many bytes had arrived before it.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (f->IsDirectory()) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (!(f->Access() & kRead)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toRead) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  off_t offset = 0;
  if (overlapped)
    offset = static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  while (done < toRead) {
    ssize_t n = overlapped ? pread(f->Fd(), p + done, toRead - done, offset + static_cast<off_t>(done))
                           : ::read(f->Fd(), p + done, toRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      if (read) *read = static_cast<DWORD>(done);
      SetLastError(QvErrnoToError(e));
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (read) *read = static_cast<DWORD>(done);
  if (overlapped) {
    // pread does not move the file position, so it is moved here to the end of what was read: 50
    // bytes from offset 100 leave it at 150.
    lseek(f->Fd(), offset + static_cast<off_t>(done), SEEK_SET);
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
    // At the end of the file an overlapped read fails with ERROR_HANDLE_EOF, while a plain read
    // succeeds with a count of 0.
    if (done == 0 && toRead > 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (f->IsDirectory() || !(f->Access() & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toWrite) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  off_t offset = 0;
  if (overlapped)
    offset = static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  // A short write is continued with the rest of the buffer. If a later part fails, the count
  // reports the bytes already written.
  while (done < toWrite) {
    ssize_t n = overlapped ? pwrite(f->Fd(), p + done, toWrite - done, offset + static_cast<off_t>(done))
                           : ::write(f->Fd(), p + done, toWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      if (written) *written = static_cast<DWORD>(done);
      SetLastError(QvErrnoToError(e));
      return FALSE;
    }
    // No progress and no error would repeat this loop for ever, so it is reported as a full disk.
    if (n == 0) {
      if (written) *written = static_cast<DWORD>(done);
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    done += static_cast<size_t>(n);
  }
  if (written) *written = static_cast<DWORD>(done);
  if (overlapped) {
    // As in ReadFile, the position is moved past the bytes, because pwrite leaves it where it was.
    lseek(f->Fd(), offset + static_cast<off_t>(done), SEEK_SET);
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  return TRUE;
}

namespace {

// Moves the file position; FALSE with the last error set.
bool MovePointer(QvFileObject& f, int64_t distance, DWORD method, int64_t& result, bool limit32) {
  // Works out the absolute target first and moves the position last. A wrong method, an overflow
  // or a negative target therefore leaves the position and the result as they were.
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    off_t cur = lseek(f.Fd(), 0, SEEK_CUR);
    if (cur < 0) {
      SetLastError(QvErrnoToError(errno));
      return false;
    }
    base = cur;
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(f.Fd(), &st) != 0) {
      SetLastError(QvErrnoToError(errno));
      return false;
    }
    base = st.st_size;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int64_t target;
  if (__builtin_add_overflow(base, distance, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  // Set by callers that have no place for the upper half of the position, which would otherwise be
  // lost without notice.
  if (limit32 && target > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (lseek(f.Fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(QvErrnoToError(errno));
    return false;
  }
  result = target;
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, so SetFilePointer's
  // callers need a cleared last error to tell success from failure.
  SetLastError(NO_ERROR);
  return true;
}

}  // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  auto f = FileOf(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part, the low part is taken as unsigned so that its sign does not spill upwards:
  // high 1 and low -1 give 0x1FFFFFFFF. Without one, the distance is a signed 32-bit number, so
  // -10 moves back ten bytes.
  int64_t dist = distanceHigh
                     ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : static_cast<int64_t>(distance);
  int64_t pos = 0;
  if (!MovePointer(*f, dist, method, pos, distanceHigh == nullptr)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  return static_cast<DWORD>(pos);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  int64_t pos = 0;
  if (!MovePointer(*f, distance.QuadPart, method, pos, false)) return FALSE;
  if (newPosition) newPosition->QuadPart = pos;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = FileOf(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->Fd(), &st) != 0) {
    SetLastError(QvErrnoToError(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  // Cleared because the low half of a real size may equal INVALID_FILE_SIZE; the last error is
  // then the only difference between the two.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  // Both conditions are needed: a file of 0x1FFFFFFFF bytes has the low half 0xFFFFFFFF with
  // NO_ERROR, and that is a valid size.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return FALSE;
  size->QuadPart = static_cast<LONGLONG>((static_cast<uint64_t>(high) << 32) | low);
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!(f->Access() & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The file ends at the current position, so callers move the pointer first. A position past the
  // present end extends the file with zeros.
  off_t pos = lseek(f->Fd(), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->Fd(), pos) != 0) {
    SetLastError(QvErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!(f->Access() & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // EINVAL means the descriptor is of a kind that cannot be synchronised, such as a pipe; there is
  // nothing to flush, so it counts as success.
  if (fsync(f->Fd()) != 0 && errno != EINVAL) {
    SetLastError(QvErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  Info info;
  if (int e = GetInfo(f->Fd(), nullptr, true, info)) {
    SetLastError(QvErrnoToError(e));
    return FALSE;
  }
  if (creation) *creation = info.birth;
  if (lastAccess) *lastAccess = info.access;
  if (lastWrite) *lastWrite = info.write;
  return TRUE;
}

// Passes on the access and write times, the two that futimens can set.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  struct timespec ts[2];
  auto fill = [](const FILETIME* ft, struct timespec& out) {
    // A null pointer or a zero file time means "leave this time as it is", which UTIME_OMIT tells
    // the kernel.
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0)) {
      out.tv_sec = 0;
      out.tv_nsec = UTIME_OMIT;
      return;
    }
    int64_t s;
    long ns;
    QvFileTimeToUnix(*ft, &s, &ns);
    out.tv_sec = static_cast<time_t>(s);
    out.tv_nsec = ns;
  };
  // The order is fixed by futimens: access time first, write time second.
  fill(lastAccess, ts[0]);
  fill(lastWrite, ts[1]);
  if (futimens(f->Fd(), ts) != 0) {
    SetLastError(QvErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileType(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(f->Fd(), &st) != 0) {
    SetLastError(QvErrnoToError(errno));
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(NO_ERROR);
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  // What is left, such as regular files, folders and block devices, counts as disk.
  return FILE_TYPE_DISK;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Info i;
  if (int e = GetInfo(f->Fd(), nullptr, true, i)) {
    SetLastError(QvErrnoToError(e));
    return FALSE;
  }
  std::memset(info, 0, sizeof *info);
  // No link flag: a descriptor refers to the file a link led to, not to the link.
  info->dwFileAttributes = AttributesOf(i.mode, false);
  info->ftCreationTime = i.birth;
  info->ftLastAccessTime = i.access;
  info->ftLastWriteTime = i.write;
  // Folds the 64-bit device number into 32 bits: major 8, minor 1 gives 8 xor 1 = 9. The inode
  // number serves as the file index below.
  info->dwVolumeSerialNumber = static_cast<DWORD>(i.dev ^ (i.dev >> 32));
  uint64_t size = S_ISDIR(i.mode) ? 0 : i.size;
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size);
  info->nNumberOfLinks = static_cast<DWORD>(i.nlink);
  info->nFileIndexHigh = static_cast<DWORD>(i.ino >> 32);
  info->nFileIndexLow = static_cast<DWORD>(i.ino);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  QvFileStatus st;
  if (!QvStat(fileName, &st)) return INVALID_FILE_ATTRIBUTES;
  return st.attributes;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(CStringW(fileName));
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QvFileStatus st;
  if (!QvStat(fileName, &st)) return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA data;
  data.dwFileAttributes = st.attributes;
  data.ftCreationTime = st.creationTime;
  data.ftLastAccessTime = st.lastAccessTime;
  data.ftLastWriteTime = st.lastWriteTime;
  data.nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(st.size);
  std::memcpy(info, &data, sizeof data);
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  QvFileStatus st;
  if (!QvStat(fileName, &st)) return FALSE;
  if (st.isDirectory) return TRUE;  // the read-only bit of a folder has no effect
  mode_t mode = st.mode & 07777;
  // Setting read-only clears all three write bits (0664 becomes 0444), while clearing it gives
  // back the owner's alone (0444 becomes 0644). A file the owner can already write keeps its mode.
  // Other attributes are accepted without effect.
  mode_t want = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222))
                                                       : ((mode & S_IWUSR) ? mode : (mode | S_IWUSR));
  // An unchanged mode skips chmod, which would fail for a user who does not own the file.
  if (want != mode && chmod(st.linuxPath.c_str(), want) != 0) {
    SetLastError(QvErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  DWORD e = 0;
  std::string lp = QvPathToLinux(pathName, true, &e);
  if (e) {
    SetLastError(e);
    return FALSE;
  }
  lp = StripSlash(lp);
  struct stat st;
  // lstat makes a dangling link count as existing too. The EEXIST case below covers a name that
  // appears after this check.
  if (lstat(lp.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (mkdir(lp.c_str(), 0777) != 0) {
    int me = errno;
    // ENOENT from mkdir means that a parent is missing, so it is reported as a path error.
    SetLastError(me == EEXIST ? ERROR_ALREADY_EXISTS : me == ENOENT ? ERROR_PATH_NOT_FOUND : QvErrnoToError(me));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  CStringW full;
  DWORD e = 0;
  if (!QvFullPlatformPath(pathName, full, &e)) {
    SetLastError(e);
    return FALSE;
  }
  std::string lp = MapExisting(full);
  if (lp.empty()) return FALSE;
  lp = StripSlash(lp);
  // A drive root such as "C:\" is three characters long. The Linux paths are compared as well,
  // since a longer platform path could also lead to the root or to the system root.
  if (full.GetLength() <= 3 || lp == "/" || lp == QvSystemRootLinux()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st;
  if (lstat(lp.c_str(), &st) != 0) {
    SetLastError(OpenErrno(errno));
    return FALSE;
  }
  // For a link to a folder, the link is removed and the folder it points to stays with its
  // contents. Other links are refused as not being folders.
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(lp.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    if (unlink(lp.c_str()) != 0) {
      SetLastError(QvErrnoToError(errno));
      return FALSE;
    }
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(lp.c_str()) != 0) {
    int re = errno;
    // For a folder that is not empty, rmdir may report either of the two codes.
    SetLastError(re == ENOTEMPTY || re == EEXIST ? ERROR_DIR_NOT_EMPTY : QvErrnoToError(re));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  std::string lp = MapExisting(fileName);
  if (lp.empty()) return FALSE;
  lp = StripSlash(lp);
  struct stat st;
  // lstat, so deleting a link removes the link and not its target.
  if (lstat(lp.c_str(), &st) != 0) {
    SetLastError(OpenErrno(errno));
    return FALSE;
  }
  // unlink asks for write permission on the folder, not on the file, so the read-only attribute
  // has to be enforced here.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Lives to the end of the function, so the delete access is still held while the name is
  // removed. An existing handle that denies deletion stops the call before that.
  DeleteAccess guard(lp);
  if (DWORD se = guard.Acquire()) {
    SetLastError(se);
    return FALSE;
  }
  if (unlink(lp.c_str()) != 0) {
    SetLastError(OpenErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DeleteFileW(CStringW(fileName));
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  if (!existingFileName || !newFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The source is shared for reading and deleting but not for writing, so a writer elsewhere makes
  // the copy fail instead of giving it changing data.
  HANDLE src = CreateFileW(existingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (src == INVALID_HANDLE_VALUE) return FALSE;
  auto sf = QvLookupHandleAs<QvFileObject>(src);
  struct stat sst;
  if (fstat(sf->Fd(), &sst) != 0) {
    DWORD e = QvErrnoToError(errno);
    CloseHandle(src);
    SetLastError(e);
    return FALSE;
  }
  // Copying a file onto itself is refused here: the source handle denies writing, and CreateFileW
  // checks sharing before it truncates, so the contents survive.
  HANDLE dst = CreateFileW(newFileName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (dst == INVALID_HANDLE_VALUE) {
    // Kept aside because closing the source may change the last error.
    DWORD e = GetLastError();
    CloseHandle(src);
    SetLastError(e);
    return FALSE;
  }
  auto df = QvLookupHandleAs<QvFileObject>(dst);
  std::vector<char> buf(65536);
  DWORD err = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(src, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
      err = GetLastError();
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(dst, buf.data(), got, &put, nullptr)) {
      err = GetLastError();
      break;
    }
  }
  if (!err) {
    // The copy carries the permission bits (the read-only attribute) and the write time.
    struct timespec ts[2] = {sst.st_atim, sst.st_mtim};
    // The times are set after the last write, which would itself change the write time.
    futimens(df->Fd(), ts);
    fchmod(df->Fd(), sst.st_mode & 07777);
  }
  // These references keep the descriptors open. They go first so that CloseHandle really closes
  // the files; otherwise the target's sharing locks would still deny the deletion that follows a
  // failed copy.
  df.reset();
  sf.reset();
  CloseHandle(dst);
  CloseHandle(src);
  if (err) {
    DeleteFileW(newFileName);  // no half copy stays behind
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (!existingFileName || !newFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  std::string from = MapExisting(existingFileName);
  if (from.empty()) return FALSE;
  from = StripSlash(from);
  struct stat sst;
  // lstat, so a link is moved as a link.
  if (lstat(from.c_str(), &sst) != 0) {
    SetLastError(OpenErrno(errno));
    return FALSE;
  }
  CStringW dstFull;
  DWORD e = 0;
  if (!QvFullPlatformPath(newFileName, dstFull, &e)) {
    SetLastError(e);
    return FALSE;
  }
  std::string to = QvPathToLinux(dstFull, true, &e);
  if (e) {
    SetLastError(e);
    return FALSE;
  }
  to = StripSlash(to);
  struct stat dst;
  bool dstExists = lstat(to.c_str(), &dst) == 0;
  // Renaming "Report.txt" to "report.txt" arrives here, because both names lead to the same device
  // and inode. Without this branch the file would count as an existing target and the rename would
  // be refused.
  if (dstExists && dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino) {
    // The same file: a change of case only (the target was found ignoring case).
    int slash = dstFull.ReverseFind(u'\\');
    std::string given;
    if (!QvNameToLinux(dstFull.Mid(slash + 1).Str(), given)) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    // Joins the folder of the target with the spelling the caller gave, since the mapped path
    // carries the spelling found on disk. If that equals the present name, there is nothing to do.
    std::string renamed = to.substr(0, to.find_last_of('/') + 1) + given;
    if (renamed != from && rename(from.c_str(), renamed.c_str()) != 0) {
      SetLastError(QvErrnoToError(errno));
      return FALSE;
    }
    return TRUE;
  }
  if (dstExists) {
    if (!replace) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // rename would replace a read-only file without asking, as it needs permission on the folder
    // only, so the attribute is checked here.
    if (S_ISDIR(dst.st_mode) || (S_ISREG(dst.st_mode) && !(dst.st_mode & S_IWUSR))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // Stays in scope until the function returns, so the source's delete access is held across the
  // rename.
  DeleteAccess fromGuard(from);
  if (DWORD se = fromGuard.Acquire()) {
    SetLastError(se);
    return FALSE;
  }
  DeleteAccess toGuard(to);
  if (dstExists) {
    if (DWORD se = toGuard.Acquire()) {
      SetLastError(se);
      return FALSE;
    }
  }
  int r;
  if (replace) {
    r = rename(from.c_str(), to.c_str());
  } else {
    // The kernel refuses an existing target as part of the rename itself, so a file that appeared
    // after the check above is not overwritten.
    r = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // The file system or the kernel does not know the flag. The target is looked up once more
    // before a plain rename, which would replace it.
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat again;
      if (lstat(to.c_str(), &again) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
      }
      r = rename(from.c_str(), to.c_str());
    }
  }
  if (r == 0) return TRUE;
  int re = errno;
  if (re == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // rename cannot cross file systems. The original is deleted only after the copy has succeeded,
  // so a failed copy leaves it in place. CopyFileW opens the source sharing deletion, so the guard
  // above does not get in its way.
  if (re == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(sst.st_mode)) {
    if (!CopyFileW(existingFileName, dstFull, !replace)) return FALSE;
    return DeleteFileW(existingFileName);
  }
  SetLastError(re == ENOTEMPTY ? ERROR_ACCESS_DENIED : QvErrnoToError(re));
  return FALSE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  // Without the replace flag, an existing target makes the move fail.
  return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

// Turns the mask into tokens and then fills a table of pattern element against name position, from
// the end backwards. The work grows with the mask length times the name length, however many stars
// there are, because nothing is tried twice.
bool QvMatchFileMask(std::u16string_view mask, std::u16string_view name) {
  // "*.*" matches names without a dot as well, so it is settled before the dot gets a meaning.
  if (mask == u"*" || mask == u"*.*") return true;
  std::vector<int> pat;
  pat.reserve(mask.size());
  // A wildcard's token depends on its neighbour: "*.txt" starts with kDosStar because a dot
  // follows the star, and "a?.*" becomes 'a', kDosQm, kDosDot, kStar. A dot is special at the end
  // of the mask or before a wildcard; elsewhere it is an ordinary character.
  for (size_t i = 0; i < mask.size(); ++i) {
    char16_t c = mask[i];
    bool atEnd = i + 1 == mask.size();
    if (c == u'?') {
      pat.push_back(kDosQm);
    } else if (c == u'*') {
      pat.push_back(!atEnd && mask[i + 1] == u'.' ? kDosStar : kStar);
    } else if (c == u'.' && (atEnd || mask[i + 1] == u'?' || mask[i + 1] == u'*')) {
      pat.push_back(kDosDot);
    } else {
      pat.push_back(QvFoldCase(c));
    }
  }
  const size_t n = name.size();
  const size_t lastDot = name.rfind(u'.');
  // next[k]: the rest of the pattern after this element matches name[k..]; cur likewise for
  // this element. Filled from the end of the name so that '*' can look at cur[k + 1].
  std::vector<char> next(n + 1, 0), cur(n + 1, 0);
  // Past the last element, just the end of the name is a match.
  next[n] = 1;
  for (size_t p = pat.size(); p-- > 0;) {
    int t = pat[p];
    for (size_t k = n + 1; k-- > 0;) {
      bool m = false;
      switch (t) {
        // Either the star takes nothing more, or it takes name[k] and stays in force for the next
        // position.
        case kStar: m = next[k] || (k < n && cur[k + 1]); break;
        // Like the plain star, but it does not take the last dot. With "*.", the name "README"
        // matches, while for "a.txt" the star stops at the dot and "txt" is left over.
        case kDosStar: m = next[k] || (k < n && k != lastDot && cur[k + 1]); break;
        case kDosQm: m = (k == n || name[k] == u'.') ? next[k] : next[k + 1]; break;
        // At the end of the name the dot may be missing, so "readme.*" accepts "readme".
        case kDosDot: m = k == n ? next[k] : (name[k] == u'.' && next[k + 1]); break;
        default: m = k < n && QvFoldCase(name[k]) == static_cast<char16_t>(t) && next[k + 1]; break;
      }
      cur[k] = m;
    }
    // The row just filled becomes the "rest of the pattern" for the element before it. The old row
    // needs no clearing, since the next turn overwrites all of it.
    std::swap(next, cur);
  }
  return next[0] != 0;
}

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string raw(fileName);
  // The mask is what follows the last separator: "C:\dir\*.txt" splits into "C:\dir\" and "*.txt",
  // and "C:*.txt" into "C:" and "*.txt". A bare mask searches the current folder. Wildcards in the
  // folder part are not expanded.
  size_t sep = raw.find_last_of(u"\\/");
  std::u16string dirPart, mask;
  if (sep != std::u16string::npos) {
    dirPart = raw.substr(0, sep + 1);
    mask = raw.substr(sep + 1);
  } else if (raw.size() >= 2 && raw[1] == u':') {
    dirPart = raw.substr(0, 2);
    mask = raw.substr(2);
  } else {
    dirPart = u".";
    mask = raw;
  }
  // A path that ends in a separator names no file to look for.
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (char16_t c : mask) {
    if (c < 0x20 || c == u':' || c == u'"' || c == u'<' || c == u'>' || c == u'|' || mask.size() > 255) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  CStringW dirFull;
  DWORD e = 0;
  if (!QvFullPlatformPath(CStringW(std::u16string_view(dirPart)), dirFull, &e)) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  std::string dir = QvPathToLinux(dirFull, false, &e);
  if (e) {
    // What is missing here is the folder, not a file in it, so the error is changed to say so.
    SetLastError(e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e);
    return INVALID_HANDLE_VALUE;
  }
  dir = StripSlash(dir);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string dirText = dirFull.Str();
  while (dirText.size() > 3 && dirText.back() == u'\\') dirText.pop_back();
  // "C:\" has three characters. A root has no "." and ".." entries, so they are left out below.
  const bool isRoot = dirText.size() <= 3;

  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetLastError(QvErrnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<FindEntry> dots, names;
  // The two dot entries are made by hand and must pass the mask like other names: "*" lists them,
  // "*.txt" does not.
  if (!isRoot) {
    FindEntry entry;
    if (QvMatchFileMask(mask, u".") && MakeEntry(dir, u".", entry)) dots.push_back(entry);
    if (QvMatchFileMask(mask, u"..") && MakeEntry(dir + "/..", u"..", entry)) dots.push_back(entry);
  }
  while (struct dirent* de = readdir(d)) {
    std::string n8 = de->d_name;
    if (n8 == "." || n8 == "..") continue;
    std::u16string n16 = QvNameFromLinux(n8);
    std::string back;
    // Leaves out names that do not convert to a platform name and back to the same bytes, because
    // a caller could not open the file by the name reported.
    if (!QvIsValidPlatformName(n16) || n16.size() >= MAX_PATH || !QvNameToLinux(n16, back) || back != n8) continue;
    if (!QvMatchFileMask(mask, n16)) continue;
    FindEntry entry;
    // An entry that can no longer be read, for instance one deleted since readdir, is skipped and
    // does not end the search. The case for "/" avoids a doubled slash.
    if (!MakeEntry(dir == "/" ? "/" + n8 : dir + "/" + n8, n16, entry)) continue;
    entry.sortKey = n8;
    names.push_back(std::move(entry));
  }
  closedir(d);
  // readdir returns no particular order. Names that differ only in case, such as "A.txt" and
  // "a.txt", are ordered by their Linux names, so the same folder lists the same way again.
  std::sort(names.begin(), names.end(), [](const FindEntry& a, const FindEntry& b) {
    int c = QvCompareNoCase(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.sortKey < b.sortKey;
  });
  dots.insert(dots.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
  if (dots.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<QvFindObject>(std::move(dots));
  // The list was found non-empty just above, so this first Next returns an entry.
  FillFindData(*find->Next(), findData);
  HANDLE h = QvMakeHandle(find);
  SetLastError(NO_ERROR);
  return h;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  auto f = (find && find != INVALID_HANDLE_VALUE) ? QvLookupHandleAs<QvFindObject>(find) : nullptr;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const FindEntry* e = f->Next();
  if (!e) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  FillFindData(*e, findData);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  auto f = (find && find != INVALID_HANDLE_VALUE) ? QvLookupHandleAs<QvFindObject>(find) : nullptr;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reached only for a handle known to be a search; a file handle passed here is refused above and
  // stays open.
  return QvReleaseHandle(find);
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  DWORD e = 0;
  CStringW dir = QvStandardFolder(QvFolder::Temp, &e);
  if (dir.IsEmpty()) {
    SetLastError(e ? e : ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyOut(dir.Str() + u"\\", buffer, bufferLength);
}

namespace {
std::atomic<uint32_t>& TempCounter() {
  // Mixes the time with the process id, so that processes started in the same second tend to begin
  // at different numbers. It is set once, on first use.
  static std::atomic<uint32_t> counter{static_cast<uint32_t>(time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 4)};
  return counter;
}
}  // namespace

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
  if (!pathName || !tempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string dir(pathName);
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
  std::u16string pre;
  // Uses at most the first three characters of the prefix; a null prefix counts as empty.
  for (int i = 0; prefix && i < 3 && prefix[i]; ++i) pre += prefix[i];
  // Room for four hex digits, ".tmp" and the terminator: a folder of 248 characters and a prefix
  // of 3 come to exactly 260 and still fit. The caller's buffer is taken to hold MAX_PATH
  // characters.
  if (dir.size() + pre.size() + 4 + 4 + 1 > MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto nameFor = [&](UINT u) {
    char hex[16];
    // Uses the low 16 bits: 0x12345 gives the name part "2345".
    std::snprintf(hex, sizeof hex, "%X", u & 0xFFFFu);
    std::u16string name = dir + pre;
    for (const char* h = hex; *h; ++h) name += static_cast<char16_t>(*h);
    return name + u".tmp";
  };
  // With a number from the caller the name is just put together; no file is created and none is
  // looked for.
  if (unique != 0) {
    std::u16string name = nameFor(unique);
    std::copy(name.begin(), name.end(), tempFileName);
    tempFileName[name.size()] = 0;
    return unique;
  }
  {
    DWORD e = 0;
    std::string lp = QvPathToLinux(dir.empty() ? u"." : dir.c_str(), false, &e);
    struct stat st;
    if (e || stat(lp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return 0;
    }
  }
  uint32_t start = TempCounter().fetch_add(1);
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    // Zero is left out because returning 0 means failure. A start of 0xFFFE gives 0xFFFF, and the
    // next try wraps round to 1.
    UINT u = static_cast<UINT>((start + tries) % 0xFFFFu) + 1;  // 1 .. 0xFFFF
    std::u16string name = nameFor(u);
    DWORD e = 0;
    std::string lp = QvPathToLinux(name.c_str(), true, &e);
    if (e) {
      SetLastError(e);
      return 0;
    }
    // Creating the file exclusively reserves the name. If it is taken, also by another process a
    // moment ago, EEXIST leads to the next number; other errors end the search.
    int fd = open(lp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      close(fd);
      // The next call starts from this value and so tries the number after it first, instead of
      // running through the names just found taken.
      TempCounter().store(static_cast<uint32_t>(u));
      std::copy(name.begin(), name.end(), tempFileName);
      tempFileName[name.size()] = 0;
      SetLastError(NO_ERROR);
      return u;
    }
    if (errno != EEXIST) {
      SetLastError(QvErrnoToError(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  return CopyOut(QvCurrentDirectory().Str(), buffer, bufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
  DWORD e = QvSetCurrentDirectory(pathName);
  if (e) {
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!*fileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  CStringW full;
  DWORD e = 0;
  if (!QvFullPlatformPath(fileName, full, &e)) {
    SetLastError(e);
    return 0;
  }
  DWORD r = CopyOut(full.Str(), buffer, bufferLength);
  // A result below the buffer length means CopyOut wrote the text; otherwise there is nothing to
  // point into.
  if (r < bufferLength && buffer && filePart) {
    int slash = full.ReverseFind(u'\\');
    // For "C:\dir\a.txt" the last backslash is at 6 and the file part begins at 7. A path that
    // ends in a backslash has no file part, and the pointer stays null.
    if (slash >= 0 && slash + 1 < full.GetLength()) *filePart = buffer + slash + 1;
  }
  return r;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  DWORD e = 0;
  CStringW dir = QvStandardFolder(QvFolder::Windows, &e);
  if (dir.IsEmpty()) {
    SetLastError(e);
    return 0;
  }
  return CopyOut(dir.Str(), buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  DWORD e = 0;
  CStringW dir = QvStandardFolder(QvFolder::System, &e);
  if (dir.IsEmpty()) {
    SetLastError(e);
    return 0;
  }
  return CopyOut(dir.Str(), buffer, size);
}

namespace {
bool FolderOf(int csidl, QvFolder& out) {
  // Flag bits are removed first, so a folder number combined with a flag finds the same folder as
  // the number alone. Numbers not listed make the callers return E_INVALIDARG.
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_PERSONAL: out = QvFolder::Documents; return true;
    case CSIDL_APPDATA: out = QvFolder::AppData; return true;
    case CSIDL_LOCAL_APPDATA: out = QvFolder::LocalAppData; return true;
    case CSIDL_COMMON_APPDATA: out = QvFolder::CommonAppData; return true;
    case CSIDL_WINDOWS: out = QvFolder::Windows; return true;
    case CSIDL_SYSTEM: out = QvFolder::System; return true;
    case CSIDL_PROGRAM_FILES: out = QvFolder::ProgramFiles; return true;
    case CSIDL_PROFILE: out = QvFolder::Profile; return true;
    default: return false;
  }
}
}  // namespace

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  // Set before the steps that can fail, so the caller finds an empty string after an error.
  path[0] = 0;
  QvFolder f;
  if (!FolderOf(folder, f)) return E_INVALIDARG;
  DWORD e = 0;
  CStringW dir = QvStandardFolder(f, &e);
  if (dir.IsEmpty()) return HRESULT_FROM_WIN32(e ? e : ERROR_PATH_NOT_FOUND);
  // The function gets no buffer length and assumes MAX_PATH characters, so a path of that length
  // is refused for lack of room for the terminator.
  if (dir.GetLength() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  CopyOut(dir.Str(), path, MAX_PATH);
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  QvFolder f;
  if (!FolderOf(folder, f)) return E_INVALIDARG;
  DWORD e = 0;
  CStringW dir = QvStandardFolder(f, &e);
  if (dir.IsEmpty()) return HRESULT_FROM_WIN32(e ? e : ERROR_PATH_NOT_FOUND);
  // One item (size, then the path with its NUL) and the terminating zero size.
  size_t textBytes = (static_cast<size_t>(dir.GetLength()) + 1) * sizeof(WCHAR);
  // The size counts its own two bytes. "C:\Windows" has 10 characters: 22 bytes of text with the
  // terminator, a size of 24 and an allocation of 26. The last two bytes stay zero from calloc and
  // end the list.
  USHORT cb = static_cast<USHORT>(sizeof(USHORT) + textBytes);
  auto* mem = static_cast<BYTE*>(std::calloc(1, cb + sizeof(USHORT)));
  if (!mem) return E_OUTOFMEMORY;
  std::memcpy(mem, &cb, sizeof cb);
  std::memcpy(mem + sizeof cb, dir.GetString(), textBytes);
  *list = reinterpret_cast<LPITEMIDLIST>(mem);
  return S_OK;
}

// Reads the layout that SHGetSpecialFolderLocation builds, and only its first item. A list with an
// empty path gives FALSE.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  path[0] = 0;
  const auto* mem = reinterpret_cast<const BYTE*>(list);
  USHORT cb;
  // Copied byte by byte because the list need not be aligned for wider types; the characters below
  // are read the same way.
  std::memcpy(&cb, mem, sizeof cb);
  // The smallest usable item is its size field and one character. The check also keeps the
  // subtraction below from wrapping.
  if (cb < sizeof(USHORT) + sizeof(WCHAR)) return FALSE;
  size_t chars = (cb - sizeof(USHORT)) / sizeof(WCHAR);
  size_t i = 0;
  // Stops at the item's end, at a NUL or when the buffer is nearly full, so the terminator written
  // after the loop still fits.
  for (; i < chars && i + 1 < MAX_PATH; ++i) {
    WCHAR c;
    std::memcpy(&c, mem + sizeof(USHORT) + i * sizeof(WCHAR), sizeof c);
    if (!c) break;
    path[i] = c;
  }
  path[i] = 0;
  return i > 0;
}

// Matches the calloc in SHGetSpecialFolderLocation, so such lists must be freed here and not with
// another allocator.
void ILFree(LPITEMIDLIST list) { std::free(list); }

BOOL QvGrantWorldAccess(LPCWSTR path) {
  DWORD err = 0;
  const std::string linux = QvPathToLinux(path, false, &err);
  if (linux.empty()) {
    SetLastError(err ? err : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  if (::stat(linux.c_str(), &st) != 0) {
    SetLastError(QvErrnoToError(errno));
    return FALSE;
  }
  // Regular files only: mode 0666 has no search permission, so a folder given it could no longer
  // be entered.
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Replaces the whole mode, so execute and special bits are dropped along with the old
  // permissions.
  if (::chmod(linux.c_str(), 0666) != 0) {
    SetLastError(QvErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}
