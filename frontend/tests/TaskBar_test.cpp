/*
 * Tests of TaskBar with object creation replaced by FakeCreate: the globals below record what
 * TaskBar asked for and choose what the creation returns. A test can thus check the exact class,
 * interface, context and outer object, that progress reaches the list with the window handle, and
 * that a failed creation shows one message and leaves progress inert.
 */
#include "TaskBar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Fakes.h"

namespace quorvel {
namespace {
using test::FakeTaskbarList;
using Progress = std::pair<std::uint64_t, std::uint64_t>;

FakeTaskbarList *g_list = nullptr;
std::int32_t g_result = 0;
Guid g_clsid{}, g_iid{};
std::uint32_t g_context = 0;
// Starts non-null so the test can see that TaskBar passes null.
void *g_outer = reinterpret_cast<void *>(1);

std::int32_t FakeCreate(const Guid *clsid, void *outer, std::uint32_t context, const Guid *iid, void **out) {
  g_clsid = *clsid;
  g_iid = *iid;
  g_context = context;
  g_outer = outer;
  // A failure status is returned without setting out, as a failed creation would.
  if (g_result != 0) {
    return g_result;
  }
  *out = static_cast<TaskbarList3 *>(g_list);
  return 0;
}

TEST(TaskBar, GuidFromString) {
  Guid g{};
  ASSERT_TRUE(GuidFromString("{56FDF344-FD6D-11d0-958A-006097C9A090}", g));
  EXPECT_EQ(g.data1, 0x56FDF344u);
  EXPECT_EQ(g.data2, 0xFD6Du);
  EXPECT_EQ(g.data3, 0x11d0u);
  const std::uint8_t d4[8] = {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90};
  EXPECT_EQ(std::memcmp(g.data4, d4, 8), 0);
  // Too few digits, no braces and a non-hex digit are each refused.
  EXPECT_FALSE(GuidFromString("{56FDF344-FD6D-11d0-958A-006097C9A09}", g));
  EXPECT_FALSE(GuidFromString("56FDF344-FD6D-11d0-958A-006097C9A090", g));
  EXPECT_FALSE(GuidFromString("{56FDF344-FD6D-11d0-958A-006097C9A0X0}", g));
}

TEST(TaskBar, CreatesListAndForwardsProgress) {
  FakeTaskbarList list;
  g_list = &list;
  g_result = 0;
  std::vector<std::string> boxes;
  {
    TaskBar bar(
        reinterpret_cast<void *>(0x77), [] { return &FakeCreate; }, [&](const std::string &m) { boxes.push_back(m); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_clsid.data1, 0x56FDF344u);
    EXPECT_EQ(g_iid.data1, 0xea1afb91u);
    EXPECT_EQ(g_iid.data4[7], 0xafu);
    // The exact values TaskBar passes are pinned, so a change to any of them fails here.
    EXPECT_EQ(g_context, 0x15u);
    EXPECT_EQ(g_outer, nullptr);
    bar.SetProgressValue(9, 200);
    bar.SetProgressValue(0, 200);
    ASSERT_EQ(list.progress.size(), 2u);
    EXPECT_EQ(list.progress[0], Progress(9, 200));
    EXPECT_EQ(list.progress[1], Progress(0, 200));
    EXPECT_EQ(list.lastWindow, reinterpret_cast<void *>(0x77));
  }
  EXPECT_EQ(list.refs, 0);  // the reference it took over is released with the object
}

TEST(TaskBar, FailureIsReportedOnceAndProgressDoesNothing) {
  FakeTaskbarList list;
  g_list = &list;
  struct {
    TaskBar::Binder bind;
    std::int32_t result;
  } cases[] = {
      {[] { return &FakeCreate; }, static_cast<std::int32_t>(0x80040154)},  // class not registered
      {[]() -> CoCreateInstanceFn { return nullptr; }, 0},                  // ole32 not bound
  };
  for (const auto &c : cases) {
    g_result = c.result;
    std::vector<std::string> boxes;
    TaskBar bar(nullptr, c.bind, [&](const std::string &m) { boxes.push_back(m); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Failed to create TaskBar object");
    EXPECT_EQ(bar.Handle(), nullptr);
    bar.SetProgressValue(3, 200);
  }
  EXPECT_TRUE(list.progress.empty());
  // The globals are shared by every test in this file, so the success status is restored.
  g_result = 0;
}

}  // namespace
}  // namespace quorvel
