// Printers on the loopback address for tests of socket ports. FakePrinter takes connections on
// 127.0.0.1 and reads each one to its end, or closes it after a number of bytes, as a printer
// that fails in the middle of a label does. A concurrent printer reads every connection it
// takes at once, as a network printer with a spooler of its own does, so that jobs sent side by
// side mix in what it received. Every wait is bounded, so a broken spooler fails a
// test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// A listening TCP socket on 127.0.0.1 at a free port; throws when there is none. receiveBuffer
// (bytes, 0: the system's default) is what each connection's machine takes unread.
inline int ListenOnLoopback(uint16_t* port, int backlog, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, backlog) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

class FakePrinter {
 public:
  // closeAfter: the bytes read of each connection before the printer closes it (0: all).
  // holdOpen: after the end of a job the printer keeps the connection open (until it goes).
  explicit FakePrinter(size_t closeAfter = 0, bool holdOpen = false, bool concurrent = false)
      : closeAfter_(closeAfter), holdOpen_(holdOpen), concurrent_(concurrent) {
    fd_ = ListenOnLoopback(&port_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakePrinter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : readers_) t.join();
    close(fd_);
  }
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  std::string PortName() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // Everything received so far, over all connections.
  std::string Received() {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
  }
  int Connections() const { return connections_; }
  uint16_t Port() const { return port_; }
  // The most connections that were open at one time.
  int MostAtOnce() const { return mostAtOnce_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      if (!concurrent_) {
        ReadConnection(c);
        close(c);
        continue;
      }
      const int open = ++open_;
      for (int most = mostAtOnce_; open > most && !mostAtOnce_.compare_exchange_weak(most, open);) {
      }
      readers_.emplace_back([this, c] {
        ReadConnection(c);
        --open_;
        close(c);
      });
    }
  }
  void ReadConnection(int c) {
    char buf[4096];
    size_t taken = 0;
    for (int rounds = 0; rounds < 100000 && !stop_; ++rounds) {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 60000) != 1) return;  // a job that is slow to come on a loaded machine
      size_t want = sizeof(buf);
      if (closeAfter_ && closeAfter_ - taken < want) want = closeAfter_ - taken;
      ssize_t n = read(c, buf, want);
      if (n == 0 && holdOpen_) {
        while (!stop_) poll(nullptr, 0, 20);
      }
      if (n <= 0) return;
      taken += static_cast<size_t>(n);
      {
        std::lock_guard<std::mutex> g(lock_);
        received_.append(buf, static_cast<size_t>(n));
      }
      if (closeAfter_ && taken >= closeAfter_) return;  // bytes still unread: the close resets
    }
  }

  size_t closeAfter_;
  bool holdOpen_;
  bool concurrent_;
  std::atomic<int> open_{0}, mostAtOnce_{0};
  std::vector<std::thread> readers_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex lock_;
  std::string received_;
  std::thread thread_;
};

// A printer on the loopback address that does not end its jobs by itself: it reads each
// connection's first `readFirst` bytes (SIZE_MAX: to the end of the job) and then reads no
// more, holding the connection open until Release() (or until it goes); with accepts false it
// never takes a connection at all. What its machine takes unread is receiveBuffer bytes
// (0: the system's default), acknowledged all the same. Every wait is bounded.
class HeldPrinter {
 public:
  explicit HeldPrinter(size_t readFirst, int receiveBuffer = 0, bool accepts = true)
      : readFirst_(readFirst), fd_(ListenOnLoopback(&port_, 16, receiveBuffer)) {
    if (accepts) thread_ = std::thread([this] { Serve(); });
  }
  ~HeldPrinter() {
    Release();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  HeldPrinter(const HeldPrinter&) = delete;
  HeldPrinter& operator=(const HeldPrinter&) = delete;

  std::string PortName() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  std::string Received() {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
  }
  // Waits until at least `bytes` have arrived (with `ended`: and the job's end, its sender having
  // shut down its side); false when that did not happen within timeoutMs.
  bool WaitReceived(size_t bytes, bool ended, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (received_.size() >= bytes && (!ended || ended_)) return true;
      }
      poll(nullptr, 0, 10);
    }
    return false;
  }
  // Ends the connections held open.
  void Release() { released_ = true; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      Hold(c);
      close(c);
    }
  }
  void Hold(int c) {
    char buf[4096];
    size_t taken = 0;
    bool atEnd = false;
    while (!stop_ && !released_) {
      if (atEnd || taken >= readFirst_) {
        poll(nullptr, 0, 10);
        continue;
      }
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 10) != 1) continue;
      const ssize_t n = read(c, buf, std::min(sizeof(buf), readFirst_ - taken));
      std::lock_guard<std::mutex> g(lock_);
      if (n <= 0) {
        atEnd = true;
        ended_ = n == 0;
        continue;
      }
      taken += static_cast<size_t>(n);
      received_.append(buf, static_cast<size_t>(n));
    }
  }

  size_t readFirst_;
  uint16_t port_ = 0;
  int fd_;
  std::atomic<bool> stop_{false}, released_{false};
  std::mutex lock_;
  std::string received_;
  bool ended_ = false;
  std::thread thread_;
};

