/*
 * Carries CAN frames for numbered channels over TCP, as client, server or both, or over UDP; the
 * transports, the receive queue and the filter ranges are shared by all channels. Parameters from
 * the ini file size the per-channel status array. Opening a channel starts the transports it
 * configures, all feeding mc_RecvQueue, optionally sends the filter ranges to the remote side, and
 * enables a one-second timer. Reads take frames from the queue and skip other types and frames
 * outside the active ranges, and sends hand each frame to every transport present. A recursive
 * state lock with a depth counter covers transport changes and sends, and the timer updates the
 * connection-lost flags only when it gets the lock and no guard is live.
 */
#include "Ccandlltcp.h"

#include <chrono>
#include <cstring>

#include "Ccandllprotocol.h"
#include "Ctcpclient.h"
#include "Ctcpserver.h"
#include "Cudpclient.h"
#include "Tgltime.h"
#include "zelplat/inifile.h"
#include "zelplat/msgbox.h"

namespace {
// Period of the connection-state timer, which each successful open enables.
constexpr uint32_t hu32_TIMER_INTERVAL_MS = 1000U;
// Command codes of the remote filter exchange; each reply code is its request code plus one.
constexpr uint8_t hu8_CMD_CLEAR_FILTERS = 0x10U;
constexpr uint8_t hu8_CMD_CLEAR_FILTERS_ACK = 0x11U;
constexpr uint8_t hu8_CMD_ADD_RANGE = 0x20U;
constexpr uint8_t hu8_CMD_ADD_RANGE_ACK = 0x21U;
// Marks a 29-bit identifier in the CAN-DLL message records.
constexpr uint32_t hu32_BIT31 = 0x80000000U;

// Builds a CAN-type frame. In the flags, bit 0 is remote and bit 1 is 29-bit, as the send calls
// below set them.
C_TCPCANMessage CanFrame(const uint32_t ou32_ID, const uint8_t ou8_Flags, const uint8_t ou8_DLC,
                         const uint8_t (&orau8_Data)[8]) {
  C_TCPCANMessage c_Frame;
  c_Frame.u8_Type = C_TCPCANMessage::hu8_TYPE_CAN;
  c_Frame.u32_ID = ou32_ID;
  c_Frame.u8_Flags = ou8_Flags;
  c_Frame.u8_DLC = ou8_DLC;
  std::memcpy(c_Frame.au8_Data, orau8_Data, sizeof(c_Frame.au8_Data));
  return c_Frame;
}
}  // namespace

// Holds the driver-state lock for one operation of the host's thread.
class C_CANDLLTcp::C_StateGuard {
 public:
  // The depth counter lets OnChannelTimer tell a live guard from its own lock. The mutex is
  // recursive, so guards can nest on one thread: prv_OpenChannel's guard plus the one in
  // prv_CloseChannel gives depth 2.
  explicit C_StateGuard(C_CANDLLTcp &orc_Driver) : mrc_Driver(orc_Driver) {
    mrc_Driver.mc_StateLock.lock();
    mrc_Driver.mu32_StateDepth.fetch_add(1U);
  }
  ~C_StateGuard() {
    mrc_Driver.mu32_StateDepth.fetch_sub(1U);
    mrc_Driver.mc_StateLock.unlock();
  }
  C_StateGuard(const C_StateGuard &) = delete;
  C_StateGuard &operator=(const C_StateGuard &) = delete;

 private:
  C_CANDLLTcp &mrc_Driver;
};

C_CANDLLTcp::C_CANDLLTcp(const std::string &orc_DriverName, const std::string &orc_IniSection,
                         const std::string &orc_Version, const C_DriverClocks &orc_Clocks)
    : C_CANDLL(orc_DriverName, orc_IniSection, orc_Version, orc_Clocks) {}

C_CANDLLTcp::~C_CANDLLTcp() {
  // Exit has normally run; at process exit it has not, and the transports are left alone
  // (their threads are gone): release them without their destructors.
  if (mpc_TcpServer || mpc_TcpClient || mpc_UdpClient) {
    (void)mpc_TcpServer.release();
    (void)mpc_TcpClient.release();
    (void)mpc_UdpClient.release();
    (void)mpc_Timer.release();
  }
}

// ---- configuration ----

