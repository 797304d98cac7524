// The driver object in this process: reads, filters, sends, status and information, on frames
// put straight into its receive queue or exchanged with loopback peers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Tgltime.h"
#include "driver/Ccandlltcp.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "zeltest/ports.h"

namespace {

using zeltcptest::TempDir;

class DriverTest : public ::testing::Test {
 protected:
  void Attach(const std::string &ini) {
    dir_.Write("zeltcp.ini", ini);
    driver_ = std::make_unique<C_CANDLLTcp>("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(driver_->ProcessAttach(nullptr), 0);
  }
  // Attaches with the INI that ini(port) gives for a free port (of pick) and opens with open().
  // The driver binds the port itself: while the opening fails and another program holds the
  // port now (it took it since it was picked) it detaches, forgets the failure's box and tries
  // a new port. Returns the port, 0 when no try opened.
  uint16_t AttachOnFreePort(const std::function<std::string(uint16_t)> &ini, const std::function<bool()> &open,
                            const std::function<uint16_t()> &pick = zeltest::FreeTcpPort) {
    return zeltest::OpenOnFreePort(
        [&](uint16_t port) {
          Attach(ini(port));
          if (driver_ && open()) {
            return true;
          }
          TearDown();
          driver_.reset();
          boxes_.Clear();
          return false;
        },
        pick);
  }
  void TearDown() override {
    if (driver_) {
      driver_->ProcessDetach(false);
    }
  }
  void Push(uint8_t type, uint32_t id, uint8_t flags, uint8_t dlc, uint8_t fill = 0xA5) {
    C_TCPCANMessage m;
    m.u8_Type = type;
    m.u32_ID = id;
    m.u8_Flags = flags;
    m.u8_DLC = dlc;
    for (uint8_t i = 0; i < 8; ++i) m.au8_Data[i] = static_cast<uint8_t>(fill + i);
    ASSERT_TRUE(driver_->GetReceiveQueue().Append(m));
  }

  TempDir dir_;
  looppeers::BoxRecorder boxes_;
  std::unique_ptr<C_CANDLLTcp> driver_;
};

TEST_F(DriverTest, ReadsTakeCanFramesAndFillTheRecords) {
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=0\n");
  Push('D', 0x11, 0, 0);
  Push('C', 0x80000123U, 2, 8, 1);
  T_ZELCAN_Msg_RX rx;
  std::memset(&rx, 0xEE, sizeof(rx));
  const uint64_t before = ZELTGL::TGL_GetTickCountUS();
  ASSERT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x80000123U);  // unchanged
  EXPECT_EQ(rx.u8_XTD, 1);
  EXPECT_EQ(rx.u8_RTR, 0);
  EXPECT_EQ(rx.u8_DLC, 8);
  EXPECT_EQ(rx.u8_Reserved, 0);
  EXPECT_EQ(rx.au8_Data[7], 8);
  EXPECT_GE(rx.u64_TimeStamp, before);
  EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), -1);  // empty

  struct {
    uint32_t id;
    uint8_t flags, dlc;
    uint32_t timeout_id, ext_id;
  } const cases[] = {
      {0x80000123U, 2, 8, 0x123U, 0x80000123U},
      {0x123U, 2, 8, 0x123U, 0x80000123U},
      {0x80000123U, 2, 9, 0x80000123U, 0x80000123U},
      {0x123U, 2, 9, 0x123U, 0x123U},
      {0x7FFU, 1, 0, 0x7FFU, 0x7FFU},
  };
  for (const auto &c : cases) {
    Push('C', c.id, c.flags, c.dlc);
    ASSERT_EQ(driver_->CANext_Read_Msg_Timeout(0, 0, &rx), 0);
    EXPECT_EQ(rx.u32_ID, c.timeout_id);
    EXPECT_EQ(rx.u8_RTR, c.flags & 1);
    Push('C', c.id, c.flags, c.dlc);
    T_CANExtMsg ext;
    ASSERT_EQ(driver_->CAN_Read_extMsg(&ext), 0);
    EXPECT_EQ(ext.u32_ID, c.ext_id);
    EXPECT_EQ(ext.u8_DLC, c.dlc);
  }
}

