/*
 * Packs and unpacks the 15-byte network CAN frame, and keeps the bounded, mutex-guarded queue
 * through which transport threads hand received frames to the reading thread. Appends store under
 * the lock and then signal the condition variable; Take waits on it against a steady-clock
 * deadline. A frame that meets a full queue or exhausted memory is counted as dropped, and the
 * first drop raises a one-shot flag that TakeDropReport clears.
 */
#include "Ctcpcanmessage.h"

#include <new>

// Both directions use the same layout; e.g. ID 0x00000123 becomes bytes 1..4 = 0x23 0x01 0x00
// 0x00. The buffer must hold 15 bytes.
void C_TCPCANMessage::GetAsBuffer(std::uint8_t *const opu8_Buffer) const {
  opu8_Buffer[0] = u8_Type;
  opu8_Buffer[1] = static_cast<std::uint8_t>(u32_ID);
  opu8_Buffer[2] = static_cast<std::uint8_t>(u32_ID >> 8U);
  opu8_Buffer[3] = static_cast<std::uint8_t>(u32_ID >> 16U);
  opu8_Buffer[4] = static_cast<std::uint8_t>(u32_ID >> 24U);
  opu8_Buffer[5] = u8_Flags;
  opu8_Buffer[6] = u8_DLC;
  for (std::size_t u32_Index = 0U; u32_Index < 8U; ++u32_Index) {
    opu8_Buffer[7U + u32_Index] = au8_Data[u32_Index];
  }
}

void C_TCPCANMessage::SetFromBuffer(const std::uint8_t *const opu8_Buffer) {
  u8_Type = opu8_Buffer[0];
  u32_ID = static_cast<std::uint32_t>(opu8_Buffer[1]) | (static_cast<std::uint32_t>(opu8_Buffer[2]) << 8U) |
           (static_cast<std::uint32_t>(opu8_Buffer[3]) << 16U) | (static_cast<std::uint32_t>(opu8_Buffer[4]) << 24U);
  u8_Flags = opu8_Buffer[5];
  u8_DLC = opu8_Buffer[6];
  for (std::size_t u32_Index = 0U; u32_Index < 8U; ++u32_Index) {
    au8_Data[u32_Index] = opu8_Buffer[7U + u32_Index];
  }
}

C_TCPCANRecvQueue::C_TCPCANRecvQueue(const std::size_t ou32_Capacity) : mu32_Capacity(ou32_Capacity) {}

// The caller holds mc_Lock; mq_DropReported is touched only here under that lock, so the pending
// flag is raised at most once.
bool C_TCPCANRecvQueue::prv_AppendLocked(const C_TCPCANMessage &orc_Message) {
  bool q_Stored = false;
  if (mc_Queue.size() < mu32_Capacity) {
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
  {
    const std::lock_guard<std::mutex> c_Guard(mc_Lock);
    q_Stored = prv_AppendLocked(orc_Message);
  }
  // Notified after the guard is released, so the woken taker does not block on the lock at once.
  if (q_Stored) {
    mc_Arrived.notify_one();
  }
  return q_Stored;
}

bool C_TCPCANRecvQueue::Append(const std::uint8_t *const opu8_Frame) {
  C_TCPCANMessage c_Message;
  c_Message.SetFromBuffer(opu8_Frame);
  return Append(c_Message);
}

// Drops are ignored here, and a trailing partial frame is left for the caller: e.g. 40 bytes
// append two frames and return 30.
std::size_t C_TCPCANRecvQueue::AppendFrames(const std::uint8_t *const opu8_Data, const std::size_t ou32_Length) {
  std::size_t u32_Used = 0U;
  while ((ou32_Length - u32_Used) >= C_TCPCANMessage::hu32_FRAME_SIZE) {
    (void)Append(&opu8_Data[u32_Used]);
    u32_Used += C_TCPCANMessage::hu32_FRAME_SIZE;
  }
  return u32_Used;
}

bool C_TCPCANRecvQueue::Take(C_TCPCANMessage &orc_Message, const T_Clock::time_point ort_Deadline) {
  std::unique_lock<std::mutex> c_Guard(mc_Lock);
  // The loop also covers spurious wakeups; the deadline is checked before waiting, so
  // time_point::min() returns false at once on an empty queue.
  while (mc_Queue.empty()) {
    if (T_Clock::now() >= ort_Deadline) {
      return false;
    }
    (void)mc_Arrived.wait_until(c_Guard, ort_Deadline);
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
  return mq_DropReportPending.exchange(false, std::memory_order_acq_rel);
}
