#include "gateway/Ctravikclient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "Tgltime.h"
#include "base/Ctextrules.h"
#include "report/Cdllerrormsgs.h"
#include "zelplat/clock.h"
#include "zelplat/msgbox.h"

namespace {
using zelplat::NetStatus;

constexpr std::size_t hun_MAX_LINE = 256U;
constexpr std::size_t hun_MAX_PROXY_LINE = 1024U;
constexpr std::uint32_t hu32_STOP_POLL_MS = 50U;  // a linked client's read looks at the stop this often
const char *const hpcn_PROMPT = "->";
const char *const hpcn_OK_PROMPT = "-> ";
// (The literal is split so that "??)" is no trigraph.)
const char *const hpcn_LINK_FAILED =
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    "InitClient: Could not init connection to remote client (Client not available any more?"
    "?)!";

// An error of the connection inside a conversation step; its text never holds what was sent.
class C_TravikIoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using ZELTEXTRULES::IsBlankOrControl;
using ZELTEXTRULES::TrimBlankAndControl;

bool IsWordChar(const char ocn_Char) {
  const unsigned char u8_Char = static_cast<unsigned char>(ocn_Char);
  return (std::isalnum(u8_Char) != 0) || (u8_Char == '_');
}

// The gateway conversation on a TCP connection.
class C_TravikTcpStream : public C_TravikStream {
 public:
  bool Connect(const std::string &orc_Host, const std::uint16_t ou16_Port, const std::uint32_t ou32_TimeoutMs,
               std::string &orc_Error) override {
    if (!mc_Connection.Connect(orc_Host, ou16_Port, ou32_TimeoutMs, &orc_Error)) {
      return false;
    }
    if (!mc_Connection.SetNagle(false)) {
      orc_Error = "cannot switch Nagle's algorithm off";
      mc_Connection.Disconnect();
      return false;
    }
    return true;
  }
  bool Connected() const override { return mc_Connection.Connected(); }
  bool Write(const void *const opv_Data, const std::size_t oun_Size, const std::uint32_t ou32_TimeoutMs) override {
    return mc_Connection.Write(opv_Data, oun_Size, ou32_TimeoutMs);
  }
  NetStatus ReadLine(const std::string &orc_Terminator, const std::uint32_t ou32_TimeoutMs,
                     const std::size_t oun_MaxLength, std::string &orc_Line) override {
    return mc_Connection.ReadLine(orc_Terminator, ou32_TimeoutMs, oun_MaxLength, orc_Line);
  }
  void DiscardArrivedInput() override { mc_Connection.DiscardArrivedInput(); }
  void Shutdown() override { mc_Connection.Shutdown(); }
  void Disconnect() override { mc_Connection.Disconnect(); }
  zelplat::TcpConnection *GetTcpConnection() override { return &mc_Connection; }

 private:
  zelplat::TcpConnection mc_Connection;
};
}  // namespace

// ---- text rules

