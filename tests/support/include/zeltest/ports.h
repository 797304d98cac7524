// Loopback ports for tests that need a port nobody else takes while they run.
#pragma once

#include <cstdint>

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

}  // namespace zeltest
