// fakegateway: a stand-in for a Travik gateway server or an HTTP proxy in the tests. It listens
// on 127.0.0.1 (a free port, written to the port file) and follows a script, one step a line:
//   accept                 wait for the next client (the previous one is closed)
//   await <text>           wait until <text> has arrived; what came up to its end is consumed
//   send <text>            write the bytes
//   sleep <ms>             wait
//   close                  close the client's connection
//   expect-close [ms]      wait until the client closes its connection
//   frames echo|drain [ms] 15-byte frames until the exit frame, the client's close or <ms>:
//                          echo sends every 'C' frame back, drain keeps them
//   tunnel                 proxy: connect to the host:port of the last "CONNECT" request
//                          (127.x.x.x only) and pass bytes both ways until one side closes
//   exit                   end the program
// Texts take the escapes \r \n \t \s (blank) \0 \\ and \xHH. '#' starts a comment line.
// Every byte received from a client is appended to the received file; events ("accept",
// "peer-closed", "frame <text>", "can-frames <n>", "await-timeout <text>", ...) go to the events
// file, one line each, after the milliseconds since the start.
// Usage: fakegateway --script <file> --port-file <file> [--received <file>] [--events <file>]
// Exit code: 0 the script ran to its end, 2 bad command line or script, 3 a step timed out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zelplat/sleep.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"

namespace {

using zelplat::NetStatus;

constexpr std::uint32_t hu32_STEP_LIMIT_MS = 30000U;  // longest wait of a step without its own
constexpr std::size_t hun_FRAME = 15U;
const char *const hpcn_EXIT_FRAME = "N_E_ddmd_uqxq!!";

bool Unescape(const std::string &orc_Text, std::string &orc_Out) {
  orc_Out.clear();
  for (std::size_t un_I = 0U; un_I < orc_Text.size(); ++un_I) {
    const char cn_Char = orc_Text[un_I];
    if (cn_Char != '\\') {
      orc_Out += cn_Char;
      continue;
    }
    if (++un_I >= orc_Text.size()) {
      return false;
    }
    switch (orc_Text[un_I]) {
      case 'r': orc_Out += '\r'; break;
      case 'n': orc_Out += '\n'; break;
      case 't': orc_Out += '\t'; break;
      case 's': orc_Out += ' '; break;
      case '0': orc_Out += '\0'; break;
      case '\\': orc_Out += '\\'; break;
      case 'x': {
        if ((un_I + 2U) >= orc_Text.size() + 0U) {
          return false;
        }
        const std::string c_Hex = orc_Text.substr(un_I + 1U, 2U);
        char *pcn_End = nullptr;
        const std::int32_t s32_Value = static_cast<std::int32_t>(std::strtol(c_Hex.c_str(), &pcn_End, 16));
        if ((c_Hex.size() != 2U) || (pcn_End != c_Hex.c_str() + 2)) {
          return false;
        }
        orc_Out += static_cast<char>(s32_Value);
        un_I += 2U;
        break;
      }
      default: return false;
    }
  }
  return true;
}

std::string Printable(const std::string &orc_Bytes) {
  std::string c_Text;
  for (const char cn_Char : orc_Bytes) {
    const unsigned char u8_Char = static_cast<unsigned char>(cn_Char);
    if ((u8_Char < 0x21U) || (u8_Char > 0x7EU) || (u8_Char == '\\')) {
      char acn_Hex[8];
      std::snprintf(acn_Hex, sizeof(acn_Hex), "\\x%02X", u8_Char);
      c_Text += acn_Hex;
    } else {
      c_Text += cn_Char;
    }
  }
  return c_Text;
}

class C_FakeGateway {
 public:
  C_FakeGateway(const std::string &orc_ReceivedPath, const std::string &orc_EventsPath)
      : mc_ReceivedPath(orc_ReceivedPath), mc_EventsPath(orc_EventsPath), mu64_Start(zelplat::TickCountMs()) {}

