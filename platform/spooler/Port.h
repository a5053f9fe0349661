// A printer port: where the bytes of a raw job go. Three forms of port name are known:
//   socket://host[:port]   raw TCP (port 9100 unless given); host a name, IPv4 or [IPv6]
//   file:PATH              a Linux file, created when missing, appended to (also file:///PATH)
//   /dev/...               a device (any absolute Linux path), opened for writing, never created
// Every operation is bounded in time, and failures come back as platform error codes.
//
// One job at a time: an open port is held by its job until it closes. Files and devices carry
// an exclusive lock on the port itself; a socket port is held through the lock files of the
// addresses its host resolves to (address and port, so that every name of one printer takes
// the same lock), in one folder of the machine that every root and user shares. A second job
// waits for the lock, bounded by a timeout.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types/WinTypes.h"

class QvPort {
 public:
  enum class Kind { Socket, File, Device };
  struct Address {
    Kind kind = Kind::File;
    std::string host;  // Socket
    uint16_t port = 0;  // Socket
    std::string path;  // File, Device
  };

  // Parses a port name; false when it has none of the three forms.
  static bool Parse(std::u16string_view name, Address& out);
  struct Timeouts {
    DWORD connectMs = 10000;  // connecting to a socket port
    DWORD writeMs = 60000;    // each write, from the last progress
    DWORD closeMs = 10000;    // a socket port's wait for the printer to acknowledge the last byte
    DWORD lockMs = 300000;    // waiting for another job to leave the port
  };
  // Called once when a job must wait for another to leave the port (empty: nobody is told).
  using WaitNotice = std::function<void()>;

  // Takes the port for one job and opens (connects to) it; null with *error when it cannot be
  // reached or stays held by another job past the timeout (ERROR_TIMEOUT).
  static std::unique_ptr<QvPort> Open(const Address& address, const Timeouts& timeouts, const WaitNotice& notice,
                                      DWORD* error);
  // One address of a socket port's host, with the port.
  struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
  };
  // How a socket port's host is resolved: its endpoints in the order to try, or an error
  // (ERROR_BAD_NETPATH for a name that does not resolve).
  using Resolver = std::function<DWORD(const std::string& host, uint16_t port, std::vector<Endpoint>& out)>;
  // Replaces the machine's resolver (getaddrinfo) for this process; an empty one restores it.
  static void SetResolver(Resolver resolver);
  // The endpoints of a socket port, through the resolver.
  static DWORD Resolve(const Address& address, std::vector<Endpoint>& out);
  // The name of an endpoint's lock file: its address in numeric form (an IPv4 address mapped
  // into IPv6 as IPv4) and its port.
  static std::string LockFileName(const Endpoint& endpoint);
  // The folder of the socket ports' lock files, shared by every root and user of the machine.
  static std::string LockFolder();

  ~QvPort();
  QvPort(const QvPort&) = delete;
  QvPort& operator=(const QvPort&) = delete;

  // Writes the bytes; returns how many the port took. Fewer than size means it failed, and
  // *error tells why.
  size_t Write(const BYTE* data, size_t size, DWORD* error);
  // Closes the port and gives it back; false with *error when the last bytes could not be
  // delivered. A socket port confirms delivery: the write side is shut down, the printer's
  // answer is read and dropped until it closes (at most closeMs), and bytes its machine has not
  // acknowledged by then were not taken (ERROR_SEM_TIMEOUT, as a write that makes no progress
  // for writeMs; ERROR_NETNAME_DELETED when the printer closed); a reset fails the close.
  bool Close(DWORD* error);

 private:
  QvPort(int fd, std::vector<int> lockFds, Kind kind, const Timeouts& timeouts)
      : fd_(fd), lockFds_(std::move(lockFds)), kind_(kind), timeouts_(timeouts) {}
  bool ConfirmDelivery(int fd, DWORD* error);
  void Unlock();
  int fd_;
  std::vector<int> lockFds_;  // a socket port's lock files, else none (the lock is on fd_)
  Kind kind_;
  Timeouts timeouts_;
};

// The platform error for an errno value of a port operation.
DWORD QvPortError(int errnoValue, QvPort::Kind kind);
