/*
 * Tests the reentrant critical section and the message-driven timer. A timer ticks only while its
 * thread pumps messages, so each test pumps through PumpUntil or PumpFor. A helper class in the
 * library namespace reads the timer's static arrays of handles and instances. It checks that a
 * running timer has exactly one entry there under its current identifier and a stopped one has
 * none.
 */
#include "Tgltasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zelplat/msgpump.h"
#include "Tglutils.h"
#include "Zcltesthelpers.h"

using namespace ZELTGL;
using zcltest::ThrownText;

namespace ZELTGL {

class C_TGLTimerRegistryTest {
 public:
  // Number of timers registered, across all instances and threads.
  static std::int32_t Count() { return C_TGLTimer::am_Handles.Length(); }
  static std::uint32_t Id(const C_TGLTimer &timer) { return timer.mu32_TimerID; }
  // Entries of this timer in the registry (0 or 1); both arrays stay in step.
  static int Entries(const C_TGLTimer &timer) {
    EXPECT_EQ(C_TGLTimer::am_Handles.Length(), C_TGLTimer::apc_Instances.Length());
    int n = 0;
    for (std::int32_t i = 0; i < C_TGLTimer::am_Handles.Length(); ++i) {
      // Entries are matched by instance address, then the stored handle must equal the timer's
      // identifier.
      if (C_TGLTimer::apc_Instances[i] == &timer) {
        EXPECT_EQ(C_TGLTimer::am_Handles[i], timer.mu32_TimerID);
        ++n;
      }
    }
    return n;
  }
};

}  // namespace ZELTGL

namespace {

using Registry = ZELTGL::C_TGLTimerRegistryTest;

// The argument must point to an int counter.
void CountTick(void *argument) { ++*static_cast<int *>(argument); }

// Pumps the calling thread's messages until done() or the time-out.
bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    TGL_HandleSystemMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PumpFor(std::chrono::milliseconds time) {
  // The condition never holds, so this pumps for the whole time.
  PumpUntil([] { return false; }, time);
}

}  // namespace

TEST(TglCriticalSection, ReentrantAndExclusive) {
  C_TGLCriticalSection lock;
  lock.Acquire();
  // A second Acquire by the owning thread does not block; each Acquire needs its own Release.
  lock.Acquire();
  lock.Release();
  lock.Release();
  // Free for other threads now; they exclude each other.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        lock.Acquire();
        lock.Acquire();
        // 4 threads times 2000 increments reach 8000 only if the lock excludes the threads from
        // each other.
        ++counter;
        lock.Release();
        lock.Release();
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(TglTimer, FirstConstructorRunsNothingUntilCallback) {
  int ticks = 0;
  C_TGLTimer timer;
  // A default timer is enabled with 1000 ms but is not registered; setting the interval alone
  // starts nothing.
  EXPECT_TRUE(timer.GetEnabled());
  EXPECT_EQ(timer.GetInterval(), 1000u);
  EXPECT_EQ(Registry::Entries(timer), 0);
  timer.SetInterval(20);
  EXPECT_EQ(Registry::Entries(timer), 0);
  timer.SetEventCallback(&CountTick, &ticks);
  EXPECT_EQ(Registry::Entries(timer), 1);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, std::chrono::seconds(10)));
}

TEST(TglTimer, StartStopAndRegistry) {
  int ticks = 0;
  const std::int32_t before = Registry::Count();
  C_TGLTimer timer(&CountTick, &ticks, 20, true);
  EXPECT_EQ(Registry::Entries(timer), 1);
  EXPECT_EQ(Registry::Count(), before + 1);

  // An interval of 0 stops the timer and clears its identifier.
  timer.SetInterval(0);  // stops, registry entry gone
  EXPECT_EQ(Registry::Entries(timer), 0);
  EXPECT_EQ(Registry::Id(timer), 0u);
  PumpFor(std::chrono::milliseconds(80));
  EXPECT_EQ(ticks, 0);

  timer.SetInterval(20);
  EXPECT_EQ(Registry::Entries(timer), 1);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }, std::chrono::seconds(10)));

  timer.SetEnabled(false);
  // Disabling twice is harmless.
  timer.SetEnabled(false);
  EXPECT_EQ(Registry::Entries(timer), 0);
  EXPECT_FALSE(timer.GetEnabled());
  ticks = 0;
  PumpFor(std::chrono::milliseconds(80));
  EXPECT_EQ(ticks, 0);

  timer.SetEnabled(true);
  const std::uint32_t id = Registry::Id(timer);
  EXPECT_NE(id, 0u);
  // Enabling an enabled timer keeps its identifier.
  timer.SetEnabled(true);  // unchanged: not restarted
  EXPECT_EQ(Registry::Id(timer), id);
  // A null callback stops the timer and its entry is removed, so the count returns to where it
  // started.
  timer.SetEventCallback(nullptr, nullptr);
  EXPECT_EQ(Registry::Entries(timer), 0);
  EXPECT_EQ(Registry::Count(), before);
}

