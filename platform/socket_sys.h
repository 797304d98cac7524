// The system's socket headers, for the code both back ends share.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "zelplat/socket.h"

namespace zelplat::detail {
inline sockaddr_in ToSockaddr(const Endpoint &e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(e.address);
  sa.sin_port = htons(e.port);
  return sa;
}
}  // namespace zelplat::detail