int32_t C_CANDLLTcp::LoadParameters() {
  try {
    // The tick count is passed to LoadIniParameters along with the file. On any exception the
    // parameters are rebuilt from defaults, using an empty-path file and tick 0.
    const zelplat::IniFile c_File(mc_IniPath);
    LoadIniParameters(c_File, mc_IniSection, ZELTGL::TGL_GetTickCount(), mc_Parameters);
  } catch (...) {
    mc_Parameters = T_IniParameters();
    LoadIniParameters(zelplat::IniFile(""), mc_IniSection, 0U, mc_Parameters);
  }
  // The status array and device lists are resized to the channel count, and Init must run
  // afterwards to set the status fields.
  mu32_NumChannels = mc_Parameters.c_Channels.size();
  mpc_ChannelStatus.reset(new T_ChannelStatus[mu32_NumChannels]);
  mc_DeviceLists.assign(mu32_NumChannels, std::vector<std::string>());
  return 0;
}

int32_t C_CANDLLTcp::SaveParameters() {
  bool q_Ok = false;
  try {
    zelplat::IniFile c_File(mc_IniPath);
    q_Ok = SaveIniParameters(c_File, mc_IniSection, mc_Parameters);
  } catch (...) {
    q_Ok = false;
  }
  if (!q_Ok) {
    ShowErrorMessage("Could not write to " + mc_IniPath + "!");
    return -1;
  }
  // The protocol writer's own settings are saved only after the main parameters have been written.
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->SaveParamsToIni(mc_IniPath, mc_IniSection);
  }
  return 0;
}

// ---- life cycle ----

int32_t C_CANDLLTcp::Init() {
  // Needs LoadParameters first; with zero channels there is nothing to reset.
  for (std::size_t u32_Index = 0U; u32_Index < mu32_NumChannels; ++u32_Index) {
    mpc_ChannelStatus[u32_Index].s32_Open = 0;
    mpc_ChannelStatus[u32_Index].s32_ConnectionLost = 0;
    mpc_ChannelStatus[u32_Index].s32_TxError = 0;
    mpc_ChannelStatus[u32_Index].s32_Bitrate = 0;
  }
  mpc_ErrorMsgs = std::make_unique<C_Dll_Error_Msgs>(mpc_Protocol);
  mpc_ErrorMsgs->SetEnabled(mc_Parameters.q_ErrorBoxesEnabled);
  // The timer is switched on only by a successful prv_OpenChannel.
  mpc_Timer = std::make_unique<C_ChannelTimer>(&C_CANDLLTcp::prv_TimerCallback, this);
  return 0;
}

int32_t C_CANDLLTcp::Exit() {
  {
    // Stopping the timer and deleting the transports under the state lock keeps the timer
    // callback, which only tries the lock, from seeing them half-deleted. Only channel 0's open
    // flag is cleared.
    const C_StateGuard c_Guard(*this);
    if (mpc_Timer) {
      mpc_Timer->SetEnabled(false, 0U);
    }
    prv_DeleteTransports();
    if (mu32_NumChannels > 0U) {
      mpc_ChannelStatus[0].s32_Open = 0;
    }
  }
  mc_DeviceLists.clear();
  mpc_Timer.reset();
  // The protocol-file writer is deleted after Exit: the reporter lets go of it first.
  if (mpc_ErrorMsgs) {
    mpc_ErrorMsgs->SetProtocolWriter(nullptr);
  }
  return 0;
}

// Static trampoline for the timer; the void pointer is the driver passed in at Init.
void C_CANDLLTcp::prv_TimerCallback(void *const opv_Driver) {
  static_cast<C_CANDLLTcp *>(opv_Driver)->OnChannelTimer();
}

void C_CANDLLTcp::OnChannelTimer() {
  // try_to_lock keeps the timer from waiting on the host. On a recursive mutex the owning thread
  // would get the lock anyway, so the depth check also skips ticks that fall inside a live guard.
  std::unique_lock<std::recursive_mutex> c_Lock(mc_StateLock, std::try_to_lock);
  if (!c_Lock.owns_lock() || (mu32_StateDepth.load() != 0U)) {
    return;  // the host's thread is changing the transports: next tick
  }
  // The transports are shared, so every channel gets the same value. A present but disconnected
  // client gives 1, a server alone follows its own connection, and no transport gives 0; a
  // connected client with any server gives 0.
  for (std::size_t u32_Index = 0U; u32_Index < mu32_NumChannels; ++u32_Index) {
    int32_t s32_Lost = 0;
    if (mpc_TcpClient && !mpc_TcpClient->GetConnected()) {
      s32_Lost = 1;
    }
    if (mpc_TcpServer && !mpc_TcpClient) {
      s32_Lost = mpc_TcpServer->GetConnected() ? 0 : 1;
    }
    mpc_ChannelStatus[u32_Index].s32_ConnectionLost = s32_Lost;
  }
}

