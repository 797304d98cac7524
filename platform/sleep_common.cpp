#include <atomic>

#include "sleep_backend.h"
#include "zelplat/sleep.h"

namespace zelplat {
namespace {
std::atomic<std::uint64_t> g_short_pauses{0};
}  // namespace

void SleepUs(std::uint32_t microseconds) {
  g_short_pauses.fetch_add(1, std::memory_order_relaxed);
  detail::SystemSleepUs(microseconds);
}

std::uint64_t ShortPausesTaken() { return g_short_pauses.load(std::memory_order_relaxed); }

}  // namespace zelplat
