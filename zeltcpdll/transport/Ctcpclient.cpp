/*
 * Connecting side of the direct TCP mode. Connect opens one zelplat::TcpConnection per host and
 * gives each its own C_TcpClientRecvThread, which pumps whole 15-byte frames into the shared
 * receive queue. SendMsg, on the host's thread, writes each frame to every live connection under
 * one shared deadline and drops any host whose write fails. Dropping a host always stops and joins
 * its thread before its connection is closed, and the connected flag (own or borrowed) falls once
 * no connection is up.
 */
#include "transport/Ctcpclient.h"

#include <cstdio>

#include "report/Cdllerrormsgs.h"
#include "zelplat/clock.h"
#include "zelplat/msgbox.h"

namespace {
// Each PumpFrames call waits at most 100 ms, so a stop request or expired deadline is noticed
// within about that time.
constexpr std::uint32_t hu32_WAIT_MS = 100U;  // bound of a blocked read
}

// ---- C_TcpClientRecvThread

C_TcpClientRecvThread::C_TcpClientRecvThread()
    : mc_Thread([this](zelplat::Thread &orc_Thread) { prv_Execute(orc_Thread); }) {}

C_TcpClientRecvThread::~C_TcpClientRecvThread() { Stop(); }

std::int32_t C_TcpClientRecvThread::Start(zelplat::TcpConnection *const opc_Connection,
                                          C_TCPCANRecvQueue *const opc_Queue, const std::uint64_t ou64_TimeoutMs) {
  // A thread that is already running cannot be restarted; the call fails without changing any
  // field.
  if (mc_Thread.Resumed()) {
    return hs32_ERR_START;
  }
  mpc_Connection = opc_Connection;
  mpc_Queue = opc_Queue;
  mu64_TimeoutMs = ou64_TimeoutMs;
  // The first time-out window counts from Start. With a 1000 ms time-out, a thread started at tick
  // 5000 ends on the first empty pump after tick 6000 if no frame came.
  mu64_Deadline = zelplat::TickCountMs() + ou64_TimeoutMs;
  if ((opc_Connection == nullptr) || (opc_Queue == nullptr)) {
    return hs32_ERR_START;
  }
  mq_Running.store(true);
  if (!mc_Thread.Resume()) {
    mq_Running.store(false);
    return hs32_ERR_START;
  }
  return hs32_OK;
}

void C_TcpClientRecvThread::Stop() { mc_Thread.Stop(); }

void C_TcpClientRecvThread::prv_Execute(zelplat::Thread &orc_Thread) {
  // Whole frames already buffered (the gateway link's first frames may have come behind its last
  // line) are taken even when the connection has closed since.
  while (!orc_Thread.StopRequested() &&
         (mpc_Connection->Connected() || (mpc_Connection->InputSize() >= C_TCPCANMessage::hun_FRAME_SIZE))) {
    // The return value counts the frames taken. Only a non-zero count moves the deadline forward.
    const bool q_Received = PumpFrames(*mpc_Connection, *mpc_Queue, hu32_WAIT_MS) > 0U;
    if (mu64_TimeoutMs == 0U) {
      // Time-out 0 never ends the loop; only a stop request or a closed, drained connection do.
      continue;
    }
    const std::uint64_t u64_Now = zelplat::TickCountMs();
    if (q_Received) {
      mu64_Deadline = u64_Now + mu64_TimeoutMs;
    } else if (u64_Now > mu64_Deadline) {
      break;
    }
  }
  // Set on every exit path, so GetRunning reads false once the body has ended, whatever the
  // reason.
  mq_Running.store(false);
}

// ---- C_TcpClient

C_TcpClient::C_TcpClient(C_Dll_Error_Msgs *const opc_ErrorMsgs, std::atomic<bool> *const opq_Connected)
    : mpc_ErrorMsgs(opc_ErrorMsgs), mrq_Connected((opq_Connected != nullptr) ? *opq_Connected : mq_OwnConnected) {
  // Clears the flag even when it belongs to the driver, so a new client never starts out showing a
  // stale connection.
  mrq_Connected.store(false);
}

C_TcpClient::~C_TcpClient() { (void)DisconnectAll(); }

void C_TcpClient::prv_Report(const char *const opcn_Format, const T_TCPClient &orc_Entry) const {
  if (mpc_ErrorMsgs == nullptr) {
    return;
  }
  // The host text is at most what the INI reader keeps (2047 characters).
  std::vector<char> c_Text(orc_Entry.c_Host.size() + 64U);
  (void)std::snprintf(c_Text.data(), c_Text.size(), opcn_Format, orc_Entry.c_Host.c_str(),
                      static_cast<int>(orc_Entry.u16_Port));
  mpc_ErrorMsgs->Show(c_Text.data(), mc_Name, zelplat::kMbOk);
}

