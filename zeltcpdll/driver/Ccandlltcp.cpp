/*
 * Implements the network CAN driver. It reads and writes its settings in an ini file and opens a
 * channel by creating the configured transports: a gateway client, a UDP client, or a TCP client
 * and/or server. All of them feed one shared receive queue. Reads take frames from that queue
 * through the active identifier ranges, and sends go out through every transport that exists. A
 * 1000 ms timer tick turns the transports' connected flags into a per-channel connection-lost flag
 * using compare-and-swap on a counted status word. LoadParameters must run before Init, which
 * sizes nothing and only resets the arrays LoadParameters allocated; Exit stops all transports
 * within one shared bound.
 */
#include "driver/Ccandlltcp.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "Tgltime.h"
#include "gateway/Ctravikclient.h"
#include "protocolfile/Ccandllprotocol.h"
#include "setup/DlgInterfaceSetup.h"
#include "transport/Ctcpclient.h"
#include "transport/Ctcpserver.h"
#include "transport/Cudpclient.h"
#include "zelplat/clock.h"
#include "zelplat/inifile.h"
#include "zelplat/msgbox.h"
#include "zelplat/socket.h"

namespace {
// Interval the supervision timer is enabled with once an opening succeeds.
constexpr uint32_t hu32_TIMER_INTERVAL_MS = 1000U;
// How long the detach waits for the transports' threads; each of them ends within about 100 ms.
constexpr std::chrono::milliseconds hc_DETACH_STOP_BOUND{2000};
// A read looks at this many frames at least, whatever its deadline; past the deadline it
// stops at the first frame it discards. So a read without waiting does a bounded amount of work
// also while a peer floods frames that the filter discards.
constexpr std::size_t hun_FRAMES_PER_READ = 1024U;
// Deletes the transport (if any) once its threads have ended, waiting up to the deadline; false
// when one of them is still in its body: the transport then stays.
template <typename T>
bool DeleteOnceStopped(std::unique_ptr<T> &orpc_Transport, const std::chrono::steady_clock::time_point oc_Deadline) {
  // An empty pointer counts as stopped, so reset below is then a no-op and the result is true.
  if (orpc_Transport && !orpc_Transport->WaitStopped(oc_Deadline)) {
    return false;
  }
  orpc_Transport.reset();
  return true;
}
}  // namespace

// ---- status words

void T_ChannelStatus::SetConnectionLost(const bool oq_Lost) {
  // Bit 0 is replaced and the count above it goes up by one: a word of 5 (count 2, lost) with
  // oq_Lost false becomes ((5 + 2) & ~1) | 0 = 6 (count 3, not lost). On a failed exchange
  // u32_Word is reloaded, so a tick's store in between is overwritten rather than lost.
  std::uint32_t u32_Word = u32_ConnectionLost.load();
  while (!u32_ConnectionLost.compare_exchange_weak(u32_Word, ((u32_Word + 2U) & ~1U) | (oq_Lost ? 1U : 0U))) {
  }
}

// Stores only when the word still equals the one the tick peeked; the count bits are kept and only
// bit 0 changes. If the host wrote in between (seen 6, now 8), the exchange fails and the host's
// value stands.
void T_ChannelStatus::TickConnectionLost(const std::uint32_t ou32_Seen, const bool oq_Lost) {
  std::uint32_t u32_Expected = ou32_Seen;
  (void)u32_ConnectionLost.compare_exchange_strong(u32_Expected, (ou32_Seen & ~1U) | (oq_Lost ? 1U : 0U));
}

// Starts with the system's dialog runner and network; SetSetupDialog may replace both before a
// setup call.
C_CANDLLTcp::C_CANDLLTcp(const std::string &orc_DriverName, const std::string &orc_IniSection,
                         const std::string &orc_Version, const C_DriverClocks &orc_Clocks)
    : C_CANDLL(orc_DriverName, orc_IniSection, orc_Version, orc_Clocks),
      mpc_DialogRunner(&C_DialogRunner::System()),
      mpc_SetupNetwork(&C_SetupNetwork::System()) {}

// Both objects are used by reference for every later setup dialog, so they must outlive this
// driver or be replaced.
void C_CANDLLTcp::SetSetupDialog(C_DialogRunner &orc_Runner, C_SetupNetwork &orc_Network) {
  mpc_DialogRunner = &orc_Runner;
  mpc_SetupNetwork = &orc_Network;
}

