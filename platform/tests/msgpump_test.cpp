/*
 * Tests per-thread timers driven by the message pump. ThreadTimer objects, and timers made with
 * SetThreadTimer and KillThreadTimer, fire only while their owning thread pumps with
 * HandleThreadMessages or HandleOneThreadMessage. Enabling or stopping a timer from another thread
 * does not move it to that thread. A stop from another thread returns only after a running tick
 * ends. PumpUntil is how the tests give the timers their chance to fire.
 */
#include "zelplat/msgpump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zeltest/waituntil.h"

namespace {

using zeltest::WaitUntil;

// The counter is atomic because ticks are counted and read on different threads.
void Count(void *argument) { ++*static_cast<std::atomic<int> *>(argument); }

// Pumps the calling thread's messages until the condition holds.
bool PumpUntil(const std::function<bool()> &done, long timeout_ms) {
  // Each poll pumps once and then tests done, so a tick fired during that pump is seen in the same
  // poll.
  return WaitUntil(
      [&] {
        zelplat::HandleThreadMessages();
        return done();
      },
      timeout_ms, 2);
}

TEST(ThreadTimer, FiresOnlyInTheDispatchOfItsOwnThread) {
  std::atomic<int> ticks{0};
  zelplat::ThreadTimer timer(&Count, &ticks);
  EXPECT_FALSE(timer.GetEnabled());
  // Started from another thread, pumped by another thread: it stays with its owner.
  std::thread other([&] {
    timer.SetEnabled(true, 20);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) zelplat::HandleThreadMessages();
  });
  other.join();
  EXPECT_TRUE(timer.GetEnabled());
  // The other thread enabled the timer with a 20 ms interval and pumped for 200 ms, yet it saw no
  // tick, so the timer stayed with the thread that made it.
  EXPECT_EQ(ticks.load(), 0);
  EXPECT_TRUE(PumpUntil([&] { return ticks.load() >= 3; }, 3000));
  // The one-step pump fires it as well.
  const int before = ticks.load();
  EXPECT_TRUE(WaitUntil(
      [&] {
        zelplat::HandleOneThreadMessage();
        return ticks.load() > before;
      },
      3000, 2));
  // An interval of 0 disables the timer even when true is passed.
  timer.SetEnabled(true, 0);  // an interval of 0 stops it
  EXPECT_FALSE(timer.GetEnabled());
}

TEST(ThreadTimer, StopFromAnotherThreadWaitsForTheRunningTick) {
  struct Tick {
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    std::atomic<int> count{0};
  } tick;
  zelplat::ThreadTimer timer(
      [](void *argument) {
        auto &t = *static_cast<Tick *>(argument);
        // count++ > 0 returns at once for every tick after the first, so only the first tick
        // blocks.
        if (t.count++ > 0) return;
        // Holds the first tick until the stop is under way, and a while after.
        WaitUntil([&] { return t.stopping.load(); }, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        t.done = true;
      },
      &tick);
  timer.SetEnabled(true, 10);
  bool done_when_stopped = false;
  std::thread stopper([&] {
    WaitUntil([&] { return tick.count.load() > 0; }, 3000);
    tick.stopping = true;
    // This stop runs on the stopper thread while the main thread is inside the first tick.
    // done_when_stopped being true shows that the call returned only after the tick ended, its 50
    // ms sleep included.
    timer.SetEnabled(false, 10);
    done_when_stopped = tick.done.load();
  });
  // The main thread owns the timer, so the tick runs only while this thread pumps.
  PumpUntil([&] { return tick.done.load(); }, 3000);
  stopper.join();
  EXPECT_TRUE(done_when_stopped);
  EXPECT_FALSE(timer.GetEnabled());
}

TEST(ThreadTimers, EachCallsItsOwnProcedureWithItsContext) {
  struct Seen {
    std::atomic<int> count{0};
    std::atomic<std::uint32_t> id{0};
  } a, b;
  const auto proc = [](void *context, std::uint32_t id) {
    auto &seen = *static_cast<Seen *>(context);
    seen.id = id;
    ++seen.count;
  };
  const std::uint32_t id_a = zelplat::SetThreadTimer(15, proc, &a);
  const std::uint32_t id_b = zelplat::SetThreadTimer(25, proc, &b);
  // A nonzero id means success, since 0 is what a refused SetThreadTimer returns, as the end of
  // the test shows.
  ASSERT_NE(id_a, 0u);
  ASSERT_NE(id_b, 0u);
  EXPECT_NE(id_a, id_b);
  EXPECT_TRUE(PumpUntil([&] { return a.count.load() >= 2 && b.count.load() >= 2; }, 3000));
  EXPECT_EQ(a.id.load(), id_a);
  EXPECT_EQ(b.id.load(), id_b);
  EXPECT_TRUE(zelplat::KillThreadTimer(id_a));
  // A second kill of the same id reports false.
  EXPECT_FALSE(zelplat::KillThreadTimer(id_a));
  // Another thread cannot stop a timer of this one.
  bool killed_elsewhere = true;
  // A kill from a thread that does not own the timer is refused, and the owner can still kill it
  // afterwards.
  std::thread([&] { killed_elsewhere = zelplat::KillThreadTimer(id_b); }).join();
  EXPECT_FALSE(killed_elsewhere);
  EXPECT_TRUE(zelplat::KillThreadTimer(id_b));
  // Refusal is switched on only around this one call and then off again, so later timers in this
  // process are not refused.
  zelplat::RefuseThreadTimersForTesting(true);
  EXPECT_EQ(zelplat::SetThreadTimer(15, proc, &a), 0u);
  zelplat::RefuseThreadTimersForTesting(false);
}

}  // namespace
