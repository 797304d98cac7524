// C_CANDLLTcp: the network CAN driver object, one per process.
//
// Design notes:
// - One set for all channels: the transports, the receive queue, the active identifier ranges
//   and the local-filtering flag belong to the driver, not to a channel. Opening a channel sets
//   the ranges and the flag for every channel's reads; a send on any channel goes out through
//   every open transport, and a read on any channel takes from the one queue. Closing any
//   channel (also the setup dialog's reopening of one) deletes all transports, while the other
//   channels keep their open word. The tick computes one lost flag and writes it into every
//   channel.
// - Threads: the exports run on the host's thread (one call at a time), which alone creates,
//   uses and deletes the transports. The 1000 ms channel timer ticks on the thread that loaded
//   the library, while it dispatches messages. Transport threads append to the receive queue
//   (which has its own lock), publish their connected flags and report errors.
// - The tick touches atomics only, never a transport: per transport kind an open flag (set by
//   the host's thread around creating and deleting it) and a connected flag (written by the
//   transport, which is handed the flag at construction), and the channels' status words. A
//   connection-lost word carries a count of the host thread's writes, and the tick stores its
//   result only over the word it saw before it read the transports' flags: a tick that began
//   before an opening cleared the flag cannot set it again. Stale for one tick at the most,
//   as the connected flags themselves.
// - No lock of the driver's own; the receive queue's lock is held for one append or take.
// - Stop: closing a channel deletes every transport (each joins its threads). Exit, the
//   detach's work, runs under the loader lock on Windows, where a thread may wait for that lock
//   (to show a box, to resolve a host name): it asks every transport to stop at once, waits for
//   them up to one bound, and only then deletes them; when one has not stopped by then, the
//   transports and what their threads use (reporter, queue, flags, protocol-file writer, this
//   object) are left in place. Members are declared so that the destructor frees the timer
//   first, then the transports, then what they use.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/Ciniparameters.h"
#include "driver/Ccandll.h"
#include "driver/Cchanneltimer.h"
#include "frame/Ctcpcanmessage.h"
#include "report/Cdllerrormsgs.h"

class C_TcpServer;
class C_TcpClient;
class C_TravikClient;
class C_UdpClient;
class C_DialogRunner;
class C_SetupNetwork;

// The bit rate an opening puts in when none has been set.
constexpr int32_t hs32_DEFAULT_BITRATE_KBIT = 125;

// Status of one channel.
struct T_ChannelStatus {
  std::atomic<int32_t> s32_Open{0};
  std::atomic<int32_t> s32_TxError{0};
  std::atomic<int32_t> s32_Bitrate{0};

  bool GetConnectionLost() const { return (u32_ConnectionLost.load() & 1U) != 0U; }
  // The host's thread: always takes effect.
  void SetConnectionLost(bool oq_Lost);
  // The tick: the word as it is now, and the store that takes effect only over that word.
  std::uint32_t PeekConnectionLost() const { return u32_ConnectionLost.load(); }
  void TickConnectionLost(std::uint32_t ou32_Seen, bool oq_Lost);

  // Bit 0 the flag, above it the count of the host thread's writes; through the functions above.
  std::atomic<std::uint32_t> u32_ConnectionLost{0U};
};

// The flags of one transport kind that the tick reads.
struct T_TransportFlags {
  std::atomic<bool> q_Open{false};       // the host's thread, around creating and deleting it
  std::atomic<bool> q_Connected{false};  // the transport
};

class C_CANDLLTcp : public C_CANDLL {
 public:
  C_CANDLLTcp(const std::string &orc_DriverName, const std::string &orc_IniSection, const std::string &orc_Version,
              const C_DriverClocks &orc_Clocks = C_DriverClocks::System());
  ~C_CANDLLTcp() override;

