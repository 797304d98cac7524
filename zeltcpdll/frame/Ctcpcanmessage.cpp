/*
 * Packs and unpacks the 15-byte network frame, converts it to and from the host's records, judges
 * received frames against the local filter, builds the remote-filter commands and runs the bounded
 * receive queue. PumpFrames moves the whole frames read on a TCP connection into the queue through
 * AppendFrames, which unpacks them under the queue's lock. Take hands them out one at a time, and
 * CheckCanFrame and the FrameTo conversions then work on a taken frame. The lock guards the deque,
 * the waiter count and the drop latch; the drop counter and the report flag are atomics read
 * without it.
 */
#include "frame/Ctcpcanmessage.h"

#include <cstring>
#include <new>

#include "zelplat/socket.h"

// The identifier goes little-endian into bytes 1 to 4, so 0x12345678 gives 78 56 34 12. All eight
// data bytes follow from byte 7 whatever the DLC, so the caller's buffer must hold 15 bytes.
void C_TCPCANMessage::GetAsBuffer(std::uint8_t *const opu8_Buffer) const {
  opu8_Buffer[0] = u8_Type;
  opu8_Buffer[1] = static_cast<std::uint8_t>(u32_ID);
  opu8_Buffer[2] = static_cast<std::uint8_t>(u32_ID >> 8U);
  opu8_Buffer[3] = static_cast<std::uint8_t>(u32_ID >> 16U);
  opu8_Buffer[4] = static_cast<std::uint8_t>(u32_ID >> 24U);
  opu8_Buffer[5] = u8_Flags;
  opu8_Buffer[6] = u8_DLC;
  std::memcpy(&opu8_Buffer[7], au8_Data, sizeof(au8_Data));
}

// The exact inverse of GetAsBuffer, reading 15 bytes. No field is checked, so a bad type, flags or
// DLC is left for CheckCanFrame.
void C_TCPCANMessage::SetFromBuffer(const std::uint8_t *const opu8_Buffer) {
  u8_Type = opu8_Buffer[0];
  u32_ID = static_cast<std::uint32_t>(opu8_Buffer[1]) | (static_cast<std::uint32_t>(opu8_Buffer[2]) << 8U) |
           (static_cast<std::uint32_t>(opu8_Buffer[3]) << 16U) | (static_cast<std::uint32_t>(opu8_Buffer[4]) << 24U);
  u8_Flags = opu8_Buffer[5];
  u8_DLC = opu8_Buffer[6];
  std::memcpy(au8_Data, &opu8_Buffer[7], sizeof(au8_Data));
}

// ---- the host's records and frames

namespace {
C_TCPCANMessage CanFrame(const std::uint32_t ou32_ID, const std::uint8_t ou8_Flags, const std::uint8_t ou8_DLC,
                         const std::uint8_t (&orau8_Data)[8]) {
  C_TCPCANMessage c_Frame;
  c_Frame.u8_Type = C_TCPCANMessage::hu8_TYPE_CAN;
  c_Frame.u32_ID = ou32_ID;
  c_Frame.u8_Flags = ou8_Flags;
  c_Frame.u8_DLC = ou8_DLC;
  std::memcpy(c_Frame.au8_Data, orau8_Data, sizeof(c_Frame.au8_Data));
  return c_Frame;
}

std::uint8_t RemoteFlag(const bool oq_Remote) { return oq_Remote ? C_TCPCANMessage::hu8_FLAG_REMOTE : 0U; }
}  // namespace

C_TCPCANMessage FrameOfMsg(const T_CANMsg &orc_Msg, const bool oq_Remote) {
  // The 16-bit identifier is widened unchanged, and the extended flag is never set.
  return CanFrame(orc_Msg.u16_ID, RemoteFlag(oq_Remote), orc_Msg.u8_DLC, orc_Msg.au8_Data);
}

C_TCPCANMessage FrameOfExtMsg(const T_CANExtMsg &orc_Msg, const bool oq_Remote) {
  // Bit 31 both sets the extended flag and stays in the sent identifier: 0x80000123 goes out as
  // 0x80000123 with flags 0x02, or 0x03 for remote.
  const std::uint8_t u8_Extended =
      ((orc_Msg.u32_ID & C_TCPCANMessage::hu32_ID_EXTENDED) != 0U) ? C_TCPCANMessage::hu8_FLAG_EXTENDED : 0U;
  return CanFrame(orc_Msg.u32_ID, static_cast<std::uint8_t>(u8_Extended | RemoteFlag(oq_Remote)), orc_Msg.u8_DLC,
                  orc_Msg.au8_Data);
}