TEST_F(DriverTest, StandardReadSkipsTwentyNineBitFramesAndInvalidFlagsFail) {
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=0\n");
  Push('C', 0x1234567U, 2, 8);
  T_CANMsg msg;
  EXPECT_EQ(driver_->CAN_Read_Msg(&msg), -1);
  EXPECT_EQ(driver_->GetReceiveQueue().Size(), 0U);
  Push('C', 0x1234567U, 2, 8);
  Push('C', 0x10123U, 0, 3, 0x10);
  ASSERT_EQ(driver_->CAN_Read_Msg(&msg), 0);
  EXPECT_EQ(msg.u16_ID, 0x0123);  // the low 16 bits
  EXPECT_EQ(msg.u8_DLC, 3);
  EXPECT_EQ(msg.au8_Data[0], 0x10);

  Push('C', 0x100, 4, 8);
  Push('C', 0x101, 0, 8);
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), -1);  // invalid flags: consumed
  ASSERT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x101U);
}

TEST_F(DriverTest, LocalFilterPassesMatchingTypesAndRanges) {
  ASSERT_NE(AttachOnFreePort(
                [](uint16_t port) {
                  return "[CHANNEL_0]\nNUM_ID_RANGES=1\nID_LOW=0x100\nID_HIGH=0x1FF\nID_TYPE=0\nNUM_HOSTS=0\n"
                         "TCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                         std::to_string(port) + "\n";
                },
                [this] { return driver_->CAN_Init() == 0; }),
            0);  // copies the channel's ranges
  struct {
    uint32_t id;
    uint8_t flags, dlc;
    bool passes;
  } const cases[] = {
      {0x150, 0, 8, true}, {0x150, 1, 8, false}, {0x150, 2, 8, false}, {0x0FF, 0, 8, false},
      {0x1FF, 0, 0, true}, {0x200, 0, 8, false}, {0x7FF, 3, 9, true},  {0x80000150U, 0, 8, false},
  };
  for (const auto &c : cases) {
    Push('C', c.id, c.flags, c.dlc);
    T_ZELCAN_Msg_RX rx;
    EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx) == 0, c.passes) << std::hex << c.id << " " << int(c.flags);
    EXPECT_EQ(driver_->GetReceiveQueue().Size(), 0U);
  }
  // One identifier: 29-bit data frames 0x123 only.
  ASSERT_EQ(driver_->CAN_Init_One_ID(250, static_cast<int32_t>(0x80000123U)), 0);
  Push('C', 0x123, 0, 8);
  Push('C', 0x123, 2, 8);
  T_ZELCAN_Msg_RX rx;
  ASSERT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u8_XTD, 1);
  T_CANStatus st;
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[9], 250);
}

TEST_F(DriverTest, WithoutRangesOrLocalFilteringEveryValidFramePasses) {
  ASSERT_NE(
      AttachOnFreePort(
          [](uint16_t port) {
            return "[CHANNEL_0]\nNUM_ID_RANGES=1\nID_LOW=1\nID_HIGH=1\nLOCAL_MESSAGE_FILTERS=0\nTCP_LISTEN_PORT_ENABLED=1\n"
                   "TCP_LISTEN_PORT=" +
                   std::to_string(port) + "\n";
          },
          [this] { return driver_->CAN_Init() == 0; }),
      0);
  Push('C', 0x555, 3, 8);
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
}

