/*
 * Checks the 15-byte CAN frame of the TCP link, in which byte 0 is the type, bytes 1 to 4 the ID
 * in little-endian order, byte 5 the flags, byte 6 the DLC and bytes 7 to 14 the data. Host
 * records become a C_TCPCANMessage through the FrameOf… and command builders, and GetAsBuffer
 * turns it into wire bytes. SetFromBuffer and the FrameTo… calls go the other way. CheckCanFrame
 * judges each received frame against the filter ranges. PumpFrames moves the bytes of a socket
 * into a C_TCPCANRecvQueue, which a reader drains with Take, with or without a deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "frame/Ctcpcanmessage.h"
#include "zelplat/sleep.h"
#include "zelplat/socket.h"

namespace {

// Each field is read from its place and written back unchanged. The all-0xFF row shows that no
// field is masked or range-checked on the way in or out.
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
       0xFF,
       0xFFFFFFFFU,
       0xFF,
       0xFF},
  };
  for (const auto &c : cases) {
    C_TCPCANMessage m;
    m.SetFromBuffer(c.bytes);
    EXPECT_EQ(m.u8_Type, c.type);
    EXPECT_EQ(m.u32_ID, c.id);
    EXPECT_EQ(m.u8_Flags, c.flags);
    EXPECT_EQ(m.u8_DLC, c.dlc);
    // The data starts at wire offset 7, right after the DLC.
    EXPECT_EQ(0, std::memcmp(m.au8_Data, &c.bytes[7], 8));
    uint8_t back[15] = {};
    m.GetAsBuffer(back);
    EXPECT_EQ(0, std::memcmp(back, c.bytes, 15));
  }
}

// Byte order on the wire: for ID 0x1ABCDEF0 the low byte 0xF0 goes first, at offset 1, and the
// high byte 0x1A goes last, at offset 4. Flags 3 (remote plus extended) is written as is.
TEST(TcpCanMessage, TwentyNineBitRemoteFrameOnTheWire) {
  C_TCPCANMessage m;
  m.u8_Type = 'C';
  m.u32_ID = 0x1ABCDEF0U;
  m.u8_Flags = 3;
  m.u8_DLC = 2;
  uint8_t b[15];
  m.GetAsBuffer(b);
  EXPECT_EQ(b[1], 0xF0);
  EXPECT_EQ(b[4], 0x1A);
  EXPECT_EQ(b[5], 3);
}

using Bytes = std::vector<uint8_t>;

// Serialises a frame into a vector so that whole frames compare with EXPECT_EQ.
Bytes WireOf(const C_TCPCANMessage &m) {
  Bytes b(15);
  m.GetAsBuffer(b.data());
  return b;
}

// Builds the expected wire bytes by hand, independent of GetAsBuffer. first_data 0 gives eight
// zero data bytes; any other value gives a rising run, so 1 gives 1..8 and 0x10 gives 0x10..0x17.
Bytes Wire(uint8_t type, uint32_t id, uint8_t flags, uint8_t dlc, uint8_t first_data = 0) {
  Bytes b = {type,
             static_cast<uint8_t>(id),
             static_cast<uint8_t>(id >> 8),
             static_cast<uint8_t>(id >> 16),
             static_cast<uint8_t>(id >> 24),
             flags,
             dlc};
  for (uint8_t i = 0; i < 8; ++i) b.push_back(first_data == 0 ? 0 : static_cast<uint8_t>(first_data + i));
  return b;
}

// What the send calls and the filter exchange put on the wire.
TEST(TcpCanMessage, RecordsAndCommandsToTheWire) {
  // The reserved byte 0xFF must not reach the wire: the expected flags byte stays 0.
  const T_CANMsg std_msg{0x123, 3, 0xFF, {1, 2, 3, 4, 5, 6, 7, 8}};
  // A standard record's 16-bit ID is carried whole: 0xF123 arrives as 0xF123, with no 11-bit mask.
  const T_CANMsg top_bits{0xF123, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // An ID with bit 31 set is sent with flags 2 and keeps bit 31 in the wire ID. Without bit 31 the
  // flags are 0.
  auto ext = [](uint32_t id, uint8_t dlc) { return T_CANExtMsg{id, dlc, 0xEE, {1, 2, 3, 4, 5, 6, 7, 8}}; };
  // Only XTD 1 and RTR 1 set flags 2 and 1. The value 2 counts as not set. Bit 31 of the wire ID
  // is added only for an extended frame with DLC 9: ID 0x123 with DLC 9 becomes 0x80000123, while
  // DLC 8 keeps 0x123.
  auto zel = [](uint8_t xtd, uint8_t dlc, uint8_t rtr) {
    return T_ZELCAN_Msg_TX{0x123U, xtd, dlc, rtr, 0xEE, {1, 2, 3, 4, 5, 6, 7, 8}};
  };
  struct {
    const char *what;
    C_TCPCANMessage frame;
    Bytes wire;
  } const cases[] = {
      {"CAN_Send_Msg", FrameOfMsg(std_msg, false), Wire('C', 0x123, 0, 3, 1)},
      {"CAN_Send_RTR", FrameOfMsg(std_msg, true), Wire('C', 0x123, 1, 3, 1)},
      {"CAN_Send_Msg 16 bits", FrameOfMsg(top_bits, false), Wire('C', 0xF123, 0, 8, 1)},
      {"CAN_Send_extMsg 29-bit", FrameOfExtMsg(ext(0x80000123U, 8), false), Wire('C', 0x80000123U, 2, 8, 1)},
      {"CAN_Send_extMsg 11-bit", FrameOfExtMsg(ext(0x123U, 8), false), Wire('C', 0x123, 0, 8, 1)},
      {"CAN_Send_extRTR 29-bit", FrameOfExtMsg(ext(0x80000123U, 2), true), Wire('C', 0x80000123U, 3, 2, 1)},
      {"CAN_Send_extRTR 11-bit", FrameOfExtMsg(ext(0x123U, 2), true), Wire('C', 0x123, 1, 2, 1)},
      {"CANext_Send_Msg 29-bit", FrameOfZelMsg(zel(1, 8, 0)), Wire('C', 0x123, 2, 8, 1)},
      {"CANext_Send_Msg 29-bit DLC 9", FrameOfZelMsg(zel(1, 9, 0)), Wire('C', 0x80000123U, 2, 9, 1)},
      {"CANext_Send_Msg extended flag 2", FrameOfZelMsg(zel(2, 8, 0)), Wire('C', 0x123, 0, 8, 1)},
      {"CANext_Send_Msg remote", FrameOfZelMsg(zel(0, 8, 1)), Wire('C', 0x123, 1, 8, 1)},
      {"CANext_Send_Msg 29-bit remote", FrameOfZelMsg(zel(1, 8, 1)), Wire('C', 0x123, 3, 8, 1)},
      {"CANext_Send_Msg remote flag 2", FrameOfZelMsg(zel(0, 8, 2)), Wire('C', 0x123, 0, 8, 1)},
      {"clear filters", ClearFiltersCommand(), Wire('D', 0x10, 0, 0)},
      {"add range 11-bit remote", AddRangeCommand(T_MessageRange{0x100, 0x1FF, 1}),
       Bytes{'D', 0x20, 0x00, 0x01, 0, 0, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0}},
      {"add range 29-bit", AddRangeCommand(T_MessageRange{0x10000, 0x1FFFFFFF, 3}),
       Bytes{'D', 0x20, 0x00, 0x00, 0x01, 0, 0xFF, 0xFF, 0xFF, 0x1F, 1, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(WireOf(c.frame), c.wire) << c.what;
  }
  // The command code is taken from the frame alone. The range's contents, here an upper bound
  // below the lower one, do not change it.
  EXPECT_EQ(CommandCode(AddRangeCommand(T_MessageRange{0x12345678, 0, 0})), hu8_CMD_ADD_RANGE);
}

// What the read calls make of a frame: each record's fields, all eight data bytes.
TEST(TcpCanMessage, TheWireToRecords) {
  // Expected record values per wire frame. The standard ID keeps the low 16 bits, so 0x10123 gives
  // 0x0123. The XTD value is flags bit 1 and RTR is flags bit 0. The timed-out read clears bit 31
  // unless the DLC is 9.
  struct {
    uint32_t id;
    uint8_t flags, dlc;
    uint16_t std_id;
    uint32_t ext_id, zel_id, zel_timeout_id;
    uint8_t xtd, rtr;
  } const cases[] = {
      {0x123U, 0, 8, 0x123, 0x123U, 0x123U, 0x123U, 0, 0},
      {0x10123U, 1, 0, 0x0123, 0x10123U, 0x10123U, 0x10123U, 0, 1},
      {0x123U, 2, 8, 0x123, 0x80000123U, 0x123U, 0x123U, 1, 0},
      {0x80000123U, 2, 8, 0x123, 0x80000123U, 0x80000123U, 0x123U, 1, 0},
      {0x80000123U, 3, 8, 0x123, 0x80000123U, 0x80000123U, 0x123U, 1, 1},
      {0x123U, 2, 9, 0x123, 0x123U, 0x123U, 0x123U, 1, 0},
      {0x80000123U, 2, 9, 0x123, 0x80000123U, 0x80000123U, 0x80000123U, 1, 0},
      {0x80000123U, 0, 8, 0x123, 0x80000123U, 0x80000123U, 0x123U, 0, 0},
  };
  for (const auto &c : cases) {
    C_TCPCANMessage m;
    const Bytes wire = Wire('C', c.id, c.flags, c.dlc, 0x10);
    m.SetFromBuffer(wire.data());
    T_CANMsg std_msg;
    // The 0xEE fill shows any field that the conversion leaves unwritten. The reserved byte must
    // come out 0, so it is written.
    std::memset(&std_msg, 0xEE, sizeof std_msg);
    FrameToMsg(m, std_msg);
    EXPECT_EQ(std_msg.u16_ID, c.std_id) << std::hex << c.id;
    EXPECT_EQ(std_msg.u8_DLC, c.dlc);
    EXPECT_EQ(std_msg.u8_Reserved, 0);
    EXPECT_EQ(0, std::memcmp(std_msg.au8_Data, &wire[7], 8));
    T_CANExtMsg ext;
    std::memset(&ext, 0xEE, sizeof ext);
    FrameToExtMsg(m, ext);
    EXPECT_EQ(ext.u32_ID, c.ext_id) << std::hex << c.id << " flags " << int(c.flags) << " dlc " << int(c.dlc);
    EXPECT_EQ(ext.u8_Reserved, 0);
    EXPECT_EQ(0, std::memcmp(ext.au8_Data, &wire[7], 8));
    // Both read paths are checked. The timestamp given is copied to the record unchanged.
    for (const bool timeout_read : {false, true}) {
      T_ZELCAN_Msg_RX rx;
      std::memset(&rx, 0xEE, sizeof rx);
      FrameToZelMsg(m, timeout_read, 0x1122334455667788ULL, rx);
      EXPECT_EQ(rx.u32_ID, timeout_read ? c.zel_timeout_id : c.zel_id) << std::hex << c.id << " " << timeout_read;
      EXPECT_EQ(rx.u8_XTD, c.xtd);
      EXPECT_EQ(rx.u8_RTR, c.rtr);
      EXPECT_EQ(rx.u8_DLC, c.dlc);
      EXPECT_EQ(rx.u8_Reserved, 0);
      EXPECT_EQ(0, std::memcmp(rx.au8_Data, &wire[7], 8));
      EXPECT_EQ(rx.u64_TimeStamp, 0x1122334455667788ULL);
    }
  }
}

// Two ranges: 0x100..0x1FF of type 0, and one of type 2 whose bounds carry bit 31. Per the rows, a
// type-0 range passes only flags 0. A DLC of 9 bypasses the ranges. Flags above 3 and unknown
// types are invalid even without filtering. A 'D' command frame is never handed on as CAN.
TEST(TcpCanMessage, LocalFilterAndFrameCheck) {
  const std::vector<T_MessageRange> ranges = {T_MessageRange{0x100, 0x1FF, 0},
                                              T_MessageRange{0x80000000U, 0x8000FFFFU, 2}};
  struct {
    uint8_t type;
    uint32_t id;
    uint8_t flags, dlc;
    bool filtering;
    e_FrameCheck expected;
  } const cases[] = {
      {'C', 0x150, 0, 8, true, e_FrameCheck::eACCEPT},
      {'C', 0x150, 1, 8, true, e_FrameCheck::eSKIP},  // a range of type 0 passes no remote frame
      {'C', 0x150, 2, 8, true, e_FrameCheck::eSKIP},
      {'C', 0x0FF, 0, 8, true, e_FrameCheck::eSKIP},
      {'C', 0x1FF, 0, 0, true, e_FrameCheck::eACCEPT},
      {'C', 0x200, 0, 8, true, e_FrameCheck::eSKIP},
      {'C', 0x7FF, 3, 9, true, e_FrameCheck::eACCEPT},  // DLC 9 passes whatever the ranges
      {'C', 0x150, 2, 8, false, e_FrameCheck::eACCEPT},
      {'C', 0x80000150U, 2, 8, true, e_FrameCheck::eACCEPT},  // bit 31 only within bounds that have it
      {'C', 0x150U, 2, 8, true, e_FrameCheck::eSKIP},
      {'C', 0x150, 4, 8, true, e_FrameCheck::eINVALID},
      {'C', 0x150, 0xFF, 8, false, e_FrameCheck::eINVALID},
      {'D', 0x150, 0, 8, true, e_FrameCheck::eSKIP},
      {'X', 0x150, 0, 8, true, e_FrameCheck::eINVALID},
  };
  for (const auto &c : cases) {
    C_TCPCANMessage m;
    m.u8_Type = c.type;
    m.u32_ID = c.id;
    m.u8_Flags = c.flags;
    m.u8_DLC = c.dlc;
    EXPECT_EQ(CheckCanFrame(m, ranges, c.filtering), c.expected) << std::hex << c.id << " " << int(c.flags);
    // Without ranges every valid CAN frame passes.
    const bool filtered_out = c.type == 'C' && c.expected == e_FrameCheck::eSKIP;
    // An empty range list turns only the filtered-out CAN frames into eACCEPT. Invalid frames stay
    // invalid and 'D' frames stay skipped.
    EXPECT_EQ(CheckCanFrame(m, {}, true), filtered_out ? e_FrameCheck::eACCEPT : c.expected) << std::hex << c.id;
  }
}

// Of 31 bytes only two whole frames (30 bytes) are taken, and the return value says so. The caller
// must keep the leftover byte for the next call. 14 bytes make no frame and consume nothing.
TEST(RecvQueue, AppendFramesUsesWholeFramesOnly) {
  C_TCPCANRecvQueue q;
  uint8_t data[31] = {};
  data[0] = 'C';
  data[15] = 'D';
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

// With a cap of 3 the fourth and fifth appends fail. The newest frames are dropped and the queued
// ones are kept.
TEST(RecvQueue, DropsBeyondTheCapAndReportsOnce) {
  C_TCPCANRecvQueue q(3);
  C_TCPCANMessage m;
  for (uint32_t i = 0; i < 5; ++i) {
    m.u32_ID = i;
    EXPECT_EQ(q.Append(m), i < 3);
  }
  EXPECT_EQ(q.GetDropped(), 2U);
  EXPECT_TRUE(q.TakeDropReport());
  // The drop report is consumed by its first read.
  EXPECT_FALSE(q.TakeDropReport());
  ASSERT_TRUE(q.Take(m));
  EXPECT_EQ(m.u32_ID, 0U);  // the old frames stay, in order
  EXPECT_TRUE(q.Append(m));
  EXPECT_FALSE(q.Append(m));
  // A drop after the report was taken raises no new report.
  EXPECT_FALSE(q.TakeDropReport());  // reported once only
}

// Take with a deadline returns false once the deadline passes, and returns at once when another
// thread appends.
TEST(RecvQueue, TakeWaitsUntilAFrameArrivesOrTheDeadline) {
  C_TCPCANRecvQueue q;
  C_TCPCANMessage m;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(q.Take(m, t0 + std::chrono::milliseconds(50)));
  const auto waited = std::chrono::steady_clock::now() - t0;
  // The 5 ms slack allows for clock and scheduler granularity. The upper bound shows the wait did
  // end.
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

// The reader drains and waits again while a producer appends in pieces of every size, with and
// without pauses: no signal is missed (no take sleeps until its deadline), nothing is lost or
// reordered.
TEST(RecvQueue, AWaitingReaderMissesNoPieceOfAStream) {
  // 20000 frames, so that any lost wake-up shows up at least once.
  C_TCPCANRecvQueue q;
  constexpr std::uint32_t kFrames = 20000U;
  std::thread producer([&q] {
    std::vector<std::uint8_t> piece;
    std::uint32_t id = 0U;
    // Piece sizes cycle 1, 2, …, 40, 1, … because n % 40 + 1 after 40 gives 1.
    for (std::uint32_t n = 1U; id < kFrames; n = n % 40U + 1U) {
      piece.clear();
      for (std::uint32_t i = 0U; i < n && id < kFrames; ++i, ++id) {
        C_TCPCANMessage f;
        f.u8_Type = C_TCPCANMessage::hu8_TYPE_CAN;
        f.u32_ID = id;
        std::uint8_t b[C_TCPCANMessage::hun_FRAME_SIZE];
        f.GetAsBuffer(b);
        piece.insert(piece.end(), b, b + sizeof b);
      }
      // Lone frames use Append and larger pieces use AppendFrames, so both paths must wake a
      // waiting reader.
      if (n == 1U) {
        C_TCPCANMessage f;
        f.SetFromBuffer(piece.data());
        q.Append(f);
      } else {
        q.AppendFrames(piece.data(), piece.size());
      }
      // Pieces whose size is a multiple of 7 are followed by a short pause, letting the reader
      // drain the queue and wait again.
      if (n % 7U == 0U) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  C_TCPCANMessage m;
  for (std::uint32_t i = 0U; i < kFrames; ++i) {
    // A missed signal shows as a take that sleeps until its deadline.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(q.Take(m, t0 + std::chrono::seconds(5))) << i;
    // A take that ran near its 5 s deadline means a wake-up was missed.
    ASSERT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << i;
    ASSERT_EQ(m.u32_ID, i);
  }
  producer.join();
  EXPECT_EQ(q.Size(), 0U);
}

// A loopback connection and its accepted end, for the frame pump.
struct PumpLink {
  // Listening on port 0 lets the system choose a free port. Nagle is off so that each write leaves
  // at once rather than being held back to merge with the next.
  PumpLink() {
    EXPECT_TRUE(listener.Listen(0));
    EXPECT_TRUE(writer.Connect("127.0.0.1", listener.LocalPort(), 2000));
    EXPECT_TRUE(writer.SetNagle(false));
    zelplat::TcpSocket accepted;
    EXPECT_EQ(listener.Accept(2000, accepted), zelplat::NetStatus::kOk);
    reader = std::make_unique<zelplat::TcpConnection>(std::move(accepted));
  }
  zelplat::TcpListener listener;
  zelplat::TcpConnection writer;
  std::unique_ptr<zelplat::TcpConnection> reader;
};

// The pauses that the frame pump of the next test takes: counted, each the length asked for.
std::uint32_t pauses_taken = 0U;
std::uint32_t last_pause_us = 0U;
// Stands in for the pump's pause: it records how often and how long it was asked to sleep, then
// sleeps that long.
void CountedPause(const std::uint32_t us) {
  ++pauses_taken;
  last_pause_us = us;
  zelplat::SleepUs(us);
}

// A piece of several frames means a stream: the pass pauses before it returns, so that the next
// frames gather. A lone frame costs no pause; all frames reach the queue in order. The pauses
// are counted through the pump's pause, not timed: a pass that paused 20 us more is no slower
// on a loaded machine.
TEST(FramePump, PausesAfterAPieceOfSeveralFramesOnly) {
  PumpLink link;
  C_TCPCANRecvQueue q;
  std::uint32_t id = 0U;
  struct Pass {
    std::chrono::steady_clock::duration took;
    std::uint32_t pauses;
  };
  // Writes the given number of frames with running IDs, then waits until every byte is buffered on
  // the reader side. The pass is then timed and its pauses counted, and it must report exactly the
  // frames written.
  const auto Pump = [&](const std::uint32_t frames) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0U; i < frames; ++i, ++id) {
      C_TCPCANMessage f;
      f.u8_Type = C_TCPCANMessage::hu8_TYPE_CAN;
      f.u32_ID = id;
      std::uint8_t b[C_TCPCANMessage::hun_FRAME_SIZE];
      f.GetAsBuffer(b);
      bytes.insert(bytes.end(), b, b + sizeof b);
    }
    EXPECT_TRUE(link.writer.Write(bytes.data(), bytes.size()));
    // All of it readable before the pass, so that the pass itself waits for nothing.
    while (link.reader->InputSize() < bytes.size()) {
      // FillInput waits up to 1000 ms per call. A closed link would end the loop's purpose, so it
      // fails the test.
      EXPECT_NE(link.reader->FillInput(1000), zelplat::NetStatus::kClosed);
    }
    pauses_taken = 0U;
    last_pause_us = 0U;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PumpFrames(*link.reader, q, 20000, &CountedPause), frames);
    return Pass{std::chrono::steady_clock::now() - t0, pauses_taken};
  };
  // Alternating passes of three frames and one frame show that the pause depends on each pass
  // alone, not on the one before.
  for (int i = 0; i < 5; ++i) {
    const Pass several = Pump(3);
    EXPECT_EQ(several.pauses, 1U) << i;
    // The single pause lasts hu32_GATHER_US.
    EXPECT_EQ(last_pause_us, hu32_GATHER_US) << i;
    const Pass lone = Pump(1);
    EXPECT_EQ(lone.pauses, 0U) << i;
    EXPECT_LT(lone.took, std::chrono::seconds(10)) << i;  // it did not wait for more bytes
  }
  C_TCPCANMessage m;
  // Every frame of all ten passes is in the queue, in the order written.
  for (std::uint32_t i = 0U; i < id; ++i) {
    ASSERT_TRUE(q.Take(m)) << i;
    EXPECT_EQ(m.u32_ID, i);
  }
  EXPECT_FALSE(q.Take(m));
}

}  // namespace
