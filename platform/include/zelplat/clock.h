// The clocks that measure time spans: the millisecond tick of the time-outs and deadlines, and
// the high-resolution performance counter (behind an interface, so that a test can inject one).
// The calendar is localtime.h's.
#pragma once

#include <cstdint>

namespace zelplat {

// Milliseconds of a monotonic clock; never wraps. It advances in the steps of the system's
// timer tick (a few milliseconds), so it is cheap to read.
std::uint64_t TickCountMs();

// The milliseconds from now until a deadline on TickCountMs, as a time-out: 0 once it has
// passed, and no more than the longest 32-bit time-out.
inline std::uint32_t MsUntil(std::uint64_t deadline_ms) {
  const std::uint64_t now = TickCountMs();
  if (deadline_ms <= now) {
    return 0U;
  }
  const std::uint64_t left = deadline_ms - now;
  return left > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(left);
}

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