TEST_F(DriverTest, StatusInformationAndChannelChecks) {
  Attach("[CHANNEL_0]\nTCP_MODE=0\n[CHANNEL_1]\nTCP_MODE=2\n");
  EXPECT_EQ(driver_->CANext_Get_Num_Channels(), 2);
  T_CANStatus st;
  std::memset(&st, 0x55, sizeof(st));
  ASSERT_EQ(driver_->CANext_Status(1, &st), 0);
  for (int i = 0; i < 16; ++i) {
    const int32_t expected = (i == 0 || i == 1 || i == 4 || i == 9) ? 0 : -1;
    EXPECT_EQ(st.as32_Words[i], expected) << i;
  }
  EXPECT_EQ(driver_->CANext_Status(2, &st), -1);

  T_CANDLLInfo info;
  std::memset(&info, 0x77, sizeof(info));
  ASSERT_EQ(driver_->CAN_DLL_Info(&info), 0);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(&info);
  EXPECT_EQ(b[0], 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 1), "1.00");
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 6), "???");
  EXPECT_EQ(b[10], 0x77);  // not written
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 11), "CAN via TCP");
  for (int i = 11 + 11; i < 31; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 31), "ZEL");
  for (int i = 31 + 3; i < 51; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[51], 50);
  std::memset(&info, 0x77, sizeof(info));
  EXPECT_EQ(driver_->CANext_DLL_Info(2, &info), -1);
  EXPECT_EQ(b[0], 0x77);

  // Null records and out-of-range channels fail without effect.
  EXPECT_EQ(driver_->CAN_Read_Msg(nullptr), -1);
  EXPECT_EQ(driver_->CAN_Send_Msg(nullptr), -1);
  EXPECT_EQ(driver_->CAN_Status(nullptr), -1);
  EXPECT_EQ(driver_->CAN_DLL_Info(nullptr), -1);
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 10, nullptr), -1);
  EXPECT_EQ(driver_->CANext_Get_System_Time(nullptr), -1);
  EXPECT_EQ(driver_->CANext_Init(2), -1);
  {
    const zeltcptest::SetupCanceller canceller;  // a cancelled setup dialog
    EXPECT_EQ(driver_->CANext_InterfaceSetup(1), 0);
    EXPECT_EQ(driver_->CANext_InterfaceSetup(2), -1);
  }
  uint64_t t = 0;
  EXPECT_EQ(driver_->CANext_Get_System_Time(&t), 0);
  EXPECT_GT(t, 0U);
  // No transport: a send is handed to nobody and succeeds.
  T_CANMsg msg{};
  EXPECT_EQ(driver_->CAN_Send_Msg(&msg), 0);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(DriverTest, OpeningErrorsAndTheGatewayMode) {
  const zeltest::RefusedTcpPort refused;
  const std::string closed = std::to_string(refused.Port());
  Attach(
      "[CHANNEL_0]\nTCP_MODE=5\n[CHANNEL_1]\nTCP_MODE=0\n[CHANNEL_2]\nTCP_MODE=1\nTCP_SERVER_ADDR=127.0.0.1\n"
      "TCP_SERVER_PORT=" +
      closed + "\n");
  EXPECT_EQ(driver_->CAN_Init(), -1);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{"zeltcp|CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!"});
  EXPECT_EQ(driver_->CANext_Init(1), -1);  // no host, no listening socket: no message
  // Gateway mode without a selected remote device: refused before anything is sent.
  EXPECT_EQ(driver_->CANext_Init(2), -1);
  ASSERT_EQ(boxes_.Boxes().size(), 2U);
  EXPECT_EQ(boxes_.Boxes()[1],
            "zeltcp|InitClient: Could not init connection to remote client (Client not available any more?"
            "?)!");
  // A server that cannot be reached: the client's box, then the list call's own.
  int32_t count = 7, length = 7;
  EXPECT_EQ(driver_->CANtcp_ReadDeviceListFromServer(2, &count, &length), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(length, 0);
  char name[8];
  EXPECT_EQ(driver_->CANtcp_GetDeviceName(2, 0, name), -1);
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{
                                "zeltcp|CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!",
                                "zeltcp|InitClient: Could not init connection to remote client (Client not available "
                                "any more?"
                                "?)!",
                                "|ConnectToServer: Could not open connection!", "Error|Could not read device list"}));
}

