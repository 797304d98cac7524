// The driver object in this process: reads, filters, sends, status and information, on frames
// put straight into its receive queue or exchanged with loopback peers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Ccandlltcp.h"
#include "Looppeers.h"
#include "Tgltime.h"
#include "Zeltcphost.h"

namespace {

using zeltcptest::TempDir;

// Each test writes its own zeltcp.ini into a fresh temporary folder, builds the driver with the
// strings shown and attaches it. boxes_ collects the message boxes the driver raises, which the
// expectations compare as strings of the form "zeltcp|text".
class DriverTest : public ::testing::Test {
 protected:
  void Attach(const std::string &ini) {
    dir_.Write("zeltcp.ini", ini);
    driver_ = std::make_unique<C_CANDLLTcp>("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(driver_->ProcessAttach(nullptr), 0);
  }
  // Detach runs only when Attach created a driver, so a fixture holding no driver has nothing to
  // release.
  void TearDown() override {
    if (driver_) {
      driver_->ProcessDetach(false);
    }
  }
  // Frames go straight into the driver's receive queue without any socket, so reads see exactly
  // these fields. Data byte i is fill + i: the default fill gives 0xA5 to 0xAC, and fill 1 gives 8
  // in byte 7, as the first test checks. The assertion fails if the queue refuses the frame.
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
  // The 'D' frame ahead is consumed without being returned: the first read yields the 'C' frame,
  // and the queue is then empty.
  Push('D', 0x11, 0, 0);
  // Flags 2 marks a 29-bit identifier (u8_XTD 1) and flags bit 0 a remote frame. This read keeps
  // the identifier's top bit as pushed.
  Push('C', 0x80000123U, 2, 8, 1);
  T_ZELCAN_Msg_RX rx;
  // The 0xEE fill shows that every checked field, u8_Reserved included, is written by the read.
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

  // In each row the timeout read and the extended read take the same frame. With DLC 8 the timeout
  // read clears bit 31 (0x80000123 gives 0x123), while the extended read sets it for a 29-bit
  // frame (0x123 with flags 2 gives 0x80000123). With DLC 9 both pass the identifier on unchanged.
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
    // A zero timeout with a frame already queued returns that frame at once.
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
  // A 29-bit frame cannot fill the 16-bit record: the read fails yet still removes the frame from
  // the queue.
  Push('C', 0x1234567U, 2, 8);
  T_CANMsg msg;
  EXPECT_EQ(driver_->CAN_Read_Msg(&msg), -1);
  EXPECT_EQ(driver_->GetReceiveQueue().Size(), 0U);
  Push('C', 0x1234567U, 2, 8);
  // Flags 0 marks this frame 11-bit although its value exceeds 0x7FF. One call skips the queued
  // 29-bit frame, returns this one and keeps only its low 16 bits.
  Push('C', 0x10123U, 0, 3, 0x10);
  ASSERT_EQ(driver_->CAN_Read_Msg(&msg), 0);
  EXPECT_EQ(msg.u16_ID, 0x0123);  // the low 16 bits
  EXPECT_EQ(msg.u8_DLC, 3);
  EXPECT_EQ(msg.au8_Data[0], 0x10);

  // Flags 4 is invalid: the read returns -1 and consumes that frame instead of moving on, so the
  // valid frame behind it comes with the next call.
  Push('C', 0x100, 4, 8);
  Push('C', 0x101, 0, 8);
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), -1);  // invalid flags: consumed
  ASSERT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x101U);
}

