// Loopback ports for tests that need a port nobody else takes while they run.
#pragma once

#include <cstdint>
#include <functional>

namespace zeltest {

// A TCP port of 127.0.0.1 where connects are refused, for the life of the object: its socket
// is bound there and never listens, so no other program (or test) can take the port meanwhile.
class RefusedTcpPort {
 public:
  RefusedTcpPort();
  ~RefusedTcpPort();
  RefusedTcpPort(const RefusedTcpPort &) = delete;
  RefusedTcpPort &operator=(const RefusedTcpPort &) = delete;

  // 0 when no socket could be bound.
  std::uint16_t Port() const { return port_; }

 private:
  std::intptr_t handle_;
  std::uint16_t port_ = 0;
};

// A port that was free on every address a moment ago: a probe bound it on 0.0.0.0, as the
// code under test binds, and closed it. 0 when no probe could be bound.
std::uint16_t FreeTcpPort();
std::uint16_t FreeUdpPort();

// True when a probe cannot bind the port on 0.0.0.0: someone holds it.
bool TcpPortTaken(std::uint16_t port);
bool UdpPortTaken(std::uint16_t port);

// Runs fn(port) on a thread of its own that may not bind that port: one of the ports that only
// a privileged program may bind (Linux: below ip_unprivileged_port_start), the privilege given
// up by that thread alone. False, fn not run, where the system has no such port (Windows) or
// the thread cannot give the privilege up.
bool RunWithAForbiddenPort(const std::function<void(std::uint16_t)> &fn);

// For code under test that binds the port itself, so that nothing can hold it for the test:
// picks a free port and calls open(port). When open returns false (and has let go of what it
// opened) and taken(port) says someone else holds the port now, it was taken between the pick
// and the bind: it tries again on a new port. Returns the port that opened, 0 when an opening
// failed on a port nobody holds (a fault of the code under test) or every try failed.
template <class Open, class Pick = std::uint16_t (*)(), class Taken = bool (*)(std::uint16_t)>
std::uint16_t OpenOnFreePort(Open &&open, Pick pick = FreeTcpPort, Taken taken = TcpPortTaken, int tries = 5) {
  for (int i = 0; i < tries; ++i) {
    const std::uint16_t port = pick();
    if (port == 0) {
      return 0;
    }
    if (open(port)) {
      return port;
    }
    if (!taken(port)) {
      return 0;
    }
  }
  return 0;
}

}  // namespace zeltest
