#include "zelplat/sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {
using Clock = std::chrono::steady_clock;

// A short pause lasts at least what was asked and ends in a bounded time.
TEST(SleepTest, ShortPauseLastsAtLeastItsMicroseconds) {
  for (const std::uint32_t us : {0U, 1U, 300U, 2000U}) {
    const auto t0 = Clock::now();
    zelplat::SleepUs(us);
    const auto took = Clock::now() - t0;
    EXPECT_GE(took, std::chrono::microseconds(us)) << us;
    EXPECT_LT(took, std::chrono::seconds(1)) << us;
  }
}

}  // namespace
