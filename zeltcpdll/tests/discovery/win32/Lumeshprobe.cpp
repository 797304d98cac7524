// Runs the Lumesh search as the setup dialog does (the system's local addresses, broadcast to
// 255.255.255.255) and prints what it found, for the test under Wine inside a network namespace
// (lumesh_wine_netns.sh). Before it sends it checks that the socket layer it runs on is the
// namespace's: every address the local list holds that a socket can be bound to must be one of
// --require, and each of those must be there; otherwise it sends nothing and exits with 3.
//   zellumesh_probe --port P --timeout MS --require A,B,...
// Output: "local <addresses>", "result <r> count <n> ms <elapsed>", then per answer
// "answer <i> ip <address> id <Client_ID> apps <count> port <port of the first>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/Clumesh.h"
#include "zelplat/socket.h"

namespace {
std::vector<std::string> Split(const std::string &text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = text.find(',', from);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > from) {
      out.push_back(text.substr(from, end - from));
    }
    from = end + 1;
  }
  return out;
}

bool Contains(const std::vector<std::string> &list, const std::string &item) {
  for (const std::string &entry : list) {
    if (entry == item) {
      return true;
    }
  }
  return false;
}
}  // namespace

int main(int argc, char **argv) {
  unsigned long port = 0;
  long timeout_ms = 0;
  std::vector<std::string> required;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--port") {
      port = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (option == "--timeout") {
      timeout_ms = std::strtol(argv[i + 1], nullptr, 10);
    } else if (option == "--require") {
      required = Split(argv[i + 1]);
    }
  }
  if (port == 0 || port > 0xFFFF || required.empty()) {
    std::fprintf(stderr, "usage: zellumesh_probe --port P --timeout MS --require A,B,...\n");
    return 2;
  }

  const std::vector<std::string> local = zelplat::GetLocalAddresses();
  std::string listed;
  for (const std::string &address : local) {
    listed += " " + address;
  }
  std::printf("local%s\n", listed.c_str());
  for (const std::string &address : local) {
    zelplat::UdpSocket probe;
    if (probe.Bind(address, 0) && !Contains(required, address)) {
      std::printf("refused: %s is an address of this socket layer\n", address.c_str());
      return 3;
    }
  }
  for (const std::string &address : required) {
    zelplat::UdpSocket probe;
    if (!Contains(local, address) || !probe.Bind(address, 0)) {
      std::printf("refused: %s is missing\n", address.c_str());
      return 3;
    }
  }

  C_Lumesh lumesh;
  std::int32_t count = -1;
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t result =
      lumesh.Search(static_cast<std::uint16_t>(port), static_cast<std::int32_t>(timeout_ms), &count);
  const long long elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("result %d count %d ms %lld\n", static_cast<int>(result), static_cast<int>(count), elapsed);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t answer = static_cast<std::uint32_t>(i);
    std::printf("answer %d ip %s id %s apps %d port %u\n", static_cast<int>(i), lumesh.GetDeviceIp(answer).c_str(),
                lumesh.GetDeviceField(answer, 0).c_str(), static_cast<int>(lumesh.GetAppCount(answer)),
                static_cast<unsigned>(lumesh.GetAppPort(answer, 0)));
  }
  return 0;
}
