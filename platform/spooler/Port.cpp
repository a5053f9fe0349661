// Printer ports: name parsing, TCP connection with a time limit, files and devices.
#include "platform/spooler/Port.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/base/ErrorText.h"
#include "platform/text/String.h"

namespace {

// The port's own code in the layer's error texts.
const char* PortErrorWords(DWORD error) {
  return error == QV_ERROR_PRINTER_ENDED_EARLY
             ? "the printer did not take the job: it ended the connection before the job's end, or with bytes of the "
               "job it never acknowledged"
             : nullptr;
}
const bool kPortErrorWordsAdded = (QvAddErrorTextSource(&PortErrorWords), true);

constexpr size_t kMaxPortName = 1024;
constexpr uint16_t kDefaultRawPort = 9100;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (QvFoldCase(text[i]) != QvFoldCase(prefix[i])) return false;
  return true;
}

// A Linux path from UTF-16: absolute, no NUL, no unpaired surrogate.
bool LinuxPath(std::u16string_view text, std::string& out) {
  if (text.empty() || text.front() != u'/') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == 0) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  out = CStringW(text).ToUtf8();
  return true;
}

bool HostChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'.' || c == u'_';
}

bool ParseSocket(std::u16string_view rest, QvPort::Address& out) {
  if (!rest.empty() && rest.back() == u'/') rest.remove_suffix(1);
  std::u16string_view host, port;
  if (!rest.empty() && rest.front() == u'[') {  // [IPv6]
    size_t close = rest.find(u']');
    if (close == std::u16string_view::npos) return false;
    host = rest.substr(1, close - 1);
    std::u16string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != u':') return false;
      port = after.substr(1);
      if (port.empty()) return false;
    }
    for (char16_t c : host)
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.'))
        return false;
  } else {
    size_t colon = rest.find(u':');
    host = rest.substr(0, colon);
    if (colon != std::u16string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) return false;
    }
    for (char16_t c : host)
      if (!HostChar(c)) return false;
  }
  if (host.empty()) return false;
  uint32_t number = kDefaultRawPort;
  if (!port.empty()) {
    if (port.size() > 5) return false;
    number = 0;
    for (char16_t c : port) {
      if (c < u'0' || c > u'9') return false;
      number = number * 10 + static_cast<uint32_t>(c - u'0');
    }
    if (number == 0 || number > 65535) return false;
  }
  out.kind = QvPort::Kind::Socket;
  out.host = CStringW(host).ToUtf8();
  out.port = static_cast<uint16_t>(number);
  out.path.clear();
  return true;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is writable; false with errno set on timeout (ETIMEDOUT) or failure.
bool WaitWritable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    int rc = poll(&p, 1, RemainingMs(deadline));
    if (rc > 0) return true;
    if (rc == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

int ConnectOne(const QvPort::Endpoint& endpoint, DWORD connectMs, int* err) {
  int fd = socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) == 0) return fd;
  if (errno != EINPROGRESS && errno != EINTR) {
    *err = errno;
    close(fd);
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectMs);
  if (!WaitWritable(fd, deadline)) {
    *err = errno;
    close(fd);
    return -1;
  }
  int soError = 0;
  socklen_t len = sizeof(soError);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
    *err = soError ? soError : errno;
    close(fd);
    return -1;
  }
  return fd;
}

// Takes the exclusive lock on fd, waiting for another job to give it back until the deadline;
// the notice is given once, when the wait begins. A port whose kind cannot be locked is used
// as it is.
bool LockPort(int fd, DWORD lockMs, const QvPort::WaitNotice& notice, DWORD* error) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockMs);
  bool told = false;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (!told && notice) notice();
    told = true;
    int left = RemainingMs(deadline);
    if (left <= 0) {
      *error = ERROR_TIMEOUT;
      return false;
    }
    poll(nullptr, 0, left < 20 ? left : 20);
  }
}

std::mutex g_resolverLock;
QvPort::Resolver& CurrentResolver() {
  static QvPort::Resolver resolver;
  return resolver;
}

