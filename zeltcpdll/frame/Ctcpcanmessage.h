// The 15-byte network CAN frame: its wire format, its conversions to and from the host's
// records, the local identifier filter, the remote-filter commands, and the driver's receive
// queue.
//
// Design notes (receive queue):
// - Producers: every transport thread (TCP server peers, TCP client hosts, the gateway link,
//   the UDP listener) appends frames, each whole and in the order of its connection; frames of
//   other connections may come in between.
// - Consumer: the host's thread takes frames with Take() inside the read operations.
// - The queue's mutex is the driver's receive lock; it is held for one append (of one frame or
//   of the whole frames of one piece of a stream) or one take, never across a wait or a socket
//   call. A take of a queued frame takes the lock once and makes no system call. Take()
//   waits, only while the queue is empty, on a condition variable against a monotonic
//   deadline, and counts itself as waiting (under the lock) while it does; so an append
//   signals only when a reader waits (every waiter then, in case a host reads from two
//   threads), and appends to a queue that a busy reader is still draining cost no wake-up.
// - The queue is bounded by a high cap; at the cap (or when memory runs out) new frames are
//   dropped and counted; the driver reports the first drop once.
// - The queue lives as long as the driver object; transports are stopped before it goes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "base/Ccandlltypes.h"
#include "config/Ciniparameters.h"
#include "zelplat/sleep.h"

namespace zelplat {
class TcpConnection;
}

// In-memory form of one network frame. On the wire: type, identifier (little-endian), flags,
// DLC, 8 data bytes; no header, length or checksum.
class C_TCPCANMessage {
 public:
  static constexpr std::size_t hun_FRAME_SIZE = 15U;
  static constexpr std::uint8_t hu8_TYPE_CAN = 0x43U;      // 'C'
  static constexpr std::uint8_t hu8_TYPE_COMMAND = 0x44U;  // 'D'
  static constexpr std::uint8_t hu8_FLAG_REMOTE = 0x01U;
  static constexpr std::uint8_t hu8_FLAG_EXTENDED = 0x02U;
  static constexpr std::uint8_t hu8_FLAGS_INVALID = 0x04U;                 // a CAN frame with flags of 4 or more
  static constexpr std::uint8_t hu8_DLC_SPECIAL = 9U;                      // its identifier reaches the host unchanged
  static constexpr std::uint32_t hu32_ID_EXTENDED = hu32_EXTMSG_ID_29BIT;  // bit 31: a 29-bit frame

  C_TCPCANMessage() = default;

  // Writes the frame's 15 bytes.
  void GetAsBuffer(std::uint8_t *opu8_Buffer) const;
  // Sets every field from 15 bytes; any byte values are accepted.
  void SetFromBuffer(const std::uint8_t *opu8_Buffer);

  bool IsExtended() const { return (u8_Flags & hu8_FLAG_EXTENDED) != 0U; }
  bool IsRemote() const { return (u8_Flags & hu8_FLAG_REMOTE) != 0U; }

  std::uint8_t u8_Type = 0U;
  std::uint32_t u32_ID = 0U;
  std::uint8_t u8_Flags = 0U;
  std::uint8_t u8_DLC = 0U;
  std::uint8_t au8_Data[8] = {};
};

// A range takes a frame when its type equals the frame's flags (IsFilteredOut).
static_assert((hu8_RANGE_TYPE_REMOTE == C_TCPCANMessage::hu8_FLAG_REMOTE) &&
                  (hu8_RANGE_TYPE_29BIT == C_TCPCANMessage::hu8_FLAG_EXTENDED),
              "the range type bits are the frame's flag bits");

// ---- the host's records and frames

// CAN frames of the send calls: all eight data bytes travel, whatever the DLC.
//   CAN_Send_Msg/CAN_Send_RTR: the 16-bit identifier, flags 0 or remote.
C_TCPCANMessage FrameOfMsg(const T_CANMsg &orc_Msg, bool oq_Remote);
//   CAN_Send_extMsg/CAN_Send_extRTR: the identifier whole; extended when bit 31 is set.
C_TCPCANMessage FrameOfExtMsg(const T_CANExtMsg &orc_Msg, bool oq_Remote);
//   CANext_Send_Msg: extended for an extended flag of exactly 1 (bit 31 added with DLC 9),
//   remote for a remote flag of exactly 1.
C_TCPCANMessage FrameOfZelMsg(const T_ZELCAN_Msg_TX &orc_Msg);

// Records of the read calls.
//   CAN_Read_Msg: the low 16 bits of the identifier.
void FrameToMsg(const C_TCPCANMessage &orc_Frame, T_CANMsg &orc_Msg);
//   CAN_Read_extMsg: bit 31 added for an extended frame with a DLC of at most 8.
void FrameToExtMsg(const C_TCPCANMessage &orc_Frame, T_CANExtMsg &orc_Msg);
//   CANext_Read_Msg (oq_ClearBit31 false: the identifier unchanged) and CANext_Read_Msg_Timeout
//   (true: bit 31 cleared unless the DLC is 9); ou64_TimeStamp is the moment of the hand-over.
void FrameToZelMsg(const C_TCPCANMessage &orc_Frame, bool oq_ClearBit31, std::uint64_t ou64_TimeStamp,
                   T_ZELCAN_Msg_RX &orc_Msg);

// ---- judging a taken frame

