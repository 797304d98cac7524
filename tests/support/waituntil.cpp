/*
 * Polls a condition against a deadline on the steady clock, and measures elapsed milliseconds on
 * that same clock.
 */
#include "zeltest/waituntil.h"

#include <thread>

namespace zeltest {

bool WaitUntil(const std::function<bool()> &condition, long timeout_ms, long poll_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // One last look after the deadline, so a condition that comes true during the final sleep
      // still counts.
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
  return true;
}

long MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace zeltest