namespace ZELTRAVIK {

bool IsOkAnswer(const std::string &orc_Answer) {
  const std::string c_Text = TrimBlankAndControl(orc_Answer);
  for (std::size_t un_At = c_Text.find("OK"); un_At != std::string::npos; un_At = c_Text.find("OK", un_At + 1U)) {
    const bool q_FreeBefore = (un_At == 0U) || !IsWordChar(c_Text[un_At - 1U]);
    const bool q_FreeAfter = ((un_At + 2U) >= c_Text.size()) || !IsWordChar(c_Text[un_At + 2U]);
    if (q_FreeBefore && q_FreeAfter) {
      return true;
    }
  }
  return false;
}

bool IsLinkAnswer(const std::string &orc_Line, const std::string &orc_TrimmedID) {
  if (orc_TrimmedID.empty() || (orc_Line.find("connected_to") == std::string::npos)) {
    return false;
  }
  std::size_t un_Pos = 0U;
  while (un_Pos < orc_Line.size()) {
    while ((un_Pos < orc_Line.size()) && IsBlankOrControl(orc_Line[un_Pos])) {
      ++un_Pos;
    }
    std::size_t un_End = un_Pos;
    while ((un_End < orc_Line.size()) && !IsBlankOrControl(orc_Line[un_End])) {
      ++un_End;
    }
    if ((un_End > un_Pos) && (orc_Line.compare(un_Pos, un_End - un_Pos, orc_TrimmedID) == 0)) {
      return true;
    }
    un_Pos = un_End;
  }
  return false;
}

bool IsProxyAccepted(const std::string &orc_StatusLine) {
  if (orc_StatusLine.find("Connection established") != std::string::npos) {
    return true;
  }
  // "HTTP/<version> 2xx ..."
  if (orc_StatusLine.compare(0U, 5U, "HTTP/") != 0) {
    return false;
  }
  const std::size_t un_Code = orc_StatusLine.find(' ') + 1U;  // 0 when there is no blank
  if ((un_Code == 0U) || ((un_Code + 3U) > orc_StatusLine.size())) {
    return false;
  }
  const bool q_TwoHundreds = (orc_StatusLine[un_Code] == '2') &&
                             (std::isdigit(static_cast<unsigned char>(orc_StatusLine[un_Code + 1U])) != 0) &&
                             (std::isdigit(static_cast<unsigned char>(orc_StatusLine[un_Code + 2U])) != 0);
  return q_TwoHundreds && (((un_Code + 3U) == orc_StatusLine.size()) || IsBlankOrControl(orc_StatusLine[un_Code + 3U]));
}

bool HasLineBreakOrNul(const std::string &orc_Text) {
  return orc_Text.find_first_of(std::string("\r\n\0", 3U)) != std::string::npos;
}

}  // namespace ZELTRAVIK

// ---- C_TravikClient

C_TravikClient::C_TravikClient(C_Dll_Error_Msgs *const opc_ErrorMsgs, std::atomic<bool> *const opq_Connected,
                               const T_TravikTiming &orc_Timing, std::unique_ptr<C_TravikStream> opc_Stream)
    : mpc_Stream(std::move(opc_Stream)),
      mpc_ErrorMsgs(opc_ErrorMsgs),
      mrq_Connected((opq_Connected != nullptr) ? *opq_Connected : mq_OwnConnected),
      mc_Timing(orc_Timing),
      mc_Thread([this](zelplat::Thread &orc_Thread) { prv_Execute(orc_Thread); }) {
  if (mpc_Stream == nullptr) {
    mpc_Stream = std::make_unique<C_TravikTcpStream>();
  }
  mrq_Connected.store(false);
}

C_TravikClient::~C_TravikClient() {
  RequestStop();
  mc_Thread.Stop();
  mc_RecvThread.Stop();
  mpc_Stream->Disconnect();
}

void C_TravikClient::RequestStop() {
  // The threads' flags first: what the shutdown breaks is then taken for no break of the link.
  mc_Thread.RequestStop();
  mc_RecvThread.RequestStop();
  mpc_Stream->Shutdown();
}

bool C_TravikClient::WaitStopped(const std::chrono::steady_clock::time_point oc_Deadline) {
  const bool q_Supervision = mc_Thread.JoinUntil(oc_Deadline);
  return mc_RecvThread.WaitStopped(oc_Deadline) && q_Supervision;
}

void C_TravikClient::prv_Report(const std::string &orc_Text) const {
  if (mpc_ErrorMsgs != nullptr) {
    mpc_ErrorMsgs->Show(orc_Text, mc_Name, zelplat::kMbOk);
  }
}

void C_TravikClient::prv_WriteLine(const std::string &orc_Text) {
  const std::string c_Line = orc_Text + "\r\n";
  if (!mpc_Stream->Write(c_Line.data(), c_Line.size(), zelplat::TcpConnection::kWriteTimeoutMs)) {
    throw C_TravikIoError("Could not write to the connection");
  }
}