  bool Listen(const std::string &orc_PortFile) {
    if (!mc_Listener.Listen(0)) {
      return false;
    }
    // Written under another name first, so that a reader never sees half a number.
    const std::string c_Temp = orc_PortFile + ".tmp";
    {
      std::ofstream c_Out(c_Temp, std::ios::binary | std::ios::trunc);
      c_Out << mc_Listener.LocalPort() << "\n";
      if (!c_Out) {
        return false;
      }
    }
    std::remove(orc_PortFile.c_str());
    return std::rename(c_Temp.c_str(), orc_PortFile.c_str()) == 0;
  }

  // Runs one step; 0 go on, 1 the script ends here, 3 a step timed out, 2 a bad step.
  int Step(const std::string &orc_Command, const std::string &orc_Argument) {
    std::string c_Text;
    if (orc_Command == "accept") {
      return prv_Accept();
    }
    if (orc_Command == "await") {
      if (!Unescape(orc_Argument, c_Text) || c_Text.empty()) {
        return 2;
      }
      return prv_Await(c_Text);
    }
    if (orc_Command == "send") {
      if (!Unescape(orc_Argument, c_Text)) {
        return 2;
      }
      if ((mpc_Client == nullptr) || !mpc_Client->Write(c_Text.data(), c_Text.size())) {
        prv_Event("send-failed");
      }
      return 0;
    }
    if (orc_Command == "sleep") {
      zelplat::SleepMs(static_cast<std::uint32_t>(std::strtoul(orc_Argument.c_str(), nullptr, 10)));
      return 0;
    }
    if (orc_Command == "close") {
      prv_Close();
      return 0;
    }
    if (orc_Command == "expect-close") {
      return prv_ExpectClose(orc_Argument.empty()
                                 ? hu32_STEP_LIMIT_MS
                                 : static_cast<std::uint32_t>(std::strtoul(orc_Argument.c_str(), nullptr, 10)));
    }
    if (orc_Command == "frames") {
      std::istringstream c_Args(orc_Argument);
      std::string c_Mode;
      std::uint32_t u32_Ms = 0U;
      c_Args >> c_Mode >> u32_Ms;
      if ((c_Mode != "echo") && (c_Mode != "drain")) {
        return 2;
      }
      return prv_Frames(c_Mode == "echo", (u32_Ms == 0U) ? 600000U : u32_Ms);
    }
    if (orc_Command == "tunnel") {
      return prv_Tunnel();
    }
    if (orc_Command == "exit") {
      return 1;
    }
    return 2;
  }

  void Finish() { prv_Close(); }

 private:
  void prv_Event(const std::string &orc_Text) {
    std::ofstream c_Out(mc_EventsPath, std::ios::binary | std::ios::app);
    c_Out << (zelplat::TickCountMs() - mu64_Start) << " " << orc_Text << "\n";
  }

  // Takes what has arrived into the buffer (waiting up to the time-out); false when closed.
  bool prv_Fill(const std::uint32_t ou32_TimeoutMs) {
    if (mpc_Client == nullptr) {
      return false;
    }
    const NetStatus e_Status = mpc_Client->FillInput(ou32_TimeoutMs);
    const std::size_t un_Got = mpc_Client->InputSize();
    if (un_Got > 0U) {
      std::string c_Bytes(un_Got, '\0');
      mpc_Client->TakeInput(&c_Bytes[0], un_Got);
      mc_Buffer += c_Bytes;
      if (!mc_ReceivedPath.empty()) {
        std::ofstream(mc_ReceivedPath, std::ios::binary | std::ios::app) << c_Bytes;
      }
    }
    return (e_Status != NetStatus::kClosed) && (e_Status != NetStatus::kError);
  }

  int prv_Accept() {
    prv_Close();
    zelplat::TcpSocket c_Socket;
    if (mc_Listener.Accept(hu32_STEP_LIMIT_MS, c_Socket) != NetStatus::kOk) {
      prv_Event("accept-timeout");
      return 3;
    }
    mpc_Client = std::make_unique<zelplat::TcpConnection>(std::move(c_Socket));
    (void)mpc_Client->SetNagle(false);
    prv_Event("accept");
    return 0;
  }