// When no transport remains, the timer is destroyed normally through its unique_ptr.
C_CANDLLTcp::~C_CANDLLTcp() {
  // Exit has normally run; at process exit it has not, and the transports are left alone
  // (their threads are gone): release them without their destructors.
  if (mpc_TravikClient || mpc_TcpServer || mpc_TcpClient || mpc_UdpClient) {
    (void)mpc_TravikClient.release();
    (void)mpc_TcpServer.release();
    (void)mpc_TcpClient.release();
    (void)mpc_UdpClient.release();
    (void)mpc_Timer.release();
  }
}

// ---- configuration ----

int32_t C_CANDLLTcp::LoadParameters() {
  try {
    LoadIniParameters(zelplat::IniFile(GetIniPath()), GetIniSection(), ZELTGL::TGL_GetTickCount(), mc_Parameters);
  } catch (...) {
    // The file could not be read at all (out of memory): the defaults of a missing file.
    mc_Parameters = IniParametersWithoutChannels();
  }
  // The channel count comes only from the parameters; prv_ChannelValid compares against it, so
  // with zero channels every channel call returns an error.
  mun_NumChannels = mc_Parameters.c_Channels.size();
  // Replacing the array starts every status word from zero, including the connection-lost count.
  mpc_ChannelStatus.reset(new T_ChannelStatus[mun_NumChannels]);
  mc_DeviceLists.assign(mun_NumChannels, std::vector<std::string>());
  mc_DeviceNameLengths.assign(mun_NumChannels, 0);
  return hs32_OK;
}

// On a failed or throwing write a box is shown and the protocol writer's settings are not saved.
int32_t C_CANDLLTcp::SaveParameters() {
  bool q_Ok = false;
  try {
    zelplat::IniFile c_File(GetIniPath());
    q_Ok = SaveIniParameters(c_File, GetIniSection(), mc_Parameters);
  } catch (...) {
    q_Ok = false;
  }
  if (!q_Ok) {
    ShowErrorMessage("Could not write to " + GetIniPath() + "!");
    return hs32_ERR;
  }
  // The protocol writer may be absent; its settings are then simply not written.
  C_CANDLLProtocol *const pc_Writer = GetProtocolWriter();
  if (pc_Writer != nullptr) {
    pc_Writer->SaveParamsToIni(GetIniPath(), GetIniSection());
  }
  return hs32_OK;
}

// ---- life cycle ----

int32_t C_CANDLLTcp::Init() {
  // Relies on LoadParameters having sized mpc_ChannelStatus to mun_NumChannels.
  for (std::size_t un_Index = 0U; un_Index < mun_NumChannels; ++un_Index) {
    T_ChannelStatus &rc_Status = mpc_ChannelStatus[un_Index];
    rc_Status.s32_Open = 0;
    rc_Status.SetConnectionLost(false);
    rc_Status.s32_TxError = 0;
    rc_Status.s32_Bitrate = 0;
  }
  // The timer is created here but stays disabled until an opening succeeds.
  mpc_ErrorMsgs = std::make_unique<C_Dll_Error_Msgs>(GetProtocolWriter());
  mpc_ErrorMsgs->SetEnabled(mc_Parameters.q_ErrorBoxesEnabled);
  mpc_Timer = std::make_unique<C_ChannelTimer>(&C_CANDLLTcp::prv_TimerCallback, this);
  return hs32_OK;
}

// The timer is disabled first, then every transport gets one 2000 ms bound to stop. Only channel
// 0's open word is cleared.
int32_t C_CANDLLTcp::Exit() {
  if (mpc_Timer) {
    mpc_Timer->SetEnabled(false, 0U);
  }
  const bool q_Stopped = prv_StopTransportsWithin(hc_DETACH_STOP_BOUND);
  if (mun_NumChannels > 0U) {
    mpc_ChannelStatus[0].s32_Open = 0;
  }
  mc_DeviceLists.clear();
  mpc_Timer.reset();
  if (!q_Stopped) {
    return hs32_ERR;  // the reporter keeps its writer: a transport thread may still write through it
  }
  // The protocol-file writer is deleted after Exit: the reporter lets go of it first.
  if (mpc_ErrorMsgs) {
    mpc_ErrorMsgs->SetProtocolWriter(nullptr);
  }
  return hs32_OK;
}

// Static trampoline for the timer: the context pointer is the this given at the timer's
// construction.
void C_CANDLLTcp::prv_TimerCallback(void *const opv_Driver) {
  static_cast<C_CANDLLTcp *>(opv_Driver)->OnChannelTimer();
}