C_TCPCANMessage FrameOfZelMsg(const T_ZELCAN_Msg_TX &orc_Msg) {
  std::uint32_t u32_ID = orc_Msg.u32_ID;
  // Only the value 1 counts for the remote and extended fields; 2 or 0xFF is taken as not set.
  std::uint8_t u8_Flags = RemoteFlag(orc_Msg.u8_RTR == 1U);
  if (orc_Msg.u8_XTD == 1U) {
    u8_Flags |= C_TCPCANMessage::hu8_FLAG_EXTENDED;
    // Bit 31 is added only for DLC 9. XTD 1, DLC 9 and identifier 0x123 go out as 0x80000123; with
    // DLC 8 the identifier stays 0x123.
    if (orc_Msg.u8_DLC == C_TCPCANMessage::hu8_DLC_SPECIAL) {
      u32_ID |= C_TCPCANMessage::hu32_ID_EXTENDED;
    }
  }
  return CanFrame(u32_ID, u8_Flags, orc_Msg.u8_DLC, orc_Msg.au8_Data);
}

void FrameToMsg(const C_TCPCANMessage &orc_Frame, T_CANMsg &orc_Msg) {
  // The identifier is truncated to its low 16 bits, so 0x12345 arrives as 0x2345.
  orc_Msg.u16_ID = static_cast<std::uint16_t>(orc_Frame.u32_ID);
  orc_Msg.u8_DLC = orc_Frame.u8_DLC;
  orc_Msg.u8_Reserved = 0U;
  std::memcpy(orc_Msg.au8_Data, orc_Frame.au8_Data, sizeof(orc_Msg.au8_Data));
}

void FrameToExtMsg(const C_TCPCANMessage &orc_Frame, T_CANExtMsg &orc_Msg) {
  orc_Msg.u32_ID = orc_Frame.u32_ID;
  // Bit 31 is added only for DLC 0 to 8. For example, extended 0x1ABCDEF with DLC 8 becomes
  // 0x81ABCDEF. An extended frame with DLC 9 or more keeps the identifier as received.
  if (orc_Frame.IsExtended() && (orc_Frame.u8_DLC < C_TCPCANMessage::hu8_DLC_SPECIAL)) {
    orc_Msg.u32_ID |= C_TCPCANMessage::hu32_ID_EXTENDED;
  }
  orc_Msg.u8_DLC = orc_Frame.u8_DLC;
  orc_Msg.u8_Reserved = 0U;
  std::memcpy(orc_Msg.au8_Data, orc_Frame.au8_Data, sizeof(orc_Msg.au8_Data));
}

void FrameToZelMsg(const C_TCPCANMessage &orc_Frame, const bool oq_ClearBit31, const std::uint64_t ou64_TimeStamp,
                   T_ZELCAN_Msg_RX &orc_Msg) {
  orc_Msg.u32_ID = orc_Frame.u32_ID;
  // Only a DLC of exactly 9 keeps bit 31; DLC 10 loses it just as DLC 8 does.
  if (oq_ClearBit31 && (orc_Frame.u8_DLC != C_TCPCANMessage::hu8_DLC_SPECIAL)) {
    orc_Msg.u32_ID &= ~C_TCPCANMessage::hu32_ID_EXTENDED;
  }
  orc_Msg.u8_XTD = orc_Frame.IsExtended() ? 1U : 0U;
  orc_Msg.u8_DLC = orc_Frame.u8_DLC;
  orc_Msg.u8_RTR = orc_Frame.IsRemote() ? 1U : 0U;
  orc_Msg.u8_Reserved = 0U;
  std::memcpy(orc_Msg.au8_Data, orc_Frame.au8_Data, sizeof(orc_Msg.au8_Data));
  orc_Msg.u64_TimeStamp = ou64_TimeStamp;
}

// ---- judging a taken frame

bool IsFilteredOut(const C_TCPCANMessage &orc_Frame, const std::vector<T_MessageRange> &orc_Ranges,
                   const bool oq_LocalFiltering) {
  if (orc_Ranges.empty() || (orc_Frame.u8_DLC == C_TCPCANMessage::hu8_DLC_SPECIAL) || !oq_LocalFiltering) {
    return false;
  }
  for (const T_MessageRange &rt_Range : orc_Ranges) {
    // The range type must equal the whole flags byte, so a 29-bit range (type 2) does not take a
    // remote 29-bit frame (flags 3). Both bounds are inclusive.
    if ((rt_Range.u8_Type == orc_Frame.u8_Flags) && (rt_Range.u32_Low <= orc_Frame.u32_ID) &&
        (orc_Frame.u32_ID <= rt_Range.u32_High)) {
      return false;
    }
  }
  return true;
}

