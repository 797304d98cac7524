// zeltcp_silent_nameserver: a name server that never answers, for the tests of a look-up that
// the system does not answer. It takes every query on UDP 127.0.0.1:<port>, says "ready" once
// it listens and "query <n>" for each query it takes, answers none and ends after its lifetime.
// Usage: zeltcp_silent_nameserver <port> <lifetime ms>
// Exit code: 0 lifetime over; 1 the port could not be bound; 2 bad command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelplat/clock.h"
#include "zelplat/sleep.h"
#include "zelplat/socket.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zeltcp_silent_nameserver <port> <lifetime ms>\n");
    return 2;
  }
  const auto port = static_cast<std::uint16_t>(std::strtoul(argv[1], nullptr, 10));
  const std::uint64_t end = zelplat::TickCountMs() + std::strtoull(argv[2], nullptr, 10);
  zelplat::UdpSocket socket;
  std::string error;
  if (!socket.Bind("127.0.0.1", port, &error)) {
    std::fprintf(stderr, "cannot bind 127.0.0.1:%u: %s\n", static_cast<unsigned>(port), error.c_str());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<std::uint8_t> buffer(zelplat::UdpSocket::kMaxDatagram);
  unsigned queries = 0;
  while (zelplat::TickCountMs() < end) {
    std::size_t got = 0;
    zelplat::Endpoint from;
    const zelplat::NetStatus status =
        socket.ReceiveFrom(buffer.data(), buffer.size(), zelplat::MsUntil(end), got, from);
    if (status == zelplat::NetStatus::kOk) {
      std::printf("query %u\n", ++queries);
      std::fflush(stdout);
    } else if (status != zelplat::NetStatus::kTimeout) {
      zelplat::SleepMs(10);  // a failing socket must not spin
    }
  }
  return 0;
}