TEST_F(DriverTest, ReadWithTimeoutWaitsForAFrame) {
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=0\n");
  T_ZELCAN_Msg_RX rx;
  // The upper bounds tell a wait of the time-out from a far longer one, on a busy machine too.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 0, &rx), -1);
  EXPECT_LT(looppeers::MsSince(t0), 1000);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 50, &rx), -1);
  EXPECT_GE(looppeers::MsSince(t0), 45);
  EXPECT_LT(looppeers::MsSince(t0), 5000);
  std::thread late([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Push('C', 0x42, 0, 1);
  });
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 30000, &rx), 0);
  EXPECT_LT(looppeers::MsSince(t0), 10000);  // when the frame came, not at the time-out
  EXPECT_EQ(rx.u32_ID, 0x42U);
  late.join();
}

// A flood of frames that a read discards: a read without waiting looks at a bounded number
// of them, a read with a time-out stops at its deadline; the rest stay queued.
TEST_F(DriverTest, ReadsDiscardingAFloodStopInTime) {
  ASSERT_NE(
      AttachOnFreePort(
          [](uint16_t port) {
            return "[CHANNEL_0]\nNUM_ID_RANGES=2\nID_LOW=0x100\nID_HIGH=0x1FF\nID_LOW2=0\nID_HIGH2=0x1FFFFFFF\nID_TYPE2=2\n"
                   "TCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                   std::to_string(port) + "\n";
          },
          [this] { return driver_->CAN_Init() == 0; }),
      0);
  constexpr size_t kFlood = 200000;
  struct {
    const char *what;
    uint8_t type, flags;
    uint32_t id;
    int32_t (*read)(C_CANDLLTcp &, int32_t timeout);
    int32_t timeout_ms;
  } const cases[] = {
      {"filtered out, CANext_Read_Msg", 'C', 0, 0x500,
       [](C_CANDLLTcp &d, int32_t) {
         T_ZELCAN_Msg_RX rx;
         return d.CANext_Read_Msg(0, &rx);
       },
       0},
      {"command frames, CAN_Read_extMsg", 'D', 0, 0x11,
       [](C_CANDLLTcp &d, int32_t) {
         T_CANExtMsg m;
         return d.CAN_Read_extMsg(&m);
       },
       0},
      {"29-bit frames, CAN_Read_Msg", 'C', 2, 0x12345,
       [](C_CANDLLTcp &d, int32_t) {
         T_CANMsg m;
         return d.CAN_Read_Msg(&m);
       },
       0},
      {"filtered out, CANext_Read_Msg_Timeout", 'C', 0, 0x500,
       [](C_CANDLLTcp &d, int32_t t) {
         T_ZELCAN_Msg_RX rx;
         return d.CANext_Read_Msg_Timeout(0, t, &rx);
       },
       1},
  };
  for (const auto &c : cases) {
    driver_->GetReceiveQueue().Clear();
    std::vector<uint8_t> flood;
    flood.reserve(kFlood * 15);
    for (size_t i = 0; i < kFlood; ++i) {
      const std::vector<uint8_t> f = looppeers::Frame(c.id, 0, c.type);
      flood.insert(flood.end(), f.begin(), f.end());
      flood[flood.size() - 10] = c.flags;
    }
    ASSERT_EQ(driver_->GetReceiveQueue().AppendFrames(flood.data(), flood.size()), flood.size());
    EXPECT_EQ(c.read(*driver_, c.timeout_ms), -1) << c.what;
    EXPECT_GT(driver_->GetReceiveQueue().Size(), kFlood / 2) << c.what << ": the read went through the flood";
  }
  // Behind a few discarded frames the next message is still found at once.
  driver_->GetReceiveQueue().Clear();
  for (int i = 0; i < 100; ++i) Push('D', 0x11, 0, 0);
  Push('C', 0x150, 0, 8);
  T_ZELCAN_Msg_RX rx;
  ASSERT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x150U);
}