void C_CANDLLTcp::OnChannelTimer() {
  // The channels' words before the transports' flags: a host write after this point wins.
  std::array<std::uint32_t, hu32_MAX_CHANNELS> au32_Seen{};
  // The snapshot array holds at most hu32_MAX_CHANNELS words; channels beyond that are neither
  // peeked nor updated.
  const std::size_t un_Channels = (mun_NumChannels < au32_Seen.size()) ? mun_NumChannels : au32_Seen.size();
  for (std::size_t un_Index = 0U; un_Index < un_Channels; ++un_Index) {
    au32_Seen[un_Index] = mpc_ChannelStatus[un_Index].PeekConnectionLost();
  }
  const bool q_Gateway = mt_GatewayFlags.q_Open.load();
  const bool q_Client = mt_TcpClientFlags.q_Open.load();
  // Gateway or TCP client open but not connected means lost. The server decides alone only when
  // neither of them is open. Example: client open and connected, server open and unconnected gives
  // not lost. UDP plays no part.
  bool q_Lost = false;
  if (q_Gateway && !mt_GatewayFlags.q_Connected.load()) {
    q_Lost = true;
  }
  if (q_Client && !mt_TcpClientFlags.q_Connected.load()) {
    q_Lost = true;
  }
  if (mt_TcpServerFlags.q_Open.load() && !q_Gateway && !q_Client) {
    q_Lost = !mt_TcpServerFlags.q_Connected.load();
  }
  // Each store lands only over the word peeked before the flags were read, so an opening's clear
  // made meanwhile survives.
  for (std::size_t un_Index = 0U; un_Index < un_Channels; ++un_Index) {
    mpc_ChannelStatus[un_Index].TickConnectionLost(au32_Seen[un_Index], q_Lost);
  }
}

// ---- opening and closing ----

bool C_CANDLLTcp::prv_ChannelValid(const uint8_t ou8_Channel) const { return ou8_Channel < mun_NumChannels; }

// Every transport is deleted regardless of channel. Each open flag is cleared only after its
// transport is gone, so the tick never sees a kind as closed while it still exists. UDP has no
// flags.
void C_CANDLLTcp::prv_DeleteTransports() {
  mpc_TravikClient.reset();
  mt_GatewayFlags.q_Open = false;
  mpc_TcpClient.reset();
  mt_TcpClientFlags.q_Open = false;
  mpc_TcpServer.reset();
  mt_TcpServerFlags.q_Open = false;
  mpc_UdpClient.reset();
}

bool C_CANDLLTcp::prv_StopTransportsWithin(const std::chrono::milliseconds oc_Bound) {
  // All asked first, so that they stop side by side within the one bound.
  if (mpc_TravikClient) {
    mpc_TravikClient->RequestStop();
  }
  if (mpc_TcpClient) {
    mpc_TcpClient->RequestStop();
  }
  if (mpc_TcpServer) {
    mpc_TcpServer->RequestStop();
  }
  if (mpc_UdpClient) {
    mpc_UdpClient->RequestStop();
  }
  // The deadline is taken once after all requests and shared by the four waits, so the whole call
  // waits at most oc_Bound, not four times it.
  const std::chrono::steady_clock::time_point c_Deadline = std::chrono::steady_clock::now() + oc_Bound;
  // Each transport whose threads have ended goes with its sockets; one whose thread is still
  // in its body stays, since that thread still uses it.
  bool q_Stopped = true;
  if (DeleteOnceStopped(mpc_TravikClient, c_Deadline)) {
    mt_GatewayFlags.q_Open = false;
  } else {
    q_Stopped = false;
  }
  if (DeleteOnceStopped(mpc_TcpClient, c_Deadline)) {
    mt_TcpClientFlags.q_Open = false;
  } else {
    q_Stopped = false;
  }
  if (DeleteOnceStopped(mpc_TcpServer, c_Deadline)) {
    mt_TcpServerFlags.q_Open = false;
  } else {
    q_Stopped = false;
  }
  if (!DeleteOnceStopped(mpc_UdpClient, c_Deadline)) {
    q_Stopped = false;
  }
  return q_Stopped;
}

// Closing any channel deletes every transport, but only this channel's open word is cleared.
int32_t C_CANDLLTcp::prv_CloseChannel(const uint8_t ou8_Channel) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  if (mpc_Timer) {
    mpc_Timer->SetEnabled(false, 0U);
  }
  prv_DeleteTransports();
  mpc_ChannelStatus[ou8_Channel].s32_Open = 0;
  return hs32_OK;
}

