// UDP mode: frames in datagrams of up to 40, sent by a worker thread to every UDP host and
// received on one local port.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/Ciniparameters.h"
#include "frame/Ctcpcanmessage.h"
#include "zelplat/socket.h"
#include "zelplat/thread.h"

class C_Dll_Error_Msgs;

// Design Notes
// - Threads: the host's thread runs Start, SendMsg, Stop and the destructor. The worker thread
//   drains the transmit queue, up to 40 frames a datagram, to every host in list order, and
//   sleeps 2 ms when the queue is empty. The listener thread waits up to 100 ms for a datagram,
//   drops those sent from one of the PC's own addresses and hands the whole 15-byte frames of
//   the others to the receive queue. Both threads use the one bound socket (send and receive
//   may run at once), so datagrams leave from the listening port.
// - Locks: mc_TxLock guards mc_TxQueue only; the worker holds it while it takes one batch and
//   sends outside it. The receive queue takes its own lock per frame. The two are never held
//   together.
// - Read-only while the threads run: the host list, the resolved endpoints (worker only), the
//   local-address list and the socket handle.
// - Stop: Stop() ends the worker; the destructor also ends the listener, each joined within
//   about 100 ms, then closes the socket. Unsent frames are freed with the transport. The
//   library's unload asks both threads to stop (RequestStop) and waits only up to a bound
//   (WaitStopped) before it deletes the transport. A worker that is resolving a host name gives
//   the look-up up at the stop (the system's look-up ends on its own), so it too ends within
//   the bound.
class C_UdpClient {
 public:
  static constexpr std::size_t hun_MAX_FRAMES_PER_DATAGRAM = 40U;

  explicit C_UdpClient(C_Dll_Error_Msgs *const opc_ErrorMsgs);
  ~C_UdpClient();
  C_UdpClient(const C_UdpClient &) = delete;
  C_UdpClient &operator=(const C_UdpClient &) = delete;

  // Binds the local port on all addresses with broadcasts allowed and starts both threads.
  // hs32_OK; hs32_ERR_NOT_CONNECTED for an empty host list; hs32_ERR_START when the socket
  // cannot be bound or no thread made.
  std::int32_t Start(const std::vector<T_Host> &orc_Hosts, C_TCPCANRecvQueue *const opc_Queue,
                     const std::string &orc_Name, const std::uint16_t ou16_LocalPort);
  // Queues the frame for the worker; always 0, never blocks on the network.
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message);
  // Ends the worker and waits for it; a worker never started is left alone.
  void Stop();
  // Asks both threads to end, without waiting; then waits up to the deadline for them: true
  // when both have ended.
  void RequestStop();
  bool WaitStopped(std::chrono::steady_clock::time_point oc_Deadline);

  // The bound port (useful with port 0); 0 before Start.
  std::uint16_t GetLocalPort() const { return mc_Socket.LocalPort(); }

 private:
  void prv_WorkerLoop(zelplat::Thread &orc_Thread);
  void prv_ListenLoop(zelplat::Thread &orc_Thread);
  void prv_SendDatagram(const std::uint8_t *const opu8_Data, const std::size_t oun_Size,
                        const zelplat::Thread &orc_Thread);

  C_TCPCANRecvQueue *mpc_Queue = nullptr;
  std::vector<T_Host> mc_Hosts;
  std::vector<std::unique_ptr<zelplat::Endpoint>> mc_Endpoints;  // worker only: resolved hosts
  std::vector<std::string> mc_LocalAddresses;
  std::string mc_Name;
  [[maybe_unused]] C_Dll_Error_Msgs *const mpc_ErrorMsgs;  // the UDP transport shows no messages
  zelplat::UdpSocket mc_Socket;
  std::mutex mc_TxLock;
  std::deque<C_TCPCANMessage> mc_TxQueue;  // guarded by mc_TxLock
  zelplat::Thread mc_Worker;
  std::unique_ptr<zelplat::Thread> mpc_Listener;
};
