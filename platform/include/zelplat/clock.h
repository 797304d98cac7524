// The clocks that measure time spans: the millisecond tick of the time-outs and deadlines, and
// the high-resolution performance counter (behind an interface, so that a test can inject one).
// The calendar is localtime.h's.
#pragma once

#include <cstdint>

namespace zelplat {

// Milliseconds of a monotonic clock; never wraps. It advances in the steps of the system's
// timer tick (a few milliseconds), so it is cheap to read.
std::uint64_t TickCountMs();

class CounterSource {
 public:
  virtual ~CounterSource() = default;
  // Counts per second; false when the system has no such counter.
  virtual bool Frequency(std::int64_t &frequency) const = 0;
  // Current count; false when the system has no such counter.
  virtual bool Counter(std::int64_t &count) const = 0;
};

// The system's counter (QueryPerformanceCounter; CLOCK_MONOTONIC in nanoseconds on Linux).
const CounterSource &SystemCounter();

}  // namespace zelplat