// The machine's resolver.
DWORD SystemResolve(const std::string& host, uint16_t port, std::vector<QvPort::Endpoint>& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) return rc == EAI_MEMORY ? ERROR_NOT_ENOUGH_MEMORY : ERROR_BAD_NETPATH;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    QvPort::Endpoint e;
    std::memcpy(&e.address, ai->ai_addr, ai->ai_addrlen);
    e.length = static_cast<socklen_t>(ai->ai_addrlen);
    out.push_back(e);
  }
  freeaddrinfo(list);
  return out.empty() ? ERROR_BAD_NETPATH : ERROR_SUCCESS;
}

constexpr mode_t kLockFileMode = 0644;
constexpr mode_t kLockFolderMode = 01777;

std::function<void()> g_lockOpenedHook;  // tests: runs between a lock file's open and its lock

std::mutex g_lockFolderLock;
std::string g_lockFolder;    // set for this process, else the machine's
std::string g_blockingLock;  // the lock file that last blocked a job

void NoteBlocking(const std::string& path) {
  std::lock_guard<std::mutex> g(g_lockFolderLock);
  g_blockingLock = path;
}

// A lock file as the spooler makes them: a regular file of mode 0644 with one name.
bool IsSpoolerLockFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 07777) == kLockFileMode && st.st_nlink == 1;
}

enum class ELockOpen { Opened, Missing, Foreign, Failed };

// Opens the lock file by name: a link is not followed, a FIFO not waited on, and what is open is
// checked on its descriptor. Foreign: what has the name is no lock file the spooler made.
ELockOpen OpenExistingLock(int folder, const std::string& name, int* fd, int* err) {
  for (;;) {
    const int f = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOENT) return ELockOpen::Missing;
      // A link, a file nobody may read, a socket.
      if (errno == ELOOP || errno == EACCES || errno == EPERM || errno == ENXIO) return ELockOpen::Foreign;
      *err = errno;
      return ELockOpen::Failed;
    }
    struct stat st {};
    if (fstat(f, &st) != 0) {
      *err = errno;
      close(f);
      return ELockOpen::Failed;
    }
    if (!IsSpoolerLockFile(st)) {
      close(f);
      return ELockOpen::Foreign;
    }
    *fd = f;
    return ELockOpen::Opened;
  }
}

// Makes a new lock file every user can take: opened for reading only, which is all a lock
// needs, and made readable by all whatever the umask.
int CreateLock(int folder, const std::string& name) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
  if (fd >= 0) fchmod(fd, kLockFileMode);
  return fd;
}

// Removes a folder's entry and, for a folder, everything in it, following no link; what cannot
// be removed stays.
void RemoveTree(int folder, const std::string& name, int depth) {
  if (unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR) return;
  if (depth < 32) {
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner >= 0) {
      // The listing takes a copy of the descriptor, which it closes; a copy it could not take
      // is closed here.
      const int copy = dup(inner);
      DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
      if (!d && copy >= 0) close(copy);
      if (d) {
        std::vector<std::string> names;
        while (const dirent* e = readdir(d))
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        closedir(d);
        for (const std::string& n : names) RemoveTree(inner, n, depth + 1);
      }
      close(inner);
    }
  }
  unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// Replaces a foreign file under the lock's name by a fresh lock file renamed over it, so that no
// moment is without a file of that name. Replacers take the folder's own lock one at a time, and
// each replaces only what it finds foreign there itself. 0 when the name is to be opened again,
// else the errno of the failure (EPERM: another user's file in the shared folder).
int ReplaceForeignLock(int folder, const std::string& name, DWORD lockMs, DWORD* error) {
  if (!LockPort(folder, lockMs, {}, error)) return ETIMEDOUT;
  int result = 0;
  int fd = -1, err = 0;
  switch (OpenExistingLock(folder, name, &fd, &err)) {
    case ELockOpen::Opened:  // another job replaced it meanwhile
      close(fd);
      break;
    case ELockOpen::Missing:
      break;
    case ELockOpen::Failed:
      result = err;
      break;
    case ELockOpen::Foreign: {
      static std::atomic<unsigned> counter{0};
      const std::string unique = std::to_string(getpid()) + "-" + std::to_string(++counter);
      struct stat st {};
      if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        // No file can be renamed over a folder: it is moved aside (where this user may move it)
        // and removed, and the name is opened again, to be made by whichever job comes first.
        const std::string aside = name + ".gone-" + unique;
        if (renameat(folder, name.c_str(), folder, aside.c_str()) != 0)
          result = errno;
        else
          RemoveTree(folder, aside, 0);
        break;
      }
      const std::string fresh = name + ".new-" + unique;
      const int made = CreateLock(folder, fresh);
      if (made < 0) {
        result = errno;
        break;
      }
      close(made);
      if (renameat(folder, fresh.c_str(), folder, name.c_str()) != 0) {
        result = errno;
        unlinkat(folder, fresh.c_str(), 0);
      }
      break;
    }
  }
  flock(folder, LOCK_UN);
  return result;
}

