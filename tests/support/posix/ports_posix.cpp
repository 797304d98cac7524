#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

}  // namespace zeltest
