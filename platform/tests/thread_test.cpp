#include "zelplat/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "zelplat/sleep.h"

#if defined(_WIN32)
#include "zeltest/loaderlock.h"
#endif

namespace {
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(ThreadTest, SuspendedUntilResumedAndFreedWithoutWaiting) {
  std::atomic<int> runs{0};
  {
    zelplat::Thread thread([&](zelplat::Thread &) { ++runs; });
    zelplat::SleepMs(20);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(thread.Resumed());
    EXPECT_TRUE(thread.Join(0));  // nothing to wait for
  }
  EXPECT_EQ(runs.load(), 0);
}

TEST(ThreadTest, RunsOnceAndJoins) {
  std::atomic<int> runs{0};
  zelplat::Thread thread([&](zelplat::Thread &) { ++runs; });
  ASSERT_TRUE(thread.Resume());
  EXPECT_FALSE(thread.Resume());  // resumed once only
  EXPECT_TRUE(thread.Join(5000));
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(runs.load(), 1);
}

TEST(ThreadTest, StopWakesTheSleepAndJoinIsBounded) {
  std::atomic<bool> woke_early{false};
  zelplat::Thread thread([&](zelplat::Thread &self) { woke_early = !self.SleepUnlessStopped(60000); });
  ASSERT_TRUE(thread.Resume());
  EXPECT_FALSE(thread.Join(50));  // still sleeping: the join gives up at its bound
  const auto before = Clock::now();
  EXPECT_FALSE(thread.JoinUntil(before + std::chrono::milliseconds(50)));  // and at its deadline
  EXPECT_GE(MsSince(before), 40);
  EXPECT_FALSE(thread.JoinUntil(before));  // a deadline that has passed: no wait at all
  const auto start = Clock::now();
  thread.RequestStop();
  EXPECT_TRUE(thread.Join(20000));
  EXPECT_LT(MsSince(start), 10000);  // not the sleep's minute
  EXPECT_TRUE(woke_early.load());
}

TEST(ThreadTest, PollingBodyEndsAfterStopAndDestructorJoins) {
  std::atomic<int> passes{0};
  const auto start = Clock::now();
  {
    zelplat::Thread thread([&](zelplat::Thread &self) {
      while (!self.StopRequested()) {
        ++passes;
        zelplat::SleepMs(5);
      }
    });
    ASSERT_TRUE(thread.Resume());
    // Wait until the body runs (a loaded machine may start it late), bounded.
    for (int i = 0; i < 1000 && passes.load() == 0; ++i) zelplat::SleepMs(5);
  }  // destructor: stop and join
  EXPECT_GT(passes.load(), 0);
  EXPECT_LT(MsSince(start), 8000);
}

TEST(ThreadTest, ExceptionInBodyDoesNotEscape) {
  zelplat::Thread thread([](zelplat::Thread &) { throw std::runtime_error("boom"); });
  ASSERT_TRUE(thread.Resume());
  EXPECT_TRUE(thread.Join(5000));
}

TEST(ThreadTest, NoStartOnceAStopIsAskedOrWhileStartsAreClosed) {
  std::atomic<int> runs{0};
  zelplat::Thread asked([&](zelplat::Thread &) { ++runs; });
  asked.RequestStop();
  EXPECT_FALSE(asked.Resume());
  EXPECT_TRUE(asked.Join(0));
  zelplat::Thread later([&](zelplat::Thread &) { ++runs; });
  zelplat::CloseThreadStarts();
  EXPECT_FALSE(later.Resume());
  zelplat::OpenThreadStarts();
  EXPECT_TRUE(later.Resume());
  EXPECT_TRUE(later.Join(5000));
  EXPECT_EQ(runs.load(), 1);
}

#if defined(_WIN32)
// A thread made while the loader lock is held elsewhere cannot run before it is released. Its
// start gives up when starts close meanwhile, or at its bound, and fails; the thread is called
// off and runs none of its body when the lock is released later.
TEST(ThreadTest, AStartThatCannotRunFailsAndItsThreadRunsNothingLater) {
  std::atomic<int> runs{0};
  std::atomic<bool> close_soon{false};
  std::atomic<bool> closer_runs{false};
  std::thread closer([&] {  // running before the lock is taken
    closer_runs = true;
    while (!close_soon.load()) zelplat::SleepMs(5);
    zelplat::SleepMs(200);
    zelplat::CloseThreadStarts();
  });
  while (!closer_runs.load()) zelplat::SleepMs(5);
  {
    zeltest::LoaderLockHeld lock;
    if (!lock.Held()) {
      close_soon = true;
      closer.join();
      zelplat::OpenThreadStarts();
      FAIL() << "the loader lock could not be taken";
    }
    zelplat::Thread closed([&](zelplat::Thread &) { ++runs; });
    close_soon = true;
    auto start = Clock::now();
    EXPECT_FALSE(closed.Resume());  // starts closed while it waited
    EXPECT_LT(MsSince(start), 4000);
    zelplat::SleepMs(100);  // the closer is done (joined once the lock is released)
    zelplat::OpenThreadStarts();
    zelplat::Thread late([&](zelplat::Thread &) { ++runs; });
    start = Clock::now();
    EXPECT_FALSE(late.Resume());  // did not run within the start's bound
    EXPECT_GE(MsSince(start), 4000);
    EXPECT_TRUE(late.Join(0));
    lock.Release();
    closer.join();
    zelplat::SleepMs(500);  // the two threads get to run now: they end at once
  }
  EXPECT_EQ(runs.load(), 0);
  zelplat::Thread after([&](zelplat::Thread &) { ++runs; });
  EXPECT_TRUE(after.Resume());
  EXPECT_TRUE(after.Join(5000));
  EXPECT_EQ(runs.load(), 1);
}
#endif

TEST(TimedRecursiveMutexTest, ReentrantForItsOwnerAndAWaitEndsAtTheDeadlineOrAtOnceWhenReleased) {
  zelplat::TimedRecursiveMutex mutex;
  mutex.lock();
  EXPECT_TRUE(mutex.try_lock());  // re-entered by its owner
  EXPECT_TRUE(mutex.try_lock_for(std::chrono::milliseconds(0)));
  std::atomic<long> gave_up_after{-1};
  std::atomic<bool> tried{false};
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    EXPECT_FALSE(mutex.try_lock());
    const auto start = Clock::now();
    EXPECT_FALSE(mutex.try_lock_for(std::chrono::milliseconds(200)));
    gave_up_after = MsSince(start);
    tried = true;
    EXPECT_TRUE(mutex.try_lock_for(std::chrono::seconds(20)));  // released below
    acquired = true;
    mutex.unlock();
  });
  while (!tried.load()) zelplat::SleepMs(5);
  EXPECT_GE(gave_up_after.load(), 150);
  EXPECT_LT(gave_up_after.load(), 5000);
  mutex.unlock();
  mutex.unlock();
  zelplat::SleepMs(100);
  EXPECT_FALSE(acquired.load());  // still held once
  const auto released = Clock::now();
  mutex.unlock();
  other.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_LT(MsSince(released), 5000);
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