// How a ScriptedPrinter treats each connection it takes, one at a time.
struct SPrinterScript {
  bool endFirst = false;           // ends its side of the connection (FIN) as soon as it takes it
  size_t reads = SIZE_MAX;         // the bytes it reads, then reads no more (SIZE_MAX: to the job's end)
  bool shutdownAfterReads = false;  // then shuts the socket down both ways, keeping it open
  size_t chunk = 4096;             // reads at most this many bytes at a time,
  int pauseMs = 0;                 // pausing this long after each
  int receiveBuffer = 0;           // what its machine takes unread (0: the system's default)
  // Reads nothing, and ends its side once the sender's end is on its way but still waits for its
  // acknowledgement (behind bytes its machine has no room for).
  bool endAfterSendersEnd = false;
  // Talks without end: sends a byte back every talkMs (from the start, or once it has read the
  // job's end with talkAfterEnd), or with flood sends all it can and reads nothing; it never
  // closes the connection before talkForMs has passed.
  int talkMs = 0;
  bool talkAfterEnd = false;
  bool flood = false;
  int talkForMs = 20000;
};

// A printer on the loopback address that behaves as its script says. One that reads to the job's
// end closes the connection then; any other holds it open until it goes. Every wait is bounded.
class ScriptedPrinter {
 public:
  explicit ScriptedPrinter(SPrinterScript script) : script_(script), fd_(ListenOnLoopback(&port_, 16, script.receiveBuffer)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPrinter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  ScriptedPrinter(const ScriptedPrinter&) = delete;
  ScriptedPrinter& operator=(const ScriptedPrinter&) = delete;

  std::string PortName() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  std::string Received() {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
  }
  // How the sender left the last connection, once it has: "end" (its side shut down), "reset",
  // or "" when it has not yet. Waits for it at most timeoutMs.
  std::string Ending(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs && !ending_; waited += 10) poll(nullptr, 0, 10);
    return ending_ == 1 ? "end" : ending_ == 2 ? "reset" : "";
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      sockaddr_in peer{};
      socklen_t len = sizeof(peer);
      const int c = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (c < 0) continue;
      if (script_.endFirst) shutdown(c, SHUT_WR);
      if (script_.talkMs || script_.flood) {
        Talk(c);
        close(c);
        continue;
      }
      if (script_.endAfterSendersEnd) {
        for (int waited = 0; waited < 60000 && !stop_ && !SenderEnding(ntohs(peer.sin_port)); waited += 5)
          poll(nullptr, 0, 5);
        shutdown(c, SHUT_WR);
        Hold();
      } else if (Read(c)) {
        close(c);  // the job's end: the printer has it all
        continue;
      }
      if (script_.shutdownAfterReads) shutdown(c, SHUT_RDWR);
      Hold();
      close(c);
    }
  }
  void Hold() {
    while (!stop_) poll(nullptr, 0, 20);
  }
  void Talk(int c) {
    const auto start = std::chrono::steady_clock::now();
    auto lastSent = start - std::chrono::hours(1);
    std::string buf(std::max<size_t>(script_.chunk, 4096), '\0');
    bool readEnd = false;
    while (!stop_ && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(script_.talkForMs)) {
      if (script_.flood) {
        if (send(c, buf.data(), buf.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN) return;
        poll(nullptr, 0, 1);
        continue;
      }
      pollfd q{c, POLLIN, 0};
      if (!readEnd && poll(&q, 1, 10) == 1) {
        const ssize_t n = read(c, buf.data(), buf.size());
        if (n < 0) return;
        readEnd = n == 0;
        if (readEnd) ending_ = 1;
        std::lock_guard<std::mutex> g(lock_);
        received_.append(buf.data(), static_cast<size_t>(n));
      } else if (readEnd) {
        poll(nullptr, 0, 10);
      }
      const auto now = std::chrono::steady_clock::now();
      if ((readEnd || !script_.talkAfterEnd) && now - lastSent >= std::chrono::milliseconds(script_.talkMs)) {
        if (send(c, "?", 1, MSG_NOSIGNAL) < 0) return;
        lastSent = now;
      }
    }
  }
  // True at the job's end.
  bool Read(int c) {
    std::string buf(script_.chunk, '\0');
    size_t taken = 0;
    while (!stop_ && taken < script_.reads) {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 20) != 1) continue;
      const ssize_t n = read(c, buf.data(), std::min(buf.size(), script_.reads - taken));
      if (n == 0) ending_ = 1;
      if (n < 0 && errno == ECONNRESET) ending_ = 2;
      if (n == 0) return true;
      if (n < 0) return false;
      taken += static_cast<size_t>(n);
      {
        std::lock_guard<std::mutex> g(lock_);
        received_.append(buf.data(), static_cast<size_t>(n));
      }
      if (script_.pauseMs) poll(nullptr, 0, script_.pauseMs);
    }
    return false;
  }
  // Whether the sender's side of the connection from `port` has sent its end and waits for its
  // acknowledgement (FIN_WAIT1 in the system's table of connections).
  static bool SenderEnding(uint16_t port) {
    FILE* f = fopen("/proc/net/tcp", "r");
    if (!f) return false;
    char line[512];
    bool ending = false;
    while (!ending && fgets(line, sizeof line, f)) {
      unsigned localPort = 0, state = 0;
      if (sscanf(line, " %*d: %*8x:%x %*8x:%*x %x", &localPort, &state) == 2) ending = localPort == port && state == 0x04;
    }
    fclose(f);
    return ending;
  }

  SPrinterScript script_;
  uint16_t port_ = 0;
  int fd_;
  std::atomic<int> ending_{0};
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string received_;
  std::thread thread_;
};

}  // namespace qvtest
