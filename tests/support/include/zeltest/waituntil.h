// Waiting on a condition with a bound instead of sleeping a fixed time.
#pragma once

#include <chrono>
#include <functional>

namespace zeltest {

// Polls the condition every poll_ms until it holds (true) or timeout_ms have passed (false,
// after one last look).
bool WaitUntil(const std::function<bool()> &condition, long timeout_ms = 3000, long poll_ms = 5);

// Milliseconds since a point of the steady clock.
long MsSince(std::chrono::steady_clock::time_point start);

}  // namespace zeltest