// Opens (making or replacing when it must) the lock file; -1 with *error when it cannot.
int OpenLockFile(int folder, const std::string& path, const std::string& name, DWORD lockMs, DWORD* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = -1, err = 0;
    switch (OpenExistingLock(folder, name, &fd, &err)) {
      case ELockOpen::Opened:
        return fd;
      case ELockOpen::Failed:
        *error = QvPortError(err, QvPort::Kind::File);
        return -1;
      case ELockOpen::Foreign:
        err = ReplaceForeignLock(folder, name, lockMs, error);
        if (err == ETIMEDOUT) return -1;
        if (err != 0) {
          NoteBlocking(path + "/" + name);
          *error = QV_ERROR_PORT_LOCK_BLOCKED;
          return -1;
        }
        continue;
      case ELockOpen::Missing:
        fd = CreateLock(folder, name);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) {
          *error = QvPortError(errno, QvPort::Kind::File);
          return -1;
        }
        continue;
    }
  }
  *error = ERROR_BUSY;
  return -1;
}

// True while the name still stands for the open file (it was not replaced before it was locked).
bool StillNamed(int folder, const std::string& name, int fd) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the shared folder of the lock files, making it when missing: every user's jobs make
// their lock files there, and none may remove another's. It is root's, or (made before root's
// first job) the user's own: root moves aside and removes anything else under its name (another
// user's folder, where that user could remove the locks of root's jobs, a link, a file) and makes
// it again; another user is blocked by it. A folder of another mode is given the right one where
// this user may; otherwise it blocks every job.
int OpenLockFolder(const std::string& path, DWORD* error) {
  const uid_t self = geteuid();
  const auto blocked = [&] {
    NoteBlocking(path);
    *error = QV_ERROR_PORT_LOCK_BLOCKED;
    return -1;
  };
  for (int attempt = 0; attempt < 10; ++attempt) {
    const bool made = mkdir(path.c_str(), 0700) == 0;
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 && errno != ENOTDIR && errno != ELOOP) {
      *error = QvPortError(errno, QvPort::Kind::File);
      return -1;
    }
    struct stat st {};
    if (folder >= 0) {
      if (made) fchmod(folder, kLockFolderMode);
      if (fstat(folder, &st) != 0) {
        close(folder);
        return blocked();
      }
      if (st.st_uid == 0 || st.st_uid == self) {
        if ((st.st_mode & 07777) != kLockFolderMode && fchmod(folder, kLockFolderMode) != 0) {
          close(folder);
          return blocked();
        }
        return folder;
      }
      close(folder);
    }
    if (self != 0) return blocked();
    // Root replaces what stands under the folder's name.
    const size_t slash = path.rfind('/');
    const std::string parentPath = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return blocked();
    static std::atomic<unsigned> counter{0};
    const std::string aside = name + ".gone-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const bool moved = renameat(parent, name.c_str(), parent, aside.c_str()) == 0;
    if (moved) RemoveTree(parent, aside, 0);
    close(parent);
    if (!moved && errno != ENOENT) return blocked();
  }
  return blocked();
}

// A lock file that root's job holds is root's own, so that no other user may remove it while it
// is held (the folder's sticky bit keeps others to their own files): one another user made is
// replaced by a fresh one, locked before it takes the name. The descriptor of the lock held.
int OwnLock(int folder, const std::string& name, int fd) {
  struct stat st {};
  if (geteuid() != 0 || fstat(fd, &st) != 0 || st.st_uid == 0) return fd;
  static std::atomic<unsigned> counter{0};
  const std::string fresh = name + ".own-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  const int made = CreateLock(folder, fresh);
  if (made < 0) return fd;
  if (flock(made, LOCK_EX | LOCK_NB) != 0 || renameat(folder, fresh.c_str(), folder, name.c_str()) != 0) {
    unlinkat(folder, fresh.c_str(), 0);
    close(made);
    return fd;
  }
  close(fd);
  return made;
}