// ---- opening and closing ----

bool C_CANDLLTcp::prv_ChannelValid(const uint8_t ou8_Channel) const { return ou8_Channel < mu32_NumChannels; }

void C_CANDLLTcp::prv_DeleteTransports() {
  // The gateway client would go first; it has no transport in this build.
  mpc_TcpClient.reset();
  mpc_TcpServer.reset();
  mpc_UdpClient.reset();
}

// Deletes every transport, whichever channel is named; the channel only selects which open flag is
// cleared.
int32_t C_CANDLLTcp::prv_CloseChannel(const uint8_t ou8_Channel) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  const C_StateGuard c_Guard(*this);
  if (mpc_Timer) {
    mpc_Timer->SetEnabled(false, 0U);
  }
  prv_DeleteTransports();
  mpc_ChannelStatus[ou8_Channel].s32_Open = 0;
  return 0;
}

int32_t C_CANDLLTcp::prv_OpenChannel(const uint8_t ou8_Channel) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  const C_StateGuard c_Guard(*this);
  const T_IniParameterSet &rc_Set = mc_Parameters.c_Channels[ou8_Channel];
  T_ChannelStatus &rc_Status = mpc_ChannelStatus[ou8_Channel];
  int32_t s32_Result = -1;

  // Modes above UDP are refused. Gateway and UDP are handled below, and any other mode in range
  // uses TCP.
  if (rc_Set.u16_Mode > hu16_MODE_UDP) {
    ShowErrorMessage("CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!");
    return -1;
  }
  // A connection lost earlier must not refuse this opening's filter exchange.
  rc_Status.s32_ConnectionLost = 0;
  // The ranges and the local-filter switch are taken from this channel before the transports
  // start, so every frame checked from now on uses them.
  mc_ActiveRanges = rc_Set.c_IDRanges;
  mq_LocalFiltering = rc_Set.q_LocalMessageFilters;

  if (rc_Set.u16_Mode == hu16_MODE_GATEWAY) {
    // The gateway client is not part of this build: the opening fails.
    s32_Result = -1;
  } else if (rc_Set.u16_Mode == hu16_MODE_UDP) {
    // An existing UDP client is torn down through prv_CloseChannel, which stops the timer and
    // deletes all transports under a nested guard.
    if (mpc_UdpClient) {
      (void)prv_CloseChannel(ou8_Channel);
    }
    // With no UDP hosts nothing is created, and the opening fails with -1.
    if (!rc_Set.c_UdpHosts.empty()) {
      mpc_UdpClient = std::make_unique<C_UdpClient>(mpc_ErrorMsgs.get());
      s32_Result = mpc_UdpClient->Start(rc_Set.c_UdpHosts, &mc_RecvQueue, mc_DriverName, rc_Set.u16_UdpListeningPort);
    }
  } else {
    if (mpc_TcpClient || mpc_TcpServer) {
      (void)prv_CloseChannel(ou8_Channel);
    }
    // When both a host list and the listen port are set, the server's start result overwrites the
    // client's, so a failed connect followed by a started server still gives 0. With neither set,
    // the result stays -1.
    if (!rc_Set.c_TcpHosts.empty()) {
      mpc_TcpClient = std::make_unique<C_TcpClient>(mpc_ErrorMsgs.get());
      s32_Result = mpc_TcpClient->Connect(&rc_Set.c_TcpHosts, &mc_RecvQueue, mc_DriverName);
    }
    if (rc_Set.q_ListenPortEnabled) {
      mpc_TcpServer = std::make_unique<C_TcpServer>(mpc_ErrorMsgs.get());
      s32_Result = mpc_TcpServer->Start(rc_Set.u16_ListenPort, &mc_RecvQueue, mc_DriverName);
    }
  }

  // The filter exchange uses the transports just started and runs inside this guard.
  if ((s32_Result == 0) && rc_Set.q_RemoteMessageFilters) {
    if (prv_SetRemoteFilters(ou8_Channel) != 0) {
      ShowErrorMessage("CAN_Init: Could not set message filters on remote machine!");
      s32_Result = -1;
    }
  }
  if (s32_Result != 0) {
    return -1;
  }
  if (mpc_Timer) {
    mpc_Timer->SetEnabled(true, hu32_TIMER_INTERVAL_MS);
  }
  rc_Status.s32_Open = 1;
  rc_Status.s32_ConnectionLost = 0;
  rc_Status.s32_TxError = 0;
  // A bitrate set earlier by prv_SetBitrate or prv_InitOneID is kept; a channel opened without one
  // reports 125.
  if (rc_Status.s32_Bitrate == 0) {
    rc_Status.s32_Bitrate = 125;
  }
  return 0;
}

