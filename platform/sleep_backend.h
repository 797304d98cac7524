#pragma once
#include <cstdint>

namespace zelplat::detail {
// The system's pause of SleepUs (see sleep.h).
void SystemSleepUs(std::uint32_t microseconds);
}
