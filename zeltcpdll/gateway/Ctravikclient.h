// The Travik gateway client: logs in to a gateway server (optionally through an HTTP proxy),
// reads the server's device list, or asks the server to link it to one remote device and then
// carries the 15-byte frames over the same connection, supervised by an alive frame and a
// receive time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/Ciniparameters.h"
#include "frame/Ctcpcanmessage.h"
#include "transport/Ctcpclient.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"
#include "zelplat/thread.h"

class C_Dll_Error_Msgs;

// The connection a gateway conversation runs on: a TCP connection with an input buffer that
// the line reads and, once linked, the frame receiver share.
class C_TravikStream {
 public:
  virtual ~C_TravikStream() = default;
  // Connects within the time-out and switches Nagle's algorithm off; false with a reason.
  virtual bool Connect(const std::string &orc_Host, std::uint16_t ou16_Port, std::uint32_t ou32_TimeoutMs,
                       std::string &orc_Error) = 0;
  virtual bool Connected() const = 0;
  // Writes every byte within the time-out (0: what goes at once); false takes the stream down.
  virtual bool Write(const void *opv_Data, std::size_t oun_Size, std::uint32_t ou32_TimeoutMs) = 0;
  // As zelplat::TcpConnection::ReadLine.
  virtual zelplat::NetStatus ReadLine(const std::string &orc_Terminator, std::uint32_t ou32_TimeoutMs,
                                      std::size_t oun_MaxLength, std::string &orc_Line) = 0;
  virtual void DiscardArrivedInput() = 0;
  // From any thread: ends both directions at once (a read or a write waiting on another thread
  // returns, later ones fail) and the stream counts as down; Disconnect still closes it.
  virtual void Shutdown() = 0;
  virtual void Disconnect() = 0;
  // The socket connection for the frame receiver; null when the stream is none.
  virtual zelplat::TcpConnection *GetTcpConnection() = 0;
};

// The time-outs and periods of the conversation and the link supervision.
struct T_TravikTiming {
  std::uint32_t u32_ConnectMs = 5000U;
  std::uint32_t u32_ReplyMs = 5000U;  // each line read of the proxy answer, login, commands, list
  std::uint32_t u32_LinkAnswerMs = 15000U;
  std::uint64_t u64_AlivePeriodUs = 10000000U;
  std::uint32_t u32_SupervisionMs = 100U;
  std::uint32_t u32_DeviceListTotalMs = 60000U;  // the whole device list
};

// Design Notes
// - Threads: the owner's thread (the host's, or the setup dialog's) runs the conversation
//   (ConnectToServer, GetDeviceListFromServer, InitClient), SendMsg, RequestStop, WaitStopped
//   and the destructor. Once InitClient has made the link, the client's own supervision thread
//   sends the alive frame and handles a broken link, and a C_TcpClientRecvThread is the
//   connection's only reader and puts the frames into the driver's receive queue; a client
//   that only reads the device list runs no thread.
// - Locks: mc_WriteLock (re-entrant) serialises every write to the connection (frames, alive
//   and exit frames, the logout) and the whole disconnect step; the receive thread never takes
//   it. SendMsg waits for it no longer than its deadline. The receive queue has its own lock.
//   The stream's Shutdown takes no lock of ours.
// - Flags: the connected flag is atomic and may be the driver's (given to the constructor), so
//   that the driver's timer reads it without touching this object; SendMsg reads it without the
//   lock. It is set only once InitClient has succeeded and cleared first thing in the
//   disconnect step. The receive thread's running flag is atomic.
// - Before the logout reads the server's answer, the disconnect step stops the receive thread,
//   so that the connection never has two readers.
// - A broken link is reported after the disconnect step, with a box that nobody waits for, so
//   that neither a send nor a close nor an unload waits for a user's click. Once the stop has
//   been asked for, a break is reported by its protocol-file line alone (nobody is left to
//   answer a box, and an unload holds the loader lock that making one needs), and a break
//   noted after it is none: the stop itself shut the connection down.
// - Stop: RequestStop asks both threads to end and shuts the connection down, so that a write
//   in progress (an exit frame waiting for room) returns at once, and a read (the logout's
//   answer) within 50 ms: once linked, a read looks at the stop between slices of that length;
//   WaitStopped waits for both up to a deadline (the unload's bound). The destructor
//   does both, the waits without a bound of their own (the supervision thread's sleep and the
//   receive thread's read last at most 100 ms), then closes the connection without exit frame
//   or logout.
class C_TravikClient {
 public:
  // sic: the text is kept as written; peers, protocol-file readers or tests compare it
  static constexpr char hacn_ALIVE_FRAME[] = "U_N_tdr_wk_sy!!";
  static constexpr char hacn_EXIT_FRAME[] = "N_E_ddmd_uqxq!!";
  static constexpr std::uint32_t hu32_ALIVE_TIMEOUT = 30U;  // "set AliveTimeout"
  static constexpr std::size_t hun_MAX_DEVICES = 4096U;     // longest device list taken
  static_assert(sizeof(hacn_ALIVE_FRAME) == C_TCPCANMessage::hun_FRAME_SIZE + 1U, "alive frame");
  static_assert(sizeof(hacn_EXIT_FRAME) == C_TCPCANMessage::hun_FRAME_SIZE + 1U, "exit frame");