TEST_F(DriverTest, OneIdentifierWithLocalFiltersOffLetsEveryFramePass) {
  ASSERT_NE(AttachOnFreePort(
                [](uint16_t port) {
                  return "[CHANNEL_0]\nLOCAL_MESSAGE_FILTERS=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                         std::to_string(port) + "\n";
                },
                [this] { return driver_->CAN_Init_One_ID(125, static_cast<int32_t>(0x80000123U)) == 0; }),
            0);
  for (const uint32_t id : {0x123U, 0x7FFU, 0x1FFFFFFFU}) {
    for (const uint8_t flags : {0, 1, 2, 3}) {
      Push('C', id, flags, 8);
      T_ZELCAN_Msg_RX rx;
      EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), 0) << std::hex << id << " " << int(flags);
    }
  }
}

TEST_F(DriverTest, AFailedSaveShowsItsBoxAndReturnsMinusOne) {
  Attach("[CHANNEL_0]\nTCP_MODE=0\n");
  ASSERT_EQ(driver_->SaveParameters(), 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // A folder in place of the file: it cannot be replaced.
  std::filesystem::remove(dir_.Path() / "zeltcp.ini");
  std::filesystem::create_directories(dir_.Path() / "zeltcp.ini");
  EXPECT_EQ(driver_->SaveParameters(), -1);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{"zeltcp|Could not write to " + driver_->GetIniPath() + "!"});
}

// The tick's rule: the TCP client decides while it exists, the listening socket only alone.
TEST_F(DriverTest, TheTickMarksTheChannelLostWhileTheClientIsDownEvenWithAPeerOnTheServer) {
  const zeltest::RefusedTcpPort refused;
  const uint16_t listen = AttachOnFreePort(
      [&](uint16_t port) {
        return "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nNUM_ID_RANGES=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\n"
               "HOST_PORT=" +
               std::to_string(refused.Port()) + "\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + std::to_string(port) +
               "\n";
      },
      [this] { return driver_->CAN_Init() == 0; });  // the listening socket's result counts
  ASSERT_NE(listen, 0);
  looppeers::TcpPeer peer;
  ASSERT_TRUE(peer.ConnectTo(listen));
  ASSERT_TRUE(peer.Send(looppeers::Frame(0x42, 1)));
  T_ZELCAN_Msg_RX rx;
  ASSERT_EQ(driver_->CANext_Read_Msg_Timeout(0, static_cast<int32_t>(zeltest::kBusyMachineWaitMs), &rx),
            0);  // the server has its peer
  driver_->OnChannelTimer();
  T_CANStatus st;
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[0], 1);
}

TEST_F(DriverTest, TransmitErrorAfterATransportFailedToSend) {
  looppeers::TcpHostPeer host;
  Attach(
      "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nNUM_ID_RANGES=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\n"
      "HOST_PORT=" +
      std::to_string(host.Port()) + "\n");
  ASSERT_EQ(driver_->CAN_Init(), 0);
  auto peer = host.Accept();
  ASSERT_NE(peer, nullptr);
  T_ZELCAN_Msg_TX tx{0x10, 0, 1, 0, 0, {5}};
  T_CANStatus st;
  ASSERT_EQ(driver_->CANext_Send_Msg(0, &tx), 0);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 0);
  peer->Close();
  // Once the client notices the loss its send fails: the call still returns 0, word 4 tells.
  ASSERT_TRUE(looppeers::WaitUntil([&] {
    EXPECT_EQ(driver_->CANext_Send_Msg(0, &tx), 0);
    return driver_->CAN_Status(&st) == 0 && st.as32_Words[4] == 1;
  }));
  EXPECT_EQ(st.as32_Words[0], 0);  // no tick yet
  driver_->OnChannelTimer();
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[0], 1);
}

