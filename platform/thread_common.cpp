#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "thread_backend.h"
#include "zelplat/thread.h"

namespace zelplat {

struct Thread::State {
  Body body;
  Thread *owner = nullptr;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable changed;
  bool resumed = false;                    // guarded by lock
  bool finished = false;                   // guarded by lock
  detail::SystemThread *system = nullptr;  // guarded by lock
};

namespace {
struct StartArg {
  std::shared_ptr<Thread::State> state;
};

void Entry(void *raw) {
  std::unique_ptr<StartArg> arg(static_cast<StartArg *>(raw));
  std::shared_ptr<Thread::State> state = std::move(arg->state);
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
  if (state_->resumed) {
    return false;
  }
  auto *arg = new StartArg{state_};
  detail::SystemThread *system = detail::StartSystemThread(&Entry, arg);
  if (system == nullptr) {
    delete arg;
    return false;
  }
  state_->system = system;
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
    if (!state_->changed.wait_until(guard, deadline, [this] { return state_->finished; })) {
      return false;
    }
    system = state_->system;
    state_->system = nullptr;
  }
  if (system != nullptr) {
    detail::ReleaseSystemThread(system);
  }
  return true;
}

void Thread::Stop() {
  RequestStop();
  while (!Join(1000)) {
  }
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
