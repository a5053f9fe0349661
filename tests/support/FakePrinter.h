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
#include <atomic>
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
      if (poll(&q, 1, 10000) != 1) return;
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

}  // namespace qvtest
