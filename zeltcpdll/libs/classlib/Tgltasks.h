// C_TGLCriticalSection: a re-entrant lock for data shared between threads.
// C_TGLTimer: a periodic callback driven by the window-message timer of the thread that
// created or last changed it; the callback runs only while that thread dispatches its
// messages (its own loop or TGL_HandleSystemMessages).
//
// Threads: a timer object is created, changed, destroyed and pumped in one thread. The
// process-wide registry (am_Handles / apc_Instances, index by index in step, and the thread of
// each entry, as identifiers repeat between threads) is shared by the timers of all threads
// and guarded by one lock inside the unit; a tick is matched by identifier and thread, and
// callbacks run outside the lock.
// Timers still running when the library unloads are stopped by the unit's finalisation.
#pragma once

#include <cstdint>

#include "Czcldynamicarray.h"
#include "Zclexport.h"
#include "zelplat/lockstorage.h"

namespace ZELTGL {

class ZCL_EXPORT C_TGLCriticalSection {
 public:
  C_TGLCriticalSection();
  virtual ~C_TGLCriticalSection();
  C_TGLCriticalSection(const C_TGLCriticalSection &) = delete;
  C_TGLCriticalSection &operator=(const C_TGLCriticalSection &) = delete;

  // Waits until no other thread holds the lock; the holder may acquire it again.
  void Acquire();
  // Once for each Acquire.
  void Release();

 private:
  alignas(void *) unsigned char mau8_CriticalSection[zelplat::kLockStorageSize];
};

using PR_TGLTimerCallback = void (*)(void *argument);

class ZCL_EXPORT C_TGLTimer {
 public:
  // No callback, interval 1000, enabled: no timer runs until a callback is set.
  C_TGLTimer();
  // Starts the timer when it can run; throws "C_TGLTimer: SetTimer failed. Out of resources ?"
  // when the platform refuses one (as do the setters below).
  C_TGLTimer(PR_TGLTimerCallback callback, void *argument, unsigned long interval, bool enabled);
  virtual ~C_TGLTimer();
  C_TGLTimer(const C_TGLTimer &) = delete;
  C_TGLTimer &operator=(const C_TGLTimer &) = delete;

  // Each change restarts the timer: the next tick comes one full interval later.
  void SetEventCallback(PR_TGLTimerCallback callback, void *argument);
  void SetInterval(unsigned long interval);
  void SetEnabled(bool enabled);
  bool GetEnabled() const;
  std::uint32_t GetInterval() const;

  void prv_UpdateTimer();
  void prv_KillTimer();
  // Called (through the platform's timer procedure) while the owning thread dispatches
  // WM_TIMER; returns 0.
  static std::uint32_t prv_TimerCallback(void *window, std::uint32_t message, std::uintptr_t identifier,
                                         std::uint32_t systemTime);

 private:
  friend class C_TGLTimerFinaliser;     // stops what still runs at unload
  friend class C_TGLTimerRegistryTest;  // tests look at the registry

  static ZELCL::ZCLDynamicArray<std::uint32_t> am_Handles;
  static ZELCL::ZCLDynamicArray<C_TGLTimer *> apc_Instances;

  PR_TGLTimerCallback mpr_Callback;
  void *mpv_Argument;
  bool mq_Enabled;
  std::uint32_t mu32_Interval;
  std::uint32_t mu32_TimerID;
};

}  // namespace ZELTGL
