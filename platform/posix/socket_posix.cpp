/*
 * Implements the POSIX side of the socket layer. Waits on descriptors use poll against a
 * millisecond deadline, TCP connects are non-blocking and bounded by a timeout, and sends and
 * receives use MSG_DONTWAIT once poll reports the descriptor ready. Names are resolved through the
 * resident look-up library, so a look-up that is given up keeps running there. Handles are file
 * descriptors held in std::intptr_t, with -1 meaning closed. Error text comes from
 * strerror(errno), so each SetError call must come before anything else that could change errno.
 */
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
#include <memory>

#include "../socket_backend.h"
#include "../socket_sys.h"
#include "resident/lookup_resident.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"

namespace zelplat {
namespace {

// Handles carry a file descriptor widened to std::intptr_t; this narrows it back for the system
// calls.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Waits for the events within timeout_ms; 1 ready, 0 time-out, -1 error.
int WaitFor(int fd, short events, std::uint32_t timeout_ms) {
  // The deadline is fixed once, so a retry after EINTR waits only for the time left rather than
  // the full timeout again.
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  for (;;) {
    pollfd p{fd, events, 0};
    std::uint64_t now = TickCountMs();
    // poll takes an int of milliseconds, so the remainder is clamped to 0x7FFFFFFF; a deadline
    // already passed gives 0, a check without waiting.
    int wait = now >= deadline ? 0 : static_cast<int>(deadline - now > 0x7FFFFFFF ? 0x7FFFFFFF : deadline - now);
    int n = poll(&p, 1, wait);
    if (n > 0) {
      return 1;
    }
    if (n == 0) {
      return 0;
    }
    // EINTR only means a signal arrived; any other failure ends the wait as an error.
    if (errno != EINTR) {
      return -1;
    }
  }
}

using detail::ToSockaddr;

// errno must still hold the failing call's code here, which is why callers call this before close.
void SetError(std::string *error, const char *what) {
  if (error != nullptr) {
    *error = std::string(what) + ": " + std::strerror(errno);
  }
}

// A failed bind: its reason, and whether another socket holds the address and port.
void SetBindError(std::string *error, bool *in_use) {
  // EADDRINUSE lets the caller tell a port held by another socket apart from other bind failures.
  if (in_use != nullptr) {
    *in_use = (errno == EADDRINUSE);
  }
  SetError(error, "bind");
}

}  // namespace

namespace detail {
int WaitReadable(std::intptr_t handle, std::uint32_t timeout_ms) { return WaitFor(Fd(handle), POLLIN, timeout_ms); }

// POSIX sockets need no start-up, so the socket layer is always ready.
bool NetworkReady() { return true; }

std::uint16_t LocalPortOf(std::intptr_t handle) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Reads the port the system actually bound, for example one it chose for port 0; 0 when the
  // descriptor cannot say.
  if (getsockname(Fd(handle), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    return 0;
  }
  return ntohs(sa.sin_port);
}

void CloseSocket(std::intptr_t &handle) {
  // Closing twice is harmless: the handle is -1 after the first close, and later calls skip it.
  if (handle != -1) {
    close(Fd(handle));
    handle = -1;
  }
}

std::vector<std::uint32_t> HostAddressesUnless(const char *name, const std::function<bool()> &give_up) {
  // How often give_up is asked while the look-up still runs, so a give-up is noticed within about
  // this long.
  constexpr std::uint32_t kGiveUpPollMs = 20;
  // Let go of however this ends: a look-up given up ends on its own thread.
  const std::unique_ptr<ZelplatLookup, void (*)(ZelplatLookup *)> lookup(ZelplatLookupStart(name),
                                                                         &ZelplatLookupRelease);
  if (lookup == nullptr) {
    return {};  // no thread for it now: not resolvable now
  }
  for (;;) {
    int status = 0;
    const addrinfo *list = nullptr;
    // Returns once the look-up has ended; list is valid only until the release at scope exit, so
    // AddressesOf copies its addresses out first.
    if (ZelplatLookupWait(lookup.get(), kGiveUpPollMs, &status, &list) != 0) {
      return (status == 0) ? AddressesOf(list) : std::vector<std::uint32_t>{};
    }
    // Returning releases only this caller's hold; the look-up thread keeps running inside the
    // resident library and lets go of the look-up itself when it ends.
    if (give_up()) {
      return {};
    }
  }
}

std::vector<std::uint32_t> SystemLocalAddresses() {
  std::vector<std::uint32_t> out;
  char name[256] = {0};
  // One byte is kept back and the buffer starts zeroed, so the name stays null-terminated even if
  // it is cut short.
  if (gethostname(name, sizeof name - 1) == 0) {
    out = HostAddresses(name);
  }
  ifaddrs *ifs = nullptr;
  if (getifaddrs(&ifs) == 0) {
    for (ifaddrs *p = ifs; p != nullptr; p = p->ifa_next) {
      // Only IPv4 addresses of interfaces that are up are taken, and entries without an address
      // are skipped. Duplicates of the host-name addresses are left for the caller to drop.
      if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_INET && (p->ifa_flags & IFF_UP) != 0) {
        out.push_back(ntohl(reinterpret_cast<sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr));
      }
    }
    freeifaddrs(ifs);
  }
  return out;
}

bool ConnectTcp(const Endpoint &to, std::uint32_t timeout_ms, std::string *error, std::intptr_t &handle) {
  // SOCK_CLOEXEC keeps the descriptor from passing to programs started by exec.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, "socket");
    return false;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  // Non-blocking only for the connect, so its wait can be bounded by timeout_ms; blocking mode is
  // restored on success.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  sockaddr_in sa = ToSockaddr(to);
  int rc = connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  // EINPROGRESS means the connection is under way; anything else has failed at once.
  if (rc != 0 && errno != EINPROGRESS) {
    SetError(error, "connect");
    close(fd);
    return false;
  }
  if (rc != 0) {
    // Writable means the connect has finished, well or badly; SO_ERROR tells which.
    int ready = WaitFor(fd, POLLOUT, timeout_ms);
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (ready <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
      // A time-out is reported as such; otherwise the socket's own error if it has one, else errno
      // from poll or getsockopt.
      if (error != nullptr) {
        *error =
            ready == 0 ? "connect: timed out" : std::string("connect: ") + std::strerror(so_error ? so_error : errno);
      }
      close(fd);
      return false;
    }
  }
  // Back to blocking for later use; reads and writes that must not block pass MSG_DONTWAIT
  // themselves.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle = fd;
  return true;
}
}  // namespace detail

