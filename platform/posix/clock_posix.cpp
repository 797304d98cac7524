#include <time.h>

#include <new>

#include "zelplat/clock.h"

namespace zelplat {

std::uint64_t TickCountMs() {
  // The coarse clock, like the tick of the Windows back end: read in a fraction of the fine
  // one's time on every send, and fine enough for the millisecond bounds it serves.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

namespace {
class MonotonicCounter final : public CounterSource {
 public:
  bool Frequency(std::int64_t &frequency) const override {
    frequency = 1000000000;
    return true;
  }
  bool Counter(std::int64_t &count) const override {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
      return false;
    }
    count = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
  }
};
}  // namespace

const CounterSource &SystemCounter() {
  // Never destroyed: a library's detach step may read it after the exit handlers have run.
  alignas(MonotonicCounter) static unsigned char storage[sizeof(MonotonicCounter)];
  static const MonotonicCounter *const counter = new (storage) MonotonicCounter;
  return *counter;
}

}  // namespace zelplat
