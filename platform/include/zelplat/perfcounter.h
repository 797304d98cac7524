// The high-resolution performance counter, behind an interface so that a test can inject one.
#pragma once

#include <cstdint>

namespace zelplat {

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