TEST_F(DriverTest, LocalFilterPassesMatchingTypesAndRanges) {
  // One range, 0x100 to 0x1FF, of type 0.
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=1\nID_LOW=0x100\nID_HIGH=0x1FF\nID_TYPE=0\nNUM_HOSTS=0\n"
         "TCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + std::to_string(looppeers::ClosedTcpPort()) + "\n");
  ASSERT_EQ(driver_->CAN_Init(), 0);  // copies the channel's ranges
  // Only 11-bit data frames inside the bounds pass, and both bounds are inclusive (0x1FF passes,
  // 0x0FF and 0x200 do not). A remote (flags 1) or 29-bit (flags 2) 0x150 is refused, as is 0x150
  // carrying bit 31. A DLC 9 frame passes whatever its identifier and flags.
  struct {
    uint32_t id;
    uint8_t flags, dlc;
    bool passes;
  } const cases[] = {
      {0x150, 0, 8, true},   {0x150, 1, 8, false}, {0x150, 2, 8, false}, {0x0FF, 0, 8, false},
      {0x1FF, 0, 0, true},   {0x200, 0, 8, false}, {0x7FF, 3, 9, true},  {0x80000150U, 0, 8, false},
  };
  for (const auto &c : cases) {
    Push('C', c.id, c.flags, c.dlc);
    T_ZELCAN_Msg_RX rx;
    EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx) == 0, c.passes) << std::hex << c.id << " " << int(c.flags);
    // Refused frames are consumed too, so the queue is empty after every read.
    EXPECT_EQ(driver_->GetReceiveQueue().Size(), 0U);
  }
  // One identifier: 29-bit data frames 0x123 only.
  ASSERT_EQ(driver_->CAN_Init_One_ID(250, static_cast<int32_t>(0x80000123U)), 0);
  // The 11-bit 0x123 is refused and skipped within the same call, so the single read returns the
  // 29-bit copy.
  Push('C', 0x123, 0, 8);
  Push('C', 0x123, 2, 8);
  T_ZELCAN_Msg_RX rx;
  ASSERT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u8_XTD, 1);
  T_CANStatus st;
  // Status word 9 reports the 250 given to CAN_Init_One_ID.
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[9], 250);
}

TEST_F(DriverTest, WithoutRangesOrLocalFilteringEveryValidFramePasses) {
  // A range of 1 to 1 would refuse 0x555, but LOCAL_MESSAGE_FILTERS=0 turns filtering off, so even
  // a frame with flags 3 passes.
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=1\nID_LOW=1\nID_HIGH=1\nLOCAL_MESSAGE_FILTERS=0\nTCP_LISTEN_PORT_ENABLED=1\n"
         "TCP_LISTEN_PORT=" + std::to_string(looppeers::ClosedTcpPort()) + "\n");
  ASSERT_EQ(driver_->CAN_Init(), 0);
  Push('C', 0x555, 3, 8);
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), 0);
}

TEST_F(DriverTest, StatusInformationAndChannelChecks) {
  // Two sections give two channels; channel 1 is never opened.
  Attach("[CHANNEL_0]\nTCP_MODE=0\n[CHANNEL_1]\nTCP_MODE=2\n");
  EXPECT_EQ(driver_->CANext_Get_Num_Channels(), 2);
  T_CANStatus st;
  std::memset(&st, 0x55, sizeof(st));
  // All 16 words are overwritten: words 0, 1, 4 and 9 hold 0 and the others -1, where the 0x55
  // fill would otherwise show.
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
  // A channel out of range fails before anything is written, so byte 0 still holds the fill.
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
  // Channel indices 0 and 1 exist; 2 is out of range.
  EXPECT_EQ(driver_->CANext_InterfaceSetup(1), 0);
  EXPECT_EQ(driver_->CANext_InterfaceSetup(2), -1);
  uint64_t t = 0;
  EXPECT_EQ(driver_->CANext_Get_System_Time(&t), 0);
  EXPECT_GT(t, 0U);
  // No transport: a send is handed to nobody and succeeds.
  T_CANMsg msg{};
  // With no transport the send succeeds, status word 4 stays 0 and no box appears.
  EXPECT_EQ(driver_->CAN_Send_Msg(&msg), 0);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(DriverTest, OpeningErrorsAndTheGatewayMode) {
  const std::string closed = std::to_string(looppeers::ClosedTcpPort());
  // Channel 0 has the unknown mode 5. Channel 1 is mode 0 with neither host nor listening port.
  // Channel 2 is mode 1, aimed at a port where nothing listens.
  Attach("[CHANNEL_0]\nTCP_MODE=5\n[CHANNEL_1]\nTCP_MODE=0\n[CHANNEL_2]\nTCP_MODE=1\nTCP_SERVER_ADDR=127.0.0.1\n"
         "TCP_SERVER_PORT=" + closed + "\n");
  EXPECT_EQ(driver_->CAN_Init(), -1);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{"zeltcp|CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!"});
  EXPECT_EQ(driver_->CANext_Init(1), -1);  // no host, no listening socket: no message
  // Gateway mode without a selected remote device: refused before anything is sent.
  EXPECT_EQ(driver_->CANext_Init(2), -1);
  ASSERT_EQ(boxes_.Boxes().size(), 2U);
  EXPECT_EQ(boxes_.Boxes()[1],
            "zeltcp|InitClient: Could not init connection to remote client (Client not available any more?" "?)!");
  // A server that cannot be reached: the client's box, then the list call's own.
  int32_t count = 7, length = 7;
  // On failure the list call resets both outputs from 7 to 0, and GetDeviceName adds no box of its
  // own.
  EXPECT_EQ(driver_->CANtcp_ReadDeviceListFromServer(2, &count, &length), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(length, 0);
  char name[8];
  EXPECT_EQ(driver_->CANtcp_GetDeviceName(2, 0, name), -1);
  // Four boxes arrive in order: the unknown mode, the gateway refusal, then for the list call the
  // connection failure with an empty first part, followed by the list call's own "Error" box.
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{
                                "zeltcp|CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!",
                                "zeltcp|InitClient: Could not init connection to remote client (Client not available "
                                "any more?" "?)!",
                                "|ConnectToServer: Could not open connection!", "Error|Could not read device list"}));
}