TEST(TglTimer, TwoTimersOwnCallbacksAndArguments) {
  int fast = 0;
  int slow = 0;
  C_TGLTimer a(&CountTick, &fast, 15, true);
  C_TGLTimer b(&CountTick, &slow, 150, true);
  EXPECT_TRUE(PumpUntil([&] { return slow >= 2; }, std::chrono::seconds(10)));
  // More fast ticks than slow ones show that each timer keeps its own interval and argument.
  EXPECT_GT(fast, slow);
}

TEST(TglTimer, DestroyedTimerIgnoresLateTick) {
  int ticks = 0;
  std::uint32_t id = 0;
  {
    C_TGLTimer timer(&CountTick, &ticks, 20, true);
    id = Registry::Id(timer);
    ASSERT_NE(id, 0u);
    // The static callback is called directly with the timer's identifier and ticks the timer once.
    C_TGLTimer::prv_TimerCallback(nullptr, 0x0113u, id, 0);  // a tick for the running timer
    EXPECT_EQ(ticks, 1);
  }
  // Once the timer is destroyed its identifier is no longer registered, so the callback returns 0
  // and counts nothing.
  EXPECT_EQ(C_TGLTimer::prv_TimerCallback(nullptr, 0x0113u, id, 0), 0u);  // already queued, now stale
  EXPECT_EQ(ticks, 1);
}

TEST(TglTimer, RefusedTimerThrows) {
  int ticks = 0;
  const std::int32_t before = Registry::Count();
  // Makes the platform refuse new timers so the failure path can be tested.
  zelplat::RefuseThreadTimersForTesting(true);
  EXPECT_EQ(ThrownText([&] { C_TGLTimer t(&CountTick, &ticks, 20, true); }),
            "C_TGLTimer: SetTimer failed. Out of resources ?");
  C_TGLTimer timer;  // never starts a timer, never throws
  EXPECT_EQ(ThrownText([&] { timer.SetEventCallback(&CountTick, &ticks); }),
            "C_TGLTimer: SetTimer failed. Out of resources ?");
  // The failed start leaves no entry behind.
  EXPECT_EQ(Registry::Entries(timer), 0);
  // Switched back so later timers can start.
  zelplat::RefuseThreadTimersForTesting(false);
  EXPECT_EQ(Registry::Count(), before);
}

TEST(TglTimer, CallbackMayChangeItsTimer) {
  struct State {
    C_TGLTimer *timer;
    int ticks;
  } state{nullptr, 0};
  C_TGLTimer timer;
  state.timer = &timer;
  timer.SetInterval(15);
  timer.SetEventCallback(
      [](void *p) {
        State *s = static_cast<State *>(p);
        // The timer is disabled from inside its own tick on the second call.
        if (++s->ticks == 2) s->timer->SetEnabled(false);
      },
      &state);
  EXPECT_TRUE(PumpUntil([&] { return !timer.GetEnabled(); }, std::chrono::seconds(10)));
  PumpFor(std::chrono::milliseconds(60));
  // After the 60 ms of further pumping the count is still 2, so no tick arrives after the timer
  // stopped itself.
  EXPECT_EQ(state.ticks, 2);
}

TEST(TglTimer, TimersOfSeveralThreads) {
  // Each thread owns and pumps its own timers; the registry is shared, and identifiers may
  // repeat between threads: every tick must reach the timer of the pumping thread.
  struct PerThread {
    std::thread::id owner;
    int ticks = 0;
    bool foreign = false;
  };
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      PerThread mine;
      mine.owner = std::this_thread::get_id();
      bool ok = true;
      for (int round = 0; round < 5 && ok; ++round) {
        // Each round makes a new timer and destroys it at the round's end; ticks > round needs one
        // more tick per round.
        C_TGLTimer timer(
            [](void *p) {
              PerThread *s = static_cast<PerThread *>(p);
              if (s->owner != std::this_thread::get_id()) s->foreign = true;
              ++s->ticks;
            },
            &mine, 10, true);
        ok = PumpUntil([&] { return mine.ticks > round; }, std::chrono::seconds(10));
      }
      // A thread counts only if all five rounds ticked and no tick ran on another thread.
      if (ok && !mine.foreign) ++done;
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(done.load(), 4);
}
