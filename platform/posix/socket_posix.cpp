#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "../socket_backend.h"
#include "zelplat/socket.h"

namespace zelplat {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Waits for the events within timeout_ms; 1 ready, 0 time-out, -1 error.
int WaitFor(int fd, short events, unsigned long timeout_ms) {
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  for (;;) {
    pollfd p{fd, events, 0};
    std::uint64_t now = TickCountMs();
    int wait = now >= deadline ? 0 : static_cast<int>(deadline - now > 0x7FFFFFFF ? 0x7FFFFFFF : deadline - now);
    int n = poll(&p, 1, wait);
    if (n > 0) {
      return 1;
    }
    if (n == 0) {
      return 0;
    }
    if (errno != EINTR) {
      return -1;
    }
  }
}

sockaddr_in ToSockaddr(const Endpoint &e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(e.address);
  sa.sin_port = htons(e.port);
  return sa;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    return 0;
  }
  return ntohs(sa.sin_port);
}

void SetError(std::string *error, const char *what) {
  if (error != nullptr) {
    *error = std::string(what) + ": " + std::strerror(errno);
  }
}

}  // namespace

std::uint64_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool Resolve(const std::string &host, std::uint16_t port, Endpoint &out) {
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
    out.address = ntohl(a.s_addr);
    out.port = port;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *list = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    return false;
  }
  out.address = ntohl(reinterpret_cast<sockaddr_in *>(list->ai_addr)->sin_addr.s_addr);
  out.port = port;
  freeaddrinfo(list);
  return true;
}

namespace detail {
std::vector<std::uint32_t> SystemLocalAddresses() {
  std::vector<std::uint32_t> out;
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) == 0) {
      for (addrinfo *p = list; p != nullptr; p = p->ai_next) {
        out.push_back(ntohl(reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr.s_addr));
      }
      freeaddrinfo(list);
    }
  }
  ifaddrs *ifs = nullptr;
  if (getifaddrs(&ifs) == 0) {
    for (ifaddrs *p = ifs; p != nullptr; p = p->ifa_next) {
      if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_INET && (p->ifa_flags & IFF_UP) != 0) {
        out.push_back(ntohl(reinterpret_cast<sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr));
      }
    }
    freeifaddrs(ifs);
  }
  return out;
}
}  // namespace detail

// ---- TcpSocket

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket &&other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

