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
// waits for the lock, bounded by a timeout. A lock file the spooler did not make (a link, a
// folder, a FIFO or another kind of file, a regular file of another mode than 0644 or with more
// than one name) is replaced by a fresh one, renamed over it (a folder is moved aside and removed,
// and the lock file made anew); where that is not allowed (another user's file or folder in the
// shared folder, for a user who is neither its owner nor root) the job fails with
// QV_ERROR_PORT_LOCK_BLOCKED and BlockingLockFile names the file.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types/WinTypes.h"

// The layer's own error (the customer bit set): a socket port's lock file, or their folder, is
// not one the spooler made and cannot be replaced.
constexpr DWORD QV_ERROR_PORT_LOCK_BLOCKED = 0x20000101u;
// The layer's own: the printer ended a socket port's connection before the job's end (its end
// had come before the job's last byte), or with bytes of the job it never acknowledged.
constexpr DWORD QV_ERROR_PRINTER_ENDED_EARLY = 0x20000102u;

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
  // Replaces that folder for this process (tests); an empty one restores it.
  static void SetLockFolder(std::string folder);
  // Runs the hook between the open of a socket port's lock file and its lock (tests: what
  // another job may do meanwhile); an empty one removes it. Set it while no port opens.
  static void SetLockOpenedHook(std::function<void()> hook);
  // The lock file (or folder) that last kept a job of this process from its port
  // (QV_ERROR_PORT_LOCK_BLOCKED); empty when none did.
  static std::string BlockingLockFile();

  ~QvPort();
  QvPort(const QvPort&) = delete;
  QvPort& operator=(const QvPort&) = delete;

  // Asked while the port's job writes or waits for its printer, at most every kStopCheckMs:
  // true stops the job (the job was cancelled). From then on nothing more is sent, writes and
  // the close fail with ERROR_PRINT_CANCELLED, and a socket's connection is reset.
  using StopCheck = std::function<bool()>;
  static constexpr DWORD kStopCheckMs = 250;
  void SetStopCheck(StopCheck check) { stopCheck_ = std::move(check); }

  // Writes the bytes; returns how many the port took. Fewer than size means it failed, and
  // *error tells why.
  size_t Write(const BYTE* data, size_t size, DWORD* error);
  // Closes the port and gives it back; false with *error when the last bytes could not be
  // delivered. A socket port confirms delivery as raw-port printers end a job: the write side
  // is shut down and the printer's answer read and dropped until it closes the connection.
  // A printer that has not closed it within closeMs did not take the job (ERROR_SEM_TIMEOUT, as
  // a write that makes no progress for writeMs), whatever its machine acknowledged; one that
  // closed with bytes unacknowledged, or reset the connection, did not take them either
  // (ERROR_NETNAME_DELETED).
  bool Close(DWORD* error);
  // Closes the port at once without waiting for the printer (a socket's connection is reset,
  // so that the printer drops the part it has) and gives it back.
  void Abort();

 private:
  QvPort(int fd, std::vector<int> lockFds, Kind kind, const Timeouts& timeouts)
      : fd_(fd), lockFds_(std::move(lockFds)), kind_(kind), timeouts_(timeouts) {}
  bool ConfirmDelivery(int fd, DWORD* error);
  // True once the stop check has said so (asked again only after kStopCheckMs).
  bool Stopped();
  void Unlock();
  int fd_;
  std::vector<int> lockFds_;  // a socket port's lock files, else none (the lock is on fd_)
  Kind kind_;
  Timeouts timeouts_;
  StopCheck stopCheck_;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point nextStopCheck_{};
};

// The platform error for an errno value of a port operation.
DWORD QvPortError(int errnoValue, QvPort::Kind kind);