int32_t C_CANDLLTcp::prv_SetBitrate(const uint8_t ou8_Channel, const int32_t os32_Bitrate) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  // The bitrate is only stored for status word 9 before the channel is reopened.
  mpc_ChannelStatus[ou8_Channel].s32_Bitrate = os32_Bitrate;
  (void)prv_CloseChannel(ou8_Channel);
  return prv_OpenChannel(ou8_Channel);
}

int32_t C_CANDLLTcp::prv_InitOneID(const uint8_t ou8_Channel, const int32_t os32_Bitrate, const int32_t os32_ID) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  // Example: 0x80000123 gives the range 0x123..0x123 with type 2, and 0x123 gives type 0.
  const uint32_t u32_ID = static_cast<uint32_t>(os32_ID);
  T_MessageRange t_Range;
  t_Range.u32_Low = u32_ID & ~hu32_BIT31;
  t_Range.u32_High = t_Range.u32_Low;
  t_Range.u8_Type = ((u32_ID & hu32_BIT31) != 0U) ? 2U : 0U;
  mpc_ChannelStatus[ou8_Channel].s32_Bitrate = os32_Bitrate;
  const int32_t s32_Result = prv_OpenChannel(ou8_Channel);
  // The single range replaces the configured ones only after the open, and even when the open
  // failed. Any remote filter exchange during the open therefore sent the configured ranges, while
  // local filtering uses this single range from now on.
  mc_ActiveRanges.assign(1U, t_Range);
  return s32_Result;
}

int32_t C_CANDLLTcp::prv_SetRemoteFilters(const uint8_t ou8_Channel) {
  // The configured timeout is clamped to the int32 range that prv_ReadFrame takes.
  const int32_t s32_Timeout = static_cast<int32_t>(
      std::min<uint32_t>(mc_Parameters.c_Channels[ou8_Channel].u32_CommandTimeoutMs, 0x7FFFFFFFU));
  C_TCPCANMessage c_Command;
  c_Command.u8_Type = C_TCPCANMessage::hu8_TYPE_COMMAND;
  c_Command.u32_ID = hu8_CMD_CLEAR_FILTERS;
  if (prv_SendFrame(ou8_Channel, c_Command) != 0) {
    return -1;
  }
  C_TCPCANMessage c_Reply;
  // Only the low byte of the reply ID is compared with the acknowledge code. Frames of other types
  // taken from the queue while waiting are discarded by prv_ReadFrame.
  if ((prv_ReadFrame(ou8_Channel, c_Reply, C_TCPCANMessage::hu8_TYPE_COMMAND, s32_Timeout) != 0) ||
      (static_cast<uint8_t>(c_Reply.u32_ID) != hu8_CMD_CLEAR_FILTERS_ACK)) {
    return -1;
  }
  for (const T_MessageRange &rt_Range : mc_ActiveRanges) {
    // Bytes 2..5 low, 6..9 high, 10 the 29-bit mark: in the frame's fields from byte 1 on.
    uint8_t au8_Bytes[C_TCPCANMessage::hu32_FRAME_SIZE] = {};
    au8_Bytes[0] = C_TCPCANMessage::hu8_TYPE_COMMAND;
    au8_Bytes[1] = hu8_CMD_ADD_RANGE;
    for (uint32_t u32_Byte = 0U; u32_Byte < 4U; ++u32_Byte) {
      // Low and high go out little-endian: a low of 0x123 gives the bytes 23 01 00 00 at positions
      // 2..5.
      au8_Bytes[2U + u32_Byte] = static_cast<uint8_t>(rt_Range.u32_Low >> (8U * u32_Byte));
      au8_Bytes[6U + u32_Byte] = static_cast<uint8_t>(rt_Range.u32_High >> (8U * u32_Byte));
    }
    // Bit 1 of the range type (value 2) becomes the 29-bit mark 1.
    au8_Bytes[10] = ((rt_Range.u8_Type & 0x02U) != 0U) ? 1U : 0U;
    c_Command.SetFromBuffer(au8_Bytes);
    if (prv_SendFrame(ou8_Channel, c_Command) != 0) {
      return -1;
    }
    if ((prv_ReadFrame(ou8_Channel, c_Reply, C_TCPCANMessage::hu8_TYPE_COMMAND, s32_Timeout) != 0) ||
        (static_cast<uint8_t>(c_Reply.u32_ID) != hu8_CMD_ADD_RANGE_ACK)) {
      return -1;
    }
  }
  return 0;
}