NetStatus C_TravikClient::prv_ReadLine(const std::string &orc_Terminator, const std::uint32_t ou32_TimeoutMs,
                                       const std::size_t oun_MaxLength, std::string &orc_Line) {
  NetStatus e_Status = NetStatus::kTimeout;
  if (!mc_Thread.Resumed()) {
    e_Status = mpc_Stream->ReadLine(orc_Terminator, ou32_TimeoutMs, oun_MaxLength, orc_Line);
  } else {
    // Linked (the logout's answer in the disconnect step): the wait looks at the stop request
    // between short slices, since not every system wakes a waiting read for the shutdown.
    const std::uint64_t u64_Deadline = zelplat::TickCountMs() + ou32_TimeoutMs;
    for (;;) {
      e_Status = mpc_Stream->ReadLine(orc_Terminator, std::min(zelplat::MsUntil(u64_Deadline), hu32_STOP_POLL_MS),
                                      oun_MaxLength, orc_Line);
      if ((e_Status != NetStatus::kTimeout) || (zelplat::TickCountMs() >= u64_Deadline)) {
        break;
      }
      if (mc_Thread.StopRequested()) {
        e_Status = NetStatus::kClosed;
        break;
      }
    }
  }
  if (e_Status == NetStatus::kClosed) {
    throw C_TravikIoError("Connection closed by the server");
  }
  if (e_Status == NetStatus::kError) {
    throw C_TravikIoError("Could not read from the connection");
  }
  return e_Status;
}

bool C_TravikClient::prv_WaitForOK() {
  std::string c_Answer;
  if (prv_ReadLine(hpcn_OK_PROMPT, mc_Timing.u32_ReplyMs, hun_MAX_LINE, c_Answer) == NetStatus::kTimeout) {
    return false;
  }
  return ZELTRAVIK::IsOkAnswer(c_Answer);
}

std::int32_t C_TravikClient::ConnectToServer(const TTravikParameter &orc_Parameter) {
  const std::int32_t s32_Result = prv_ConnectToServer(orc_Parameter);
  if (s32_Result != hs32_OK) {
    mpc_Stream->Disconnect();
  }
  return s32_Result;
}

