#include "transport/Ctcpserver.h"

#include <algorithm>

#include "report/Cdllerrormsgs.h"
#include "zelplat/clock.h"
#include "zelplat/msgbox.h"

namespace {
constexpr std::uint32_t hu32_WAIT_MS = 100U;  // bound of every blocking call of the threads
}

struct C_TcpServer::T_Peer {
  explicit T_Peer(zelplat::TcpSocket oc_Socket) : c_Connection(std::move(oc_Socket)) {}
  zelplat::TcpConnection c_Connection;
  std::unique_ptr<zelplat::Thread> pc_Thread;
};

C_TcpServer::C_TcpServer(C_Dll_Error_Msgs *const opc_ErrorMsgs, std::atomic<bool> *const opq_Connected)
    : mpc_ErrorMsgs(opc_ErrorMsgs), mrq_Connected((opq_Connected != nullptr) ? *opq_Connected : mq_OwnConnected) {
  mrq_Connected.store(false);
}

C_TcpServer::~C_TcpServer() {
  if (mpc_AcceptThread != nullptr) {
    mpc_AcceptThread->Stop();
    mpc_AcceptThread.reset();
  }
  for (const std::shared_ptr<T_Peer> &rc_Peer : mc_AllPeers) {
    rc_Peer->pc_Thread->RequestStop();
  }
  for (const std::shared_ptr<T_Peer> &rc_Peer : mc_AllPeers) {
    rc_Peer->pc_Thread->Stop();
  }
  {
    std::lock_guard<std::mutex> c_Guard(mc_PeerLock);
    mc_Peers.clear();
  }
  mc_AllPeers.clear();
  mc_Listener.Close();
}

void C_TcpServer::RequestStop() {
  if (mpc_AcceptThread != nullptr) {
    mpc_AcceptThread->RequestStop();
  }
}

bool C_TcpServer::WaitStopped(const std::chrono::steady_clock::time_point oc_Deadline) {
  // The peer list belongs to the accept thread until it has ended.
  if ((mpc_AcceptThread != nullptr) && !mpc_AcceptThread->JoinUntil(oc_Deadline)) {
    return false;
  }
  for (const std::shared_ptr<T_Peer> &rc_Peer : mc_AllPeers) {
    rc_Peer->pc_Thread->RequestStop();
  }
  bool q_Stopped = true;
  for (const std::shared_ptr<T_Peer> &rc_Peer : mc_AllPeers) {
    if (!rc_Peer->pc_Thread->JoinUntil(oc_Deadline)) {
      q_Stopped = false;
    }
  }
  return q_Stopped;
}

std::int32_t C_TcpServer::Start(const std::uint16_t ou16_Port, C_TCPCANRecvQueue *const opc_Queue,
                                const std::string &orc_Name) {
  mu16_Port = ou16_Port;
  mpc_Queue = opc_Queue;
  mc_Name = orc_Name;
  mrq_Connected.store(false);
  bool q_Ok = (opc_Queue != nullptr) && (mpc_AcceptThread == nullptr) && mc_Listener.Listen(ou16_Port);
  if (q_Ok) {
    try {
      mpc_AcceptThread =
          std::make_unique<zelplat::Thread>([this](zelplat::Thread &orc_Thread) { prv_AcceptLoop(orc_Thread); });
      q_Ok = mpc_AcceptThread->Resume();
    } catch (...) {
      q_Ok = false;
    }
    if (!q_Ok) {
      mpc_AcceptThread.reset();
      mc_Listener.Close();
    }
  }
  if (!q_Ok) {
    if (mpc_ErrorMsgs != nullptr) {
      mpc_ErrorMsgs->Show("Could not init server!", mc_Name, zelplat::kMbOk);
    }
    return hs32_ERR_START;
  }
  return hs32_OK;
}