int32_t C_CANDLLTcp::prv_OpenChannel(const uint8_t ou8_Channel) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  const T_IniParameterSet &rc_Set = mc_Parameters.c_Channels[ou8_Channel];
  T_ChannelStatus &rc_Status = mpc_ChannelStatus[ou8_Channel];
  int32_t s32_Result = hs32_ERR;

  // Mode values above hu16_MODE_UDP are refused before anything changes.
  if (rc_Set.u16_Mode > hu16_MODE_UDP) {
    ShowErrorMessage("CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!");
    return hs32_ERR;
  }
  // A connection lost earlier must not refuse this opening's filter exchange.
  rc_Status.SetConnectionLost(false);
  // Ranges and the local-filter flag are driver-wide, so this opening sets them for every
  // channel's reads.
  mc_ActiveRanges = rc_Set.c_IDRanges;
  mq_LocalFiltering = rc_Set.q_LocalMessageFilters;

  if (rc_Set.u16_Mode == hu16_MODE_GATEWAY) {
    // An existing transport of the same kind means a close first, which deletes all transports.
    if (mpc_TravikClient) {
      (void)prv_CloseChannel(ou8_Channel);
    }
    // The transport gets the address of the connected flag that the tick reads.
    mpc_TravikClient = std::make_unique<C_TravikClient>(mpc_ErrorMsgs.get(), &mt_GatewayFlags.q_Connected);
    mt_GatewayFlags.q_Open = true;
    s32_Result = mpc_TravikClient->InitClient(rc_Set.c_SelectedRemoteClientID, &mc_RecvQueue, GetDriverName(), rc_Set,
                                              rc_Set.u32_GatewayRxTimeoutMs);
  } else if (rc_Set.u16_Mode == hu16_MODE_UDP) {
    if (mpc_UdpClient) {
      (void)prv_CloseChannel(ou8_Channel);
    }
    // With no UDP hosts s32_Result stays hs32_ERR and the opening fails.
    if (!rc_Set.c_UdpHosts.empty()) {
      mpc_UdpClient = std::make_unique<C_UdpClient>(mpc_ErrorMsgs.get());
      s32_Result = mpc_UdpClient->Start(rc_Set.c_UdpHosts, &mc_RecvQueue, GetDriverName(), rc_Set.u16_UdpListeningPort);
    }
  } else {
    if (mpc_TcpClient || mpc_TcpServer) {
      (void)prv_CloseChannel(ou8_Channel);
    }
    // When both client and server are configured, the server's Start result overwrites the
    // client's: a failed Connect followed by a good Start gives hs32_OK. With neither, the result
    // stays hs32_ERR.
    if (!rc_Set.c_TcpHosts.empty()) {
      mpc_TcpClient = std::make_unique<C_TcpClient>(mpc_ErrorMsgs.get(), &mt_TcpClientFlags.q_Connected);
      mt_TcpClientFlags.q_Open = true;
      s32_Result = mpc_TcpClient->Connect(&rc_Set.c_TcpHosts, &mc_RecvQueue, GetDriverName());
    }
    if (rc_Set.q_ListenPortEnabled) {
      mpc_TcpServer = std::make_unique<C_TcpServer>(mpc_ErrorMsgs.get(), &mt_TcpServerFlags.q_Connected);
      mt_TcpServerFlags.q_Open = true;
      s32_Result = mpc_TcpServer->Start(rc_Set.u16_ListenPort, &mc_RecvQueue, GetDriverName());
    }
  }

  // The remote filter exchange needs a transport already running, since it sends and reads through
  // the queue.
  if ((s32_Result == hs32_OK) && rc_Set.q_RemoteMessageFilters) {
    if (prv_SetRemoteFilters(ou8_Channel) != hs32_OK) {
      ShowErrorMessage("CAN_Init: Could not set message filters on remote machine!");
      s32_Result = hs32_ERR;
    }
  }
  // On failure the transports made so far are kept, the timer is not enabled and the open word is
  // left as it was.
  if (s32_Result != hs32_OK) {
    return hs32_ERR;
  }
  if (mpc_Timer) {
    mpc_Timer->SetEnabled(true, hu32_TIMER_INTERVAL_MS);
  }
  rc_Status.s32_Open = 1;
  rc_Status.SetConnectionLost(false);
  rc_Status.s32_TxError = 0;
  // A bit rate set earlier, for example through prv_SetBitrate, survives the reopening; only 0
  // becomes 125.
  if (rc_Status.s32_Bitrate == 0) {
    rc_Status.s32_Bitrate = hs32_DEFAULT_BITRATE_KBIT;
  }
  return hs32_OK;
}

// The rate is stored before reopening, so the opening sees it as nonzero and keeps it.
int32_t C_CANDLLTcp::prv_SetBitrate(const uint8_t ou8_Channel, const int32_t os32_Bitrate) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  mpc_ChannelStatus[ou8_Channel].s32_Bitrate = os32_Bitrate;
  (void)prv_CloseChannel(ou8_Channel);
  return prv_OpenChannel(ou8_Channel);
}