// ---- TcpSocket

bool TcpSocket::SetNoDelay(bool no_delay) {
  int on = no_delay ? 1 : 0;
  // TCP_NODELAY sends small writes at once instead of holding them back to gather more (Nagle's
  // algorithm).
  return IsOpen() && setsockopt(Fd(handle_), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool TcpSocket::WriteAll(const void *data, std::size_t size, std::uint32_t timeout_ms) {
  if (!IsOpen()) {
    return false;
  }
  const char *p = static_cast<const char *>(data);
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of SIGPIPE, and
    // MSG_DONTWAIT leaves the wait to the shared deadline below.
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
      // When the send buffer is full, waits for room only until the shared deadline: with
      // timeout_ms 1000 and 700 ms already spent, poll gets 300 ms.
      if (now >= deadline || WaitFor(Fd(handle_), POLLOUT, static_cast<std::uint32_t>(deadline - now)) <= 0) {
        return false;
      }
      continue;
    }
    // A zero-byte send or any other error ends the write; the caller sees false however much was
    // already sent.
    return false;
  }
  return true;
}

NetStatus TcpSocket::ReadSome(void *buffer, std::size_t capacity, std::uint32_t timeout_ms, std::size_t &got) {
  got = 0;
  // A closed handle gives kClosed here without a system call.
  NetStatus ready = detail::ReadyToRead(handle_, timeout_ms);
  if (ready != NetStatus::kOk) {
    return ready;
  }
  for (;;) {
    // MSG_DONTWAIT covers the case where poll reported readable but recv finds nothing; that
    // becomes a time-out instead of a block.
    ssize_t n = recv(Fd(handle_), buffer, capacity, MSG_DONTWAIT);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return NetStatus::kOk;
    }
    if (n == 0) {
      // Zero bytes from recv is an orderly close by the peer.
      return NetStatus::kClosed;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return NetStatus::kTimeout;
    }
    // A reset by the peer counts as closed, like an orderly close.
    return errno == ECONNRESET ? NetStatus::kClosed : NetStatus::kError;
  }
}

