// The driver's channel timer: a periodic callback that belongs to the thread that created it
// (the thread that loaded the library) and fires only while that thread dispatches its
// window messages.
//
// Design notes:
// - Windows: a message-only window of the owner thread; SetTimer/KillTimer run on that
//   thread only. SetEnabled() from another thread posts a request to the window.
// - Linux: the owner thread calls ZEL_HandleThreadMessages() (exported by the library) as
//   its message pump; each call runs the callbacks that are due for timers of that thread.
// - A process-wide lock guards the timer registry and is held while a callback runs, so a
//   destroyed timer never calls back. The callback must not touch any timer itself and must
//   never block (the driver's tick only try-locks).
#pragma once

#include <cstdint>

class C_ChannelTimer {
 public:
  using PR_Callback = void (*)(void *opv_Argument);

  // Created stopped, on the owner thread.
  C_ChannelTimer(PR_Callback opr_Callback, void *opv_Argument);
  ~C_ChannelTimer();
  C_ChannelTimer(const C_ChannelTimer &) = delete;
  C_ChannelTimer &operator=(const C_ChannelTimer &) = delete;

  // Starts (restarts) the timer with the interval, or stops it. Any thread.
  void SetEnabled(bool oq_Enabled, uint32_t ou32_IntervalMs);
  bool GetEnabled() const;

  struct T_Impl;

 private:
  T_Impl *mpt_Impl;
};