// The ID's extended bit picks the range type. Example: os32_ID 0x123 gives range 0x123..0x123 of
// type 0. The opening sends remote filters from the configured ranges; the single range replaces
// them only afterwards, even when the opening failed.
int32_t C_CANDLLTcp::prv_InitOneID(const uint8_t ou8_Channel, const int32_t os32_Bitrate, const int32_t os32_ID) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  const uint32_t u32_ID = static_cast<uint32_t>(os32_ID);
  const bool q_Extended = (u32_ID & C_TCPCANMessage::hu32_ID_EXTENDED) != 0U;
  T_MessageRange t_Range;
  t_Range.u32_Low = u32_ID & ~C_TCPCANMessage::hu32_ID_EXTENDED;
  t_Range.u32_High = t_Range.u32_Low;
  t_Range.u8_Type = q_Extended ? hu8_RANGE_TYPE_29BIT : 0U;  // data frames
  mpc_ChannelStatus[ou8_Channel].s32_Bitrate = os32_Bitrate;
  const int32_t s32_Result = prv_OpenChannel(ou8_Channel);
  mc_ActiveRanges.assign(1U, t_Range);
  return s32_Result;
}

int32_t C_CANDLLTcp::prv_SetRemoteFilters(const uint8_t ou8_Channel) {
  // Bounded when read from the file (Ciniparameters.cpp).
  const int32_t s32_Timeout = static_cast<int32_t>(mc_Parameters.c_Channels[ou8_Channel].u32_CommandTimeoutMs);
  // One command exchange: send, wait up to the channel's command timeout for a command-type frame,
  // then compare its reply code.
  const auto Exchange = [&](const C_TCPCANMessage &orc_Command, const uint8_t ou8_Reply) {
    C_TCPCANMessage c_Reply;
    return (prv_SendFrame(ou8_Channel, orc_Command) == hs32_OK) &&
           (prv_ReadFrame(ou8_Channel, c_Reply, C_TCPCANMessage::hu8_TYPE_COMMAND, s32_Timeout) == hs32_OK) &&
           (CommandCode(c_Reply) == ou8_Reply);
  };
  // Clear first, then one add per active range; the first failed exchange ends the whole call with
  // an error.
  if (!Exchange(ClearFiltersCommand(), hu8_CMD_CLEAR_FILTERS_REPLY)) {
    return hs32_ERR;
  }
  for (const T_MessageRange &rt_Range : mc_ActiveRanges) {
    if (!Exchange(AddRangeCommand(rt_Range), hu8_CMD_ADD_RANGE_REPLY)) {
      return hs32_ERR;
    }
  }
  return hs32_OK;
}

// ---- receiving ----

void C_CANDLLTcp::prv_ReportDroppedFrames() {
  // Nothing is shown without a reporter, as before Init.
  if (mc_RecvQueue.TakeDropReport() && mpc_ErrorMsgs) {
    mpc_ErrorMsgs->Show("Receive queue full: received frames were dropped!", GetDriverName(), zelplat::kMbOk);
  }
}

// oq_StandardOnly: 29-bit frames are discarded too (CAN_Read_Msg).
int32_t C_CANDLLTcp::prv_ReadFrame(const uint8_t ou8_Channel, C_TCPCANMessage &orc_Frame, const uint8_t ou8_WantedType,
                                   const int32_t os32_TimeoutMs, const bool oq_StandardOnly) {
  // A timeout of zero or below makes the deadline now, so the read does not wait. The loop ends
  // when Take yields no frame by the deadline.
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  prv_ReportDroppedFrames();
  const auto c_Deadline =
      C_TCPCANRecvQueue::T_Clock::now() + std::chrono::milliseconds((os32_TimeoutMs > 0) ? os32_TimeoutMs : 0);
  int32_t s32_Result = hs32_ERR_NO_MESSAGE;
  C_TCPCANMessage c_Frame;
  for (std::size_t un_Looked = 1U; mc_RecvQueue.Take(c_Frame, c_Deadline); ++un_Looked) {
    bool q_Taken = false;
    // Frames of another type are taken from the queue and so discarded.
    if (c_Frame.u8_Type != ou8_WantedType) {
      q_Taken = false;
    } else if (ou8_WantedType != C_TCPCANMessage::hu8_TYPE_CAN) {
      q_Taken = true;
    } else {
      switch (CheckCanFrame(c_Frame, mc_ActiveRanges, mq_LocalFiltering)) {
        case e_FrameCheck::eINVALID: return hs32_ERR;  // the frame is consumed
        // An accepted 29-bit frame is discarded when only standard frames are wanted.
        case e_FrameCheck::eACCEPT: q_Taken = !(oq_StandardOnly && c_Frame.IsExtended()); break;
        case e_FrameCheck::eSKIP: break;
      }
    }
    if (q_Taken) {
      orc_Frame = c_Frame;
      s32_Result = hs32_OK;
      break;
    }
    // At least 1024 frames are examined. After that, the first discarded frame found past the
    // deadline ends the read.
    if ((un_Looked >= hun_FRAMES_PER_READ) && (C_TCPCANRecvQueue::T_Clock::now() >= c_Deadline)) {
      break;
    }
  }
  // An empty read on a lost connection becomes hs32_ERR, so the host can tell it apart from plain
  // silence.
  if ((s32_Result == hs32_ERR_NO_MESSAGE) && mpc_ChannelStatus[ou8_Channel].GetConnectionLost()) {
    return hs32_ERR;
  }
  return s32_Result;
}

