// Printer ports: name parsing, TCP connection with a time limit, files and devices.
#include "platform/spooler/Port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/text/String.h"

namespace {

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

// Opens (making when missing) a lock file every user can take: it is opened for reading only,
// which is all a lock needs, and made readable by all. An existing file is opened without
// O_CREAT, so that the file system's protection of other users' files in shared folders does
// not refuse it.
int OpenLockFile(int folder, const std::string& name, int* err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno != ENOENT) break;
    fd = openat(folder, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      fchmod(fd, 0644);
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  *err = errno;
  return -1;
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
  const bool made = mkdir(path.c_str(), 0700) == 0;
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    *error = QvPortError(errno, QvPort::Kind::File);
    return {};
  }
  // Every user's jobs make their lock files here, and none may remove another's.
  if (made) fchmod(folder, 01777);
  std::vector<int> held;
  auto release = [&] {
    for (int fd : held) close(fd);
    held.clear();
  };
  for (const std::string& name : names) {
    int err = 0;
    const int fd = OpenLockFile(folder, name, &err);
    if (fd < 0) {
      *error = QvPortError(err, QvPort::Kind::File);
      release();
      break;
    }
    held.push_back(fd);
    if (!LockPort(fd, lockMs, notice, error)) {
      release();
      break;
    }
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

std::string QvPort::LockFolder() {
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

size_t QvPort::Write(const BYTE* data, size_t size, DWORD* error) {
  if (fd_ < 0) {
    *error = ERROR_INVALID_HANDLE;
    return 0;
  }
  size_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
  while (done < size) {
    ssize_t n = kind_ == Kind::Socket ? send(fd_, data + done, size - done, MSG_NOSIGNAL)
                                      : write(fd_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitWritable(fd_, deadline)) continue;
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

bool QvPort::ConfirmDelivery(int fd, DWORD* error) {
  if (shutdown(fd, SHUT_WR) != 0) {
    *error = QvPortError(errno == ENOTCONN ? ECONNRESET : errno, kind_);
    return false;
  }
  // What the printer sends back (status, echoes) is read and dropped until it closes, at most
  // closeMs, so that the next job reaches a printer that has ended this one.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.closeMs);
  char answer[4096];
  bool ended = false;
  while (!ended) {
    pollfd p{fd, POLLIN, 0};
    int rc = poll(&p, 1, RemainingMs(deadline));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) break;
    ssize_t n = recv(fd, answer, sizeof(answer), 0);
    ended = n == 0;
    if (n >= 0 || errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    *error = QvPortError(errno, kind_);
    return false;
  }
  int soError = 0;
  socklen_t len = sizeof(soError);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) {
    *error = QvPortError(soError, kind_);
    return false;
  }
  // The printer has taken the job when its machine acknowledged every byte and the job's end,
  // whether or not it closed: one that keeps the connection open after reading has the job, one
  // that stopped reading leaves bytes queued once its buffers are full.
  int unacknowledged = 0;
  if (ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) {
    *error = ended ? ERROR_NETNAME_DELETED : ERROR_SEM_TIMEOUT;
    return false;
  }
  return true;
}

bool QvPort::Close(DWORD* error) {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  bool delivered = kind_ != Kind::Socket || ConfirmDelivery(fd, error);
  if (close(fd) != 0 && errno != EINTR && delivered) {
    *error = QvPortError(errno, kind_);
    delivered = false;
  }
  // The port is given back only once its bytes are delivered or lost.
  Unlock();
  return delivered;
}
