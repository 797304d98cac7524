/*
 * Tests C_TGLClocks, which turns a counter's frequency and count into microsecond and millisecond
 * ticks and waits in 100 us steps. FakeCounter stands in for the counter source, so conversions,
 * error boxes and wait lengths can be checked exactly. Further tests run the system clock
 * functions and the text forms of C_ZCLDateTime.
 */
#include "Tgltime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Czcldatetime.h"
#include "Tgltimeclocks.h"
#include "zelplat/localtime.h"
#include "zeltest/boxrecorder.h"

using ZELTGL::C_TGLClocks;

namespace {

// A counter with a chosen frequency; each read advances it by a step.
class FakeCounter final : public zelplat::CounterSource {
 public:
  FakeCounter(std::int64_t frequency, std::int64_t start, std::int64_t step = 0)
      : frequency_(frequency), count_(start), step_(step) {}
  // A frequency of zero or below reports that no counter exists.
  bool Frequency(std::int64_t &f) const override {
    ++frequency_queries;
    f = frequency_;
    return frequency_ > 0;
  }
  bool Counter(std::int64_t &c) const override {
    ++reads;
    // fetch_add returns the old count and advances it, so concurrent reads each get their own
    // value.
    c = count_.fetch_add(step_);
    return true;
  }
  void Set(std::int64_t c) { count_ = c; }
  mutable std::atomic<int> frequency_queries{0};
  mutable std::atomic<int> reads{0};

 private:
  std::int64_t frequency_;
  mutable std::atomic<std::int64_t> count_;
  std::int64_t step_;
};

TEST(TglClocks, MicrosecondClockTable) {
  struct {
    std::int64_t frequency;
    std::int64_t count;
    std::uint64_t us;
  } cases[] = {
      {10000000, 25000005, 2500000},
      {3579545, 3579545, 1000000},
      {1000000000, 1999, 1},
      {1000, 5, 5000},
      {10000000, 0, 0},
      {10000000, 90000000000000000LL, 9000000000000000ULL},  // beyond 32 bits of microseconds
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.frequency);
    FakeCounter counter(c.frequency, c.count);
    C_TGLClocks clocks(counter);
    EXPECT_EQ(clocks.GetTickCountUS(), c.us);
  }
}

TEST(TglClocks, MillisecondClockTable) {
  struct {
    std::int64_t frequency;
    std::int64_t count;
    std::uint32_t ms;
  } cases[] = {
      {3579545, 3579 * 1000, 1000},  // 3579 ticks per millisecond, integer division
      {3579545, 3578, 0},
      {10000000, 10000 * 4294967297LL, 1},  // cut to the low 32 bits
      {500, 250, 500},                      // below 1000 Hz: no division by zero
      {1, 3, 3000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.frequency);
    FakeCounter counter(c.frequency, c.count);
    C_TGLClocks clocks(counter);
    EXPECT_EQ(clocks.GetTickCount(), c.ms);
  }
}

TEST(TglClocks, FrequencyIsQueriedOnceAndClockNeverGoesBack) {
  // Each read moves the counter by 7 ticks, so the hundred reads see a rising clock.
  FakeCounter counter(10000000, 1000, 7);
  C_TGLClocks clocks(counter);
  std::uint64_t last = 0;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t now = clocks.GetTickCountUS();
    EXPECT_GE(now, last);
    last = now;
  }
  EXPECT_EQ(counter.frequency_queries.load(), 1);
}

TEST(TglClocks, MissingCounterReportsAsSpecified) {
  zeltest::BoxRecorder boxes;
  FakeCounter counter(0, 0);
  C_TGLClocks clocks(counter);
  EXPECT_EQ(clocks.GetTickCountUS(), 0u);
  EXPECT_EQ(clocks.GetTickCountUS(), 0u);
  EXPECT_EQ(clocks.GetTickCount(), 0u);
  // Each of the three clock calls shows the same error box again.
  ASSERT_EQ(boxes.Boxes().size(), 3u);  // the two clocks retry and report every time
  EXPECT_EQ(boxes.Boxes()[0], "Error|System does not support multimedia timer !");
  clocks.DelayUs(1000);
  clocks.DelayUs(1000);
  EXPECT_EQ(boxes.Boxes().size(), 4u);  // the delay reports once and never waits
  // With no frequency the counter is never read.
  EXPECT_EQ(counter.reads.load(), 0);
}