// Channel 0, no waiting, standard frames only.
int32_t C_CANDLLTcp::CANReadMsg(T_CANMsg &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(0U, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, 0, true);
  if (s32_Result == hs32_OK) {
    FrameToMsg(c_Frame, orc_Msg);
  }
  return s32_Result;
}

// Channel 0, no waiting, 11- and 29-bit frames alike.
int32_t C_CANDLLTcp::CANReadExtMsg(T_CANExtMsg &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(0U, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, 0);
  if (s32_Result == hs32_OK) {
    FrameToExtMsg(c_Frame, orc_Msg);
  }
  return s32_Result;
}

// Differs from the timeout variant only in the flag handed to FrameToZelMsg and in not waiting.
int32_t C_CANDLLTcp::CANextReadMsg(const uint8_t ou8_Channel, T_ZELCAN_Msg_RX &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(ou8_Channel, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, 0);
  if (s32_Result == hs32_OK) {
    FrameToZelMsg(c_Frame, false, GetTimeStampUS(), orc_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLLTcp::CANextReadMsgTimeout(const uint8_t ou8_Channel, const int32_t os32_TimeoutMs,
                                          T_ZELCAN_Msg_RX &orc_Msg) {
  C_TCPCANMessage c_Frame;
  const int32_t s32_Result = prv_ReadFrame(ou8_Channel, c_Frame, C_TCPCANMessage::hu8_TYPE_CAN, os32_TimeoutMs);
  if (s32_Result == hs32_OK) {
    FrameToZelMsg(c_Frame, true, GetTimeStampUS(), orc_Msg);
  }
  return s32_Result;
}

// ---- sending ----

int32_t C_CANDLLTcp::prv_SendFrame(const uint8_t ou8_Channel, const C_TCPCANMessage &orc_Frame) {
  // On a lost connection nothing is sent, and the failure shows in the transmit-error word too.
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  T_ChannelStatus &rc_Status = mpc_ChannelStatus[ou8_Channel];
  if (rc_Status.GetConnectionLost()) {
    rc_Status.s32_TxError = 1;
    return hs32_ERR;
  }
  // One write bound for the whole call, across every connection of every transport.
  const std::uint64_t u64_Deadline = zelplat::TickCountMs() + zelplat::TcpConnection::kWriteTimeoutMs;
  int32_t s32_Failure = hs32_OK;
  // Results are combined: the gateway's result is taken first, and a client or UDP failure
  // overrides it. The server's result counts only when neither gateway nor client exists. Example:
  // client fails, server succeeds, so tx error is 1.
  if (mpc_TravikClient) {
    s32_Failure = mpc_TravikClient->SendMsg(orc_Frame, u64_Deadline);
  }
  if (mpc_TcpClient) {
    const int32_t s32_ClientResult = mpc_TcpClient->SendMsg(orc_Frame, u64_Deadline);
    if (s32_ClientResult != hs32_OK) {
      s32_Failure = s32_ClientResult;
    }
  }
  if (mpc_TcpServer) {
    const int32_t s32_ServerResult = mpc_TcpServer->SendMsg(orc_Frame, u64_Deadline);
    if (!mpc_TravikClient && !mpc_TcpClient) {
      s32_Failure = s32_ServerResult;
    }
  }
  if (mpc_UdpClient) {
    const int32_t s32_UdpResult = mpc_UdpClient->SendMsg(orc_Frame);
    if (s32_UdpResult != hs32_OK) {
      s32_Failure = s32_UdpResult;
    }
  }
  rc_Status.s32_TxError = (s32_Failure != hs32_OK) ? 1 : 0;
  // Past the lost check the call returns hs32_OK; send failures appear only in s32_TxError.
  return hs32_OK;
}

// Legacy sends address channel 0; the boolean chooses a remote frame.
int32_t C_CANDLLTcp::CANSendMsg(const T_CANMsg &orc_Msg) { return prv_SendFrame(0U, FrameOfMsg(orc_Msg, false)); }

int32_t C_CANDLLTcp::CANSendRTR(const T_CANMsg &orc_Msg) { return prv_SendFrame(0U, FrameOfMsg(orc_Msg, true)); }

int32_t C_CANDLLTcp::CANSendExtMsg(const T_CANExtMsg &orc_Msg) {
  return prv_SendFrame(0U, FrameOfExtMsg(orc_Msg, false));
}

int32_t C_CANDLLTcp::CANSendExtRTR(const T_CANExtMsg &orc_Msg) {
  return prv_SendFrame(0U, FrameOfExtMsg(orc_Msg, true));
}

int32_t C_CANDLLTcp::CANextSendMsg(const uint8_t ou8_Channel, const T_ZELCAN_Msg_TX &orc_Msg) {
  return prv_SendFrame(ou8_Channel, FrameOfZelMsg(orc_Msg));
}

// ---- status and information ----

int32_t C_CANDLLTcp::prv_GetStatus(const uint8_t ou8_Channel, T_CANStatus &orc_Status) const {
  // Every word first gets the no-value mark, then four are filled from the channel's status.
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  const T_ChannelStatus &rc_Status = mpc_ChannelStatus[ou8_Channel];
  for (int32_t &rs32_Word : orc_Status.as32_Words) {
    rs32_Word = hs32_STATUS_NO_VALUE;
  }
  orc_Status.as32_Words[hun_STATUS_WORD_LOST] = rc_Status.GetConnectionLost() ? 1 : 0;
  orc_Status.as32_Words[hun_STATUS_WORD_ZERO] = 0;
  orc_Status.as32_Words[hun_STATUS_WORD_TX_ERROR] = rc_Status.s32_TxError;
  orc_Status.as32_Words[hun_STATUS_WORD_BITRATE] = rc_Status.s32_Bitrate;
  return hs32_OK;
}

int32_t C_CANDLLTcp::prv_GetDLLInfo(const uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) const {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  // Fixed strings. The name fields are zeroed first, so the bytes after each copied name,
  // terminator included, are zero.
  orc_Info.u8_Flag = 1U;
  std::memcpy(orc_Info.acn_Version, "1.00", 5U);
  std::memcpy(orc_Info.acn_Unknown, "???", 4U);
  std::memset(orc_Info.acn_DeviceName, 0, sizeof(orc_Info.acn_DeviceName));
  std::memcpy(orc_Info.acn_DeviceName, "CAN via TCP", sizeof("CAN via TCP"));
  std::memset(orc_Info.acn_Manufacturer, 0, sizeof(orc_Info.acn_Manufacturer));
  std::memcpy(orc_Info.acn_Manufacturer, "ZEL", sizeof("ZEL"));
  orc_Info.u8_Last = 50U;
  return hs32_OK;
}

// ---- setup ----

int32_t C_CANDLLTcp::prv_InterfaceSetup(const uint8_t ou8_Channel) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  // The dialog lives in its own scope so that it is destroyed before any reopening or saving.
  int32_t s32_Result = hs32_RESULT_CANCEL;
  {
    TFInterfaceSetup c_Dialog(*mpc_DialogRunner, *mpc_SetupNetwork);
    c_Dialog.SetCaption("CAN Setup   " + GetDriverName() + ".dll  DLL-Version: " + GetVersion());
    c_Dialog.SetChannelCaption("Setup of communication channel " + std::to_string(ou8_Channel));
    s32_Result = c_Dialog.Execute(mc_Parameters, GetProtocolWriter(), ou8_Channel);
  }
  // Anything but OK from the dialog is reported as cancelled, and the parameters are not saved.
  if (s32_Result != hs32_RESULT_OK) {
    return hs32_SETUP_CANCELLED;
  }
  if (mpc_ErrorMsgs) {
    mpc_ErrorMsgs->SetEnabled(mc_Parameters.q_ErrorBoxesEnabled);
  }
  // An open channel takes the new values now; the file changes only when that worked.
  if (mpc_ChannelStatus[ou8_Channel].s32_Open != 0) {
    (void)prv_CloseChannel(ou8_Channel);
    if (prv_OpenChannel(ou8_Channel) == hs32_OK) {
      (void)SaveParameters();
    }
  } else {
    (void)SaveParameters();
  }
  return hs32_SETUP_CONFIRMED;
}

// ---- the operations behind the exports ----

int32_t C_CANDLLTcp::CANInit() { return prv_OpenChannel(0U); }
// Legacy exports act on channel 0 only.
int32_t C_CANDLLTcp::CANExit() { return prv_CloseChannel(0U); }

// The close result is ignored; the reset's result is the reopening's.
int32_t C_CANDLLTcp::CANReset() {
  (void)prv_CloseChannel(0U);
  return prv_OpenChannel(0U);
}

int32_t C_CANDLLTcp::CANBitrate(const int32_t os32_Bitrate) { return prv_SetBitrate(0U, os32_Bitrate); }
// The argument is ignored; setup is always for channel 0.
int32_t C_CANDLLTcp::CANInterfaceSetup(const int32_t os32_Unused) { return prv_InterfaceSetup(0U); }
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

int32_t C_CANDLLTcp::CANextInterfaceSetup(const uint8_t ou8_Channel) { return prv_InterfaceSetup(ou8_Channel); }

int32_t C_CANDLLTcp::CANextStatus(const uint8_t ou8_Channel, T_CANStatus &orc_Status) {
  return prv_GetStatus(ou8_Channel, orc_Status);
}

int32_t C_CANDLLTcp::CANextInitOneID(const uint8_t ou8_Channel, const int32_t os32_Bitrate, const int32_t os32_ID) {
  return prv_InitOneID(ou8_Channel, os32_Bitrate, os32_ID);
}

int32_t C_CANDLLTcp::CANextDLLInfo(const uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) {
  return prv_GetDLLInfo(ou8_Channel, orc_Info);
}

int32_t C_CANDLLTcp::CANextGetNumChannels() { return static_cast<int32_t>(mun_NumChannels); }

int32_t C_CANDLLTcp::CANextGetSystemTime(uint64_t &oru64_Time) {
  oru64_Time = GetTimeStampUS();
  return hs32_OK;
}

// A temporary gateway client asks the server; it is destroyed before the list is measured.
int32_t C_CANDLLTcp::ReadDeviceListFromServer(const uint8_t ou8_Channel, int32_t &ors32_Count,
                                              int32_t &ors32_MaxLength) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  std::vector<std::string> &rc_List = mc_DeviceLists[ou8_Channel];
  int32_t s32_Result;
  {
    C_TravikClient c_Client(mpc_ErrorMsgs.get());  // no name: its boxes have no caption
    s32_Result = c_Client.GetDeviceListFromServer(mc_Parameters.c_Channels[ou8_Channel], rc_List);
  }
  // On failure the list is emptied, so the count and length reported below are both 0.
  if (s32_Result != hs32_OK) {
    if (mpc_ErrorMsgs) {
      mpc_ErrorMsgs->Show("Could not read device list", "Error", zelplat::kMbOk);
    }
    rc_List.clear();
    s32_Result = hs32_ERR;
  }
  std::size_t un_Longest = 0U;
  for (const std::string &rc_Name : rc_List) {
    un_Longest = std::max(un_Longest, rc_Name.size());
  }
  ors32_Count = static_cast<int32_t>(rc_List.size());
  // The reported length leaves room for the terminating zero. Example: "ab" and "xyz" give count 2
  // and length 4.
  ors32_MaxLength = rc_List.empty() ? 0 : static_cast<int32_t>(un_Longest + 1U);
  mc_DeviceNameLengths[ou8_Channel] = ors32_MaxLength;
  return s32_Result;
}

// Copies from the list kept by the last ReadDeviceListFromServer of this channel.
int32_t C_CANDLLTcp::GetDeviceName(const uint8_t ou8_Channel, const int32_t os32_Index, char *const opcn_Name) {
  if (!prv_ChannelValid(ou8_Channel)) {
    return hs32_ERR;
  }
  const std::vector<std::string> &rc_List = mc_DeviceLists[ou8_Channel];
  if ((os32_Index < 0) || (static_cast<std::size_t>(os32_Index) >= rc_List.size())) {
    return hs32_ERR;
  }
  // The host's buffer holds the length reported by the list call, terminating zero included.
  const std::string &rc_Name = rc_List[static_cast<std::size_t>(os32_Index)];
  // At most the reported length minus one characters are copied, then a zero. A reported 0 becomes
  // 1, so only the zero byte is written. Example: length 4 and "xyz" write 3 characters plus the
  // zero.
  const std::size_t un_Buffer = static_cast<std::size_t>(std::max(mc_DeviceNameLengths[ou8_Channel], 1));
  const std::size_t un_Copied = std::min(rc_Name.size(), un_Buffer - 1U);
  std::memcpy(opcn_Name, rc_Name.data(), un_Copied);
  opcn_Name[un_Copied] = '\0';
  return hs32_OK;
}