// The lock files of a socket port's endpoints, each locked, in the order of their names (so
// that two jobs never wait for each other); empty with *error when one cannot be made or stays
// held.
std::vector<int> LockSocketPort(const std::vector<QvPort::Endpoint>& endpoints, DWORD lockMs,
                                const QvPort::WaitNotice& notice, DWORD* error) {
  std::vector<std::string> names;
  for (const QvPort::Endpoint& e : endpoints) names.push_back(QvPort::LockFileName(e));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const std::string path = QvPort::LockFolder();
  const int folder = OpenLockFolder(path, error);
  if (folder < 0) return {};
  std::vector<int> held;
  auto release = [&] {
    for (int fd : held) close(fd);
    held.clear();
  };
  for (const std::string& name : names) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      fd = OpenLockFile(folder, path, name, lockMs, error);
      if (fd < 0) break;
      if (g_lockOpenedHook) g_lockOpenedHook();
      if (!LockPort(fd, lockMs, notice, error)) {
        close(fd);
        fd = -1;
        break;
      }
      if (!StillNamed(folder, name, fd)) {
        close(fd);
        fd = -1;
        *error = ERROR_BUSY;
      }
    }
    if (fd >= 0) fd = OwnLock(folder, name, fd);
    if (fd < 0) {
      release();
      break;
    }
    held.push_back(fd);
  }
  close(folder);
  return held;
}

}  // namespace

void QvPort::SetResolver(Resolver resolver) {
  std::lock_guard<std::mutex> g(g_resolverLock);
  CurrentResolver() = std::move(resolver);
}

DWORD QvPort::Resolve(const Address& address, std::vector<Endpoint>& out) {
  out.clear();
  Resolver resolver;
  {
    std::lock_guard<std::mutex> g(g_resolverLock);
    resolver = CurrentResolver();
  }
  const DWORD error = resolver ? resolver(address.host, address.port, out) : SystemResolve(address.host, address.port, out);
  if (error) return error;
  return out.empty() ? ERROR_BAD_NETPATH : ERROR_SUCCESS;
}

std::string QvPort::LockFileName(const Endpoint& endpoint) {
  char text[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  if (endpoint.address.ss_family == AF_INET6) {
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&endpoint.address);
    port = ntohs(a6->sin6_port);
    if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) {
      in_addr v4;
      std::memcpy(&v4, a6->sin6_addr.s6_addr + 12, 4);
      inet_ntop(AF_INET, &v4, text, sizeof(text));
    } else {
      inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof(text));
    }
  } else if (endpoint.address.ss_family == AF_INET) {
    const auto* a4 = reinterpret_cast<const sockaddr_in*>(&endpoint.address);
    port = ntohs(a4->sin_port);
    inet_ntop(AF_INET, &a4->sin_addr, text, sizeof(text));
  }
  // The colons of an IPv6 address cannot stand in every file name.
  std::string name = "socket-";
  for (const char* c = text; *c; ++c) name += *c == ':' ? '_' : *c;
  return name + "-" + std::to_string(port) + ".lock";
}

void QvPort::SetLockOpenedHook(std::function<void()> hook) { g_lockOpenedHook = std::move(hook); }

void QvPort::SetLockFolder(std::string folder) {
  std::lock_guard<std::mutex> g(g_lockFolderLock);
  g_lockFolder = std::move(folder);
}

std::string QvPort::BlockingLockFile() {
  std::lock_guard<std::mutex> g(g_lockFolderLock);
  return g_blockingLock;
}

std::string QvPort::LockFolder() {
  {
    std::lock_guard<std::mutex> g(g_lockFolderLock);
    if (!g_lockFolder.empty()) return g_lockFolder;
  }
  // The machine's lock folder where it has one, else its temporary folder.
  struct stat st;
  const bool runLock = lstat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
  return runLock ? "/run/lock/qvdriver-ports" : "/tmp/qvdriver-ports";
}

