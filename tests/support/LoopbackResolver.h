// A resolver for socket ports that answers from the machine alone: numeric addresses and
// "localhost" give loopback endpoints, every other name is unknown, and no query goes to a
// name server. While the scope lives it replaces the layer's resolver in this process.
#pragma once

#include <netdb.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler/Port.h"

namespace qvtest {

class LoopbackResolverScope {
 public:
  LoopbackResolverScope() { QvPort::SetResolver(&Resolve); }
  ~LoopbackResolverScope() { QvPort::SetResolver({}); }
  LoopbackResolverScope(const LoopbackResolverScope&) = delete;
  LoopbackResolverScope& operator=(const LoopbackResolverScope&) = delete;

  // The names asked for, in order.
  static std::vector<std::string>& Asked() {
    static std::vector<std::string> asked;
    return asked;
  }

  static DWORD Resolve(const std::string& host, uint16_t port, std::vector<QvPort::Endpoint>& out) {
    Asked().push_back(host);
    const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;  // never a query
    addrinfo* list = nullptr;
    if (getaddrinfo(numeric.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return ERROR_BAD_NETPATH;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
      QvPort::Endpoint e;
      std::memcpy(&e.address, ai->ai_addr, ai->ai_addrlen);
      e.length = static_cast<socklen_t>(ai->ai_addrlen);
      out.push_back(e);
    }
    freeaddrinfo(list);
    return ERROR_SUCCESS;
  }
};

}  // namespace qvtest
