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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string_view>
#include <utility>

#include <nettle/sha2.h>

#include "platform/files/Paths.h"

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

// Reads until the buffer is full, the file ends or a read fails; the bytes read.
size_t ReadUpTo(int fd, void* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void Split(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RecordPath(const std::string& folder, const std::string& name) {
  return folder + "/" + kRecordFolder + "/" + name + kRecordSuffix;
}

// The names of every file ever recorded in the folder, one a line, kept beside the records (a
// hidden name, so no record is taken for it): a file whose record is gone is told from one that
// never had a record.
constexpr char kIndexName[] = ".recorded";
constexpr size_t kMaxIndexBytes = 1 << 20;

std::set<std::string> ReadIndex(const std::string& records) {
  std::set<std::string> names;
  SFd f{::open((records + "/" + kIndexName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  struct stat st;
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxIndexBytes))
    return names;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  text.resize(ReadUpTo(f.fd, text.data(), text.size()));
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) names.insert(text.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Writes the bytes to a new file of the folder that then takes the name's place, so that a
// reader finds the old content or the new one, never part of either. A durable file is on the
// disk before it takes the name; one that only spares work (a note a lost write costs a reading
// of the file again) is not synced.
DWORD ReplaceWhole(const std::string& folder, const std::string& name, std::string_view bytes, bool durable = true) {
  const std::string temp = folder + "/." + name + ".tmp" + std::to_string(::getpid());  // no record's name
  {
    SFd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644)};
    if (f.fd < 0) return WriteError(errno);
    if (::write(f.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (durable && ::fsync(f.fd) != 0)) {
      const int error = errno;
      ::unlink(temp.c_str());
      return WriteError(error);
    }
  }
  if (::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return WriteError(error);
  }
  return ERROR_SUCCESS;
}

// Adds the name to the folder's index, one recorder at a time.
DWORD AddToIndex(const std::string& records, const std::string& name) {
  SFd folder{::open(records.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0) return WriteError(errno);
  while (::flock(folder.fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::set<std::string> names = ReadIndex(records);
  if (!names.insert(name).second) return ERROR_SUCCESS;
  std::string text;
  for (const std::string& n : names) text += n + "\n";
  return ReplaceWhole(records, kIndexName, text);
}

// ERROR_SUCCESS with the recorded digest; ERROR_FILE_NOT_FOUND when the file has no record;
// ERROR_INVALID_IMAGE_HASH for a record that is no digest.
DWORD ReadRecord(const std::string& recordPath, QvSha256& digest) {
  SFd f{::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (f.fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_IMAGE_HASH;
  uint8_t bytes[sizeof(QvSha256) + 1];
  if (ReadUpTo(f.fd, bytes, sizeof bytes) != sizeof(QvSha256)) return ERROR_INVALID_IMAGE_HASH;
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

// A file opened for its digest: its descriptor, what fstat said of it, and the clock read before
// its times were (a write from then on stamps a later time).
struct SOpenedFile {
  SFd f{-1};
  struct stat st {};
  timespec begun{};
};

// ERROR_SUCCESS with a regular file open, else the error of QvSha256OfFile.
DWORD OpenForDigest(const std::string& linuxPath, SOpenedFile& file) {
  ::clock_gettime(CLOCK_REALTIME_COARSE, &file.begun);
  file.f.fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.f.fd < 0) return OpenError(errno);
  if (::fstat(file.f.fd, &file.st) != 0) return ERROR_READ_FAULT;
  if (!S_ISREG(file.st.st_mode)) return ERROR_CANT_ACCESS_FILE;
  return ERROR_SUCCESS;
}

bool Settled(const SOpenedFile& file) {
  return SettledBefore(file.st.st_ctim, file.begun) && SettledBefore(file.st.st_mtim, file.begun);
}

DWORD DigestOf(const SOpenedFile& file, QvSha256& digest) {
  const struct stat& st = file.st;
  if (FindKnown(st, digest)) return ERROR_SUCCESS;
  sha256_ctx ctx;
  sha256_init(&ctx);
  constexpr size_t kBuffer = 256 * 1024;
  const std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kBuffer);
  for (;;) {
    const ssize_t n = ::read(file.f.fd, buffer.get(), kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_READ_FAULT;
    if (n == 0) break;
    sha256_update(&ctx, static_cast<size_t>(n), buffer.get());
    g_bytesHashed += static_cast<uint64_t>(n);
  }
  sha256_digest(&ctx, digest.size(), digest.data());
  if (Settled(file)) {
    std::lock_guard<std::mutex> g(g_knownLock);
    g_known[{st.st_dev, st.st_ino}] = SKnownDigest{st.st_size, st.st_mtim, st.st_ctim, digest};
  }
  return ERROR_SUCCESS;
}

// A record's note of the file it was last found to match, NAME.seen beside NAME.sha256, so that
// later processes take the file as unchanged without reading it: the file's device, inode, size,
// modification and change times, and the recorded digest. Any write to the file, a file renamed
// into its place, a change of its mode or its owner gives it a later change time, which no
// process can set back. A note is made only for a file that had settled before its digest was
// begun (as this process's digests are kept), by whoever may write the records (the installer,
// an administrator; others' checks read the file); it is compared whole with the note the file
// would have now, byte for byte, never parsed.
constexpr char kNoteSuffix[] = ".seen";
constexpr size_t kMaxNoteBytes = 256;

std::string NoteOf(const struct stat& st, const QvSha256& digest) {
  std::string note = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size);
  for (const timespec& t : {st.st_mtim, st.st_ctim}) note += " " + std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
  note += ' ';
  static constexpr char kHex[] = "0123456789abcdef";
  for (const uint8_t b : digest) {
    note += kHex[b >> 4];
    note += kHex[b & 15];
  }
  note += '\n';
  return note;
}

bool NoteSays(const std::string& notePath, const std::string& expected) {
  SFd f{::open(notePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  struct stat st;
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char bytes[kMaxNoteBytes + 1];
  return std::string_view(bytes, ReadUpTo(f.fd, bytes, sizeof bytes)) == expected;
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return QvCompareNoCase(QvNameFromLinux(a).c_str(), QvNameFromLinux(b).c_str()) == 0;
}

// The recorded name of the folder that is the name ignoring case (the smallest by byte order
// when several are), or "".
std::string RecordedNameNoCase(const std::string& folder, const std::string& name) {
  for (const std::string& recorded : ReadIndex(folder + "/" + kRecordFolder))
    if (SameNameNoCase(recorded, name)) return recorded;
  return {};
}

// The file of the folder whose name is the name ignoring case (the smallest by byte order), or "".
std::string FileNameNoCase(const std::string& folder, const std::string& name) {
  std::string found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string n = entry->d_name;
      if (n.empty() || n[0] == '.' || !SameNameNoCase(n, name)) continue;
      if (found.empty() || n < found) found = n;
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

DWORD QvSha256OfFile(const std::string& linuxPath, QvSha256& digest) {
  SOpenedFile file;
  if (const DWORD error = OpenForDigest(linuxPath, file)) return error;
  return DigestOf(file, digest);
}

uint64_t QvInstalledFileBytesHashed() { return g_bytesHashed; }

void QvForgetInstalledFileDigests() {
  std::lock_guard<std::mutex> g(g_knownLock);
  g_known.clear();
}

DWORD QvRecordInstalledFile(const std::string& linuxPath) {
  QvSha256 digest;
  if (const DWORD error = QvSha256OfFile(linuxPath, digest)) return error;
  std::string folder, name;
  Split(linuxPath, folder, name);
  const std::string records = folder + "/" + kRecordFolder;
  if (::mkdir(records.c_str(), 0755) != 0 && errno != EEXIST) return WriteError(errno);
  // The index first: a record is never there without its name in the index.
  if (const DWORD error = AddToIndex(records, name)) return error;
  return ReplaceWhole(records, name + kRecordSuffix,
                      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

DWORD QvCheckInstalledFile(const std::string& linuxPath) {
  std::string folder, name;
  Split(linuxPath, folder, name);
  // A file is found by its name ignoring case, as paths are: a recorded file moved to another
  // case of its name is checked against the record of the name it was recorded under.
  if (!ReadIndex(folder + "/" + kRecordFolder).count(name))
    if (const std::string recordedAs = RecordedNameNoCase(folder, name); !recordedAs.empty()) name = recordedAs;
  QvSha256 recorded;
  const DWORD record = ReadRecord(RecordPath(folder, name), recorded);
  // A file that never had a record is not checked; one whose record is gone counts as changed.
  if (record == ERROR_FILE_NOT_FOUND)
    return ReadIndex(folder + "/" + kRecordFolder).count(name) ? ERROR_INVALID_IMAGE_HASH : ERROR_SUCCESS;
  if (record != ERROR_SUCCESS) return record;
  // A recorded file that is gone is left to the caller's own open, which then fails with its
  // error; one that is no regular file any more (a FIFO, a folder, a link to a device) or does
  // not read is not the file that was recorded.
  SOpenedFile file;
  const DWORD opened = OpenForDigest(linuxPath, file);
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return ERROR_INVALID_IMAGE_HASH;
  // The file as it was when it last matched its record is not read again.
  const std::string records = folder + "/" + kRecordFolder;
  const std::string note = NoteOf(file.st, recorded);
  if (NoteSays(records + "/" + name + kNoteSuffix, note)) return ERROR_SUCCESS;
  QvSha256 now;
  if (DigestOf(file, now) != ERROR_SUCCESS || now != recorded) return ERROR_INVALID_IMAGE_HASH;
  // Where this process may not write the records, the note is not made: the file is read again.
  if (Settled(file)) ReplaceWhole(records, name + kNoteSuffix, note, false);
  return ERROR_SUCCESS;
}

std::vector<std::string> QvChangedInstalledFiles(const std::string& linuxFolder) {
  const std::string records = linuxFolder + "/" + kRecordFolder;
  std::set<std::string> names = ReadIndex(records);
  if (DIR* dir = ::opendir(records.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      const size_t suffix = sizeof(kRecordSuffix) - 1;
      // The folder itself, its parent, the index and unfinished records begin with a '.'.
      if (name.empty() || name[0] == '.' || name.size() <= suffix ||
          name.compare(name.size() - suffix, suffix, kRecordSuffix) != 0)
        continue;
      name.resize(name.size() - suffix);
      names.insert(name);
    }
    ::closedir(dir);
  }
  std::vector<std::string> changed;
  for (const std::string& recordedName : names) {
    // One missing exactly is the file of that name ignoring case, which the loader would open.
    std::string name = recordedName;
    struct stat st;
    if (::lstat((linuxFolder + "/" + name).c_str(), &st) != 0) name = FileNameNoCase(linuxFolder, name);
    if (name.empty() || ::lstat((linuxFolder + "/" + name).c_str(), &st) != 0) continue;  // gone: the loader says so
    if (QvCheckInstalledFile(linuxFolder + "/" + name) == ERROR_INVALID_IMAGE_HASH) changed.push_back(name);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}