DWORD QvPortError(int e, QvPort::Kind kind) {
  switch (e) {
    case ECONNREFUSED:
      return ERROR_CONNECTION_REFUSED;
    case ETIMEDOUT:
    case EAGAIN:
      return ERROR_TIMEOUT;
    case ENETUNREACH:
    case ENETDOWN:
      return ERROR_NETWORK_UNREACHABLE;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return ERROR_HOST_UNREACHABLE;
    case ECONNRESET:
    case EPIPE:
      return kind == QvPort::Kind::Socket ? ERROR_NETNAME_DELETED : ERROR_BROKEN_PIPE;
    case ENOENT:
      return kind == QvPort::Kind::File ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENXIO:
    case ENODEV:
      return ERROR_DEVICE_NOT_CONNECTED;
    case EBUSY:
      return ERROR_BUSY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_WRITE_FAULT;
  }
}

bool QvPort::Parse(std::u16string_view name, Address& out) {
  if (name.empty() || name.size() > kMaxPortName) return false;
  if (StartsWithNoCase(name, u"socket://")) return ParseSocket(name.substr(9), out);
  if (StartsWithNoCase(name, u"file:")) {
    std::u16string_view rest = name.substr(5);
    if (rest.size() >= 3 && rest.substr(0, 3) == u"///") rest.remove_prefix(2);
    if (!LinuxPath(rest, out.path)) return false;
    if (out.path.back() == '/') return false;  // a folder is no file
    out.kind = Kind::File;
    out.host.clear();
    out.port = 0;
    return true;
  }
  if (name.front() == u'/') {
    if (!LinuxPath(name, out.path)) return false;
    out.kind = Kind::Device;
    out.host.clear();
    out.port = 0;
    return true;
  }
  return false;
}

std::unique_ptr<QvPort> QvPort::Open(const Address& address, const Timeouts& timeouts, const WaitNotice& notice,
                                     DWORD* error) {
  if (address.kind == Kind::Socket) {
    // The printer is known by its addresses, not by the name it was given: every name of one
    // printer takes the same locks.
    std::vector<Endpoint> endpoints;
    if (const DWORD resolved = Resolve(address, endpoints)) {
      *error = resolved;
      return nullptr;
    }
    std::vector<int> locks = LockSocketPort(endpoints, timeouts.lockMs, notice, error);
    if (locks.empty()) return nullptr;
    int lastErr = ECONNREFUSED;
    int fd = -1;
    for (size_t i = 0; i < endpoints.size() && fd < 0; ++i) fd = ConnectOne(endpoints[i], timeouts.connectMs, &lastErr);
    if (fd < 0) {
      *error = QvPortError(lastErr, Kind::Socket);
      for (int l : locks) close(l);
      return nullptr;
    }
    return std::unique_ptr<QvPort>(new QvPort(fd, std::move(locks), Kind::Socket, timeouts));
  }
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (address.kind == Kind::File) flags |= O_CREAT;
  int fd;
  do {
    fd = open(address.path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = QvPortError(errno, address.kind);
    return nullptr;
  }
  if (!LockPort(fd, timeouts.lockMs, notice, error)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<QvPort>(new QvPort(fd, {}, address.kind, timeouts));
}

QvPort::~QvPort() {
  if (fd_ >= 0) close(fd_);
  Unlock();
}

void QvPort::Unlock() {
  for (int fd : lockFds_) close(fd);
  lockFds_.clear();
}

bool QvPort::Stopped() {
  if (stopped_ || !stopCheck_) return stopped_;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextStopCheck_) return false;
  nextStopCheck_ = now + std::chrono::milliseconds(kStopCheckMs);
  stopped_ = stopCheck_();
  return stopped_;
}

size_t QvPort::Write(const BYTE* data, size_t size, DWORD* error) {
  if (fd_ < 0) {
    *error = ERROR_INVALID_HANDLE;
    return 0;
  }
  size_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
  while (done < size) {
    if (Stopped()) {
      *error = ERROR_PRINT_CANCELLED;
      break;
    }
    ssize_t n = kind_ == Kind::Socket ? send(fd_, data + done, size - done, MSG_NOSIGNAL)
                                      : write(fd_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The wait is cut into slices, so that a cancel reaches a job whose printer is full.
      const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopCheckMs));
      if (WaitWritable(fd_, slice)) continue;
      if (errno == ETIMEDOUT && std::chrono::steady_clock::now() < deadline) continue;
      // A printer whose buffers stay full has stopped reading.
      if (errno == ETIMEDOUT && kind_ == Kind::Socket) {
        *error = ERROR_SEM_TIMEOUT;
        break;
      }
    } else if (n == 0) {
      errno = EIO;  // a device that takes nothing
    }
    *error = QvPortError(errno, kind_);
    break;
  }
  return done;
}

