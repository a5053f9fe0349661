// A printer port: where the bytes of a raw job go. Three forms of port name are known:
//   socket://host[:port]   raw TCP (port 9100 unless given); host a name, IPv4 or [IPv6]
//   file:PATH              a Linux file, created when missing, appended to (also file:///PATH)
//   /dev/...               a device (any absolute Linux path), opened for writing, never created
// Every operation is bounded in time, and failures come back as platform error codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
  // Opens (connects to) the port; null with *error when it cannot be reached.
  static std::unique_ptr<QvPort> Open(const Address& address, DWORD connectMs, DWORD writeMs, DWORD* error);

  ~QvPort();
  QvPort(const QvPort&) = delete;
  QvPort& operator=(const QvPort&) = delete;

  // Writes the bytes; returns how many the port took. Fewer than size means it failed, and
  // *error tells why.
  size_t Write(const BYTE* data, size_t size, DWORD* error);
  // Closes the port; false with *error when the last bytes could not be delivered.
  bool Close(DWORD* error);

 private:
  QvPort(int fd, Kind kind, DWORD writeMs) : fd_(fd), kind_(kind), writeMs_(writeMs) {}
  int fd_;
  Kind kind_;
  DWORD writeMs_;
};

// The platform error for an errno value of a port operation.
DWORD QvPortError(int errnoValue, QvPort::Kind kind);
