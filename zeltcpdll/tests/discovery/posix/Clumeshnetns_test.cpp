// The search as the setup dialog runs it (broadcast to 255.255.255.255 at the search port from
// the local addresses), inside network namespaces of the test: the PC in one with three
// addresses, the fake device in the other across a veth pair.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "discovery/Clumesh.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/discovery/Fakelumeshpeer.h"
#include "tests/discovery/posix/Netns.h"

namespace {

const std::vector<std::string> hc_HOST_ADDRESSES = {"198.18.0.1", "198.18.0.2", "198.18.0.3"};
const std::string hc_DEVICE_ADDRESS = "198.18.0.9";
constexpr std::uint16_t hu16_PORT = C_Lumesh::hu16_SEARCH_PORT;  // the namespaces are ours alone

const char hacn_FULL[] =
    "MeetMeReply\\nClient_ID LM-4711\\nClient_Name Fake Device\\nAPP:ctl v1.2 5020 tcp main last\\n";

// The time-out of a search that waits for the device's answers: long enough for a busy machine
// to deliver them all, so that the answers counted are the device's, not the machine's speed.
constexpr std::int32_t hs32_TIMEOUT_MS = 2000;

class LumeshNetnsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hpc_Pair = new lumeshtest::C_NetnsPair(hc_HOST_ADDRESSES, hc_DEVICE_ADDRESS); }
  static void TearDownTestSuite() {
    delete hpc_Pair;
    hpc_Pair = nullptr;
  }
  void SetUp() override {
    if (!hpc_Pair->Error().empty()) {
      GTEST_SKIP() << hpc_Pair->Error();
    }
  }

  void StartDevice(std::vector<std::string> oc_Options) {
    oc_Options.insert(oc_Options.end(), {"--port", std::to_string(hu16_PORT), "--lifetime", "60000"});
    ASSERT_TRUE(mc_Device.Start(oc_Options, mc_Dir.Path(), hpc_Pair->DevicePrefix())) << mc_Device.Errors();
  }

  // Runs the body inside the PC's namespace; fails the test (without running it) otherwise.
  void InHost(const std::function<void()> &orc_Body) {
    std::string c_Error;
    ASSERT_TRUE(hpc_Pair->RunInHost(orc_Body, c_Error)) << c_Error;
  }

  static lumeshtest::C_NetnsPair *hpc_Pair;
  zeltcptest::TempDir mc_Dir;
  lumeshtest::C_FakeDevice mc_Device;
  C_Lumesh mc_Lumesh;
  std::int32_t ms32_Count = -1;
};

lumeshtest::C_NetnsPair *LumeshNetnsTest::hpc_Pair = nullptr;

TEST_F(LumeshNetnsTest, DeviceAnsweringOnceTwiceOrTooLate) {
  struct T_Case {
    const char *pcn_What;
    std::vector<std::string> c_Options;
    std::int32_t s32_Count;
  };
  const T_Case at_Cases[] = {
      {"once", {"--reply", hacn_FULL}, 1},
      {"twice", {"--reply", hacn_FULL, "--reply", "MeetMeReply\\nClient_ID second\\n"}, 2},
      {"a 64 KB answer, fragmented on the link", {"--reply", "MeetMeReply\\nClient_ID big\\n", "--size", "65507"}, 1},
      {"after the time-out", {"--reply", hacn_FULL, "--delay", std::to_string(2 * hs32_TIMEOUT_MS)}, 0},
  };
  for (const T_Case &rc_Case : at_Cases) {
    SCOPED_TRACE(rc_Case.pcn_What);
    StartDevice(rc_Case.c_Options);
    std::int32_t s32_Result = 0;
    InHost([&] { s32_Result = mc_Lumesh.Search(hu16_PORT, hs32_TIMEOUT_MS, &ms32_Count, {"198.18.0.1"}); });
    EXPECT_EQ(s32_Result, (rc_Case.s32_Count > 0) ? 0 : hs32_ERR_NO_ANSWER);
    EXPECT_EQ(ms32_Count, rc_Case.s32_Count);
    EXPECT_EQ(mc_Device.Lines("request"), std::vector<std::string>{"198.18.0.1 MeetMe\\n"});
    for (std::int32_t s32_Answer = 0; s32_Answer < ms32_Count; ++s32_Answer) {
      EXPECT_EQ(mc_Lumesh.GetDeviceIp(static_cast<std::uint32_t>(s32_Answer)), hc_DEVICE_ADDRESS);
    }
    if (ms32_Count >= 1 && rc_Case.c_Options[1] == hacn_FULL) {
      EXPECT_EQ(mc_Lumesh.GetDeviceField(0, 0), "LM-4711");
      EXPECT_EQ(mc_Lumesh.GetDeviceField(0, 1), "Fake Device");
      EXPECT_EQ(mc_Lumesh.GetAppPort(0, 0), 5020);
      EXPECT_EQ(mc_Lumesh.GetAppField(0, 0, 5), "last");
    }
    if (ms32_Count == 2) {
      EXPECT_EQ(mc_Lumesh.GetDeviceField(1, 0), "second");
    }
    if (rc_Case.c_Options.size() > 2 && rc_Case.c_Options[2] == "--size") {
      EXPECT_EQ(mc_Lumesh.GetDeviceField(0, 0), "big");
    }
    mc_Device.Stop();
  }
}

