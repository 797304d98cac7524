/*
 * Implements the UDP transport. Start binds one socket, then starts a listener thread and the
 * worker thread, while SendMsg only appends to the transmit queue under mc_TxLock. The worker
 * packs up to hun_MAX_FRAMES_PER_DATAGRAM queued frames into one buffer, releases the lock and
 * sends that buffer to every host, resolving each host's endpoint on first use and keeping it. The
 * listener receives on the same socket, skips datagrams from the PC's own addresses and passes the
 * rest to the receive queue. The destructor stops the worker, then the listener, and closes the
 * socket last, after both threads are stopped.
 */
#include "transport/Cudpclient.h"

#include <algorithm>

namespace {
constexpr std::uint32_t hu32_WAIT_MS = 100U;  // bound of a blocked receive
constexpr std::uint32_t hu32_IDLE_MS = 2U;    // worker's sleep on an empty queue
}

// The worker is built here but not started; Start resumes it, so Stop and the destructor may meet
// a worker that never ran.
C_UdpClient::C_UdpClient(C_Dll_Error_Msgs *const opc_ErrorMsgs)
    : mpc_ErrorMsgs(opc_ErrorMsgs), mc_Worker([this](zelplat::Thread &orc_Thread) { prv_WorkerLoop(orc_Thread); }) {}

C_UdpClient::~C_UdpClient() {
  Stop();
  if (mpc_Listener != nullptr) {
    mpc_Listener->Stop();
    mpc_Listener.reset();
  }
  mc_Socket.Close();
}

std::int32_t C_UdpClient::Start(const std::vector<T_Host> &orc_Hosts, C_TCPCANRecvQueue *const opc_Queue,
                                const std::string &orc_Name, const std::uint16_t ou16_LocalPort) {
  if (orc_Hosts.empty()) {
    return hs32_ERR_NOT_CONNECTED;
  }
  // A second Start while the socket is open or the worker runs is refused, so the host list and
  // endpoints are never replaced under a running worker.
  if ((opc_Queue == nullptr) || mc_Socket.IsOpen() || mc_Worker.Resumed()) {
    return hs32_ERR_START;
  }
  try {
    mpc_Queue = opc_Queue;
    mc_Hosts = orc_Hosts;
    mc_Endpoints.clear();
    // One empty endpoint slot per host, filled on demand by prv_SendDatagram; clearing first drops
    // endpoints resolved for an earlier host list.
    mc_Endpoints.resize(mc_Hosts.size());
    mc_Name = orc_Name;
    if (!mc_Socket.Bind("0.0.0.0", ou16_LocalPort) || !mc_Socket.SetBroadcast(true)) {
      mc_Socket.Close();
      return hs32_ERR_START;
    }
    // Read once here, before the listener starts, so the listener can read the list without a
    // lock.
    mc_LocalAddresses = zelplat::GetLocalAddresses();
    mpc_Listener =
        std::make_unique<zelplat::Thread>([this](zelplat::Thread &orc_Thread) { prv_ListenLoop(orc_Thread); });
    if (!mpc_Listener->Resume()) {
      mpc_Listener.reset();
      mc_Socket.Close();
      return hs32_ERR_START;
    }
    // The listener already runs and receives on the socket, so it is stopped before the socket is
    // closed.
    if (!mc_Worker.Resume()) {
      mpc_Listener->Stop();
      mpc_Listener.reset();
      mc_Socket.Close();
      return hs32_ERR_START;
    }
  } catch (...) {
    // Reached when a copy, make_unique or a thread start throws; the listener may already be
    // running, so it is stopped before the close.
    if (mpc_Listener != nullptr) {
      mpc_Listener->Stop();
      mpc_Listener.reset();
    }
    mc_Socket.Close();
    return hs32_ERR_START;
  }
  return hs32_OK;
}

std::int32_t C_UdpClient::SendMsg(const C_TCPCANMessage &orc_Message) {
  try {
    std::lock_guard<std::mutex> c_Guard(mc_TxLock);
    mc_TxQueue.push_back(orc_Message);
  } catch (...) {
    // Out of memory: this frame is lost, like a datagram lost on the network.
  }
  // Always hs32_OK, even when the push failed.
  return hs32_OK;
}

void C_UdpClient::Stop() { mc_Worker.Stop(); }

void C_UdpClient::RequestStop() {
  mc_Worker.RequestStop();
  if (mpc_Listener != nullptr) {
    mpc_Listener->RequestStop();
  }
}