// A tick that began before the host's thread wrote the flag does not overwrite it.
TEST(ChannelStatus, AHostWriteWinsOverATickThatBeganBeforeIt) {
  struct {
    bool host_writes_between;
    bool host_value, tick_value, expected;
  } const cases[] = {
      {false, false, true, true},
      {false, true, false, false},
      {true, false, true, false},
      {true, true, false, true},
  };
  for (const auto &c : cases) {
    T_ChannelStatus status;
    status.SetConnectionLost(c.host_value);
    const uint32_t seen = status.PeekConnectionLost();
    if (c.host_writes_between) status.SetConnectionLost(c.host_value);
    status.TickConnectionLost(seen, c.tick_value);
    EXPECT_EQ(status.GetConnectionLost(), c.expected) << c.host_writes_between << c.host_value << c.tick_value;
  }
}

// A port another program took between the pick and the opening fails the opening, and the
// next try opens on a new port; an opening that fails on a port nobody holds is a fault of the
// driver and is not tried again; ports that stay taken end the tries.
TEST_F(DriverTest, AnOpeningOnATakenPortIsTriedAgainOnANewPort) {
  zelplat::TcpListener other;
  ASSERT_TRUE(other.Listen(0));
  const auto ini = [](uint16_t port) {
    return "[CHANNEL_0]\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + std::to_string(port) + "\n";
  };
  std::vector<uint16_t> picked;
  const auto pick = [&] {
    picked.push_back(picked.empty() ? other.LocalPort() : zeltest::FreeTcpPort());
    return picked.back();
  };
  std::vector<int32_t> inits;
  const uint16_t port = AttachOnFreePort(
      ini,
      [&] {
        inits.push_back(driver_->CAN_Init());
        return inits.back() == 0;
      },
      pick);
  ASSERT_EQ(picked.size(), 2U);
  EXPECT_NE(inits[0], 0);  // on the taken port
  EXPECT_EQ(port, picked[1]);
  EXPECT_TRUE(boxes_.Boxes().empty());  // the failed try's box is forgotten
  looppeers::TcpPeer peer;
  ASSERT_TRUE(peer.ConnectTo(port));
  ASSERT_TRUE(peer.Send(looppeers::Frame(0x42, 1)));
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 3000, &rx), 0);

  TearDown();
  driver_.reset();
  picked = {0};  // the next pick is a free port
  EXPECT_EQ(AttachOnFreePort(
                ini, [] { return false; }, pick),
            0);
  EXPECT_EQ(picked.size(), 2U);
  EXPECT_EQ(driver_, nullptr);

  // Every pick taken: the tries end.
  picked.clear();
  EXPECT_EQ(AttachOnFreePort(
                ini, [this] { return driver_->CAN_Init() == 0; },
                [&] {
                  picked.push_back(other.LocalPort());
                  return picked.back();
                }),
            0);
  EXPECT_EQ(picked.size(), 5U);
}

TEST_F(DriverTest, LostConnectionFailsSendsAndEmptyReadsUntilTheNextOpening) {
  const uint16_t port = AttachOnFreePort(
      [](uint16_t p) {
        return "[CHANNEL_0]\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + std::to_string(p) + "\n";
      },
      [this] { return driver_->CAN_Init() == 0; });
  ASSERT_NE(port, 0);
  driver_->OnChannelTimer();  // listening, nobody connected
  T_CANStatus st;
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[0], 1);
  T_ZELCAN_Msg_TX tx{};
  EXPECT_EQ(driver_->CANext_Send_Msg(0, &tx), -1);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 1);
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANextReadMsg(0, rx), -1);  // an empty read fails: not -2 (nothing received)

  looppeers::TcpPeer peer;
  ASSERT_TRUE(peer.ConnectTo(port));
  ASSERT_TRUE(looppeers::WaitUntil([&] {
    driver_->OnChannelTimer();
    driver_->CAN_Status(&st);
    return st.as32_Words[0] == 0;
  }));
  EXPECT_EQ(driver_->CANext_Send_Msg(0, &tx), 0);
  EXPECT_EQ(peer.Read(15).size(), 15U);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 0);
  EXPECT_EQ(driver_->CANextReadMsg(0, rx), -2);
}

}  // namespace