TcpSocket &TcpSocket::operator=(TcpSocket &&other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

bool TcpSocket::Connect(const std::string &host, std::uint16_t port, unsigned long timeout_ms, std::string *error) {
  Close();
  Endpoint to;
  if (!Resolve(host, port, to)) {
    if (error != nullptr) {
      *error = "cannot resolve " + host;
    }
    return false;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, "socket");
    return false;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  sockaddr_in sa = ToSockaddr(to);
  int rc = connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  if (rc != 0 && errno != EINPROGRESS) {
    SetError(error, "connect");
    close(fd);
    return false;
  }
  if (rc != 0) {
    int ready = WaitFor(fd, POLLOUT, timeout_ms);
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (ready <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
      if (error != nullptr) {
        *error = ready == 0 ? "connect: timed out" : std::string("connect: ") + std::strerror(so_error ? so_error : errno);
      }
      close(fd);
      return false;
    }
  }
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle_ = fd;
  return true;
}

bool TcpSocket::SetNoDelay(bool no_delay) {
  int on = no_delay ? 1 : 0;
  return IsOpen() && setsockopt(Fd(handle_), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool TcpSocket::WriteAll(const void *data, std::size_t size, unsigned long timeout_ms) {
  if (!IsOpen()) {
    return false;
  }
  const char *p = static_cast<const char *>(data);
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  while (size > 0) {
    ssize_t n = send(Fd(handle_), p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      std::uint64_t now = TickCountMs();
      if (now >= deadline || WaitFor(Fd(handle_), POLLOUT, static_cast<unsigned long>(deadline - now)) <= 0) {
        return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

NetStatus TcpSocket::ReadSome(void *buffer, std::size_t capacity, unsigned long timeout_ms, std::size_t &got) {
  got = 0;
  if (!IsOpen()) {
    return NetStatus::kClosed;
  }
  int ready = WaitFor(Fd(handle_), POLLIN, timeout_ms);
  if (ready == 0) {
    return NetStatus::kTimeout;
  }
  if (ready < 0) {
    return NetStatus::kError;
  }
  for (;;) {
    ssize_t n = recv(Fd(handle_), buffer, capacity, MSG_DONTWAIT);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return NetStatus::kOk;
    }
    if (n == 0) {
      return NetStatus::kClosed;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return NetStatus::kTimeout;
    }
    return errno == ECONNRESET ? NetStatus::kClosed : NetStatus::kError;
  }
}

void TcpSocket::Shutdown() {
  if (IsOpen()) {
    shutdown(Fd(handle_), SHUT_RDWR);
  }
}

void TcpSocket::Close() {
  if (IsOpen()) {
    close(Fd(handle_));
    handle_ = kNone;
  }
}

std::string TcpSocket::PeerAddress() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (!IsOpen() || getpeername(Fd(handle_), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    return std::string();
  }
  return AddressText(ntohl(sa.sin_addr.s_addr));
}

// ---- TcpListener

TcpListener::~TcpListener() { Close(); }

bool TcpListener::Listen(std::uint16_t port, std::string *error) {
  Close();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, "socket");
    return false;
  }
  // Lets a restarted listener take its port back from connections in TIME_WAIT; two
  // listeners on one port are still refused.
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = ToSockaddr(Endpoint{0, port});
  if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    SetError(error, "bind");
    close(fd);
    return false;
  }
  if (listen(fd, SOMAXCONN) != 0) {
    SetError(error, "listen");
    close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

std::uint16_t TcpListener::LocalPort() const { return IsOpen() ? PortOf(Fd(handle_)) : 0; }

NetStatus TcpListener::Accept(unsigned long timeout_ms, TcpSocket &peer) {
  if (!IsOpen()) {
    return NetStatus::kClosed;
  }
  int ready = WaitFor(Fd(handle_), POLLIN, timeout_ms);
  if (ready == 0) {
    return NetStatus::kTimeout;
  }
  if (ready < 0) {
    return NetStatus::kError;
  }
  int fd = accept4(Fd(handle_), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Out of descriptors or memory the peer stays queued and the listener stays ready: an
    // error, so that the caller pauses instead of retrying at once. A peer that left before
    // being accepted: nothing this time.
    return (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) ? NetStatus::kError
                                                                                      : NetStatus::kTimeout;
  }
  peer.Close();
  peer.handle_ = fd;
  return NetStatus::kOk;
}

void TcpListener::Close() {
  if (IsOpen()) {
    close(Fd(handle_));
    handle_ = -1;
  }
}

// ---- UdpSocket

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Bind(const std::string &address, std::uint16_t port, std::string *error) {
  Close();
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) {
    if (error != nullptr) {
      *error = "not an IPv4 address: " + address;
    }
    return false;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, "socket");
    return false;
  }
  sockaddr_in sa = ToSockaddr(Endpoint{ntohl(a.s_addr), port});
  if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    SetError(error, "bind");
    close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

bool UdpSocket::SetBroadcast(bool enabled) {
  int on = enabled ? 1 : 0;
  return IsOpen() && setsockopt(Fd(handle_), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

std::uint16_t UdpSocket::LocalPort() const { return IsOpen() ? PortOf(Fd(handle_)) : 0; }

bool UdpSocket::SendTo(const void *data, std::size_t size, const Endpoint &to) {
  if (!IsOpen()) {
    return false;
  }
  sockaddr_in sa = ToSockaddr(to);
  ssize_t n;
  do {
    n = sendto(Fd(handle_), data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

NetStatus UdpSocket::ReceiveFrom(void *buffer, std::size_t capacity, unsigned long timeout_ms, std::size_t &got,
                                 Endpoint &from) {
  got = 0;
  if (!IsOpen()) {
    return NetStatus::kClosed;
  }
  int ready = WaitFor(Fd(handle_), POLLIN, timeout_ms);
  if (ready == 0) {
    return NetStatus::kTimeout;
  }
  if (ready < 0) {
    return NetStatus::kError;
  }
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t n = recvfrom(Fd(handle_), buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&sa), &len);
  if (n < 0) {
    // An ICMP error of an earlier send, or nothing after all: no datagram this time.
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) ? NetStatus::kTimeout
                                                                                              : NetStatus::kError;
  }
  got = static_cast<std::size_t>(n);
  from.address = ntohl(sa.sin_addr.s_addr);
  from.port = ntohs(sa.sin_port);
  return NetStatus::kOk;
}

void UdpSocket::Close() {
  if (IsOpen()) {
    close(Fd(handle_));
    handle_ = -1;
  }
}

}  // namespace zelplat