  // opq_Connected null: a flag of its own; opc_Stream null: a TCP connection.
  explicit C_TravikClient(C_Dll_Error_Msgs *const opc_ErrorMsgs, std::atomic<bool> *const opq_Connected = nullptr,
                          const T_TravikTiming &orc_Timing = T_TravikTiming(),
                          std::unique_ptr<C_TravikStream> opc_Stream = nullptr);
  ~C_TravikClient();
  C_TravikClient(const C_TravikClient &) = delete;
  C_TravikClient &operator=(const C_TravikClient &) = delete;

  // Connects and logs in: hs32_OK, or hs32_ERR with the connection closed.
  std::int32_t ConnectToServer(const TTravikParameter &orc_Parameter);
  // Logs in, reads the device list into orc_List, logs out: hs32_OK or hs32_ERR.
  std::int32_t GetDeviceListFromServer(const TTravikParameter &orc_Parameter, std::vector<std::string> &orc_List);
  // Logs in, links to the remote client and starts receiving into the queue: hs32_OK or hs32_ERR.
  // ou64_RxTimeoutMs 0: no receive supervision.
  std::int32_t InitClient(const std::string &orc_RemoteClientID, C_TCPCANRecvQueue *const opc_Queue,
                          const std::string &orc_Name, const TTravikParameter &orc_Parameter,
                          const std::uint64_t ou64_RxTimeoutMs);
  // Writes one frame on the link by the deadline (milliseconds of zelplat::TickCountMs): hs32_OK,
  // or hs32_ERR_GATEWAY_SEND (and the disconnect step) when the link is down or the write fails.
  // Also hs32_ERR_GATEWAY_SEND, without the disconnect step, when the write lock is not free by
  // the deadline: the thread that holds it (an alive frame waiting for room, a disconnect step)
  // ends a broken link itself.
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message, std::uint64_t ou64_DeadlineMs);
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message) {
    return SendMsg(orc_Message, zelplat::TickCountMs() + zelplat::TcpConnection::kWriteTimeoutMs);
  }
  // Exit frame, logout, connection closed; connected false.
  void Disconnect();
  // "logout" and its answer (errors ignored), then the connection closed.
  void Logout();

  // Asks the threads to end and shuts the connection down, without waiting.
  void RequestStop();
  // Waits up to the deadline for the threads (after RequestStop): true when both have ended.
  bool WaitStopped(std::chrono::steady_clock::time_point oc_Deadline);

  bool GetConnected() const { return mrq_Connected.load(); }

 private:
  std::int32_t prv_ConnectToServer(const TTravikParameter &orc_Parameter);
  bool prv_WaitForOK();
  std::int32_t prv_RequestConnection(const std::string &orc_RemoteClientID);
  void prv_SendExitFrame();
  void prv_WriteLine(const std::string &orc_Text);
  zelplat::NetStatus prv_ReadLine(const std::string &orc_Terminator, std::uint32_t ou32_TimeoutMs,
                                  std::size_t oun_MaxLength, std::string &orc_Line);
  void prv_Report(const std::string &orc_Text) const;
  void prv_Execute(zelplat::Thread &orc_Thread);

  std::string mc_RemoteClientID;
  C_TCPCANRecvQueue *mpc_Queue = nullptr;
  std::string mc_Name;  // caption of the boxes; written before the link is up
  std::unique_ptr<C_TravikStream> mpc_Stream;
  C_TcpClientRecvThread mc_RecvThread;
  const std::uint32_t mu32_AliveTimeout = hu32_ALIVE_TIMEOUT;
  zelplat::TimedRecursiveMutex mc_WriteLock;
  C_Dll_Error_Msgs *const mpc_ErrorMsgs;
  std::atomic<bool> mq_OwnConnected{false};
  std::atomic<bool> &mrq_Connected;  // mq_OwnConnected or the driver's flag
  const T_TravikTiming mc_Timing;
  zelplat::Thread mc_Thread;  // last: it runs on the fields above; resumed by InitClient
};

// Text rules of the conversation, apart from the connection; blanks are
// ZELTEXTRULES::IsBlankOrControl.
namespace ZELTRAVIK {
// "OK" stands in the answer as a word of its own (not in "NOK" or "TOKEN").
bool IsOkAnswer(const std::string &orc_Answer);
// The link answer holds "connected_to" and the id as a whole blank-separated token.
bool IsLinkAnswer(const std::string &orc_Line, const std::string &orc_TrimmedID);
// The proxy's status line accepts the tunnel: "Connection established", or a 2xx status.
bool IsProxyAccepted(const std::string &orc_StatusLine);
// True when the text holds a CR, LF or NUL character.
bool HasLineBreakOrNul(const std::string &orc_Text);
}  // namespace ZELTRAVIK