e_FrameCheck CheckCanFrame(const C_TCPCANMessage &orc_Frame, const std::vector<T_MessageRange> &orc_Ranges,
                           const bool oq_LocalFiltering) {
  if (orc_Frame.u8_Type == C_TCPCANMessage::hu8_TYPE_CAN) {
    // The flags are checked before the filter, so a malformed frame is reported invalid rather
    // than silently skipped.
    if (orc_Frame.u8_Flags >= C_TCPCANMessage::hu8_FLAGS_INVALID) {
      return e_FrameCheck::eINVALID;
    }
    return IsFilteredOut(orc_Frame, orc_Ranges, oq_LocalFiltering) ? e_FrameCheck::eSKIP : e_FrameCheck::eACCEPT;
  }
  return (orc_Frame.u8_Type == C_TCPCANMessage::hu8_TYPE_COMMAND) ? e_FrameCheck::eSKIP : e_FrameCheck::eINVALID;
}

// ---- the remote-filter commands

C_TCPCANMessage ClearFiltersCommand() {
  C_TCPCANMessage c_Command;
  c_Command.u8_Type = C_TCPCANMessage::hu8_TYPE_COMMAND;
  // The code sits in the identifier's low byte and so lands in wire byte 1. The other identifier
  // bytes, the flags, the DLC and the data stay 0 from their defaults.
  c_Command.u32_ID = hu8_CMD_CLEAR_FILTERS;
  return c_Command;
}

C_TCPCANMessage AddRangeCommand(const T_MessageRange &orc_Range) {
  // The command is built as wire bytes and then unpacked, so the range spreads across fields. Byte
  // 1 and the low 24 bits of u32_Low form u32_ID, and the top byte of u32_Low becomes the flags.
  // The DLC holds u32_High's low byte, data bytes 0 to 2 hold the rest of u32_High, and data byte
  // 3 holds the 29-bit marker.
  std::uint8_t au8_Bytes[C_TCPCANMessage::hun_FRAME_SIZE] = {};
  au8_Bytes[0] = C_TCPCANMessage::hu8_TYPE_COMMAND;
  au8_Bytes[1] = hu8_CMD_ADD_RANGE;
  for (std::uint32_t u32_Byte = 0U; u32_Byte < 4U; ++u32_Byte) {
    au8_Bytes[2U + u32_Byte] = static_cast<std::uint8_t>(orc_Range.u32_Low >> (8U * u32_Byte));
    au8_Bytes[6U + u32_Byte] = static_cast<std::uint8_t>(orc_Range.u32_High >> (8U * u32_Byte));
  }
  au8_Bytes[10] = ((orc_Range.u8_Type & hu8_RANGE_TYPE_29BIT) != 0U) ? 1U : 0U;
  C_TCPCANMessage c_Command;
  c_Command.SetFromBuffer(au8_Bytes);
  return c_Command;
}

// ---- the receive queue

C_TCPCANRecvQueue::C_TCPCANRecvQueue(const std::size_t oun_Capacity) : mun_Capacity(oun_Capacity) {}

// The caller holds mc_Lock. A full queue and a failed allocation both count as a drop.
// mq_DropReported latches on the first drop and is never reset, not even by Clear, so the report
// flag is raised once per queue.
bool C_TCPCANRecvQueue::prv_AppendLocked(const C_TCPCANMessage &orc_Message) {
  bool q_Stored = false;
  if (mc_Queue.size() < mun_Capacity) {
    try {
      mc_Queue.push_back(orc_Message);
      q_Stored = true;
    } catch (const std::bad_alloc &) {
      q_Stored = false;
    }
  }
  if (!q_Stored) {
    mu64_Dropped.fetch_add(1U, std::memory_order_relaxed);
    if (!mq_DropReported) {
      mq_DropReported = true;
      mq_DropReportPending.store(true, std::memory_order_release);
    }
  }
  return q_Stored;
}

