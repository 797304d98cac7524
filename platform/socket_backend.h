#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "socket_sys.h"
#include "zelplat/socket.h"

namespace zelplat::detail {
// IPv4 addresses (host byte order) that the host name resolves to, then those of the
// interfaces that are up, as the system reports them (duplicates and loopback allowed).
std::vector<std::uint32_t> SystemLocalAddresses();

// Shared by the back ends (socket_common.cpp).
bool ParseDotted(const std::string &text, std::uint32_t &out);
// The IPv4 addresses a name resolves to, in the system's order; empty when it does not resolve.
std::vector<std::uint32_t> HostAddresses(const char *name);
// The IPv4 addresses of an answer of the system's look-up (addrinfo, ADDRINFOEXW), in its order.
template <typename List>
std::vector<std::uint32_t> AddressesOf(const List *list) {
  std::vector<std::uint32_t> out;
  // (The cast: mingw-w64 declares ADDRINFOEXW's ai_next with another spelling of its own type.)
  for (const List *p = list; p != nullptr; p = reinterpret_cast<const List *>(p->ai_next)) {
    if (p->ai_family == AF_INET && p->ai_addr != nullptr) {
      out.push_back(ntohl(reinterpret_cast<const sockaddr_in *>(p->ai_addr)->sin_addr.s_addr));
    }
  }
  return out;
}

// Per back end: as HostAddresses, but empty as soon as give_up() says so (asked every few
// milliseconds while the system has not answered); the system's look-up is then left to end on
// its own, running no code of the module that asked and holding nothing of it.
std::vector<std::uint32_t> HostAddressesUnless(const char *name, const std::function<bool()> &give_up);

// Per back end.
bool NetworkReady();  // the socket layer is started
// Connects a new TCP socket within timeout_ms and sets handle; false with a reason.
bool ConnectTcp(const Endpoint &to, std::uint32_t timeout_ms, std::string *error, std::intptr_t &handle);
void CloseSocket(std::intptr_t &handle);          // closes an open handle and marks it closed (-1)
std::uint16_t LocalPortOf(std::intptr_t handle);  // 0 when unknown

// Waits up to timeout_ms until an open handle has something to read (data, a closed peer or
// a waiting connection); 1 ready, 0 time-out, -1 error.
int WaitReadable(std::intptr_t handle, std::uint32_t timeout_ms);

// kOk when there is something to read; kClosed for a closed handle, kTimeout, kError.
inline NetStatus ReadyToRead(std::intptr_t handle, std::uint32_t timeout_ms) {
  if (handle == -1) {
    return NetStatus::kClosed;
  }
  int ready = WaitReadable(handle, timeout_ms);
  return ready > 0 ? NetStatus::kOk : ready == 0 ? NetStatus::kTimeout : NetStatus::kError;
}
}  // namespace zelplat::detail
