// The 15-byte network CAN frame and the driver's receive queue.
//
// Design notes (receive queue):
// - Producers: every transport thread (TCP server peers, TCP client hosts, the gateway link,
//   the UDP listener) appends frames with Append(), one frame per acquisition of the lock,
//   so frames of one connection keep their order and frames of others may interleave.
// - Consumer: the host's thread takes frames with Take() inside the read operations.
// - The queue's mutex is the driver's receive lock; it is held for one append or one take,
//   never across a wait or a socket call. Take() waits on a condition variable that every
//   append signals, against a monotonic deadline.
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

// In-memory form of one network frame.
class C_TCPCANMessage {
 public:
  static constexpr std::size_t hu32_FRAME_SIZE = 15U;
  static constexpr std::uint8_t hu8_TYPE_CAN = 0x43U;      // 'C'
  static constexpr std::uint8_t hu8_TYPE_COMMAND = 0x44U;  // 'D'

  C_TCPCANMessage() = default;

  // Writes the frame's 15 bytes: type, identifier (little-endian), flags, DLC, 8 data bytes.
  void GetAsBuffer(std::uint8_t *opu8_Buffer) const;
  // Sets every field from 15 bytes; any byte values are accepted.
  void SetFromBuffer(const std::uint8_t *opu8_Buffer);

  std::uint8_t u8_Type = 0U;
  std::uint32_t u32_ID = 0U;
  std::uint8_t u8_Flags = 0U;  // bit 0 remote, bit 1 29-bit
  std::uint8_t u8_DLC = 0U;
  std::uint8_t au8_Data[8] = {};
};

// The receive queue together with its lock (the driver's receive lock).
class C_TCPCANRecvQueue {
 public:
  using T_Clock = std::chrono::steady_clock;

  static constexpr std::size_t hu32_DEFAULT_CAPACITY = 1048576U;  // frames

  explicit C_TCPCANRecvQueue(std::size_t ou32_Capacity = hu32_DEFAULT_CAPACITY);
  C_TCPCANRecvQueue(const C_TCPCANRecvQueue &) = delete;
  C_TCPCANRecvQueue &operator=(const C_TCPCANRecvQueue &) = delete;

  // Unpacks 15 bytes and appends the frame; false when it was dropped (queue full).
  bool Append(const std::uint8_t *opu8_Frame);
  bool Append(const C_TCPCANMessage &orc_Message);
  // Appends every whole 15-byte frame of the bytes, each under its own acquisition of the
  // lock; returns the number of bytes used (a multiple of 15).
  std::size_t AppendFrames(const std::uint8_t *opu8_Data, std::size_t ou32_Length);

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
  const std::size_t mu32_Capacity;
  std::atomic<std::uint64_t> mu64_Dropped{0U};
  std::atomic<bool> mq_DropReportPending{false};
  bool mq_DropReported = false;  // guarded by mc_Lock
};
