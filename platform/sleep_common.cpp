/*
 * Gives SleepUs the platform's pause.
 */
#include "sleep_backend.h"
#include "zelplat/sleep.h"

namespace zelplat {

void SleepUs(std::uint32_t microseconds) { detail::SystemSleepUs(microseconds); }

}  // namespace zelplat
