#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "thread_backend.h"
#include "zelplat/thread.h"

namespace zelplat {

namespace {
struct StartArg;
}

struct Thread::State {
  Body body;
  Thread *owner = nullptr;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable changed;
  bool resumed = false;                    // guarded by lock
  bool started = false;                    // the body has begun; guarded by lock
  bool finished = false;                   // the body has returned, or never will; guarded by lock
  detail::SystemThread *system = nullptr;  // guarded by lock
  StartArg *start_arg = nullptr;           // until the body begins; guarded by lock
};

namespace {
// The gate of this module's thread starts (see CloseThreadStarts).
std::atomic<bool> g_starts_closed{false};

struct StartArg {
  std::shared_ptr<Thread::State> state;
};

void Entry(void *raw) {
  std::unique_ptr<StartArg> arg(static_cast<StartArg *>(raw));
  std::shared_ptr<Thread::State> state = std::move(arg->state);
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->started = true;
    state->start_arg = nullptr;
  }
  try {
    state->body(*state->owner);
  } catch (...) {
    // A body reports its own errors; nothing may leave a thread.
  }
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->finished = true;
    state->changed.notify_all();
  }
  // The state stays alive through our reference until here, whatever the owner does.
}
}  // namespace

Thread::Thread(Body body) : state_(std::make_shared<State>()) {
  state_->body = std::move(body);
  state_->owner = this;
}

Thread::~Thread() { Stop(); }

bool Thread::Resume() {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (state_->resumed || state_->stop.load() || g_starts_closed.load()) {
    return false;
  }
  auto *arg = new StartArg{state_};
  // The new thread's Entry waits for this lock: the fields below are set before it looks.
  detail::SystemThread *system = detail::StartSystemThread(&Entry, arg);
  if (system == nullptr) {
    delete arg;
    return false;
  }
  state_->system = system;
  state_->start_arg = arg;
  state_->resumed = true;
  return true;
}

bool Thread::Resumed() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->resumed;
}

void Thread::RequestStop() {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->stop.store(true);
  state_->changed.notify_all();
}

bool Thread::StopRequested() const { return state_->stop.load(); }

bool Thread::Finished() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->finished;
}

bool Thread::Join(std::uint32_t timeout_ms) {
  return JoinUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms));
}

bool Thread::JoinUntil(std::chrono::steady_clock::time_point deadline) {
  detail::SystemThread *system = nullptr;
  {
    std::unique_lock<std::mutex> guard(state_->lock);
    if (!state_->resumed) {
      return true;
    }
    // Asked to stop before its body began: called off where the system lets us, so that no
    // join waits for a thread that never gets to run (one made during an unload waits for the
    // loader lock that the unloading thread holds).
    if (!state_->started && !state_->finished && state_->stop.load() && (state_->system != nullptr) &&
        detail::CancelSystemThread(state_->system)) {
      delete state_->start_arg;
      state_->start_arg = nullptr;
      state_->system = nullptr;
      state_->finished = true;
      state_->changed.notify_all();
      return true;
    }
    if (!state_->changed.wait_until(guard, deadline, [this] { return state_->finished; })) {
      return false;
    }
    system = state_->system;
    state_->system = nullptr;
  }
  // The body has returned; the thread may still be on its way out of this module. If it has not
  // left by the deadline, a later join lets it go.
  if ((system != nullptr) && !detail::ReleaseSystemThread(system, deadline)) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->system = system;
    return false;
  }
  return true;
}

void Thread::Stop() {
  RequestStop();
  // A body that has begun returns within its own bound; one that has not is called off.
  while (!Join(1000)) {
  }
}

void CloseThreadStarts() {
  g_starts_closed.store(true);
  detail::ThreadStartsChanged(true);
}

void OpenThreadStarts() {
  g_starts_closed.store(false);
  detail::ThreadStartsChanged(false);
}

bool Thread::SleepUnlessStopped(std::uint32_t ms) {
  std::unique_lock<std::mutex> guard(state_->lock);
  return !state_->changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return state_->stop.load(); });
}

void TimedRecursiveMutex::lock() {
  std::unique_lock<std::mutex> guard(state_lock_);
  const std::thread::id me = std::this_thread::get_id();
  released_.wait(guard, [&] { return (count_ == 0) || (owner_ == me); });
  owner_ = me;
  ++count_;
}

bool TimedRecursiveMutex::try_lock() {
  std::lock_guard<std::mutex> guard(state_lock_);
  const std::thread::id me = std::this_thread::get_id();
  if ((count_ != 0) && (owner_ != me)) {
    return false;
  }
  owner_ = me;
  ++count_;
  return true;
}

bool TimedRecursiveMutex::try_lock_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> guard(state_lock_);
  const std::thread::id me = std::this_thread::get_id();
  if (!released_.wait_until(guard, deadline, [&] { return (count_ == 0) || (owner_ == me); })) {
    return false;
  }
  owner_ = me;
  ++count_;
  return true;
}

void TimedRecursiveMutex::unlock() {
  std::lock_guard<std::mutex> guard(state_lock_);
  if (--count_ == 0) {
    owner_ = std::thread::id();
    released_.notify_one();
  }
}

}  // namespace zelplat