TEST(TglClocks, DelayCountsGridSteps) {
  // 10 MHz: 1000 ticks per 100 us; each read advances 10 ticks (1 us).
  struct {
    unsigned long us;
    std::int64_t start;
    int minReads;
    int maxReads;
  } cases[] = {
      {0, 0, 0, 0},       {99, 0, 0, 0}, {100, 500, 50, 52},  // ends at the next boundary: 50 us
      {250, 0, 200, 202},                                     // two steps
      {100, 999, 1, 3},                                       // right before a boundary
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.us);
    FakeCounter counter(10000000, c.start, 10);
    C_TGLClocks clocks(counter);
    clocks.DelayUs(c.us);
    EXPECT_GE(counter.reads.load(), c.minReads);
    EXPECT_LE(counter.reads.load(), c.maxReads);
  }
}

TEST(TglClocks, DelayAcrossThe32BitWrapOfTheGrid) {
  // The grid index passes 2^31 during the wait: 64-bit arithmetic ends it after 3 steps.
  const std::int64_t ticks = 1000;  // 10 MHz
  // The start sits two grid steps below 2^31.
  FakeCounter counter(10000000, (0x7FFFFFFFLL - 1) * ticks, 10);
  C_TGLClocks clocks(counter);
  clocks.DelayUs(300);
  EXPECT_GE(counter.reads.load(), 200);
  EXPECT_LE(counter.reads.load(), 302);
}

TEST(TglClocks, SlowCounterDoesNotWait) {
  // 5000 Hz gives half a tick per 100 us, which rounds to none.
  FakeCounter counter(5000, 0, 1);  // below 10 kHz: no ticks per 100 us
  C_TGLClocks clocks(counter);
  clocks.DelayUs(10000);
  EXPECT_EQ(counter.reads.load(), 0);
}

TEST(TglClocks, ConcurrentFirstUse) {
  // The start of 100000 ticks at 10 MHz is 10000 us or 10 ms, so no thread may ever read less.
  FakeCounter counter(10000000, 100000, 1);
  C_TGLClocks clocks(counter);
  std::vector<std::thread> threads;
  std::atomic<bool> wrong{false};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (clocks.GetTickCountUS() < 10000 || clocks.GetTickCount() < 10) wrong = true;
        clocks.DelayUs(100);
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_FALSE(wrong.load());
}

TEST(TglClocks, SystemClockRuns) {
  const std::uint64_t a = ZELTGL::TGL_GetTickCountUS();
  ZELTGL::TGL_Sleep(2);
  ZELTGL::TGL_DelayUs(200);
  const std::uint64_t b = ZELTGL::TGL_GetTickCountUS();
  // 2 ms of sleep plus 200 us of delay must add up to at least 2000 us.
  EXPECT_GE(b - a, 2000u);
  EXPECT_GT(ZELTGL::TGL_GetTickCount(), 0u);
}

TEST(ZclDateTime, TextForms) {
  ZELCL::C_ZCLDateTime t{2016, 7, 4, 7, 25, 49};
  // Day, month and time fields are padded to two digits.
  EXPECT_STREQ(t.DateTimeToString().c_str(), "04.07.2016 07:25:49");
  EXPECT_STREQ(t.DateToString().c_str(), "04.07.2016");
  EXPECT_STREQ(t.TimeToString().c_str(), "07:25:49");
  ZELCL::C_ZCLDateTime u{999, 12, 31, 9, 5, 3};
  EXPECT_STREQ(u.TimeToString().c_str(), "09:05:03");
  // The year is padded to four digits.
  EXPECT_STREQ(u.DateToString().c_str(), "31.12.0999");
}

TEST(ZclDateTime, NowIsLocalTime) {
  const std::time_t before = std::time(nullptr);
  const ZELCL::C_ZCLDateTime now = ZELCL::C_ZCLDateTime::Now();
  std::tm expected{};
  const std::time_t t = std::time(nullptr);
  ASSERT_TRUE(zelplat::LocalTime(t, expected));
  EXPECT_GE(now.mu16_Year, 2020);
  EXPECT_EQ(now.mu16_Year, expected.tm_year + 1900);
  EXPECT_EQ(now.mu16_Month, expected.tm_mon + 1);
  // Seconds are compared only when time() did not move between the two reads.
  if (t == before) {
    EXPECT_EQ(now.mu16_Second, expected.tm_sec);
  }
}

}  // namespace