  int prv_Await(const std::string &orc_Text) {
    const std::uint64_t u64_End = zelplat::TickCountMs() + hu32_STEP_LIMIT_MS;
    for (;;) {
      const std::size_t un_At = mc_Buffer.find(orc_Text);
      if (un_At != std::string::npos) {
        mc_LastConsumed = mc_Buffer.substr(0U, un_At + orc_Text.size());
        mc_Buffer.erase(0U, un_At + orc_Text.size());
        return 0;
      }
      if (zelplat::TickCountMs() >= u64_End) {
        prv_Event("await-timeout " + Printable(orc_Text));
        return 3;
      }
      if (!prv_Fill(50U)) {
        prv_Event("peer-closed");
        return 1;
      }
    }
  }

  int prv_ExpectClose(const std::uint32_t ou32_Ms) {
    const std::uint64_t u64_End = zelplat::TickCountMs() + ou32_Ms;
    while (prv_Fill(50U)) {
      if (zelplat::TickCountMs() >= u64_End) {
        prv_Event("still-open");
        return 3;
      }
    }
    prv_Event("peer-closed");
    return 0;
  }

  int prv_Frames(const bool oq_Echo, const std::uint32_t ou32_Ms) {
    const std::uint64_t u64_End = zelplat::TickCountMs() + ou32_Ms;
    std::uint64_t u64_CanFrames = 0U;
    int s32_Result = 0;
    for (;;) {
      std::string c_Echo;
      bool q_Exit = false;
      std::size_t un_Used = 0U;
      while (!q_Exit && ((mc_Buffer.size() - un_Used) >= hun_FRAME)) {
        const char *const pcn_Frame = mc_Buffer.data() + un_Used;
        un_Used += hun_FRAME;
        if (pcn_Frame[0] == 'C') {
          ++u64_CanFrames;
          if (oq_Echo) {
            c_Echo.append(pcn_Frame, hun_FRAME);
          }
        } else {
          const std::string c_Frame(pcn_Frame, hun_FRAME);
          prv_Event("frame " + Printable(c_Frame));
          q_Exit = (c_Frame == hpcn_EXIT_FRAME);
        }
      }
      mc_Buffer.erase(0U, un_Used);
      if (!c_Echo.empty() && !mpc_Client->Write(c_Echo.data(), c_Echo.size())) {
        prv_Event("send-failed");
      }
      if (q_Exit) {
        break;
      }
      if (zelplat::TickCountMs() >= u64_End) {
        prv_Event("frames-end");
        break;
      }
      if (!prv_Fill(20U)) {
        prv_Event("peer-closed");
        s32_Result = 1;
        break;
      }
    }
    prv_Event("can-frames " + std::to_string(u64_CanFrames));
    return s32_Result;
  }

  int prv_Tunnel() {
    // "CONNECT <host>:<port> HTTP/..."
    const std::size_t un_At = mc_LastConsumed.find("CONNECT ");
    const std::size_t un_Colon = mc_LastConsumed.find(':', un_At);
    const std::size_t un_End = mc_LastConsumed.find(' ', un_Colon);
    if ((un_At == std::string::npos) || (un_Colon == std::string::npos) || (un_End == std::string::npos)) {
      prv_Event("tunnel-no-request");
      prv_Close();
      return 0;
    }
    const std::string c_Host = mc_LastConsumed.substr(un_At + 8U, un_Colon - un_At - 8U);
    const std::uint32_t u32_Port =
        static_cast<std::uint32_t>(std::strtoul(mc_LastConsumed.substr(un_Colon + 1U).c_str(), nullptr, 10));
    zelplat::TcpConnection c_Server;
    if ((c_Host.compare(0U, 4U, "127.") != 0) ||
        !c_Server.Connect(c_Host, static_cast<std::uint16_t>(u32_Port), 2000U)) {
      prv_Event("tunnel-refused " + Printable(c_Host));
      prv_Close();
      return 0;
    }
    (void)c_Server.SetNagle(false);
    prv_Event("tunnel " + c_Host + ":" + std::to_string(u32_Port));
    bool q_Open = true;
    while (q_Open) {
      if (!mc_Buffer.empty()) {
        q_Open = c_Server.Write(mc_Buffer.data(), mc_Buffer.size());
        mc_Buffer.clear();
      }
      const bool q_ClientOpen = prv_Fill(2U);
      const NetStatus e_Status = c_Server.FillInput(2U);
      const std::size_t un_Got = c_Server.InputSize();
      if (un_Got > 0U) {
        std::string c_Bytes(un_Got, '\0');
        c_Server.TakeInput(&c_Bytes[0], un_Got);
        q_Open = q_Open && mpc_Client->Write(c_Bytes.data(), c_Bytes.size());
      }
      q_Open = q_Open && q_ClientOpen && (e_Status != NetStatus::kClosed) && (e_Status != NetStatus::kError);
    }
    if (!mc_Buffer.empty()) {
      (void)c_Server.Write(mc_Buffer.data(), mc_Buffer.size());
      mc_Buffer.clear();
    }
    prv_Event("tunnel-end");
    c_Server.Disconnect();
    prv_Close();
    return 0;
  }