std::int32_t C_TravikClient::prv_ConnectToServer(const TTravikParameter &orc_Parameter) {
  // Every text goes out as (part of) a line: a line break in one would be a command of its own.
  const struct {
    const std::string *pc_Text;
    const char *pcn_What;
  } at_Texts[] = {
      {&orc_Parameter.c_ServerAddress, "server address"},
      {&orc_Parameter.c_GroupID, "group id"},
      {&orc_Parameter.c_ClientID, "client id"},
      {&orc_Parameter.c_InterfaceID, "interface id"},
      {&orc_Parameter.c_DeviceType, "device type"},
      {&orc_Parameter.c_ClientProgram, "client program"},
      {&orc_Parameter.c_User, "user name"},
      {&orc_Parameter.c_Password, "password"},
  };
  for (const auto &rt_Text : at_Texts) {
    if (ZELTRAVIK::HasLineBreakOrNul(*rt_Text.pc_Text)) {
      prv_Report(std::string("ConnectToServer: The ") + rt_Text.pcn_What +
                 " must not contain CR, LF or NUL characters!");
      return hs32_ERR;
    }
  }

  // 1. Connect.
  const bool q_Proxy = orc_Parameter.q_ProxyEnabled;
  std::string c_Error;
  if (!mpc_Stream->Connect(q_Proxy ? orc_Parameter.c_ProxyAddress : orc_Parameter.c_ServerAddress,
                           q_Proxy ? orc_Parameter.u16_ProxyPort : orc_Parameter.u16_ServerPort,
                           mc_Timing.u32_ConnectMs, c_Error)) {
    prv_Report("ConnectToServer: Could not open connection!");
    return hs32_ERR;
  }
  if (!mpc_Stream->Connected()) {
    prv_Report("ConnectToServer: Connection not opened!");
    return hs32_ERR;
  }

  try {
    std::string c_Line;
    // 2. Proxy tunnel: the request ends in LF CR LF.
    if (q_Proxy) {
      prv_WriteLine("CONNECT " + orc_Parameter.c_ServerAddress + ":" + std::to_string(orc_Parameter.u16_ServerPort) +
                    " HTTP/1.0\n");
      if (prv_ReadLine("\n", mc_Timing.u32_ReplyMs, hun_MAX_PROXY_LINE, c_Line) == NetStatus::kTimeout) {
        prv_Report("ConnectToServer: Could not connect to proxy!");
        return hs32_ERR;
      }
      if (!ZELTRAVIK::IsProxyAccepted(c_Line)) {
        // sic: the text is kept as written; peers, protocol-file readers or tests compare it
        prv_Report("ConnectToServer: Proxy denied acces to TRAVIK server!");
        return hs32_ERR;
      }
      mpc_Stream->DiscardArrivedInput();
    }

    // 3. Login.
    prv_WriteLine("Group_ID " + orc_Parameter.c_GroupID);
    prv_WriteLine("Client_ID " + orc_Parameter.c_ClientID);
    prv_WriteLine("Interface_ID " + orc_Parameter.c_InterfaceID);
    prv_WriteLine("Account " + orc_Parameter.c_GroupID + "&user=" + orc_Parameter.c_User +
                  "&passw=" + orc_Parameter.c_Password);
    prv_WriteLine("");
    for (int s32_Line = 0; s32_Line < 4; ++s32_Line) {
      (void)prv_ReadLine("\n", mc_Timing.u32_ReplyMs, hun_MAX_LINE, c_Line);
    }
    if (prv_ReadLine(hpcn_PROMPT, mc_Timing.u32_ReplyMs, hun_MAX_LINE, c_Line) == NetStatus::kTimeout) {
      prv_Report("ConnectToServer: Login failed: no prompt from the TRAVIK server!");
      return hs32_ERR;
    }

    // 4. Connection settings.
    const std::string ac_Commands[] = {
        // sic: the text is kept as written; peers, protocol-file readers or tests compare it
        "set DeviceTyp " + orc_Parameter.c_DeviceType,
        "set ClientPrgm " + orc_Parameter.c_ClientProgram,
        std::string("set ExitCMD ") + hacn_EXIT_FRAME,
        "set AliveTimeout " + std::to_string(mu32_AliveTimeout),
    };
    bool q_First = true;
    for (const std::string &rc_Command : ac_Commands) {
      prv_WriteLine(rc_Command);
      if (!prv_WaitForOK()) {
        if (q_First) {
          // The server takes no command from a client whose login it has refused.
          prv_Report("ConnectToServer: Login refused by the TRAVIK server!");
        }
        return hs32_ERR;
      }
      q_First = false;
    }
  } catch (const std::exception &orc_Error) {
    prv_Report(std::string("Exception in func prv_ConnectToServer: ") + orc_Error.what() + "!");
    return hs32_ERR;
  }
  return hs32_OK;
}

std::int32_t C_TravikClient::GetDeviceListFromServer(const TTravikParameter &orc_Parameter,
                                                     std::vector<std::string> &orc_List) {
  std::int32_t s32_Result = ConnectToServer(orc_Parameter);
  if (s32_Result == hs32_OK) {
    try {
      orc_List.clear();
      prv_WriteLine("listName");
      const std::uint64_t u64_Deadline = zelplat::TickCountMs() + mc_Timing.u32_DeviceListTotalMs;
      for (;;) {
        const std::uint32_t u32_Left = zelplat::MsUntil(u64_Deadline);
        if (u32_Left == 0U) {
          throw C_TravikIoError("device list not complete in time");
        }
        const bool q_Cut = u32_Left < mc_Timing.u32_ReplyMs;
        const std::uint32_t u32_Wait = q_Cut ? u32_Left : mc_Timing.u32_ReplyMs;
        std::string c_Line;
        if (prv_ReadLine("\r\n", u32_Wait, hun_MAX_LINE, c_Line) == NetStatus::kTimeout) {
          if (q_Cut) {
            throw C_TravikIoError("device list not complete in time");
          }
          c_Line.clear();  // a time-out ends the list like an empty line
        }
        c_Line = TrimBlankAndControl(c_Line);
        if (c_Line.empty()) {
          break;
        }
        if (c_Line.find("ERROR:") != std::string::npos) {
          prv_Report("GetDeviceListFromServer: Server response: " + ZELTEXTRULES::ReplaceControlCharacters(c_Line));
          s32_Result = hs32_ERR;
          break;
        }
        if (orc_List.size() >= hun_MAX_DEVICES) {
          prv_Report("GetDeviceListFromServer: More than " + std::to_string(hun_MAX_DEVICES) + " devices in the list!");
          s32_Result = hs32_ERR;
          break;
        }
        orc_List.push_back(c_Line);
      }
      if (s32_Result == hs32_OK) {
        std::string c_Prompt;
        if (prv_ReadLine(hpcn_PROMPT, mc_Timing.u32_ReplyMs, hun_MAX_LINE, c_Prompt) == NetStatus::kTimeout) {
          s32_Result = hs32_ERR;
        }
      }
    } catch (const std::exception &) {
      prv_Report("GetDeviceListFromServer: Could not read device list!");
      s32_Result = hs32_ERR;
    }
  }
  Logout();
  return s32_Result;
}