bool C_TCPCANRecvQueue::Append(const C_TCPCANMessage &orc_Message) {
  bool q_Stored;
  bool q_Waiting;
  {
    const std::lock_guard<std::mutex> c_Guard(mc_Lock);
    q_Stored = prv_AppendLocked(orc_Message);
    q_Waiting = mun_Waiting > 0U;
  }
  // The notify runs after the lock is released, and only when a frame was stored and Take had
  // registered a waiter under the same lock, so no wake-up is lost.
  if (q_Stored && q_Waiting) {
    mc_Arrived.notify_all();
  }
  return q_Stored;
}

bool C_TCPCANRecvQueue::Append(const std::uint8_t *const opu8_Frame) {
  C_TCPCANMessage c_Message;
  c_Message.SetFromBuffer(opu8_Frame);
  return Append(c_Message);
}

std::size_t C_TCPCANRecvQueue::AppendFrames(const std::uint8_t *const opu8_Data, const std::size_t oun_Length) {
  // Rounds down to whole frames: 40 bytes use 30 (two frames) and leave 10 for the caller's next
  // call.
  const std::size_t un_Used = (oun_Length / C_TCPCANMessage::hun_FRAME_SIZE) * C_TCPCANMessage::hun_FRAME_SIZE;
  if (un_Used == 0U) {
    return 0U;
  }
  bool q_Stored = false;
  bool q_Waiting;
  {
    const std::lock_guard<std::mutex> c_Guard(mc_Lock);
    C_TCPCANMessage c_Message;
    for (std::size_t un_At = 0U; un_At < un_Used; un_At += C_TCPCANMessage::hun_FRAME_SIZE) {
      c_Message.SetFromBuffer(&opu8_Data[un_At]);
      // The append is evaluated first, so every frame is tried even after one was stored. Dropped
      // frames still count as used bytes, so the caller discards them instead of offering them
      // again.
      q_Stored = prv_AppendLocked(c_Message) || q_Stored;
    }
    q_Waiting = mun_Waiting > 0U;
  }
  if (q_Stored && q_Waiting) {
    mc_Arrived.notify_all();
  }
  return un_Used;
}

bool C_TCPCANRecvQueue::Take(C_TCPCANMessage &orc_Message, const T_Clock::time_point ort_Deadline) {
  std::unique_lock<std::mutex> c_Guard(mc_Lock);
  // The loop covers spurious wake-ups and another reader taking the frame first. With a deadline
  // of time_point::min(), an empty queue returns false at once.
  while (mc_Queue.empty()) {
    if (T_Clock::now() >= ort_Deadline) {
      return false;
    }
    // The counter lets Append know to notify; wait_until releases the lock for the duration of the
    // wait.
    ++mun_Waiting;
    (void)mc_Arrived.wait_until(c_Guard, ort_Deadline);
    --mun_Waiting;
  }
  orc_Message = mc_Queue.front();
  mc_Queue.pop_front();
  return true;
}

std::size_t C_TCPCANRecvQueue::Size() const {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  return mc_Queue.size();
}

void C_TCPCANRecvQueue::Clear() {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  mc_Queue.clear();
}

bool C_TCPCANRecvQueue::TakeDropReport() {
  // A load first: every read asks, and almost always there is nothing to report.
  return mq_DropReportPending.load(std::memory_order_acquire) &&
         mq_DropReportPending.exchange(false, std::memory_order_acq_rel);
}

std::size_t PumpFrames(zelplat::TcpConnection &orc_Connection, C_TCPCANRecvQueue &orc_Queue,
                       const std::uint32_t ou32_WaitMs, const PR_Pause opr_Pause) {
  // With a whole frame buffered already, only what has arrived is added: no wait.
  const bool q_Buffered = orc_Connection.InputSize() >= C_TCPCANMessage::hun_FRAME_SIZE;
  (void)orc_Connection.FillInput(q_Buffered ? 0U : ou32_WaitMs);
  // The whole frames of everything buffered go to the queue. Only the bytes used are removed, so a
  // partial frame stays at the front of the input for the next pass.
  const std::size_t un_Used = orc_Queue.AppendFrames(orc_Connection.InputData(), orc_Connection.InputSize());
  orc_Connection.DropInput(un_Used);
  const std::size_t un_Frames = un_Used / C_TCPCANMessage::hun_FRAME_SIZE;
  // For example, 45 bytes give three frames and a pause, while 29 bytes give one frame and none.
  // The returned count includes frames the queue dropped.
  if (un_Frames > 1U) {
    opr_Pause(hu32_GATHER_US);
  }
  return un_Frames;
}
