// Linux back end of the channel timer: timers of a thread fire inside that thread's calls of
// ZEL_HandleThreadMessages(), our stand-in for the thread's window-message dispatch.
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Cchanneltimer.h"

// Per-timer state, reached through the registry by pointer. c_Owner is the constructing thread,
// the only one whose ZEL_HandleThreadMessages() calls fire the timer, and c_Due is the next
// steady-clock time it may fire.
struct C_ChannelTimer::T_Impl {
  C_ChannelTimer::PR_Callback pr_Callback = nullptr;
  void *pv_Argument = nullptr;
  std::thread::id c_Owner;
  bool q_Enabled = false;
  std::chrono::milliseconds c_Interval{1000};
  std::chrono::steady_clock::time_point c_Due{};
};

namespace {
using T_Impl = C_ChannelTimer::T_Impl;

// The registry; held while a callback runs.
std::recursive_mutex &RegistryLock() {
  // Recursive, so a callback running under it may call SetEnabled(), GetEnabled() or create a
  // timer on the same thread without deadlocking.
  static std::recursive_mutex hc_Lock;
  return hc_Lock;
}

std::vector<T_Impl *> &Registry() {
  static std::vector<T_Impl *> hc_Timers;
  return hc_Timers;
}
}  // namespace

C_ChannelTimer::C_ChannelTimer(const PR_Callback opr_Callback, void *const opv_Argument) : mpt_Impl(new T_Impl) {
  mpt_Impl->pr_Callback = opr_Callback;
  mpt_Impl->pv_Argument = opv_Argument;
  mpt_Impl->c_Owner = std::this_thread::get_id();
  const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
  Registry().push_back(mpt_Impl);
}

C_ChannelTimer::~C_ChannelTimer() {
  {
    // Removed under the lock before deletion, so a dispatch already running on another thread
    // finishes first.
    const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
    std::vector<T_Impl *> &rc_Timers = Registry();
    for (auto c_It = rc_Timers.begin(); c_It != rc_Timers.end(); ++c_It) {
      if (*c_It == mpt_Impl) {
        rc_Timers.erase(c_It);
        break;
      }
    }
  }
  delete mpt_Impl;
}

void C_ChannelTimer::SetEnabled(const bool oq_Enabled, const uint32_t ou32_IntervalMs) {
  const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
  // An interval of 0 disables the timer, and each call restarts the period from now.
  mpt_Impl->q_Enabled = oq_Enabled && (ou32_IntervalMs != 0U);
  mpt_Impl->c_Interval = std::chrono::milliseconds(ou32_IntervalMs);
  mpt_Impl->c_Due = std::chrono::steady_clock::now() + mpt_Impl->c_Interval;
}

bool C_ChannelTimer::GetEnabled() const {
  const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
  return mpt_Impl->q_Enabled;
}

// Runs the due callbacks of the calling thread's timers, each at most once.
extern "C" __attribute__((visibility("default"))) void ZEL_HandleThreadMessages(void) {
  // An exception from a callback ends this pass; the remaining timers wait for the next call.
  try {
    const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
    const std::thread::id c_Self = std::this_thread::get_id();
    const auto c_Now = std::chrono::steady_clock::now();
    // Iterates a copy, so timers created by a callback do not disturb the loop.
    const std::vector<T_Impl *> c_Timers = Registry();
    for (T_Impl *const pt_Timer : c_Timers) {
      if ((pt_Timer->c_Owner == c_Self) && pt_Timer->q_Enabled && (c_Now >= pt_Timer->c_Due)) {
        // The next due time counts from now, not from the old due time: a timer 350 ms late with
        // 100 ms interval fires once, then is due 100 ms after this call.
        pt_Timer->c_Due = c_Now + pt_Timer->c_Interval;
        pt_Timer->pr_Callback(pt_Timer->pv_Argument);
      }
    }
  } catch (...) {
  }
}