bool C_UdpClient::WaitStopped(const std::chrono::steady_clock::time_point oc_Deadline) {
  const bool q_Worker = mc_Worker.JoinUntil(oc_Deadline);
  // The worker's join runs first and its result is kept, so the listener still gets its wait even
  // when the worker missed the deadline.
  return ((mpc_Listener == nullptr) || mpc_Listener->JoinUntil(oc_Deadline)) && q_Worker;
}

void C_UdpClient::prv_WorkerLoop(zelplat::Thread &orc_Thread) {
  // With 40 frames of 15 bytes this is a 600-byte buffer on the worker's stack; frame k is written
  // at offset k times hun_FRAME_SIZE.
  std::uint8_t au8_Datagram[hun_MAX_FRAMES_PER_DATAGRAM * C_TCPCANMessage::hun_FRAME_SIZE];
  while (!orc_Thread.StopRequested()) {
    std::size_t un_Frames = 0U;
    {
      std::lock_guard<std::mutex> c_Guard(mc_TxLock);
      // At most 40 frames per pass: a queue of 100 frames leaves as datagrams of 40, 40 and 20 on
      // three passes.
      while (!mc_TxQueue.empty() && (un_Frames < hun_MAX_FRAMES_PER_DATAGRAM)) {
        mc_TxQueue.front().GetAsBuffer(&au8_Datagram[un_Frames * C_TCPCANMessage::hun_FRAME_SIZE]);
        mc_TxQueue.pop_front();
        ++un_Frames;
      }
    }
    if (un_Frames == 0U) {
      (void)orc_Thread.SleepUnlessStopped(hu32_IDLE_MS);
      continue;
    }
    // Sent after the lock is released, so SendMsg never waits on the network.
    prv_SendDatagram(au8_Datagram, un_Frames * C_TCPCANMessage::hun_FRAME_SIZE, orc_Thread);
  }
}

void C_UdpClient::prv_SendDatagram(const std::uint8_t *const opu8_Data, const std::size_t oun_Size,
                                   const zelplat::Thread &orc_Thread) {
  for (std::size_t un_Index = 0U; un_Index < mc_Hosts.size(); ++un_Index) {
    std::unique_ptr<zelplat::Endpoint> &rpc_Endpoint = mc_Endpoints[un_Index];
    // A host whose look-up failed stays null and is tried again with the next datagram.
    if (rpc_Endpoint == nullptr) {
      zelplat::Endpoint c_Endpoint;
      // A stop ends the wait for the name server at once.
      if (!zelplat::Resolve(mc_Hosts[un_Index].c_Host, mc_Hosts[un_Index].u16_Port, c_Endpoint,
                            [&orc_Thread] { return orc_Thread.StopRequested(); })) {
        continue;  // not resolvable now: this host misses this datagram
      }
      try {
        rpc_Endpoint = std::make_unique<zelplat::Endpoint>(c_Endpoint);
      } catch (...) {
        continue;
      }
    }
    (void)mc_Socket.SendTo(opu8_Data, oun_Size, *rpc_Endpoint);
  }
}

void C_UdpClient::prv_ListenLoop(zelplat::Thread &orc_Thread) {
  std::vector<std::uint8_t> c_Buffer(zelplat::UdpSocket::kMaxDatagram);
  while (!orc_Thread.StopRequested()) {
    std::size_t un_Got = 0U;
    zelplat::Endpoint c_From;
    const zelplat::NetStatus e_Status =
        mc_Socket.ReceiveFrom(c_Buffer.data(), c_Buffer.size(), hu32_WAIT_MS, un_Got, c_From);
    if (e_Status != zelplat::NetStatus::kOk) {
      // A timeout loops straight back so the stop request is checked every 100 ms.
      if (e_Status != zelplat::NetStatus::kTimeout) {
        (void)orc_Thread.SleepUnlessStopped(hu32_WAIT_MS);  // a failing socket must not spin
      }
      continue;
    }
    // Compared as text against the addresses collected in Start.
    const std::string c_Sender = zelplat::AddressText(c_From.address);
    if (std::find(mc_LocalAddresses.begin(), mc_LocalAddresses.end(), c_Sender) != mc_LocalAddresses.end()) {
      continue;  // our own datagram (a broadcast of ours, or another program on this PC)
    }
    // Whole frames from the start; a shorter remainder is dropped.
    (void)mpc_Queue->AppendFrames(c_Buffer.data(), un_Got);
  }
}
