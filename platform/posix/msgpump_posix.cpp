// Emulated thread timers: one registry for the process, each timer with the thread it belongs
// to. A pump step of a thread fires that thread's timer that has been due longest and sets its
// next tick one interval later.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "zelplat/msgpump.h"

namespace zelplat {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMinimumMs = 10u;  // as the Windows timer

Clock::duration IntervalOf(std::uint32_t ms) { return std::chrono::milliseconds(std::max(ms, kMinimumMs)); }

struct Timer {
  std::uint32_t id;
  std::thread::id owner;
  bool enabled;
  Clock::duration interval;
  Clock::time_point due;
  ThreadTimerProc proc;
  void *context;
  int running;  // callbacks of this timer in progress
};

class Registry {
 public:
  std::uint32_t Add(bool enabled, std::uint32_t interval_ms, ThreadTimerProc proc, void *context) {
    std::lock_guard<std::mutex> guard(lock_);
    std::uint32_t id = next_id_++;
    if (id == 0) id = next_id_++;
    const Clock::duration interval = IntervalOf(interval_ms);
    timers_.push_back(
        Timer{id, std::this_thread::get_id(), enabled, interval, Clock::now() + interval, proc, context, 0});
    return id;
  }

  // Removes the timer; from another thread than its own only once no callback of it runs.
  // only_own: refuses the timers of other threads.
  bool Remove(std::uint32_t id, bool only_own) {
    std::unique_lock<std::mutex> lock(lock_);
    if (only_own) {
      const auto it = Find(id);
      if (it == timers_.end() || it->owner != std::this_thread::get_id()) return false;
    }
    WaitIdle(lock, id);
    const auto it = Find(id);
    if (it == timers_.end()) return false;
    timers_.erase(it);
    if (timers_.empty()) std::vector<Timer>().swap(timers_);
    return true;
  }

  void Set(std::uint32_t id, bool enabled, std::uint32_t interval_ms) {
    std::unique_lock<std::mutex> lock(lock_);
    const auto it = Find(id);
    if (it == timers_.end()) return;
    it->enabled = enabled && interval_ms != 0u;
    it->interval = IntervalOf(interval_ms);
    it->due = Clock::now() + it->interval;
    if (!it->enabled) WaitIdle(lock, id);
  }

  bool Enabled(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = Find(id);
    return it != timers_.end() && it->enabled;
  }

  // Fires the calling thread's timers that are due, the one due longest first; all of them or
  // only that one.
  void Pump(bool all) {
    std::unique_lock<std::mutex> lock(lock_);
    const Clock::time_point now = Clock::now();
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::pair<Clock::time_point, std::uint32_t>> due;
    for (const Timer &t : timers_) {
      if (t.owner == self && t.enabled && t.due <= now) due.emplace_back(t.due, t.id);
    }
    std::sort(due.begin(), due.end());
    if (!all && due.size() > 1) due.resize(1);
    for (const auto &d : due) Fire(lock, d.second, now);
  }

 private:
  std::vector<Timer>::iterator Find(std::uint32_t id) {
    return std::find_if(timers_.begin(), timers_.end(), [id](const Timer &t) { return t.id == id; });
  }

  // Waits until no callback of the timer runs, unless the caller is the timer's own thread,
  // which may be inside that callback.
  void WaitIdle(std::unique_lock<std::mutex> &lock, std::uint32_t id) {
    for (;;) {
      const auto it = Find(id);
      if (it == timers_.end() || it->running == 0 || it->owner == std::this_thread::get_id()) return;
      idle_.wait(lock);
    }
  }

  // Fires the timer if it is still due, with the lock released around the call.
  void Fire(std::unique_lock<std::mutex> &lock, std::uint32_t id, Clock::time_point now) {
    auto it = Find(id);
    if (it == timers_.end() || !it->enabled || it->due > now) return;
    it->due = now + it->interval;
    ++it->running;
    const ThreadTimerProc proc = it->proc;
    void *const context = it->context;
    lock.unlock();
    proc(context, id);
    lock.lock();
    it = Find(id);
    if (it != timers_.end()) --it->running;
    idle_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable idle_;  // a callback has returned
  std::vector<Timer> timers_;     // guarded by lock_
  std::uint32_t next_id_ = 1;     // guarded by lock_
};

// Made on first use (a library's entry may start a timer before the statics of this file are
// made) and never destroyed (timers may still be stopped while the statics go); it holds no
// memory while it has no timers.
Registry &TheRegistry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry *const registry = new (storage) Registry;
  return *registry;
}

std::atomic<bool> g_refuse{false};

}  // namespace

std::uint32_t SetThreadTimer(std::uint32_t interval_ms, ThreadTimerProc proc, void *context) {
  if (g_refuse.load() || proc == nullptr) return 0;
  return TheRegistry().Add(true, interval_ms, proc, context);
}

bool KillThreadTimer(std::uint32_t timer_id) { return TheRegistry().Remove(timer_id, true); }

void HandleOneThreadMessage() { TheRegistry().Pump(false); }

void HandleThreadMessages() { TheRegistry().Pump(true); }

void RefuseThreadTimersForTesting(bool refuse) { g_refuse.store(refuse); }

struct ThreadTimer::Impl {
  Callback callback;
  void *argument;
  std::uint32_t id;
};

ThreadTimer::ThreadTimer(Callback callback, void *argument) : impl_(new Impl{callback, argument, 0}) {
  impl_->id = TheRegistry().Add(
      false, 1000,
      [](void *context, std::uint32_t) {
        const Impl *impl = static_cast<const Impl *>(context);
        impl->callback(impl->argument);
      },
      impl_);
}

ThreadTimer::~ThreadTimer() {
  TheRegistry().Remove(impl_->id, false);
  delete impl_;
}

void ThreadTimer::SetEnabled(bool enabled, std::uint32_t interval_ms) {
  TheRegistry().Set(impl_->id, enabled, interval_ms);
}

bool ThreadTimer::GetEnabled() const { return TheRegistry().Enabled(impl_->id); }

}  // namespace zelplat
