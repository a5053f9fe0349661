// The SHA-256 records of installed files (nettle computes the digest).
#include "platform/files/InstalledFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <nettle/sha2.h>

namespace {

constexpr char kRecordFolder[] = ".sha256";
// A record is named after its file with this suffix, so that no search for the file by its name
// finds the record instead.
constexpr char kRecordSuffix[] = ".sha256";

struct SFd {
  int fd;
  ~SFd() {
    if (fd >= 0) ::close(fd);
  }
};

DWORD OpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ELOOP: return ERROR_CANT_ACCESS_FILE;
    default: return ERROR_READ_FAULT;
  }
}

DWORD WriteError(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
  }
}

void Split(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RecordPath(const std::string& folder, const std::string& name) {
  return folder + "/" + kRecordFolder + "/" + name + kRecordSuffix;
}

// ERROR_SUCCESS with the recorded digest; ERROR_FILE_NOT_FOUND when the file has no record;
// ERROR_INVALID_IMAGE_HASH for a record that is no digest.
DWORD ReadRecord(const std::string& recordPath, QvSha256& digest) {
  SFd f{::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (f.fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_IMAGE_HASH;
  uint8_t bytes[sizeof(QvSha256) + 1];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::read(f.fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != sizeof(QvSha256)) return ERROR_INVALID_IMAGE_HASH;
  std::copy(bytes, bytes + sizeof(QvSha256), digest.begin());
  return ERROR_SUCCESS;
}

// The digests this process computed, by file: a file checked by several callers (a command's
// check of the driver folder, then the loader for each module) is read once. A digest is reused
// only for the same file (device and inode) with the same size and modification and change
// times, and only when that file had last been changed well before the digest was begun: any
// write after that gives it a later change time, whatever the file system's time granularity
// (at most the 2 seconds of the coarsest), so a file written again in the same clock tick as its
// check is never taken for the file that was hashed.
constexpr time_t kSettledSeconds = 2;

struct SKnownDigest {
  off_t size;
  timespec mtime, ctime;
  QvSha256 digest;
};

std::mutex g_knownLock;
std::map<std::pair<dev_t, ino_t>, SKnownDigest> g_known;
std::atomic<uint64_t> g_bytesHashed{0};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a change at `t` lies at least kSettledSeconds before `now`.
bool SettledBefore(const timespec& t, const timespec& now) {
  return t.tv_sec < now.tv_sec - kSettledSeconds || (t.tv_sec == now.tv_sec - kSettledSeconds && t.tv_nsec < now.tv_nsec);
}

bool FindKnown(const struct stat& st, QvSha256& digest) {
  std::lock_guard<std::mutex> g(g_knownLock);
  const auto it = g_known.find({st.st_dev, st.st_ino});
  if (it == g_known.end()) return false;
  const SKnownDigest& k = it->second;
  if (k.size != st.st_size || !SameTime(k.mtime, st.st_mtim) || !SameTime(k.ctime, st.st_ctim)) {
    g_known.erase(it);
    return false;
  }
  digest = k.digest;
  return true;
}

}  // namespace

DWORD QvSha256OfFile(const std::string& linuxPath, QvSha256& digest) {
  // The clock is read before the file's times: a write from here on stamps a later time.
  timespec begun{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &begun);
  SFd f{::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (f.fd < 0) return OpenError(errno);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return ERROR_READ_FAULT;
  if (!S_ISREG(st.st_mode)) return ERROR_CANT_ACCESS_FILE;
  if (FindKnown(st, digest)) return ERROR_SUCCESS;
  sha256_ctx ctx;
  sha256_init(&ctx);
  constexpr size_t kBuffer = 256 * 1024;
  const std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kBuffer);
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer.get(), kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_READ_FAULT;
    if (n == 0) break;
    sha256_update(&ctx, static_cast<size_t>(n), buffer.get());
    g_bytesHashed += static_cast<uint64_t>(n);
  }
  sha256_digest(&ctx, digest.size(), digest.data());
  if (SettledBefore(st.st_ctim, begun) && SettledBefore(st.st_mtim, begun)) {
    std::lock_guard<std::mutex> g(g_knownLock);
    g_known[{st.st_dev, st.st_ino}] = SKnownDigest{st.st_size, st.st_mtim, st.st_ctim, digest};
  }
  return ERROR_SUCCESS;
}

uint64_t QvInstalledFileBytesHashed() { return g_bytesHashed; }

DWORD QvRecordInstalledFile(const std::string& linuxPath) {
  QvSha256 digest;
  if (const DWORD error = QvSha256OfFile(linuxPath, digest)) return error;
  std::string folder, name;
  Split(linuxPath, folder, name);
  const std::string records = folder + "/" + kRecordFolder;
  if (::mkdir(records.c_str(), 0755) != 0 && errno != EEXIST) return WriteError(errno);
  const std::string temp = records + "/." + name + ".tmp" + std::to_string(::getpid());  // no record's name
  {
    SFd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644)};
    if (f.fd < 0) return WriteError(errno);
    if (::write(f.fd, digest.data(), digest.size()) != static_cast<ssize_t>(digest.size()) || ::fsync(f.fd) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      return WriteError(error);
    }
  }
  if (::rename(temp.c_str(), RecordPath(folder, name).c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return WriteError(error);
  }
  return ERROR_SUCCESS;
}

DWORD QvCheckInstalledFile(const std::string& linuxPath) {
  std::string folder, name;
  Split(linuxPath, folder, name);
  QvSha256 recorded;
  const DWORD record = ReadRecord(RecordPath(folder, name), recorded);
  if (record == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (record != ERROR_SUCCESS) return record;
  QvSha256 now;
  if (QvSha256OfFile(linuxPath, now) != ERROR_SUCCESS) return ERROR_SUCCESS;
  return now == recorded ? ERROR_SUCCESS : ERROR_INVALID_IMAGE_HASH;
}

std::vector<std::string> QvChangedInstalledFiles(const std::string& linuxFolder) {
  std::vector<std::string> changed;
  DIR* dir = ::opendir((linuxFolder + "/" + kRecordFolder).c_str());
  if (!dir) return changed;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    const size_t suffix = sizeof(kRecordSuffix) - 1;
    // The folder itself, its parent and unfinished records begin with a '.'.
    if (name.empty() || name[0] == '.' || name.size() <= suffix || name.compare(name.size() - suffix, suffix, kRecordSuffix) != 0)
      continue;
    name.resize(name.size() - suffix);
    const std::string file = linuxFolder + "/" + name;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) continue;
    if (QvCheckInstalledFile(file) == ERROR_INVALID_IMAGE_HASH) changed.push_back(name);
  }
  ::closedir(dir);
  std::sort(changed.begin(), changed.end());
  return changed;
}