// ---- receiving ----

void C_CANDLLTcp::prv_ReportDroppedFrames() {
  // Checked at the start of each read, so a drop is reported on the host's next read.
  if (mc_RecvQueue.TakeDropReport() && mpc_ErrorMsgs) {
    mpc_ErrorMsgs->Show("Receive queue full: received frames were dropped!", mc_DriverName, zelplat::kMbOk);
  }
}

int32_t C_CANDLLTcp::prv_ReadFrame(const uint8_t ou8_Channel, C_TCPCANMessage &orc_Frame, const uint8_t ou8_WantedType,
                                   const int32_t os32_TimeoutMs) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  prv_ReportDroppedFrames();
  // A timeout of zero or below sets the deadline to now.
  const auto c_Deadline =
      C_TCPCANRecvQueue::T_Clock::now() + std::chrono::milliseconds((os32_TimeoutMs > 0) ? os32_TimeoutMs : 0);
  // -2 means no matching frame was found before the deadline.
  int32_t s32_Result = -2;
  C_TCPCANMessage c_Frame;
  while (mc_RecvQueue.Take(c_Frame, c_Deadline)) {
    if (c_Frame.u8_Type != ou8_WantedType) {
      continue;
    }
    if (ou8_WantedType == C_TCPCANMessage::hu8_TYPE_CAN) {
      const int32_t s32_Check = prv_CheckFrame(c_Frame);
      // Filtered-out CAN frames are consumed and skipped. An invalid one ends the read with -1 but
      // is still handed out.
      if (s32_Check == -2) {
        continue;
      }
      s32_Result = (s32_Check == 0) ? 0 : -1;
    } else {
      s32_Result = 0;
    }
    orc_Frame = c_Frame;
    break;
  }
  // An empty queue counts as an error only when the timer has marked the connection lost.
  if ((s32_Result == -2) && (mpc_ChannelStatus[ou8_Channel].s32_ConnectionLost != 0)) {
    return -1;
  }
  return s32_Result;
}

int32_t C_CANDLLTcp::prv_CheckFrame(const C_TCPCANMessage &orc_Frame) const {
  if (orc_Frame.u8_Type == C_TCPCANMessage::hu8_TYPE_CAN) {
    // Only flag bits 0 and 1 are defined, so any value from 4 up is invalid.
    if (orc_Frame.u8_Flags >= 4U) {
      return -7;
    }
    return (prv_IsFilteredOut(orc_Frame) != 0) ? -2 : 0;
  }
  // A command frame never passes as a CAN frame; prv_ReadFrame, which skips on -2, never reaches
  // this case because it filters by type first.
  if (orc_Frame.u8_Type == C_TCPCANMessage::hu8_TYPE_COMMAND) {
    return -2;
  }
  return -7;
}

int32_t C_CANDLLTcp::prv_IsFilteredOut(const C_TCPCANMessage &orc_Frame) const {
  // Lets every frame through when no ranges are active, when local filtering is off, or when the
  // DLC is 9.
  if (mc_ActiveRanges.empty() || (orc_Frame.u8_DLC == 9U) || !mq_LocalFiltering) {
    return 0;
  }
  for (const T_MessageRange &rt_Range : mc_ActiveRanges) {
    // The range type must equal the frame's flags exactly, so a type 0 range passes 11-bit data
    // frames but not 11-bit remote frames, whose flags are 1.
    if ((rt_Range.u8_Type == orc_Frame.u8_Flags) && (rt_Range.u32_Low <= orc_Frame.u32_ID) &&
        (orc_Frame.u32_ID <= rt_Range.u32_High)) {
      return 0;
    }
  }
  return -1;
}

