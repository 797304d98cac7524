/*
 * Converts time to local calendar fields with localtime_r, zeroing the output when the conversion
 * fails.
 */
#include <cstring>

#include "zelplat/localtime.h"

namespace zelplat {

bool LocalTime(std::time_t t, std::tm &out) {
  if (localtime_r(&t, &out) == nullptr) {
    std::memset(&out, 0, sizeof(out));
    return false;
  }
  return true;
}

LocalDateTime LocalNow() {
  timespec now{};
  (void)clock_gettime(CLOCK_REALTIME, &now);
  std::tm broken{};
  LocalDateTime result;
  // If the conversion fails, the result keeps LocalDateTime's defaults.
  if (LocalTime(now.tv_sec, broken)) {
    result.year = broken.tm_year + 1900;
    result.month = broken.tm_mon + 1;
    result.day = broken.tm_mday;
    result.hour = broken.tm_hour;
    result.minute = broken.tm_min;
    // tm_sec can be 60 in a leap second.
    result.second = broken.tm_sec > 59 ? 59 : broken.tm_sec;  // a leap second
    // For example, 123456789 ns gives 123 ms.
    result.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  }
  return result;
}

}  // namespace zelplat
