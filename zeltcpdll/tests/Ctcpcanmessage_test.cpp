/*
 * Checks the 15-byte wire form of a frame and the receive queue. Byte 0 is the type, bytes 1 to 4
 * the identifier low byte first, byte 5 the flags, byte 6 the DLC and bytes 7 to 14 the data.
 * SetFromBuffer and GetAsBuffer convert both ways without losing a byte, even for all-0xFF input.
 * The queue takes only whole frames, refuses and counts appends beyond its cap, and lets Take wait
 * for a frame or a deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Ctcpcanmessage.h"

namespace {

TEST(TcpCanMessage, ConvertsTheFifteenBytes) {
  struct {
    uint8_t bytes[15];
    uint8_t type;
    uint32_t id;
    uint8_t flags;
    uint8_t dlc;
  } const cases[] = {
      {{'C', 0x23, 0x01, 0x00, 0x00, 0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8}, 'C', 0x123U, 0, 8},
      {{'C', 0x78, 0x56, 0x34, 0x12, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0}, 'C', 0x12345678U, 3, 4},
      {{'D', 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 'D', 0x11U, 0, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       0xFF, 0xFFFFFFFFU, 0xFF, 0xFF},
  };
  for (const auto &c : cases) {
    C_TCPCANMessage m;
    m.SetFromBuffer(c.bytes);
    EXPECT_EQ(m.u8_Type, c.type);
    EXPECT_EQ(m.u32_ID, c.id);
    EXPECT_EQ(m.u8_Flags, c.flags);
    EXPECT_EQ(m.u8_DLC, c.dlc);
    EXPECT_EQ(0, std::memcmp(m.au8_Data, &c.bytes[7], 8));
    uint8_t back[15] = {};
    m.GetAsBuffer(back);
    EXPECT_EQ(0, std::memcmp(back, c.bytes, 15));
  }
}

TEST(TcpCanMessage, TwentyNineBitRemoteFrameOnTheWire) {
  C_TCPCANMessage m;
  m.u8_Type = 'C';
  m.u32_ID = 0x1ABCDEF0U;
  m.u8_Flags = 3;
  m.u8_DLC = 2;
  uint8_t b[15];
  m.GetAsBuffer(b);
  // 0x1ABCDEF0 goes out low byte first, 0xF0 at byte 1 and 0x1A at byte 4, with flags 3 at byte 5.
  EXPECT_EQ(b[1], 0xF0);
  EXPECT_EQ(b[4], 0x1A);
  EXPECT_EQ(b[5], 3);
}

TEST(RecvQueue, AppendFramesUsesWholeFramesOnly) {
  C_TCPCANRecvQueue q;
  uint8_t data[31] = {};
  data[0] = 'C';
  data[15] = 'D';
  // 31 bytes hold two whole frames, so 30 are reported consumed and the trailing byte is left
  // over. 14 bytes make no frame and consume nothing.
  EXPECT_EQ(q.AppendFrames(data, sizeof(data)), 30U);
  EXPECT_EQ(q.Size(), 2U);
  EXPECT_EQ(q.AppendFrames(data, 14), 0U);
  C_TCPCANMessage m;
  ASSERT_TRUE(q.Take(m));
  EXPECT_EQ(m.u8_Type, 'C');
  ASSERT_TRUE(q.Take(m));
  EXPECT_EQ(m.u8_Type, 'D');
  EXPECT_FALSE(q.Take(m));
}

TEST(RecvQueue, DropsBeyondTheCapAndReportsOnce) {
  // With a cap of 3, the fourth and fifth appends fail and are counted as dropped. The drop report
  // is raised once and not again, even when a later append fails after room was freed.
  C_TCPCANRecvQueue q(3);
  C_TCPCANMessage m;
  for (uint32_t i = 0; i < 5; ++i) {
    m.u32_ID = i;
    EXPECT_EQ(q.Append(m), i < 3);
  }
  EXPECT_EQ(q.GetDropped(), 2U);
  EXPECT_TRUE(q.TakeDropReport());
  EXPECT_FALSE(q.TakeDropReport());
  ASSERT_TRUE(q.Take(m));
  EXPECT_EQ(m.u32_ID, 0U);  // the old frames stay, in order
  EXPECT_TRUE(q.Append(m));
  EXPECT_FALSE(q.Append(m));
  EXPECT_FALSE(q.TakeDropReport());  // reported once only
}

TEST(RecvQueue, TakeWaitsUntilAFrameArrivesOrTheDeadline) {
  C_TCPCANRecvQueue q;
  C_TCPCANMessage m;
  const auto t0 = std::chrono::steady_clock::now();
  // With no producer, the take gives up at the 50 ms deadline; the lower bound allows for timer
  // rounding.
  EXPECT_FALSE(q.Take(m, t0 + std::chrono::milliseconds(50)));
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(45));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));

  std::thread producer([&q] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    C_TCPCANMessage f;
    f.u32_ID = 7;
    q.Append(f);
  });
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_TRUE(q.Take(m, t1 + std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(2));
  EXPECT_EQ(m.u32_ID, 7U);
  producer.join();
}

}  // namespace
