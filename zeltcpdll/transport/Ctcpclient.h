// Connecting side of the direct TCP mode: one connection and one receive thread per host.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/Ciniparameters.h"
#include "frame/Ctcpcanmessage.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"
#include "zelplat/thread.h"

class C_Dll_Error_Msgs;

// Receive thread of one TCP connection (a host of the direct mode, or the gateway link).
//
// Design Notes
// - Threads: Start and Stop run on the owner's thread; the body runs on its own thread and is
//   the only reader of the connection (its input buffer included); the owner's thread may write
//   to the connection at the same time (the connection allows one reader and one writer).
// - Locks: none of its own. The whole 15-byte frames of each piece of the stream go to the
//   receive queue under one take of its lock; the thread holds no lock while it waits for bytes
//   or pauses after a piece of several frames (PumpFrames).
// - Flags: mq_Running is atomic (the gateway client reads it from its own thread).
// - Stop: Stop() requests the end and joins; every wait of the body lasts at most 100 ms. The
//   owner frees the connection only after Stop().
class C_TcpClientRecvThread {
 public:
  C_TcpClientRecvThread();
  ~C_TcpClientRecvThread();
  C_TcpClientRecvThread(const C_TcpClientRecvThread &) = delete;
  C_TcpClientRecvThread &operator=(const C_TcpClientRecvThread &) = delete;

  // Starts reading; ou64_TimeoutMs 0 = never time out, else the thread ends when no frame came
  // for that long. hs32_OK, or hs32_ERR_START without starting when a pointer is null or no
  // thread can be made.
  std::int32_t Start(zelplat::TcpConnection *const opc_Connection, C_TCPCANRecvQueue *const opc_Queue,
                     const std::uint64_t ou64_TimeoutMs);
  // Requests the end and waits for it; a thread never started is left alone.
  void Stop();
  // Requests the end without waiting, and waits up to a deadline: true once it has ended (or
  // was never started).
  void RequestStop() { mc_Thread.RequestStop(); }
  bool WaitStopped(const std::chrono::steady_clock::time_point oc_Deadline) { return mc_Thread.JoinUntil(oc_Deadline); }
  bool GetRunning() const { return mq_Running.load(); }

 private:
  void prv_Execute(zelplat::Thread &orc_Thread);

  C_TCPCANRecvQueue *mpc_Queue = nullptr;
  zelplat::TcpConnection *mpc_Connection = nullptr;
  std::uint64_t mu64_TimeoutMs = 0U;
  std::uint64_t mu64_Deadline = 0U;  // body only, once started
  std::atomic<bool> mq_Running{false};
  zelplat::Thread mc_Thread;
};

// Design Notes
// - Threads: Connect, SendMsg, DisconnectHost, DisconnectAll and the destructor run on the
//   host's thread; each connected host has its own C_TcpClientRecvThread reading from it.
// - Locks: none of its own; the host's thread is the only one that changes mc_Connections.
//   Writes happen on the host's thread without any lock held.
// - Flags: the connected flag is atomic and may be the driver's (given to the constructor), so
//   that the driver's timer reads it without touching this object; each connection's up/down
//   state is atomic inside zelplat::TcpConnection (its receive thread marks a closed peer).
// - Stop: dropping a host stops and joins its receive thread before its connection is closed.
//   The library's unload asks every receive thread to stop (RequestStop) and waits only up to a
//   bound (WaitStopped) before it deletes the client.
class C_TcpClient {
 public:
  static constexpr std::uint32_t hu32_CONNECT_TIMEOUT_MS = 500U;

  // opq_Connected: where the connected flag is kept (null: in this object).
  explicit C_TcpClient(C_Dll_Error_Msgs *const opc_ErrorMsgs, std::atomic<bool> *const opq_Connected = nullptr);
  ~C_TcpClient();
  C_TcpClient(const C_TcpClient &) = delete;
  C_TcpClient &operator=(const C_TcpClient &) = delete;

  // Connects to every host (the list is read during the call only): hs32_OK when at least one
  // host is connected, else hs32_ERR_NOT_CONNECTED.
  std::int32_t Connect(const std::vector<T_Host> *const opc_Hosts, C_TCPCANRecvQueue *const opc_Queue,
                       const std::string &orc_Name);
  // Writes the frame to every connected host: hs32_OK, or hs32_ERR_LAST_HOST_LOST when the last
  // open host was lost. All writes of the call end by the deadline (zelplat::TickCountMs); a host
  // whose write does not finish by then is reported once and dropped.
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message, std::uint64_t ou64_DeadlineMs);
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message) {
    return SendMsg(orc_Message, zelplat::TickCountMs() + zelplat::TcpConnection::kWriteTimeoutMs);
  }
  std::int32_t DisconnectHost(const std::uint32_t ou32_Index);
  std::int32_t DisconnectAll();
  // Asks every receive thread to end, without waiting; then waits up to the deadline for them:
  // true when all have ended.
  void RequestStop();
  bool WaitStopped(std::chrono::steady_clock::time_point oc_Deadline);

  bool GetConnected() const { return mrq_Connected.load(); }

 private:
  struct T_TCPClient {
    std::unique_ptr<zelplat::TcpConnection> pc_Client;
    std::unique_ptr<C_TcpClientRecvThread> pc_RecvThread;
    std::string c_Host;  // the host text and port, for the messages
    std::uint16_t u16_Port = 0U;
  };

  bool prv_AnyHostUp() const;
  void prv_Report(const char *const opcn_Format, const T_TCPClient &orc_Entry) const;

  C_TCPCANRecvQueue *mpc_Queue = nullptr;
  std::string mc_Name;
  std::vector<T_TCPClient> mc_Connections;
  C_Dll_Error_Msgs *const mpc_ErrorMsgs;
  std::atomic<bool> mq_OwnConnected{false};
  std::atomic<bool> &mrq_Connected;
};
