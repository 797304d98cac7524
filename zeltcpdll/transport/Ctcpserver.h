// Listening side of the direct TCP mode: accepts any number of peers, queues the frames they
// send and writes every frame the host sends to each of them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame/Ctcpcanmessage.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"
#include "zelplat/thread.h"

class C_Dll_Error_Msgs;

// Design Notes
// - Threads: the host's thread runs Start, SendMsg and the destructor. Start launches one accept
//   thread, which waits for peers (100 ms accept time-out), switches Nagle off on each, and runs
//   one peer thread per peer. A peer thread waits up to 100 ms for bytes, hands the whole
//   15-byte frames to the receive queue (taking its lock once per piece of the stream; after a
//   piece of several frames it pauses briefly, see PumpFrames) and ends when its peer leaves or
//   the stop is requested.
// - Locks: mc_PeerLock guards mc_Peers, the peers that are connected now. SendMsg copies that
//   list under the lock (into a member, so that a send allocates nothing) and writes outside
//   it, so no lock is held across a socket call; a peer is a shared object, so its socket stays
//   valid while SendMsg writes to it. mc_PeerLock is never held together with the queue's lock.
//   mc_AllPeers (every peer whose thread has not been joined yet) belongs to the accept thread
//   until it has been joined, then to the destructor.
// - Flags: the connected flag is atomic and may be the driver's (given to the constructor), so
//   that the driver's timer reads it without touching this object.
// - Stop: the destructor stops and joins the accept thread, then stops and joins every peer
//   thread (each within ~100 ms), then closes the sockets. The library's unload asks the accept
//   thread to stop (RequestStop) and waits for it, then for the peer threads, only up to a bound
//   (WaitStopped) before it deletes the server.
class C_TcpServer {
 public:
  // opq_Connected: where the connected flag is kept (null: in this object).
  explicit C_TcpServer(C_Dll_Error_Msgs *const opc_ErrorMsgs, std::atomic<bool> *const opq_Connected = nullptr);
  ~C_TcpServer();
  C_TcpServer(const C_TcpServer &) = delete;
  C_TcpServer &operator=(const C_TcpServer &) = delete;

  // Listens on all local addresses; hs32_OK, or hs32_ERR_START (reported) when listening cannot
  // start.
  std::int32_t Start(const std::uint16_t ou16_Port, C_TCPCANRecvQueue *const opc_Queue, const std::string &orc_Name);
  // Writes the frame to every connected peer: hs32_OK, or hs32_ERR_NOT_CONNECTED when no peer is
  // connected. All writes of the call end by the deadline (zelplat::TickCountMs); a peer whose
  // write does not finish by then is disconnected.
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message, std::uint64_t ou64_DeadlineMs);
  std::int32_t SendMsg(const C_TCPCANMessage &orc_Message) {
    return SendMsg(orc_Message, zelplat::TickCountMs() + zelplat::TcpConnection::kWriteTimeoutMs);
  }
  // The machine's own IPv4 addresses, one per line; returns 0.
  std::int32_t GetLocalAddresses(std::vector<std::string> &orc_Addresses) const;

  bool GetConnected() const { return mrq_Connected.load(); }
  // Asks the accept thread to end, without waiting; then waits up to the deadline for it and
  // for every peer thread (asked to end once the accept thread has): true when all have ended.
  void RequestStop();
  bool WaitStopped(std::chrono::steady_clock::time_point oc_Deadline);
  // The port listened on (useful with port 0, which picks a free one); 0 when not listening.
  std::uint16_t GetListenPort() const { return mc_Listener.LocalPort(); }

 private:
  struct T_Peer;

  void prv_AcceptLoop(zelplat::Thread &orc_Thread);
  void prv_PeerLoop(T_Peer &orc_Peer);
  void prv_ReapFinishedPeers();

  std::uint16_t mu16_Port = 80U;
  C_TCPCANRecvQueue *mpc_Queue = nullptr;
  std::string mc_Name;
  C_Dll_Error_Msgs *const mpc_ErrorMsgs;
  std::atomic<bool> mq_OwnConnected{false};
  std::atomic<bool> &mrq_Connected;

  zelplat::TcpListener mc_Listener;
  std::unique_ptr<zelplat::Thread> mpc_AcceptThread;
  std::mutex mc_PeerLock;
  std::vector<std::shared_ptr<T_Peer>> mc_Peers;      // guarded by mc_PeerLock
  std::vector<std::shared_ptr<T_Peer>> mc_AllPeers;   // accept thread, then destructor
  std::vector<std::shared_ptr<T_Peer>> mc_SendPeers;  // SendMsg only: its copy of mc_Peers
};