// What a read does with a frame it has taken. A type of its own, apart from the result codes.
enum class e_FrameCheck { eACCEPT, eSKIP, eINVALID };

// The local filter: true when the frame is rejected. A frame passes without ranges, with DLC 9,
// with filtering off, or when a range of exactly its flags holds its identifier (unsigned).
bool IsFilteredOut(const C_TCPCANMessage &orc_Frame, const std::vector<T_MessageRange> &orc_Ranges,
                   bool oq_LocalFiltering);
// A read of CAN frames: a 'C' frame is invalid with flags of 4 or more, skipped when filtered
// out, else accepted; a 'D' frame is skipped; any other type is invalid.
e_FrameCheck CheckCanFrame(const C_TCPCANMessage &orc_Frame, const std::vector<T_MessageRange> &orc_Ranges,
                           bool oq_LocalFiltering);

// ---- the remote-filter commands ('D' frames; every byte not named is 0)

constexpr std::uint8_t hu8_CMD_CLEAR_FILTERS = 0x10U;
constexpr std::uint8_t hu8_CMD_CLEAR_FILTERS_REPLY = 0x11U;
constexpr std::uint8_t hu8_CMD_ADD_RANGE = 0x20U;
constexpr std::uint8_t hu8_CMD_ADD_RANGE_REPLY = 0x21U;

// Byte 1 0x10.
C_TCPCANMessage ClearFiltersCommand();
// Byte 1 0x20, bytes 2 to 5 the low identifier, 6 to 9 the high one (little-endian), byte 10
// 1 for a range of 29-bit frames; the remote-frame bit of the range's type is not sent.
C_TCPCANMessage AddRangeCommand(const T_MessageRange &orc_Range);
// The command code of a frame: its byte 1.
inline std::uint8_t CommandCode(const C_TCPCANMessage &orc_Frame) {
  return static_cast<std::uint8_t>(orc_Frame.u32_ID);
}

// ---- the receive queue

// The receive queue together with its lock (the driver's receive lock).
class C_TCPCANRecvQueue {
 public:
  using T_Clock = std::chrono::steady_clock;

  static constexpr std::size_t hun_DEFAULT_CAPACITY = 1048576U;  // frames

  explicit C_TCPCANRecvQueue(std::size_t oun_Capacity = hun_DEFAULT_CAPACITY);
  C_TCPCANRecvQueue(const C_TCPCANRecvQueue &) = delete;
  C_TCPCANRecvQueue &operator=(const C_TCPCANRecvQueue &) = delete;

  // Unpacks 15 bytes and appends the frame; false when it was dropped (queue full).
  bool Append(const std::uint8_t *opu8_Frame);
  bool Append(const C_TCPCANMessage &orc_Message);
  // Appends every whole 15-byte frame of the bytes, in order, under one acquisition of the
  // lock; returns the number of bytes used (a multiple of 15).
  std::size_t AppendFrames(const std::uint8_t *opu8_Data, std::size_t oun_Length);

  // Takes the frame at the front. Waits until ort_Deadline when the queue is empty; a
  // deadline already passed looks once. False when nothing came in time.
  bool Take(C_TCPCANMessage &orc_Message, T_Clock::time_point ort_Deadline);
  bool Take(C_TCPCANMessage &orc_Message) { return Take(orc_Message, T_Clock::time_point::min()); }

  std::size_t Size() const;
  void Clear();
  // Frames dropped since construction.
  std::uint64_t GetDropped() const { return mu64_Dropped.load(std::memory_order_relaxed); }
  // True exactly once after the first dropped frame: the caller reports it.
  bool TakeDropReport();

 private:
  bool prv_AppendLocked(const C_TCPCANMessage &orc_Message);

  mutable std::mutex mc_Lock;  // the receive lock
  std::condition_variable mc_Arrived;
  std::deque<C_TCPCANMessage> mc_Queue;
  std::size_t mun_Waiting = 0U;  // readers waiting in Take(); guarded by mc_Lock
  const std::size_t mun_Capacity;
  std::atomic<std::uint64_t> mu64_Dropped{0U};
  std::atomic<bool> mq_DropReportPending{false};
  bool mq_DropReported = false;  // guarded by mc_Lock
};

// One pass of a TCP receive thread (server peers, client hosts, the gateway link): waits up to
// ou32_WaitMs for bytes on the connection (not at all while a whole frame is buffered already)
// and hands its whole frames to the queue; fewer than 15 bytes wait in the connection's input
// buffer for the next pass, so frames are cut by counting 15 bytes from the start of the
// stream. Returns the number of frames handed over.
// A piece of more than one frame means a stream is flowing: after handing it over the pass
// pauses for hu32_GATHER_US (plus the system's timer slack) off the socket, so that the
// sender's next writes find no thread asleep on the socket to wake and the next pass takes them
// in one piece. After a lone frame the pass returns at once, and a frame that comes after
// silence wakes the waiting pass at once; only frames that closely follow a piece of several
// can wait up to the pause, which opr_Pause takes.
constexpr std::uint32_t hu32_GATHER_US = 20U;
using PR_Pause = void (*)(std::uint32_t ou32_Microseconds);
std::size_t PumpFrames(zelplat::TcpConnection &orc_Connection, C_TCPCANRecvQueue &orc_Queue, std::uint32_t ou32_WaitMs,
                       PR_Pause opr_Pause = &zelplat::SleepUs);