std::int32_t C_TravikClient::prv_RequestConnection(const std::string &orc_RemoteClientID) {
  if (!mpc_Stream->Connected()) {
    return hs32_ERR;
  }
  const std::string c_ID = TrimBlankAndControl(orc_RemoteClientID);
  try {
    prv_WriteLine("send " + c_ID + " connection_request");
    if (!prv_WaitForOK()) {
      return hs32_ERR;
    }
    std::string c_Line;
    if (prv_ReadLine("\r\n", mc_Timing.u32_LinkAnswerMs, hun_MAX_LINE, c_Line) == NetStatus::kTimeout) {
      return hs32_ERR;
    }
    return ZELTRAVIK::IsLinkAnswer(c_Line, c_ID) ? hs32_OK : hs32_ERR;
  } catch (const std::exception &) {
    return hs32_ERR;
  }
}

std::int32_t C_TravikClient::InitClient(const std::string &orc_RemoteClientID, C_TCPCANRecvQueue *const opc_Queue,
                                        const std::string &orc_Name, const TTravikParameter &orc_Parameter,
                                        const std::uint64_t ou64_RxTimeoutMs) {
  mc_RemoteClientID = orc_RemoteClientID;
  mpc_Queue = opc_Queue;
  mc_Name = orc_Name;

  // Nothing is sent for a remote id that could not be asked for.
  const std::string c_ID = TrimBlankAndControl(orc_RemoteClientID);
  if (c_ID.empty()) {
    prv_Report(hpcn_LINK_FAILED);
    return hs32_ERR;
  }
  if (ZELTRAVIK::HasLineBreakOrNul(c_ID)) {
    prv_Report("InitClient: The remote client id must not contain CR, LF or NUL characters!");
    return hs32_ERR;
  }

  (void)ConnectToServer(orc_Parameter);
  if (!mpc_Stream->Connected()) {
    return hs32_ERR;
  }
  bool q_Failed = false;
  if (prv_RequestConnection(mc_RemoteClientID) != hs32_OK) {
    prv_Report(hpcn_LINK_FAILED);
    q_Failed = true;
  } else if (mc_RecvThread.Start(mpc_Stream->GetTcpConnection(), mpc_Queue, ou64_RxTimeoutMs) != hs32_OK) {
    prv_Report("InitClient: Could not create receive thread!");
    q_Failed = true;
  } else {
    // The link's threads: the supervision starts with the link, and no link goes unsupervised.
    mrq_Connected.store(true);
    if (!mc_Thread.Resume()) {
      mrq_Connected.store(false);
      prv_Report("InitClient: Could not create receive thread!");
      q_Failed = true;
    }
  }
  if (q_Failed) {
    mc_RecvThread.Stop();  // the logout's answer must have no other reader
    Logout();
    return hs32_ERR;
  }
  return hs32_OK;
}

void C_TravikClient::prv_SendExitFrame() {
  if (mpc_Stream->Connected()) {
    (void)mpc_Stream->Write(hacn_EXIT_FRAME, C_TCPCANMessage::hun_FRAME_SIZE, zelplat::TcpConnection::kWriteTimeoutMs);
  }
}