  int32_t LoadParameters() override;
  int32_t SaveParameters() override;
  int32_t Init() override;
  int32_t Exit() override;
  int32_t CANInit() override;
  int32_t CANExit() override;
  int32_t CANReset() override;
  int32_t CANBitrate(int32_t os32_Bitrate) override;
  int32_t CANReadMsg(T_CANMsg &orc_Msg) override;
  int32_t CANSendMsg(const T_CANMsg &orc_Msg) override;
  int32_t CANSendRTR(const T_CANMsg &orc_Msg) override;
  int32_t CANReadExtMsg(T_CANExtMsg &orc_Msg) override;
  int32_t CANSendExtMsg(const T_CANExtMsg &orc_Msg) override;
  int32_t CANSendExtRTR(const T_CANExtMsg &orc_Msg) override;
  int32_t CANInterfaceSetup(int32_t os32_Unused) override;
  int32_t CANStatus(T_CANStatus &orc_Status) override;
  int32_t CANDLLInfo(T_CANDLLInfo &orc_Info) override;
  int32_t CANInitOneID(int32_t os32_Bitrate, int32_t os32_ID) override;
  int32_t CANextInit(uint8_t ou8_Channel) override;
  int32_t CANextExit(uint8_t ou8_Channel) override;
  int32_t CANextBitrate(uint8_t ou8_Channel, int32_t os32_Bitrate) override;
  int32_t CANextReadMsg(uint8_t ou8_Channel, T_ZELCAN_Msg_RX &orc_Msg) override;
  int32_t CANextReadMsgTimeout(uint8_t ou8_Channel, int32_t os32_TimeoutMs, T_ZELCAN_Msg_RX &orc_Msg) override;
  int32_t CANextSendMsg(uint8_t ou8_Channel, const T_ZELCAN_Msg_TX &orc_Msg) override;
  int32_t CANextInterfaceSetup(uint8_t ou8_Channel) override;
  int32_t CANextStatus(uint8_t ou8_Channel, T_CANStatus &orc_Status) override;
  int32_t CANextInitOneID(uint8_t ou8_Channel, int32_t os32_Bitrate, int32_t os32_ID) override;
  int32_t CANextDLLInfo(uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) override;
  int32_t CANextGetNumChannels() override;
  int32_t CANextGetSystemTime(uint64_t &oru64_Time) override;
  int32_t ReadDeviceListFromServer(uint8_t ou8_Channel, int32_t &ors32_Count, int32_t &ors32_MaxLength) override;
  int32_t GetDeviceName(uint8_t ou8_Channel, int32_t os32_Index, char *opcn_Name) override;

  // One supervision tick (the timer's handler).
  void OnChannelTimer();

  // For tests and the setup dialog.
  T_IniParameters &GetParameters() { return mc_Parameters; }
  C_TCPCANRecvQueue &GetReceiveQueue() { return mc_RecvQueue; }
  // The error reporter the transports report through (null before Init).
  C_Dll_Error_Msgs *GetErrorReporter() { return mpc_ErrorMsgs.get(); }
  // How the setup dialog is shown and what it asks of the network (tests: dialogs of their
  // own, scans on the loopback); the system's by default.
  void SetSetupDialog(C_DialogRunner &orc_Runner, C_SetupNetwork &orc_Network);

 private:
  bool prv_ChannelValid(uint8_t ou8_Channel) const;
  int32_t prv_OpenChannel(uint8_t ou8_Channel);
  int32_t prv_CloseChannel(uint8_t ou8_Channel);
  int32_t prv_SetBitrate(uint8_t ou8_Channel, int32_t os32_Bitrate);
  int32_t prv_InitOneID(uint8_t ou8_Channel, int32_t os32_Bitrate, int32_t os32_ID);
  int32_t prv_SetRemoteFilters(uint8_t ou8_Channel);
  // The setup dialog of the channel: 1 confirmed, 0 cancelled, -1 no such channel.
  int32_t prv_InterfaceSetup(uint8_t ou8_Channel);
  int32_t prv_ReadFrame(uint8_t ou8_Channel, C_TCPCANMessage &orc_Frame, uint8_t ou8_WantedType, int32_t os32_TimeoutMs,
                        bool oq_StandardOnly = false);
  int32_t prv_SendFrame(uint8_t ou8_Channel, const C_TCPCANMessage &orc_Frame);
  int32_t prv_GetStatus(uint8_t ou8_Channel, T_CANStatus &orc_Status) const;
  int32_t prv_GetDLLInfo(uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) const;
  void prv_ReportDroppedFrames();
  void prv_DeleteTransports();
  // Asks every transport to stop and waits up to the bound; deletes each one whose threads have
  // ended. True when all have.
  bool prv_StopTransportsWithin(std::chrono::milliseconds oc_Bound);
  static void prv_TimerCallback(void *opv_Driver);

  // In the order of their life: what later members use comes first.
  T_IniParameters mc_Parameters;
  std::unique_ptr<T_ChannelStatus[]> mpc_ChannelStatus;
  std::size_t mun_NumChannels = 0U;
  T_TransportFlags mt_GatewayFlags;
  T_TransportFlags mt_TcpClientFlags;
  T_TransportFlags mt_TcpServerFlags;
  C_TCPCANRecvQueue mc_RecvQueue;
  std::vector<T_MessageRange> mc_ActiveRanges;
  bool mq_LocalFiltering = true;
  std::vector<std::vector<std::string>> mc_DeviceLists;
  std::vector<int32_t> mc_DeviceNameLengths;  // per channel: the length the last list call reported
  std::unique_ptr<C_Dll_Error_Msgs> mpc_ErrorMsgs;
  std::unique_ptr<C_TravikClient> mpc_TravikClient;
  std::unique_ptr<C_TcpServer> mpc_TcpServer;
  std::unique_ptr<C_TcpClient> mpc_TcpClient;
  std::unique_ptr<C_UdpClient> mpc_UdpClient;
  std::unique_ptr<C_ChannelTimer> mpc_Timer;
  C_DialogRunner *mpc_DialogRunner;
  C_SetupNetwork *mpc_SetupNetwork;
};
