#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelplat::detail {
// IPv4 addresses (host byte order) that the host name resolves to, then those of the
// interfaces that are up, as the system reports them (duplicates and loopback allowed).
std::vector<std::uint32_t> SystemLocalAddresses();
}  // namespace zelplat::detail