TEST_F(LumeshNetnsTest, NoDeviceEndsAfterOneTimeOutAndTheOwnRequestIsNoAnswer) {
  InHost([&] {
    // The PC's own broadcast comes back to the search port.
    zelplat::UdpSocket c_Listener;
    zelplat::UdpSocket c_Sender;
    ASSERT_TRUE(c_Listener.Bind("0.0.0.0", hu16_PORT));
    ASSERT_TRUE(c_Sender.Bind("198.18.0.1", 0) && c_Sender.SetBroadcast(true));
    ASSERT_TRUE(c_Sender.SendTo("MeetMe\n", 7, zelplat::Endpoint{zelplat::kBroadcastAddress, hu16_PORT}));
    char acn_Buffer[16];
    std::size_t un_Got = 0;
    zelplat::Endpoint c_From;
    ASSERT_EQ(c_Listener.ReceiveFrom(acn_Buffer, sizeof acn_Buffer, 3000, un_Got, c_From), zelplat::NetStatus::kOk);
    EXPECT_EQ(std::string(acn_Buffer, un_Got), "MeetMe\n");
    c_Listener.Close();

    const auto c_Start = std::chrono::steady_clock::now();
    EXPECT_EQ(mc_Lumesh.Search(hu16_PORT, 1000, &ms32_Count), hs32_ERR_NO_ANSWER);
    const std::int64_t s64_Ms = looppeers::MsSince(c_Start);
    EXPECT_EQ(ms32_Count, 0);
    EXPECT_GE(s64_Ms, 990);
    EXPECT_LT(s64_Ms, 1900);  // one time-out, not two
  });
}

TEST_F(LumeshNetnsTest, EveryLocalAddressSendsOneRequest) {
  StartDevice({"--reply", hacn_FULL});
  InHost([&] {
    EXPECT_EQ(zelplat::GetLocalAddresses(), hc_HOST_ADDRESSES);
    EXPECT_EQ(mc_Lumesh.Search(hu16_PORT, hs32_TIMEOUT_MS, &ms32_Count), 0);  // the system's list, to 255.255.255.255
  });
  EXPECT_EQ(mc_Device.Lines("request"),
            (std::vector<std::string>{"198.18.0.1 MeetMe\\n", "198.18.0.2 MeetMe\\n", "198.18.0.3 MeetMe\\n"}));
  ASSERT_EQ(ms32_Count, 3);  // one answer to each
  for (std::uint32_t u32_Answer = 0; u32_Answer < 3; ++u32_Answer) {
    EXPECT_EQ(mc_Lumesh.GetDeviceIp(u32_Answer), hc_DEVICE_ADDRESS);
    EXPECT_EQ(mc_Lumesh.GetDeviceField(u32_Answer, 0), "LM-4711");
  }
}

TEST_F(LumeshNetnsTest, FloodEndsAtTheCapOrTheDeadline) {
  // Answers without end: stored up to the cap, then the search ends.
  StartDevice({"--reply", hacn_FULL, "--repeat", "100000"});
  std::int32_t s32_Result = 0;
  InHost([&] { s32_Result = mc_Lumesh.Search(hu16_PORT, 1000, &ms32_Count, {"198.18.0.1"}); });
  EXPECT_EQ(s32_Result, 0);
  EXPECT_EQ(ms32_Count, static_cast<std::int32_t>(C_Lumesh::hu32_MAX_ANSWERS));
  EXPECT_EQ(mc_Lumesh.GetDeviceField(C_Lumesh::hu32_MAX_ANSWERS - 1U, 0), "LM-4711");
  mc_Device.Stop();

  // Other datagrams within every time-out: the deadline of four time-outs ends it, not five. The
  // time-out is fifty gaps, so that no stall of a busy device ends the search on a quiet one.
  StartDevice({"--reply", "noise", "--repeat", "100000", "--gap", "20"});
  InHost([&] {
    const auto c_Start = std::chrono::steady_clock::now();
    s32_Result = mc_Lumesh.Search(hu16_PORT, 1000, &ms32_Count, {"198.18.0.1"});
    const std::int64_t s64_Ms = looppeers::MsSince(c_Start);
    EXPECT_GE(s64_Ms, 3990);
    EXPECT_LT(s64_Ms, 4900);
  });
  EXPECT_EQ(s32_Result, hs32_ERR_NO_ANSWER);
  EXPECT_EQ(ms32_Count, 0);
}

}  // namespace