void TcpSocket::Shutdown() {
  if (IsOpen()) {
    // Shuts down both directions but keeps the descriptor, so handle_ stays valid for other code
    // still using it until Close.
    shutdown(Fd(handle_), SHUT_RDWR);
  }
}

std::string TcpSocket::PeerAddress() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (!IsOpen() || getpeername(Fd(handle_), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    return std::string();
  }
  // Converts network order to the host order that AddressText expects: 0x0A000001 becomes
  // 10.0.0.1.
  return AddressText(ntohl(sa.sin_addr.s_addr));
}

// ---- TcpListener

bool TcpListener::Listen(std::uint16_t port, std::string *error) {
  // Any earlier listener is closed first, so a failed Listen leaves this object closed.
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
  // Address 0 is INADDR_ANY, so the listener takes connections on every interface.
  sockaddr_in sa = ToSockaddr(Endpoint{0, port});
  if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    SetError(error, "bind");
    close(fd);
    return false;
  }
  // SOMAXCONN asks for the system's largest backlog of connections not yet accepted.
  if (listen(fd, SOMAXCONN) != 0) {
    SetError(error, "listen");
    close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

NetStatus TcpListener::Accept(std::uint32_t timeout_ms, TcpSocket &peer) {
  NetStatus ready = detail::ReadyToRead(handle_, timeout_ms);
  if (ready != NetStatus::kOk) {
    return ready;
  }
  // No peer address is wanted; SOCK_CLOEXEC is set on the new descriptor as it is made.
  int fd = accept4(Fd(handle_), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Out of descriptors or memory the peer stays queued and the listener stays ready: an
    // error, so that the caller pauses instead of retrying at once. A peer that left before
    // being accepted: nothing this time.
    return (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) ? NetStatus::kError
                                                                                       : NetStatus::kTimeout;
  }
  // peer may still hold an earlier connection, which is closed before it takes the new descriptor.
  peer.Close();
  peer.handle_ = fd;
  return NetStatus::kOk;
}

// ---- UdpSocket

bool UdpSocket::Bind(const std::string &address, std::uint16_t port, std::string *error, bool *in_use) {
  // Closed first, so after a failure the socket is closed and in_use reflects only this attempt.
  Close();
  if (in_use != nullptr) {
    *in_use = false;
  }
  std::uint32_t a = 0;
  // Only dotted IPv4 text is accepted; host names are not resolved here.
  if (!detail::ParseDotted(address, a)) {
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
  // Without SO_REUSEADDR, a port that another socket holds fails with EADDRINUSE, which sets
  // in_use.
  sockaddr_in sa = ToSockaddr(Endpoint{a, port});
  if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    SetBindError(error, in_use);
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

bool UdpSocket::SendTo(const void *data, std::size_t size, const Endpoint &to) {
  if (!IsOpen()) {
    return false;
  }
  sockaddr_in sa = ToSockaddr(to);
  ssize_t n;
  do {
    // Retries only when a signal interrupts the send.
    n = sendto(Fd(handle_), data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  } while (n < 0 && errno == EINTR);
  // True only when the whole datagram went out.
  return n == static_cast<ssize_t>(size);
}

NetStatus UdpSocket::ReceiveFrom(void *buffer, std::size_t capacity, std::uint32_t timeout_ms, std::size_t &got,
                                 Endpoint &from) {
  got = 0;
  NetStatus ready = detail::ReadyToRead(handle_, timeout_ms);
  if (ready != NetStatus::kOk) {
    return ready;
  }
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // A datagram longer than capacity is cut to capacity, and the rest of it is lost.
  ssize_t n = recvfrom(Fd(handle_), buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&sa), &len);
  if (n < 0) {
    // An ICMP error of an earlier send, or nothing after all: no datagram this time.
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) ? NetStatus::kTimeout
                                                                                                : NetStatus::kError;
  }
  got = static_cast<std::size_t>(n);
  // The sender's address and port, in host byte order like the rest of Endpoint.
  from.address = ntohl(sa.sin_addr.s_addr);
  from.port = ntohs(sa.sin_port);
  return NetStatus::kOk;
}

}  // namespace zelplat
