#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "zeltest/ports.h"

namespace zeltest {

RefusedTcpPort::RefusedTcpPort() : handle_(socket(AF_INET, SOCK_STREAM, 0)) {
  if (handle_ < 0) {
    return;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  if (bind(static_cast<int>(handle_), reinterpret_cast<sockaddr *>(&sa), len) == 0 &&
      getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr *>(&sa), &len) == 0) {
    port_ = ntohs(sa.sin_port);
  }
}

RefusedTcpPort::~RefusedTcpPort() {
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
  }
}

namespace {

// Binds the port (0: any free one) on 0.0.0.0 and lets go of it: the port bound, 0 when none.
std::uint16_t ProbedPort(int type, std::uint16_t wanted) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) {
    return 0;
  }
  if (type == SOCK_STREAM) {
    // As the library's listeners bind: a port left in TIME_WAIT by a closed connection is free.
    const int on = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  sa.sin_port = htons(wanted);
  socklen_t len = sizeof sa;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&sa), len) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) == 0) {
    port = ntohs(sa.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace

std::uint16_t FreeTcpPort() { return ProbedPort(SOCK_STREAM, 0); }

std::uint16_t FreeUdpPort() { return ProbedPort(SOCK_DGRAM, 0); }

bool TcpPortTaken(std::uint16_t port) { return ProbedPort(SOCK_STREAM, port) == 0; }

bool UdpPortTaken(std::uint16_t port) { return ProbedPort(SOCK_DGRAM, port) == 0; }

bool RunWithAForbiddenPort(const std::function<void(std::uint16_t)> &fn) {
  int first_free = 0;
  std::ifstream start("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  if (!(start >> first_free) || first_free <= 1 || first_free > 65536) {
    return false;
  }
  const std::uint16_t port = static_cast<std::uint16_t>(first_free - 1);
  bool ran = false;
  std::thread([&] {
    // Capabilities belong to a thread: this one gives up binding the privileged ports (a
    // program without the privilege has not got it anyway), the test's other threads keep it.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
      return;
    }
    data[CAP_TO_INDEX(CAP_NET_BIND_SERVICE)].effective &= ~CAP_TO_MASK(CAP_NET_BIND_SERVICE);
    if (syscall(SYS_capset, &header, data) != 0) {
      return;
    }
    ran = true;
    fn(port);
  }).join();
  return ran;
}

}  // namespace zeltest
