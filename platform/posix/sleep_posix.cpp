#include <sched.h>
#include <time.h>

#include "zelplat/sleep.h"

namespace zelplat {

void SleepMs(unsigned long milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000000L)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace zelplat