void C_TcpServer::prv_AcceptLoop(zelplat::Thread &orc_Thread) {
  while (!orc_Thread.StopRequested()) {
    prv_ReapFinishedPeers();
    zelplat::TcpSocket c_Socket;
    const zelplat::NetStatus e_Status = mc_Listener.Accept(hu32_WAIT_MS, c_Socket);
    if (e_Status != zelplat::NetStatus::kOk) {
      if (e_Status != zelplat::NetStatus::kTimeout) {
        (void)orc_Thread.SleepUnlessStopped(hu32_WAIT_MS);  // a failing socket must not spin
      }
      continue;
    }
    if (orc_Thread.StopRequested()) {
      break;  // no peer thread once the stop is asked: the peer is turned away
    }
    try {
      std::shared_ptr<T_Peer> c_Peer = std::make_shared<T_Peer>(std::move(c_Socket));
      (void)c_Peer->c_Connection.SetNagle(false);
      T_Peer *const pc_Peer = c_Peer.get();
      c_Peer->pc_Thread =
          std::make_unique<zelplat::Thread>([this, pc_Peer](zelplat::Thread &) { prv_PeerLoop(*pc_Peer); });
      // Into the owner list first: an allocation failure after it leaves no peer in the send
      // list whose thread never runs.
      mc_AllPeers.push_back(c_Peer);
      {
        std::lock_guard<std::mutex> c_Guard(mc_PeerLock);
        mc_Peers.push_back(c_Peer);
        mrq_Connected.store(true);
      }
      if (!c_Peer->pc_Thread->Resume()) {
        // No thread for this peer: it is turned away. Its connection closes with the last
        // reference (a send on the host's thread may still hold one).
        std::lock_guard<std::mutex> c_Guard(mc_PeerLock);
        mc_Peers.erase(std::remove(mc_Peers.begin(), mc_Peers.end(), c_Peer), mc_Peers.end());
        if (mc_Peers.empty()) {
          mrq_Connected.store(false);
        }
        mc_AllPeers.pop_back();
      }
    } catch (...) {
      // Out of memory or threads: this peer is dropped, the server goes on.
    }
  }
}

void C_TcpServer::prv_PeerLoop(T_Peer &orc_Peer) {
  zelplat::TcpConnection &rc_Connection = orc_Peer.c_Connection;
  while (!orc_Peer.pc_Thread->StopRequested() && rc_Connection.Connected()) {
    (void)PumpFrames(rc_Connection, *mpc_Queue, hu32_WAIT_MS);
  }
  // The peer leaves: an incomplete last frame goes with it.
  std::lock_guard<std::mutex> c_Guard(mc_PeerLock);
  mc_Peers.erase(std::remove_if(mc_Peers.begin(), mc_Peers.end(),
                                [&orc_Peer](const std::shared_ptr<T_Peer> &orc_Other) {
                                  return orc_Other.get() == &orc_Peer;
                                }),
                 mc_Peers.end());
  if (mc_Peers.empty()) {
    mrq_Connected.store(false);
  }
}

void C_TcpServer::prv_ReapFinishedPeers() {
  for (std::size_t un_Index = 0U; un_Index < mc_AllPeers.size();) {
    if (mc_AllPeers[un_Index]->pc_Thread->Finished()) {
      (void)mc_AllPeers[un_Index]->pc_Thread->Join(hu32_WAIT_MS);
      mc_AllPeers.erase(mc_AllPeers.begin() + static_cast<std::ptrdiff_t>(un_Index));
    } else {
      ++un_Index;
    }
  }
}

std::int32_t C_TcpServer::SendMsg(const C_TCPCANMessage &orc_Message, const std::uint64_t ou64_DeadlineMs) {
  {
    std::lock_guard<std::mutex> c_Guard(mc_PeerLock);
    if (mc_Peers.empty()) {
      mrq_Connected.store(false);
      return hs32_ERR_NOT_CONNECTED;
    }
    mc_SendPeers = mc_Peers;  // keeps its storage from send to send
  }
  std::uint8_t au8_Frame[C_TCPCANMessage::hun_FRAME_SIZE];
  orc_Message.GetAsBuffer(au8_Frame);
  for (const std::shared_ptr<T_Peer> &rc_Peer : mc_SendPeers) {
    if (rc_Peer->c_Connection.Connected()) {
      const std::uint32_t u32_Left = zelplat::MsUntil(ou64_DeadlineMs);
      // A failed or late write shuts this peer's connection; its thread then sees it down.
      (void)rc_Peer->c_Connection.Write(au8_Frame, sizeof au8_Frame, u32_Left);
    }
  }
  mc_SendPeers.clear();  // a peer that has left is not held open until the next send
  return hs32_OK;
}

std::int32_t C_TcpServer::GetLocalAddresses(std::vector<std::string> &orc_Addresses) const {
  orc_Addresses = zelplat::GetLocalAddresses();
  return hs32_OK;
}
