/*
 * Gives local calendar time: LocalTime converts a time_t and zeroes its output on failure, and
 * LocalNow reads the current local time, milliseconds included, from the system.
 */
#include <windows.h>

#include <cstring>
#include <time.h>

#include "zelplat/localtime.h"

namespace zelplat {

bool LocalTime(std::time_t t, std::tm &out) {
  if (localtime_s(&out, &t) != 0) {
    std::memset(&out, 0, sizeof(out));
    return false;
  }
  return true;
}

LocalDateTime LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  LocalDateTime result;
  result.year = now.wYear;
  result.month = now.wMonth;
  result.day = now.wDay;
  result.hour = now.wHour;
  result.minute = now.wMinute;
  result.second = now.wSecond;
  result.millisecond = now.wMilliseconds;
  return result;
}

}  // namespace zelplat
