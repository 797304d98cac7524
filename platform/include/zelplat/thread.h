// One small thread class for the drivers' worker threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zelplat {

// Design Notes
// - Life cycle: constructed suspended (no system thread yet) -> Resume() starts the body once ->
//   RequestStop() sets an atomic flag -> Join() waits, with a bound, until the body has returned.
// - The body runs on the new thread and must look at StopRequested() at least every ~100 ms:
//   every blocking call in a body has a time-out, or waits through SleepUnlessStopped(), which
//   the stop request wakes at once.
// - The shared state (flags, the "finished" mark and its condition variable) is guarded by one
//   mutex inside the class; the stop flag is also an atomic so that the body can poll it cheaply.
// - The destructor requests the stop and waits until the body has returned, so a Thread is never
//   freed while its body still runs. A thread that was never resumed is freed without waiting.
// - Waiting is on the body's end and the thread's way out of this module's code, not on the
//   system thread's exit, so that a join also works in a library's unload notification (Windows
//   holds the loader lock there, and the system thread cannot finish exiting until it is
//   released): the joins of many threads then cost no more than their bodies' ends.
// - A start is honest: Resume() is true only for a thread that gets to run its body. A thread
//   that was asked to stop before its body began is called off where the system lets us (Windows:
//   a thread made while another thread holds the loader lock cannot run until it is released, so
//   it begins in a few bytes outside this module that end it without running any code of ours),
//   so that no Join or Stop waits for a thread that never ran.
// - No thread starts once a stop has been asked of it, nor while thread starts are closed (a
//   library's unload, see CloseThreadStarts).
class Thread {
 public:
  using Body = std::function<void(Thread &self)>;

  explicit Thread(Body body);
  ~Thread();
  Thread(const Thread &) = delete;
  Thread &operator=(const Thread &) = delete;

  // Starts the body. False when the thread was already resumed or asked to stop, while thread
  // starts are closed, or when the system refused a thread or could not start it.
  bool Resume();
  bool Resumed() const;

  // Asks the body to return; does not wait.
  void RequestStop();
  bool StopRequested() const;

  // True once the body has returned (false while suspended).
  bool Finished() const;

  // Waits up to timeout_ms for the body to return; true when it has (or the thread was never
  // resumed, or was asked to stop before its body began and has been called off). Does not
  // request the stop itself.
  bool Join(std::uint32_t timeout_ms);
  // The same, up to a point in time: one bound shared by the joins of several threads.
  bool JoinUntil(std::chrono::steady_clock::time_point deadline);

  // RequestStop, then Join without a bound of its own (the bodies bound it; a body that has not
  // begun is called off).
  void Stop();

  // For the body: sleeps up to ms, returns early (false) when the stop is requested.
  bool SleepUnlessStopped(std::uint32_t ms);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Thread starts of this module (this copy of the platform layer). A library closes them when its
// unload begins: from then on Resume() fails, and a start that is still waiting for its thread
// gives up, so that the unload never waits for a thread that cannot run. Open again when the
// unload has ended (and when the library is loaded).
void CloseThreadStarts();
void OpenThreadStarts();

// A re-entrant lock whose wait can end at a deadline, with the member names of the standard's
// mutexes, so that std::lock_guard and std::unique_lock take it. (std::recursive_timed_mutex
// waits through a call that ThreadSanitizer does not see, and then reports every unlock.)
// The owner and the count are guarded by an inner mutex, held only to change them.
class TimedRecursiveMutex {
 public:
  TimedRecursiveMutex() = default;
  TimedRecursiveMutex(const TimedRecursiveMutex &) = delete;
  TimedRecursiveMutex &operator=(const TimedRecursiveMutex &) = delete;

  void lock();
  bool try_lock();
  // False when another thread still holds it at the deadline.
  bool try_lock_until(std::chrono::steady_clock::time_point deadline);
  template <typename Rep, typename Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period> &timeout) {
    return try_lock_until(std::chrono::steady_clock::now() + timeout);
  }
  void unlock();

 private:
  std::mutex state_lock_;
  std::condition_variable released_;
  std::thread::id owner_;    // guarded by state_lock_
  unsigned long count_ = 0;  // guarded by state_lock_
};

}  // namespace zelplat
