// C_CANDLLTcp: the network CAN driver object, one per process.
//
// Design notes:
// - Threads: the exports run on the host's thread (one call at a time). The 1000 ms channel
//   timer ticks on the thread that loaded the library, while it dispatches messages. Transport
//   threads only append to the receive queue (which has its own lock) and report errors.
// - mc_StateLock (the driver-state lock) guards the four transports: the host's thread holds
//   it around every opening, closing, send and Exit; the tick only try-locks it and skips the
//   tick when it is busy, so it never waits for a connect or a blocking send, and never sees a
//   transport being created or deleted. mu32_StateDepth tells a tick that runs inside the
//   host's own call (a message box pumps messages) that the lock is its own thread's.
// - The channel status words are atomics: the tick writes the connection-lost flags that the
//   host's thread reads.
// - Reads touch only the receive queue, the status words and the active ranges (host thread).
// - Lock order: state lock, then the timer's registry lock (SetEnabled), then the receive
//   queue's lock; the tick holds the registry lock and only try-locks the state lock.
// - Stop: Exit closes every transport (each joins its threads) before the queue, the error
//   reporter and the timer go.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Ccandll.h"
#include "Cchanneltimer.h"
#include "Cdllerrormsgs.h"
#include "Ciniparameters.h"
#include "Ctcpcanmessage.h"

class C_TcpServer;
class C_TcpClient;
class C_UdpClient;

// Status of one channel.
struct T_ChannelStatus {
  std::atomic<int32_t> s32_Open{0};
  std::atomic<int32_t> s32_ConnectionLost{0};
  std::atomic<int32_t> s32_TxError{0};
  std::atomic<int32_t> s32_Bitrate{0};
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

 private:
  class C_StateGuard;

  bool prv_ChannelValid(uint8_t ou8_Channel) const;
  int32_t prv_OpenChannel(uint8_t ou8_Channel);
  int32_t prv_CloseChannel(uint8_t ou8_Channel);
  int32_t prv_SetBitrate(uint8_t ou8_Channel, int32_t os32_Bitrate);
  int32_t prv_InitOneID(uint8_t ou8_Channel, int32_t os32_Bitrate, int32_t os32_ID);
  int32_t prv_SetRemoteFilters(uint8_t ou8_Channel);
  int32_t prv_ReadFrame(uint8_t ou8_Channel, C_TCPCANMessage &orc_Frame, uint8_t ou8_WantedType, int32_t os32_TimeoutMs);
  int32_t prv_CheckFrame(const C_TCPCANMessage &orc_Frame) const;
  int32_t prv_IsFilteredOut(const C_TCPCANMessage &orc_Frame) const;
  int32_t prv_SendFrame(uint8_t ou8_Channel, const C_TCPCANMessage &orc_Frame);
  static void prv_FrameToMsg(const C_TCPCANMessage &orc_Frame, T_CANMsg &orc_Msg);
  static void prv_FrameToExtMsg(const C_TCPCANMessage &orc_Frame, T_CANExtMsg &orc_Msg);
  void prv_FrameToZelMsg(const C_TCPCANMessage &orc_Frame, T_ZELCAN_Msg_RX &orc_Msg) const;
  int32_t prv_GetStatus(uint8_t ou8_Channel, T_CANStatus &orc_Status) const;
  int32_t prv_GetDLLInfo(uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) const;
  void prv_ReportDroppedFrames();
  void prv_DeleteTransports();
  static void prv_TimerCallback(void *opv_Driver);

  T_IniParameters mc_Parameters;
  std::unique_ptr<T_ChannelStatus[]> mpc_ChannelStatus;
  std::size_t mu32_NumChannels = 0U;
  std::unique_ptr<C_TcpServer> mpc_TcpServer;
  std::unique_ptr<C_TcpClient> mpc_TcpClient;
  std::unique_ptr<C_UdpClient> mpc_UdpClient;
  C_TCPCANRecvQueue mc_RecvQueue;
  std::vector<T_MessageRange> mc_ActiveRanges;
  bool mq_LocalFiltering = true;
  std::vector<std::vector<std::string>> mc_DeviceLists;
  std::unique_ptr<C_Dll_Error_Msgs> mpc_ErrorMsgs;
  std::unique_ptr<C_ChannelTimer> mpc_Timer;

  std::recursive_mutex mc_StateLock;
  std::atomic<uint32_t> mu32_StateDepth{0U};
};
