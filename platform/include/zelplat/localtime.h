// Thread-safe break-down of calendar time into local time, and the local clock.
#pragma once

#include <ctime>

namespace zelplat {

// False when the time cannot be represented; out is then zeroed.
bool LocalTime(std::time_t t, std::tm &out);

// A local date and time of day to the millisecond.
struct LocalDateTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;
};

// The current local date and time (GetLocalTime; Linux: the real-time clock in the local
// time zone).
LocalDateTime LocalNow();

}  // namespace zelplat