  void prv_Close() {
    if (mpc_Client != nullptr) {
      mpc_Client->Disconnect();
      mpc_Client.reset();
      prv_Event("closed");
    }
    mc_Buffer.clear();
  }

  const std::string mc_ReceivedPath;
  const std::string mc_EventsPath;
  const std::uint64_t mu64_Start;
  zelplat::TcpListener mc_Listener;
  std::unique_ptr<zelplat::TcpConnection> mpc_Client;
  std::string mc_Buffer;        // received, not yet consumed
  std::string mc_LastConsumed;  // what the last await took
};

}  // namespace

int main(int argc, char **argv) {
  std::string c_Script;
  std::string c_PortFile;
  std::string c_Received;
  std::string c_Events;
  for (int s32_I = 1; (s32_I + 1) < argc; s32_I += 2) {
    const std::string c_Option = argv[s32_I];
    if (c_Option == "--script") {
      c_Script = argv[s32_I + 1];
    } else if (c_Option == "--port-file") {
      c_PortFile = argv[s32_I + 1];
    } else if (c_Option == "--received") {
      c_Received = argv[s32_I + 1];
    } else if (c_Option == "--events") {
      c_Events = argv[s32_I + 1];
    } else {
      std::fprintf(stderr, "fakegateway: unknown option %s\n", c_Option.c_str());
      return 2;
    }
  }
  std::ifstream c_In(c_Script, std::ios::binary);
  if (c_Script.empty() || c_PortFile.empty() || !c_In) {
    std::fprintf(stderr,
                 "usage: fakegateway --script <file> --port-file <file> [--received <file>] [--events <file>]\n");
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> c_Steps;
  std::string c_Line;
  while (std::getline(c_In, c_Line)) {
    if (!c_Line.empty() && (c_Line.back() == '\r')) {
      c_Line.pop_back();
    }
    if (c_Line.empty() || (c_Line[0] == '#')) {
      continue;
    }
    const std::size_t un_Blank = c_Line.find(' ');
    c_Steps.emplace_back(c_Line.substr(0U, un_Blank),
                         (un_Blank == std::string::npos) ? std::string() : c_Line.substr(un_Blank + 1U));
  }
  C_FakeGateway c_Gateway(c_Received, c_Events.empty() ? c_PortFile + ".events" : c_Events);
  if (!c_Gateway.Listen(c_PortFile)) {
    std::fprintf(stderr, "fakegateway: cannot listen or write %s\n", c_PortFile.c_str());
    return 2;
  }
  int s32_Result = 0;
  for (const auto &rc_Step : c_Steps) {
    s32_Result = c_Gateway.Step(rc_Step.first, rc_Step.second);
    if (s32_Result == 2) {
      std::fprintf(stderr, "fakegateway: bad step: %s %s\n", rc_Step.first.c_str(), rc_Step.second.c_str());
    }
    if (s32_Result != 0) {
      break;
    }
  }
  c_Gateway.Finish();
  return (s32_Result == 1) ? 0 : s32_Result;
}
