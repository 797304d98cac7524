/*
 * Finds, tests and holds IPv4 ports for tests under Winsock. The free and taken checks all go
 * through one probe that binds a throwaway socket on any address and closes it at once, so a port
 * reported free can be taken by another program before the caller uses it. RefusedTcpPort instead
 * keeps its loopback socket bound, and never listening, for its whole life, so connections to that
 * port are refused. Every path starts Winsock through the same one-time initializer first.
 */
#include <winsock2.h>

#include "zeltest/ports.h"

namespace zeltest {

namespace {

// Winsock for the process's life, started on first use.
bool StartWinsock() {
  // The lambda runs once, on the first call (a function-local static); its result is kept, so a
  // failed start is never retried and every later socket call is skipped.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Binds the port (0: any free one) on 0.0.0.0 and lets go of it: the port bound, 0 when none.
std::uint16_t ProbedPort(int type, std::uint16_t wanted) {
  // A failed Winsock start also gives INVALID_SOCKET, so both failures return 0 below.
  const SOCKET s = StartWinsock() ? socket(AF_INET, type, 0) : INVALID_SOCKET;
  if (s == INVALID_SOCKET) {
    return 0;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  sa.sin_port = htons(wanted);
  int len = sizeof sa;
  std::uint16_t port = 0;
  // getsockname reads back the port actually bound; with wanted 0 it is the one the system chose,
  // and if either call fails port stays 0.
  if (bind(s, reinterpret_cast<sockaddr *>(&sa), len) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&sa), &len) == 0) {
    port = ntohs(sa.sin_port);
  }
  closesocket(s);
  return port;
}

}  // namespace

RefusedTcpPort::RefusedTcpPort()
    : handle_(StartWinsock() ? static_cast<std::intptr_t>(socket(AF_INET, SOCK_STREAM, 0))
                             : static_cast<std::intptr_t>(INVALID_SOCKET)) {
  const SOCKET s = static_cast<SOCKET>(handle_);
  if (s == INVALID_SOCKET) {
    return;
  }
  BOOL exclusive = TRUE;  // nobody binds over it
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port stays 0 from the zeroing, so the system picks a free loopback port; when bind or
  // getsockname fails, port_ is not written and the socket stays open until destruction.
  int len = sizeof sa;
  if (bind(s, reinterpret_cast<sockaddr *>(&sa), len) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&sa), &len) == 0) {
    port_ = ntohs(sa.sin_port);
  }
}

// The socket stays bound until here, so the port is held for the object's whole life.
RefusedTcpPort::~RefusedTcpPort() {
  if (static_cast<SOCKET>(handle_) != INVALID_SOCKET) {
    closesocket(static_cast<SOCKET>(handle_));
  }
}

std::uint16_t FreeTcpPort() { return ProbedPort(SOCK_STREAM, 0); }

std::uint16_t FreeUdpPort() { return ProbedPort(SOCK_DGRAM, 0); }

// Any failure gives 0, so a Winsock or socket error also reads as taken.
bool TcpPortTaken(std::uint16_t port) { return ProbedPort(SOCK_STREAM, port) == 0; }

bool UdpPortTaken(std::uint16_t port) { return ProbedPort(SOCK_DGRAM, port) == 0; }

// Every program may bind every port here.
bool RunWithAForbiddenPort(const std::function<void(std::uint16_t)> &) { return false; }

}  // namespace zeltest