void C_CANDLLTcp::prv_FrameToMsg(const C_TCPCANMessage &orc_Frame, T_CANMsg &orc_Msg) {
  // Truncates the ID to 16 bits: 0x1ABCDEF becomes 0xCDEF.
  orc_Msg.u16_ID = static_cast<uint16_t>(orc_Frame.u32_ID);
  orc_Msg.u8_DLC = orc_Frame.u8_DLC;
  orc_Msg.u8_Reserved = 0U;
  std::memcpy(orc_Msg.au8_Data, orc_Frame.au8_Data, sizeof(orc_Msg.au8_Data));
}

void C_CANDLLTcp::prv_FrameToExtMsg(const C_TCPCANMessage &orc_Frame, T_CANExtMsg &orc_Msg) {
  orc_Msg.u32_ID = orc_Frame.u32_ID;
  // Bit 31 marks a 29-bit frame only when its DLC is at most 8.
  if (((orc_Frame.u8_Flags & 0x02U) != 0U) && (orc_Frame.u8_DLC <= 8U)) {
    orc_Msg.u32_ID |= hu32_BIT31;
  }
  orc_Msg.u8_DLC = orc_Frame.u8_DLC;
  orc_Msg.u8_Reserved = 0U;
  std::memcpy(orc_Msg.au8_Data, orc_Frame.au8_Data, sizeof(orc_Msg.au8_Data));
}

void C_CANDLLTcp::prv_FrameToZelMsg(const C_TCPCANMessage &orc_Frame, T_ZELCAN_Msg_RX &orc_Msg) const {
  orc_Msg.u32_ID = orc_Frame.u32_ID;
  orc_Msg.u8_XTD = ((orc_Frame.u8_Flags & 0x02U) != 0U) ? 1U : 0U;
  orc_Msg.u8_DLC = orc_Frame.u8_DLC;
  orc_Msg.u8_RTR = ((orc_Frame.u8_Flags & 0x01U) != 0U) ? 1U : 0U;
  orc_Msg.u8_Reserved = 0U;
  std::memcpy(orc_Msg.au8_Data, orc_Frame.au8_Data, sizeof(orc_Msg.au8_Data));
  // The timestamp is taken at conversion time, not when the frame arrived.
  orc_Msg.u64_TimeStamp = GetTimeStampUS();
}

int32_t C_CANDLLTcp::CANReadMsg(T_CANMsg &orc_Msg) {
  C_TCPCANMessage c_Frame;
  // Loops past 29-bit frames (flag bit 1) until an 11-bit frame arrives or a read returns
  // non-zero; that result is returned as it is.
  for (;;) {
    const int32_t s32_Result = prv_ReadFrame(0U, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, 0);
    if (s32_Result != 0) {
      return s32_Result;
    }
    if ((c_Frame.u8_Flags & 0x02U) == 0U) {
      prv_FrameToMsg(c_Frame, orc_Msg);
      return 0;
    }
  }
}