TEST_F(DriverTest, ReadWithTimeoutWaitsForAFrame) {
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=0\n");
  T_ZELCAN_Msg_RX rx;
  auto t0 = std::chrono::steady_clock::now();
  // A zero timeout on an empty queue returns at once. With 50 ms the call waits about that long,
  // and 45 ms allows for timer rounding.
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 0, &rx), -1);
  EXPECT_LT(looppeers::MsSince(t0), 100);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 50, &rx), -1);
  EXPECT_GE(looppeers::MsSince(t0), 45);
  EXPECT_LT(looppeers::MsSince(t0), 1000);
  // A frame pushed from another thread after 20 ms must wake the 5000 ms wait well before 2 s, not
  // only at its deadline.
  std::thread late([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Push('C', 0x42, 0, 1);
  });
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(driver_->CANext_Read_Msg_Timeout(0, 5000, &rx), 0);
  EXPECT_LT(looppeers::MsSince(t0), 2000);
  EXPECT_EQ(rx.u32_ID, 0x42U);
  late.join();
}

TEST_F(DriverTest, LostConnectionFailsSendsAndEmptyReadsUntilTheNextOpening) {
  const uint16_t port = looppeers::ClosedTcpPort();
  Attach("[CHANNEL_0]\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + std::to_string(port) + "\n");
  ASSERT_EQ(driver_->CAN_Init(), 0);
  // The timer call drives the channel; with nobody connected, status word 0 reads 1.
  driver_->OnChannelTimer();  // listening, nobody connected
  T_CANStatus st;
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[0], 1);
  T_ZELCAN_Msg_TX tx{};
  // The send fails and sets status word 4 to 1, and the read finds nothing.
  EXPECT_EQ(driver_->CANext_Send_Msg(0, &tx), -1);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 1);
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(driver_->CANext_Read_Msg(0, &rx), -1);

  looppeers::TcpPeer peer;
  ASSERT_TRUE(peer.ConnectTo(port));
  // The timer call is repeated until word 0 drops to 0, the state the driver reaches once the peer
  // is accepted.
  ASSERT_TRUE(looppeers::WaitUntil([&] {
    driver_->OnChannelTimer();
    driver_->CAN_Status(&st);
    return st.as32_Words[0] == 0;
  }));
  // Now the send succeeds, the peer receives one 15-byte wire frame, and word 4 returns to 0.
  EXPECT_EQ(driver_->CANext_Send_Msg(0, &tx), 0);
  EXPECT_EQ(peer.Read(15).size(), 15U);
  ASSERT_EQ(driver_->CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 0);
}

}  // namespace
