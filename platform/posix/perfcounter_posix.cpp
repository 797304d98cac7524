/*
 * Supplies a counter source based on the monotonic clock, which counts nanoseconds at a fixed
 * frequency of one billion per second.
 */
#include <time.h>

#include "zelplat/perfcounter.h"

namespace zelplat {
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
    // For example, 2 s and 500 ns give 2000000500.
    count = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
  }
};
}  // namespace

const CounterSource &SystemCounter() {
  // One instance, made on the first call.
  static const MonotonicCounter counter;
  return counter;
}

}  // namespace zelplat