namespace {

// The bytes of the job the printer's machine has not acknowledged yet; -1 when unknown.
int Unacknowledged(int fd) {
  int queued = 0;
  return ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Whether the printer has ended its side of the connection already (its end has arrived), asked
// before the job's own end is sent: a printer that ends it before the job's last byte did not
// take the job, whatever it read of it. (Asked after the job's end, the answer could not tell
// such a printer from one that took the job and ended the connection at once.)
bool PrinterEnded(int fd) {
  tcp_info info{};
  socklen_t len = sizeof(info);
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state == TCP_CLOSE_WAIT;
}

DWORD PendingSocketError(int fd, QvPort::Kind kind) {
  int soError = 0;
  socklen_t len = sizeof(soError);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) return QvPortError(soError, kind);
  return ERROR_SUCCESS;
}

}  // namespace

bool QvPort::ConfirmDelivery(int fd, DWORD* error) {
  // A printer whose end came before the job's did not take it, whatever follows; what follows
  // is still read, so that a reset it sends says so.
  const bool endedEarly = PrinterEnded(fd);
  if (shutdown(fd, SHUT_WR) != 0) {
    *error = QvPortError(errno == ENOTCONN ? ECONNRESET : errno, kind_);
    return false;
  }
  // What the printer sends back (status, echoes) is read and dropped until it closes: a raw-port
  // printer ends the connection once it has the whole job. The close time runs from the last
  // byte of the job the printer acknowledged: every byte it acknowledges starts it again, so a
  // printer that reads slowly is waited for as long as it goes on reading, but what it sends
  // does not, so a printer that talks without end and never closes is not waited for beyond it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.closeMs);
  int queued = Unacknowledged(fd);
  char answer[4096];
  bool ended = false;
  while (!ended) {
    if (Stopped()) {
      *error = ERROR_PRINT_CANCELLED;
      return false;
    }
    const int now = Unacknowledged(fd);
    if (now >= 0 && now < queued) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.closeMs);
    queued = now;
    const int left = RemainingMs(deadline);
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // Short slices while bytes wait for their acknowledgement, so that progress is seen.
    const int slice = std::min(left, static_cast<int>(queued > 0 ? 20 : kStopCheckMs));
    int rc = poll(&p, 1, slice);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) break;
    if (rc == 0) continue;
    ssize_t n = recv(fd, answer, sizeof(answer), 0);
    ended = n == 0;
    if (n >= 0 || errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    *error = QvPortError(errno, kind_);
    return false;
  }
  if (const DWORD pending = PendingSocketError(fd, kind_)) {
    *error = pending;
    return false;
  }
  if (endedEarly) {
    *error = QV_ERROR_PRINTER_ENDED_EARLY;
    return false;
  }
  // A printer that kept the connection open may have stopped reading, or never read at all:
  // what its machine acknowledged sits in a buffer nobody empties.
  if (!ended) {
    *error = ERROR_SEM_TIMEOUT;
    return false;
  }
  // One that closed with bytes still unacknowledged did not take them.
  if (Unacknowledged(fd) > 0) {
    *error = QV_ERROR_PRINTER_ENDED_EARLY;
    return false;
  }
  return true;
}

namespace {

// Resets a socket's connection as it closes: the printer drops what it has of the job.
void ResetOnClose(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

}  // namespace

bool QvPort::Close(DWORD* error) {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  bool delivered = true;
  if (Stopped()) {
    *error = ERROR_PRINT_CANCELLED;
    delivered = false;
  } else if (kind_ == Kind::Socket) {
    delivered = ConfirmDelivery(fd, error);
  }
  if (!delivered && stopped_ && kind_ == Kind::Socket) ResetOnClose(fd);
  if (close(fd) != 0 && errno != EINTR && delivered) {
    *error = QvPortError(errno, kind_);
    delivered = false;
  }
  // The port is given back only once its bytes are delivered or lost.
  Unlock();
  return delivered;
}

void QvPort::Abort() {
  if (fd_ >= 0) {
    if (kind_ == Kind::Socket) ResetOnClose(fd_);
    close(fd_);
    fd_ = -1;
  }
  Unlock();
}
