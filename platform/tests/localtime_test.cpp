#include "zelplat/localtime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The local clock agrees with the broken-down calendar time to the second (a second may turn
// between the two reads).
TEST(LocalTime, NowAgreesWithTheCalendarTime) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::tm before{};
    ASSERT_TRUE(zelplat::LocalTime(std::time(nullptr), before));
    const zelplat::LocalDateTime now = zelplat::LocalNow();
    std::tm after{};
    ASSERT_TRUE(zelplat::LocalTime(std::time(nullptr), after));
    if (before.tm_sec != after.tm_sec) continue;
    EXPECT_EQ(now.year, after.tm_year + 1900);
    EXPECT_EQ(now.month, after.tm_mon + 1);
    EXPECT_EQ(now.day, after.tm_mday);
    EXPECT_EQ(now.hour, after.tm_hour);
    EXPECT_EQ(now.minute, after.tm_min);
    EXPECT_EQ(now.second, after.tm_sec);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
    return;
  }
  FAIL() << "the second turned at every attempt";
}

}  // namespace
