#include "Tgltasks.h"

#include <thread>

#include "zelplat/lockstorage.h"
#include "zelplat/msgpump.h"

namespace ZELTGL {

C_TGLCriticalSection::C_TGLCriticalSection() { zelplat::InitLock(mau8_CriticalSection); }
C_TGLCriticalSection::~C_TGLCriticalSection() { zelplat::DestroyLock(mau8_CriticalSection); }
void C_TGLCriticalSection::Acquire() { zelplat::EnterLock(mau8_CriticalSection); }
void C_TGLCriticalSection::Release() { zelplat::LeaveLock(mau8_CriticalSection); }

// Definition order is construction order: the arrays, their lock, then the finaliser, which
// is destroyed first and stops what still runs.
ZELCL::ZCLDynamicArray<std::uint32_t> C_TGLTimer::am_Handles;
ZELCL::ZCLDynamicArray<C_TGLTimer *> C_TGLTimer::apc_Instances;

namespace {

C_TGLCriticalSection gc_RegistryLock;
// The thread of each registry entry, in step with am_Handles: thread-timer identifiers are
// unique only within their thread on some platforms (Wine hands every thread the same ones).
ZELCL::ZCLDynamicArray<std::thread::id> gc_RegistryThreads;

class C_RegistryGuard {
 public:
  C_RegistryGuard() { gc_RegistryLock.Acquire(); }
  ~C_RegistryGuard() { gc_RegistryLock.Release(); }
  C_RegistryGuard(const C_RegistryGuard &) = delete;
  C_RegistryGuard &operator=(const C_RegistryGuard &) = delete;
};

const char kSetTimerFailed[] = "C_TGLTimer: SetTimer failed. Out of resources ?";

constexpr std::uint32_t kWmTimer = 0x0113u;

// The platform's timer procedure: on to the one of the timer class, in the Windows form.
void TimerTick(void *, std::uint32_t identifier) { C_TGLTimer::prv_TimerCallback(nullptr, kWmTimer, identifier, 0u); }

}  // namespace

// Reaches the registry from the unit's finalisation.
class C_TGLTimerFinaliser {
 public:
  static void StopAll() {
    C_RegistryGuard guard;
    for (std::int32_t i = 0; i < C_TGLTimer::am_Handles.Length(); ++i) {
      zelplat::KillThreadTimer(C_TGLTimer::am_Handles[i]);
      C_TGLTimer::apc_Instances[i]->mu32_TimerID = 0;
    }
    C_TGLTimer::am_Handles.SetLength(0);
    C_TGLTimer::apc_Instances.SetLength(0);
    gc_RegistryThreads.SetLength(0);
  }
};

namespace {

struct C_RegistryFinaliser {
  ~C_RegistryFinaliser() { C_TGLTimerFinaliser::StopAll(); }
} gc_RegistryFinaliser;

}  // namespace

C_TGLTimer::C_TGLTimer()
    : mpr_Callback(nullptr), mpv_Argument(nullptr), mq_Enabled(true), mu32_Interval(1000), mu32_TimerID(0) {}

C_TGLTimer::C_TGLTimer(PR_TGLTimerCallback callback, void *argument, unsigned long interval, bool enabled)
    : mpr_Callback(callback), mpv_Argument(argument), mq_Enabled(enabled), mu32_Interval(0), mu32_TimerID(0) {
  SetInterval(interval);
}

C_TGLTimer::~C_TGLTimer() { prv_KillTimer(); }

void C_TGLTimer::SetEventCallback(PR_TGLTimerCallback callback, void *argument) {
  mpr_Callback = callback;
  mpv_Argument = argument;
  prv_UpdateTimer();
}

void C_TGLTimer::SetInterval(unsigned long interval) {
  // unsigned long is 64 bits on Linux: a larger value is the longest interval, not a short one.
  mu32_Interval = interval > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<std::uint32_t>(interval);
  prv_UpdateTimer();
}

void C_TGLTimer::SetEnabled(bool enabled) {
  if (enabled == mq_Enabled) return;
  mq_Enabled = enabled;
  prv_UpdateTimer();
}

bool C_TGLTimer::GetEnabled() const { return mq_Enabled; }
std::uint32_t C_TGLTimer::GetInterval() const { return mu32_Interval; }

void C_TGLTimer::prv_UpdateTimer() {
  prv_KillTimer();
  if (mu32_Interval == 0 || !mq_Enabled || mpr_Callback == nullptr) return;
  const std::uint32_t id = zelplat::SetThreadTimer(mu32_Interval, &TimerTick, nullptr);
  if (id == 0) throw kSetTimerFailed;
  C_RegistryGuard guard;
  mu32_TimerID = id;
  am_Handles.Insert(am_Handles.Length(), id);
  apc_Instances.Insert(apc_Instances.Length(), this);
  gc_RegistryThreads.Insert(gc_RegistryThreads.Length(), std::this_thread::get_id());
}

void C_TGLTimer::prv_KillTimer() {
  if (mu32_TimerID == 0) return;
  zelplat::KillThreadTimer(mu32_TimerID);
  C_RegistryGuard guard;
  for (std::int32_t i = 0; i < am_Handles.Length(); ++i) {
    if (am_Handles[i] == mu32_TimerID && apc_Instances[i] == this) {
      am_Handles.Delete(i);
      apc_Instances.Delete(i);
      gc_RegistryThreads.Delete(i);
      break;
    }
  }
  mu32_TimerID = 0;
}

std::uint32_t C_TGLTimer::prv_TimerCallback(void *, std::uint32_t, std::uintptr_t identifier, std::uint32_t) {
  PR_TGLTimerCallback callback = nullptr;
  void *argument = nullptr;
  {
    const std::thread::id self = std::this_thread::get_id();
    C_RegistryGuard guard;
    for (std::int32_t i = 0; i < am_Handles.Length(); ++i) {
      if (am_Handles[i] == identifier && gc_RegistryThreads[i] == self) {
        callback = apc_Instances[i]->mpr_Callback;
        argument = apc_Instances[i]->mpv_Argument;
        break;
      }
    }
  }
  // Outside the lock: the callback may change or destroy timers.
  if (callback != nullptr) callback(argument);
  return 0;
}

}  // namespace ZELTGL
