#include <windows.h>

#include <new>

#include "zelplat/clock.h"

namespace zelplat {

std::uint64_t TickCountMs() { return GetTickCount64(); }

namespace {
class PerformanceCounter final : public CounterSource {
 public:
  bool Frequency(std::int64_t &frequency) const override {
    LARGE_INTEGER f;
    if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) {
      return false;
    }
    frequency = f.QuadPart;
    return true;
  }
  bool Counter(std::int64_t &count) const override {
    LARGE_INTEGER c;
    if (!QueryPerformanceCounter(&c)) {
      return false;
    }
    count = c.QuadPart;
    return true;
  }
};
}  // namespace

const CounterSource &SystemCounter() {
  // Never destroyed: a library's detach step may read it after the exit handlers have run.
  alignas(PerformanceCounter) static unsigned char storage[sizeof(PerformanceCounter)];
  static const PerformanceCounter *const counter = new (storage) PerformanceCounter;
  return *counter;
}

}  // namespace zelplat
