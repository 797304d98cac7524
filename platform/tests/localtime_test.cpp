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
    // std::time may follow a coarser clock, up to a tick behind: at the turn of a second the
    // local clock can already show the next one.
    std::tm shown = after;
    shown.tm_year = now.year - 1900;
    shown.tm_mon = now.month - 1;
    shown.tm_mday = now.day;
    shown.tm_hour = now.hour;
    shown.tm_min = now.minute;
    shown.tm_sec = now.second;
    const double gap = std::difftime(std::mktime(&shown), std::mktime(&after));
    EXPECT_GE(gap, 0.0) << now.hour << ":" << now.minute << ":" << now.second;
    EXPECT_LE(gap, 1.0) << now.hour << ":" << now.minute << ":" << now.second;
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
    return;
  }
  FAIL() << "the second turned at every attempt";
}

}  // namespace
