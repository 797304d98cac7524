// Waiting on a condition with a bound instead of sleeping a fixed time.
#pragma once

#include <chrono>
#include <functional>

namespace zeltest {

// How long a test waits for what another thread or process does, which a busy machine (the
// sanitizers, many tests at once) may do late: a bound against hangs, never a measure of speed.
// A wait that ends when its condition holds costs nothing more for it.
constexpr long kBusyMachineWaitMs = 20000;

// Polls the condition every poll_ms until it holds (true) or timeout_ms have passed (false,
// after one last look).
bool WaitUntil(const std::function<bool()> &condition, long timeout_ms = kBusyMachineWaitMs, long poll_ms = 5);

// Milliseconds since a point of the steady clock.
long MsSince(std::chrono::steady_clock::time_point start);

}  // namespace zeltest