int32_t C_CANDLLTcp::CANReadExtMsg(T_CANExtMsg &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(0U, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, 0);
  if (s32_Result == 0) {
    prv_FrameToExtMsg(c_Frame, orc_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLLTcp::CANextReadMsg(const uint8_t ou8_Channel, T_ZELCAN_Msg_RX &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(ou8_Channel, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, 0);
  if (s32_Result == 0) {
    prv_FrameToZelMsg(c_Frame, orc_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLLTcp::CANextReadMsgTimeout(const uint8_t ou8_Channel, const int32_t os32_TimeoutMs,
                                          T_ZELCAN_Msg_RX &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(ou8_Channel, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, os32_TimeoutMs);
  if (s32_Result == 0) {
    prv_FrameToZelMsg(c_Frame, orc_Msg);
    // Bit 31 is cleared from every frame except one with DLC 9.
    if (orc_Msg.u8_DLC != 9U) {
      orc_Msg.u32_ID &= ~hu32_BIT31;
    }
  }
  return s32_Result;
}

// ---- sending ----

int32_t C_CANDLLTcp::prv_SendFrame(const uint8_t ou8_Channel, const C_TCPCANMessage &orc_Frame) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  T_ChannelStatus &rc_Status = mpc_ChannelStatus[ou8_Channel];
  // A connection the timer has marked lost fails at once, before the lock is taken, and sets the
  // transmit-error flag.
  if (rc_Status.s32_ConnectionLost != 0) {
    rc_Status.s32_TxError = 1;
    return -1;
  }
  const C_StateGuard c_Guard(*this);
  int32_t s32_Failure = 0;
  // Every transport present gets the frame. The client's result counts, the server's counts only
  // when there is no client, and any UDP failure overrides both; a failed client send with a
  // working server still counts as a failure.
  if (mpc_TcpClient) {
    s32_Failure = mpc_TcpClient->SendMsg(orc_Frame);
  }
  if (mpc_TcpServer) {
    const int32_t s32_ServerResult = mpc_TcpServer->SendMsg(orc_Frame);
    if (!mpc_TcpClient) {
      s32_Failure = s32_ServerResult;
    }
  }
  if (mpc_UdpClient) {
    const int32_t s32_UdpResult = mpc_UdpClient->SendMsg(orc_Frame);
    if (s32_UdpResult != 0) {
      s32_Failure = s32_UdpResult;
    }
  }
  rc_Status.s32_TxError = (s32_Failure != 0) ? 1 : 0;
  // Returns 0 whatever the transports did; a failure shows only as s32_TxError in status word 4.
  return 0;
}

int32_t C_CANDLLTcp::CANSendMsg(const T_CANMsg &orc_Msg) {
  return prv_SendFrame(0U, CanFrame(orc_Msg.u16_ID, 0U, orc_Msg.u8_DLC, orc_Msg.au8_Data));
}

int32_t C_CANDLLTcp::CANSendRTR(const T_CANMsg &orc_Msg) {
  return prv_SendFrame(0U, CanFrame(orc_Msg.u16_ID, 1U, orc_Msg.u8_DLC, orc_Msg.au8_Data));
}

int32_t C_CANDLLTcp::CANSendExtMsg(const T_CANExtMsg &orc_Msg) {
  // The frame ID keeps bit 31; the bit only chooses flag 2 here.
  const uint8_t u8_Flags = ((orc_Msg.u32_ID & hu32_BIT31) != 0U) ? 2U : 0U;
  return prv_SendFrame(0U, CanFrame(orc_Msg.u32_ID, u8_Flags, orc_Msg.u8_DLC, orc_Msg.au8_Data));
}

int32_t C_CANDLLTcp::CANSendExtRTR(const T_CANExtMsg &orc_Msg) {
  const uint8_t u8_Flags = ((orc_Msg.u32_ID & hu32_BIT31) != 0U) ? 3U : 1U;
  return prv_SendFrame(0U, CanFrame(orc_Msg.u32_ID, u8_Flags, orc_Msg.u8_DLC, orc_Msg.au8_Data));
}

int32_t C_CANDLLTcp::CANextSendMsg(const uint8_t ou8_Channel, const T_ZELCAN_Msg_TX &orc_Msg) {
  uint32_t u32_ID = orc_Msg.u32_ID;
  uint8_t u8_Flags;
  if (orc_Msg.u8_XTD == 1U) {
    u8_Flags = 2U;
    // DLC 9 with XTD also sets bit 31 in the ID, on top of flag 2. XTD and RTR values other than 1
    // count as off.
    if (orc_Msg.u8_DLC == 9U) {
      u32_ID |= hu32_BIT31;
    }
  } else {
    u8_Flags = 0U;
  }
  if (orc_Msg.u8_RTR == 1U) {
    u8_Flags |= 1U;
  }
  return prv_SendFrame(ou8_Channel, CanFrame(u32_ID, u8_Flags, orc_Msg.u8_DLC, orc_Msg.au8_Data));
}

// ---- status and information ----

int32_t C_CANDLLTcp::prv_GetStatus(const uint8_t ou8_Channel, T_CANStatus &orc_Status) const {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  const T_ChannelStatus &rc_Status = mpc_ChannelStatus[ou8_Channel];
  // Words not set below read -1. Word 0 is connection lost, word 1 is always 0, word 4 is the
  // transmit error and word 9 is the bitrate.
  for (int32_t &rs32_Word : orc_Status.as32_Words) {
    rs32_Word = -1;
  }
  orc_Status.as32_Words[0] = rc_Status.s32_ConnectionLost;
  orc_Status.as32_Words[1] = 0;
  orc_Status.as32_Words[4] = rc_Status.s32_TxError;
  orc_Status.as32_Words[9] = rc_Status.s32_Bitrate;
  return 0;
}

int32_t C_CANDLLTcp::prv_GetDLLInfo(const uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) const {
  if (!prv_ChannelValid(ou8_Channel)) {
    return -1;
  }
  orc_Info.u8_Flag = 1U;
  // The version copy includes the terminator, five bytes. Device and maker are zero-filled and
  // then copied together with their terminators.
  std::memcpy(orc_Info.acn_Version, "1.00", 5U);
  std::memcpy(orc_Info.acn_Unknown, "???", 4U);
  std::memset(orc_Info.acn_DeviceName, 0, sizeof(orc_Info.acn_DeviceName));
  std::memcpy(orc_Info.acn_DeviceName, "CAN via TCP", sizeof("CAN via TCP"));
  std::memset(orc_Info.acn_Manufacturer, 0, sizeof(orc_Info.acn_Manufacturer));
  std::memcpy(orc_Info.acn_Manufacturer, "ZEL", sizeof("ZEL"));
  orc_Info.u8_Last = 50U;
  return 0;
}

// ---- the operations behind the exports ----

int32_t C_CANDLLTcp::CANInit() { return prv_OpenChannel(0U); }
// The non-ext operations all work on channel 0.
int32_t C_CANDLLTcp::CANExit() { return prv_CloseChannel(0U); }

int32_t C_CANDLLTcp::CANReset() {
  (void)prv_CloseChannel(0U);
  return prv_OpenChannel(0U);
}

int32_t C_CANDLLTcp::CANBitrate(const int32_t os32_Bitrate) { return prv_SetBitrate(0U, os32_Bitrate); }
int32_t C_CANDLLTcp::CANInterfaceSetup(const int32_t os32_Unused) { return 0; }
int32_t C_CANDLLTcp::CANStatus(T_CANStatus &orc_Status) { return prv_GetStatus(0U, orc_Status); }
int32_t C_CANDLLTcp::CANDLLInfo(T_CANDLLInfo &orc_Info) { return prv_GetDLLInfo(0U, orc_Info); }

int32_t C_CANDLLTcp::CANInitOneID(const int32_t os32_Bitrate, const int32_t os32_ID) {
  return prv_InitOneID(0U, os32_Bitrate, os32_ID);
}

int32_t C_CANDLLTcp::CANextInit(const uint8_t ou8_Channel) { return prv_OpenChannel(ou8_Channel); }
int32_t C_CANDLLTcp::CANextExit(const uint8_t ou8_Channel) { return prv_CloseChannel(ou8_Channel); }

int32_t C_CANDLLTcp::CANextBitrate(const uint8_t ou8_Channel, const int32_t os32_Bitrate) {
  return prv_SetBitrate(ou8_Channel, os32_Bitrate);
}

int32_t C_CANDLLTcp::CANextInterfaceSetup(const uint8_t ou8_Channel) {
  // The setup dialog is not part of this build: a channel in range reports "cancelled".
  return prv_ChannelValid(ou8_Channel) ? 0 : -1;
}

int32_t C_CANDLLTcp::CANextStatus(const uint8_t ou8_Channel, T_CANStatus &orc_Status) {
  return prv_GetStatus(ou8_Channel, orc_Status);
}

int32_t C_CANDLLTcp::CANextInitOneID(const uint8_t ou8_Channel, const int32_t os32_Bitrate, const int32_t os32_ID) {
  return prv_InitOneID(ou8_Channel, os32_Bitrate, os32_ID);
}

int32_t C_CANDLLTcp::CANextDLLInfo(const uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) {
  return prv_GetDLLInfo(ou8_Channel, orc_Info);
}

int32_t C_CANDLLTcp::CANextGetNumChannels() { return static_cast<int32_t>(mu32_NumChannels); }

int32_t C_CANDLLTcp::CANextGetSystemTime(uint64_t &oru64_Time) {
  oru64_Time = GetTimeStampUS();
  return 0;
}

int32_t C_CANDLLTcp::ReadDeviceListFromServer(const uint8_t ou8_Channel, int32_t &ors32_Count,
                                              int32_t &ors32_MaxLength) {
  // Needs the gateway client, which is not part of this build.
  return -1;
}

int32_t C_CANDLLTcp::GetDeviceName(const uint8_t ou8_Channel, const int32_t os32_Index, char *const opcn_Name) {
  return -1;
}