std::int32_t C_TcpClient::Connect(const std::vector<T_Host> *const opc_Hosts, C_TCPCANRecvQueue *const opc_Queue,
                                  const std::string &orc_Name) {
  mpc_Queue = opc_Queue;
  mc_Name = orc_Name;
  // A second Connect first drops every existing host, so the list never mixes old and new
  // connections.
  if (!mc_Connections.empty()) {
    (void)DisconnectAll();
  }
  if ((opc_Hosts == nullptr) || opc_Hosts->empty()) {
    return hs32_ERR_NOT_CONNECTED;
  }
  for (const T_Host &rc_Host : *opc_Hosts) {
    T_TCPClient c_Entry;
    c_Entry.c_Host = rc_Host.c_Host;
    c_Entry.u16_Port = rc_Host.u16_Port;
    try {
      c_Entry.pc_Client = std::make_unique<zelplat::TcpConnection>();
      c_Entry.pc_RecvThread = std::make_unique<C_TcpClientRecvThread>();
    } catch (...) {
      prv_Report("Could not connect to host %s::%i!", c_Entry);
      continue;
    }
    bool q_Failed = false;
    // Nagle is turned off so each 15-byte frame goes out at once. A failure here counts as a
    // failed connect.
    if (!c_Entry.pc_Client->Connect(rc_Host.c_Host, rc_Host.u16_Port, hu32_CONNECT_TIMEOUT_MS) ||
        !c_Entry.pc_Client->SetNagle(false)) {
      prv_Report("Could not connect to host %s::%i!", c_Entry);
      q_Failed = true;
    }
    // Receive threads of the direct mode get time-out 0: they run until the connection closes or a
    // stop is asked.
    if (!q_Failed && (c_Entry.pc_RecvThread->Start(c_Entry.pc_Client.get(), opc_Queue, 0U) != hs32_OK)) {
      if (mpc_ErrorMsgs != nullptr) {
        mpc_ErrorMsgs->Show("CAN_Init(): Could not create receive thread!", mc_Name, zelplat::kMbOk);
      }
      q_Failed = true;
    }
    if (q_Failed) {
      // The thread is stopped before the connection is closed. Stop leaves a thread that never
      // started alone.
      c_Entry.pc_RecvThread->Stop();
      c_Entry.pc_Client->Disconnect();
      continue;
    }
    mc_Connections.push_back(std::move(c_Entry));
  }
  if (mc_Connections.empty()) {
    return hs32_ERR_NOT_CONNECTED;
  }
  // Success needs only one host. Hosts that failed are left out of mc_Connections, so indices
  // refer only to connected ones.
  mrq_Connected.store(true);
  return hs32_OK;
}

std::int32_t C_TcpClient::SendMsg(const C_TCPCANMessage &orc_Message, const std::uint64_t ou64_DeadlineMs) {
  std::int32_t s32_Result = hs32_OK;
  std::uint8_t au8_Frame[C_TCPCANMessage::hun_FRAME_SIZE];
  orc_Message.GetAsBuffer(au8_Frame);
  for (std::uint32_t u32_Index = 0U; u32_Index < mc_Connections.size(); ++u32_Index) {
    T_TCPClient &rc_Entry = mc_Connections[u32_Index];
    if (rc_Entry.pc_Client == nullptr) {
      continue;
    }
    // The time left is taken again for each host, so every write of one call shares the same
    // deadline instead of each getting a full time-out.
    const std::uint32_t u32_Left = zelplat::MsUntil(ou64_DeadlineMs);
    // A write that breaks or does not finish in time counts as a lost host, like one found down
    // before the write.
    if (rc_Entry.pc_Client->Connected() && rc_Entry.pc_Client->Write(au8_Frame, sizeof au8_Frame, u32_Left)) {
      continue;
    }
    prv_Report("Lost connection to host %s::%i!", rc_Entry);
    (void)DisconnectHost(u32_Index);
    if (!prv_AnyHostUp()) {
      // Only a host lost during this call can turn the result into hs32_ERR_LAST_HOST_LOST.
      s32_Result = hs32_ERR_LAST_HOST_LOST;
    }
  }
  return s32_Result;
}

bool C_TcpClient::prv_AnyHostUp() const {
  for (const T_TCPClient &rc_Entry : mc_Connections) {
    if ((rc_Entry.pc_Client != nullptr) && rc_Entry.pc_Client->Connected()) {
      return true;
    }
  }
  return false;
}

std::int32_t C_TcpClient::DisconnectHost(const std::uint32_t ou32_Index) {
  if (ou32_Index >= mc_Connections.size()) {
    return hs32_ERR_INDEX;
  }
  T_TCPClient &rc_Entry = mc_Connections[ou32_Index];
  // Resetting the pointer runs the thread's destructor, which joins it, before the connection it
  // reads from is closed.
  rc_Entry.pc_RecvThread.reset();  // stops and joins the thread before the connection goes
  if (rc_Entry.pc_Client != nullptr) {
    rc_Entry.pc_Client->Disconnect();
    rc_Entry.pc_Client.reset();
  }
  if (!prv_AnyHostUp()) {
    mrq_Connected.store(false);
  }
  return hs32_OK;
}

void C_TcpClient::RequestStop() {
  for (T_TCPClient &rc_Entry : mc_Connections) {
    if (rc_Entry.pc_RecvThread != nullptr) {
      rc_Entry.pc_RecvThread->RequestStop();
    }
  }
}

bool C_TcpClient::WaitStopped(const std::chrono::steady_clock::time_point oc_Deadline) {
  bool q_Stopped = true;
  for (T_TCPClient &rc_Entry : mc_Connections) {
    if ((rc_Entry.pc_RecvThread != nullptr) && !rc_Entry.pc_RecvThread->WaitStopped(oc_Deadline)) {
      q_Stopped = false;
    }
  }
  return q_Stopped;
}

std::int32_t C_TcpClient::DisconnectAll() {
  while (!mc_Connections.empty()) {
    (void)DisconnectHost(static_cast<std::uint32_t>(mc_Connections.size() - 1U));
    mc_Connections.pop_back();
  }
  mrq_Connected.store(false);
  return hs32_OK;
}
