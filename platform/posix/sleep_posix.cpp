/*
 * Pauses the calling thread with nanosleep; a pause of zero milliseconds only yields the processor
 * to other threads.
 */
#include <sched.h>
#include <time.h>

#include "../sleep_backend.h"
#include "zelplat/sleep.h"

namespace zelplat {
namespace {
void Nap(timespec ts) {
  // An interrupted nanosleep leaves the time still owed in ts, so the retry sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
}  // namespace

void SleepMs(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  Nap(timespec{static_cast<time_t>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000000L)});
}

void detail::SystemSleepUs(std::uint32_t microseconds) {
  Nap(timespec{static_cast<time_t>(microseconds / 1000000), static_cast<long>((microseconds % 1000000) * 1000L)});
}

}  // namespace zelplat
