// The thread message pump and the thread timers that it fires.
#pragma once

#include <cstdint>

namespace zelplat {

// Design notes
// - A thread timer belongs to one thread and fires only inside that thread's message dispatch:
//   its own message loop, or HandleOneThreadMessage / HandleThreadMessages. A timer that is late
//   fires once, not once per missed interval.
// - Windows: the system's timers (SetTimer/KillTimer without a window, and a message-only window
//   per ThreadTimer) and its message loop (PeekMessageA, TranslateMessage, DispatchMessageA).
// - Linux has no window messages: one process-wide registry holds every timer with its thread,
//   and the two Handle functions are that thread's message dispatch. A lock guards the
//   registry; callbacks run outside it, so that a callback may start, change and stop timers.
//   A ThreadTimer changed or destroyed from another thread waits until a callback of it that
//   is running has returned: after SetEnabled(false) or the destructor no callback runs.

// The procedure of a thread timer: its context and its identifier.
using ThreadTimerProc = void (*)(void *context, std::uint32_t timer_id);

// Starts a periodic timer of the calling thread (SetTimer without a window); its identifier,
// 0 when refused. Identifiers are unique within the thread.
std::uint32_t SetThreadTimer(std::uint32_t interval_ms, ThreadTimerProc proc, void *context);
// Stops a timer of the calling thread; false when it has none of that identifier.
bool KillThreadTimer(std::uint32_t timer_id);

// Handles at most one pending message of the calling thread, without waiting. A quit message is
// posted again, so that the thread's own loop still sees it.
void HandleOneThreadMessage();
// Handles the messages pending for the calling thread, then returns (Linux: fires every timer
// of the thread that is due, each once).
void HandleThreadMessages();

// Makes SetThreadTimer refuse every timer while set (tests of the failure path).
void RefuseThreadTimersForTesting(bool refuse);

// A periodic callback of the thread that creates the object (as a timer with a hidden window of
// that thread), started, changed and stopped from any thread.
class ThreadTimer {
 public:
  using Callback = void (*)(void *argument);

  // Created stopped, on the owner thread.
  ThreadTimer(Callback callback, void *argument);
  ~ThreadTimer();
  ThreadTimer(const ThreadTimer &) = delete;
  ThreadTimer &operator=(const ThreadTimer &) = delete;

  // Starts (restarts: the next tick comes one full interval later) or stops the timer. An
  // interval of 0 stops it.
  void SetEnabled(bool enabled, std::uint32_t interval_ms);
  bool GetEnabled() const;

  struct Impl;

 private:
  Impl *impl_;
};

}  // namespace zelplat