void C_TravikClient::Logout() {
  const std::lock_guard<zelplat::TimedRecursiveMutex> c_Guard(mc_WriteLock);
  try {
    if (mpc_Stream->Connected()) {
      prv_WriteLine("logout");
      (void)prv_WaitForOK();
    }
  } catch (const std::exception &) {
    // The answer does not matter.
  }
  mpc_Stream->Disconnect();
}

void C_TravikClient::Disconnect() {
  const std::lock_guard<zelplat::TimedRecursiveMutex> c_Guard(mc_WriteLock);
  mrq_Connected.store(false);
  prv_SendExitFrame();
  mc_RecvThread.Stop();  // the logout's answer must have no other reader
  Logout();
}

std::int32_t C_TravikClient::SendMsg(const C_TCPCANMessage &orc_Message, const std::uint64_t ou64_DeadlineMs) {
  // A link that is down or going down takes no frame, and the host does not wait for the lock.
  if (!mrq_Connected.load()) {
    return hs32_ERR_GATEWAY_SEND;
  }
  // Nor longer than the deadline: the holder ends a broken link itself, so a send that gives up
  // here leaves the disconnect step to it.
  std::unique_lock<zelplat::TimedRecursiveMutex> c_Guard(mc_WriteLock, std::defer_lock);
  if (!c_Guard.try_lock_for(std::chrono::milliseconds(zelplat::MsUntil(ou64_DeadlineMs)))) {
    return hs32_ERR_GATEWAY_SEND;
  }
  if (!mrq_Connected.load()) {
    return hs32_ERR_GATEWAY_SEND;
  }
  std::uint8_t au8_Frame[C_TCPCANMessage::hun_FRAME_SIZE];
  orc_Message.GetAsBuffer(au8_Frame);
  const std::uint32_t u32_Wait = zelplat::MsUntil(ou64_DeadlineMs);
  if (mpc_Stream->Connected() && mpc_Stream->Write(au8_Frame, sizeof(au8_Frame), u32_Wait)) {
    return hs32_OK;
  }
  Disconnect();
  return hs32_ERR_GATEWAY_SEND;
}

void C_TravikClient::prv_Execute(zelplat::Thread &orc_Thread) {
  std::uint64_t u64_NextAliveUs = 0U;
  while (!orc_Thread.StopRequested()) {
    if (mrq_Connected.load()) {
      const char *pcn_Break = nullptr;
      {
        const std::lock_guard<zelplat::TimedRecursiveMutex> c_Guard(mc_WriteLock);
        if (mrq_Connected.load()) {  // a send may have run the disconnect step meanwhile
          const std::uint64_t u64_NowUs = ZELTGL::TGL_GetTickCountUS();
          if (u64_NowUs > u64_NextAliveUs) {
            u64_NextAliveUs = u64_NowUs + mc_Timing.u64_AlivePeriodUs;
            if (!(mpc_Stream->Connected() && mpc_Stream->Write(hacn_ALIVE_FRAME, C_TCPCANMessage::hun_FRAME_SIZE,
                                                               zelplat::TcpConnection::kWriteTimeoutMs))) {
              pcn_Break = "Travik alive: Connection broken (alive msg tx error)!";
            }
          }
          if (!mc_RecvThread.GetRunning()) {
            pcn_Break = "Travik alive: Connection broken (rx timeout)!";
          }
          if (orc_Thread.StopRequested()) {
            pcn_Break = nullptr;  // the stop shut the connection down
          }
          if (pcn_Break != nullptr) {
            Disconnect();
          }
        }
      }
      if ((pcn_Break != nullptr) && (mpc_ErrorMsgs != nullptr)) {
        if (orc_Thread.StopRequested()) {
          mpc_ErrorMsgs->Log(pcn_Break);  // closing or unloading: nobody is left to answer a box
        } else {
          mpc_ErrorMsgs->ShowDetached(pcn_Break, mc_Name, zelplat::kMbOk);
        }
      }
    }
    (void)orc_Thread.SleepUnlessStopped(mc_Timing.u32_SupervisionMs);
  }
}
