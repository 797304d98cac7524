// Gateway mode and the device-list calls through the real library, loaded by file name, against
// the fake gateway program: opening, frames both ways, the supervision tick, closing and
// unloading with the link up, and a broken link reported without keeping anyone waiting.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "driver/Ccandlltcp.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/gateway/Fakegatewayrun.h"
#include "zelplat/msgbox.h"
#include "zelplat/socket.h"
#include "zeltest/boxwatcher.h"
#if defined(_WIN32)
#include "zeltest/loaderlock.h"
#endif

namespace {

using gatewaytest::FakeGateway;
using gatewaytest::Join;
using gatewaytest::LoginSteps;
using gatewaytest::LogoutSteps;
using gatewaytest::Script;
using looppeers::MsSince;
using looppeers::WaitUntil;
using zeltest::BoxWatcher;
using zeltcptest::TempDir;
using zeltcptest::ZeltcpDll;
using Clock = std::chrono::steady_clock;

using gatewaytest::kAlive;
using gatewaytest::kExit;

std::string GatewayIni(std::uint16_t ou16_Port, const std::string &orc_Extra = "", const std::string &orc_Driver = "",
                       const bool oq_Boxes = true) {
  return std::string("[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=") + (oq_Boxes ? "1" : "0") + "\n" + orc_Driver +
         "[CHANNEL_0]\nTCP_MODE=1\nNUM_ID_RANGES=0\n"
         "TCP_SERVER_ADDR=127.0.0.1\nTCP_SERVER_PORT=" +
         std::to_string(ou16_Port) + "\nSELECTED_REMOTE_CLIENT_ID=17\nTRAVIK_USER=anna\nTRAVIK_PSWD=s3cret\n" +
         orc_Extra;
}

std::vector<std::string> LinkSteps() {
  return Join(LoginSteps(), {"await connection_request\\r\\n", "send OK\\r\\n->\\sconnected_to 17\\r\\n"});
}

// The login as the library sends it: its client id is "PC_" and a number.
const std::regex kLogin(
    "Group_ID ZEL\\r\\nClient_ID PC_[0-9]+\\r\\nInterface_ID 0\\r\\nAccount ZEL&user=anna&passw=s3cret\\r\\n\\r\\n"
    "set DeviceTyp ZEL_CAN_DLL\\r\\nset ClientPrgm zeltcp_dll\\r\\nset ExitCMD N_E_ddmd_uqxq!!\\r\\n"
    "set AliveTimeout 30\\r\\n");

T_ZELCAN_Msg_TX TxMsg(std::uint32_t ou32_ID, std::uint8_t ou8_Fill) {
  T_ZELCAN_Msg_TX t_Msg{};
  t_Msg.u32_ID = ou32_ID;
  t_Msg.u8_DLC = 8U;
  std::memset(t_Msg.au8_Data, ou8_Fill, sizeof(t_Msg.au8_Data));
  return t_Msg;
}

T_CANStatus Status(ZeltcpDll &orc_Dll) {
  T_CANStatus t_Status{};
  EXPECT_EQ(orc_Dll.CANext_Status(0U, &t_Status), 0);
  return t_Status;
}

// A folder of the test's own, the boxes answered by a watcher, the fake gateway, and the library loaded with
// a configuration whose channel 0 logs in to that gateway.
class ZeltcpGatewayTest : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string> &orc_Steps, const std::string &orc_Channel = "",
            const std::string &orc_Driver = "") {
    c_Gw.Start(Script(orc_Steps));
    c_Dir.Write("zeltcp.ini", GatewayIni(c_Gw.Port(), orc_Channel, orc_Driver));
    pc_Dll = std::make_unique<ZeltcpDll>();
    ASSERT_TRUE(pc_Dll->Loaded());
  }

  TempDir c_Dir;
  BoxWatcher c_Boxes;
  FakeGateway c_Gw{c_Dir.Path(), "gw"};
  std::unique_ptr<ZeltcpDll> pc_Dll;
};

TEST_F(ZeltcpGatewayTest, OpenSendReceiveAndCloseWhileLinked) {
  ASSERT_NO_FATAL_FAILURE(Load(Join(LinkSteps(), {"frames echo 30000"})));
  ZeltcpDll &c_Dll = *pc_Dll;
  ASSERT_EQ(c_Dll.CANext_Init(0U), 0);
  T_ZELCAN_Msg_TX t_Tx = TxMsg(0x321U, 0x5AU);
  ASSERT_EQ(c_Dll.CANext_Send_Msg(0U, &t_Tx), 0);
  T_ZELCAN_Msg_RX t_Rx{};
  ASSERT_EQ(c_Dll.CANext_Read_Msg_Timeout(0U, 5000, &t_Rx), 0);
  EXPECT_EQ(t_Rx.u32_ID, 0x321U);
  EXPECT_EQ(t_Rx.au8_Data[0], 0x5AU);
  c_Dll.Pump(1100);  // one supervision tick: the link is up
  EXPECT_EQ(Status(c_Dll).as32_Words[0], 0);
  EXPECT_EQ(Status(c_Dll).as32_Words[4], 0);
  // Closing while linked sends neither the exit frame nor "logout".
  const auto c_Start = Clock::now();
  EXPECT_EQ(c_Dll.CANext_Exit(0U), 0);
  EXPECT_LT(MsSince(c_Start), 2500);  // no logout that waits its 5 s for the answer
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_TRUE(c_Gw.HasEvent("peer-closed"));
  EXPECT_FALSE(c_Gw.HasEvent("frame " + kExit));
  const std::string c_Wire = c_Gw.Received();
  std::smatch c_Match;
  ASSERT_TRUE(std::regex_search(c_Wire, c_Match, kLogin, std::regex_constants::match_continuous)) << c_Wire;
  EXPECT_EQ(c_Wire.compare(c_Match.length(0), 28U, "send 17 connection_request\r\n"), 0) << c_Wire;
  EXPECT_EQ(c_Wire.find("logout"), std::string::npos);
  EXPECT_TRUE(c_Boxes.Boxes().empty());
}

TEST_F(ZeltcpGatewayTest, ReceiveTimeOutBreaksTheLinkAndTheTickSetsLost) {
  ASSERT_NO_FATAL_FAILURE(Load(Join(Join(LinkSteps(), {"frames drain 20000"}), LogoutSteps()),
                               "TRAVIK_RX_TIMEOUT=700\n", "DEBUG_FILE_CREATE=1\n"));
  ZeltcpDll &c_Dll = *pc_Dll;
  ASSERT_EQ(c_Dll.CANext_Init(0U), 0);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();  // exit frame, logout, close
  EXPECT_TRUE(c_Gw.HasEvent("frame " + kAlive));
  EXPECT_TRUE(c_Gw.HasEvent("frame " + kExit));
  ASSERT_TRUE(WaitUntil([&] { return c_Boxes.Contains("zeltcp: Travik alive: Connection broken (rx timeout)!"); }));
  // The next supervision tick, however late a busy machine makes it.
  EXPECT_TRUE(WaitUntil(
      [&] {
        c_Dll.Pump(50);
        return Status(c_Dll).as32_Words[0] == 1;
      },
      20000));
  T_ZELCAN_Msg_TX t_Tx = TxMsg(0x1U, 0U);
  EXPECT_EQ(c_Dll.CANext_Send_Msg(0U, &t_Tx), -1);
  EXPECT_EQ(Status(c_Dll).as32_Words[4], 1);
  T_ZELCAN_Msg_RX t_Rx{};
  EXPECT_EQ(c_Dll.CANext_Read_Msg(0U, &t_Rx), -1);
  EXPECT_EQ(c_Dll.CANext_Exit(0U), 0);
  c_Dll.Unload();
  // The break in the protocol file; the password in no line. (Windows: the box keeps the library
  // and so its protocol file open a little after it was answered.)
  std::string c_Protocol;
  EXPECT_TRUE(WaitUntil(
      [&] {
        c_Protocol = c_Dir.Read("zeltcp.txt");
        return c_Protocol.find("Additional log message: Travik alive: Connection broken (rx timeout)!") !=
               std::string::npos;
      },
      10000))
      << c_Protocol;
  EXPECT_EQ(c_Protocol.find("s3cret"), std::string::npos);
}

TEST_F(ZeltcpGatewayTest, OpeningFailsWhenTheLinkIsRefused) {
  ASSERT_NO_FATAL_FAILURE(
      Load(Join(Join(LoginSteps(), {"await connection_request\\r\\n", "send NOK\\r\\n->\\s"}), LogoutSteps())));
  ZeltcpDll &c_Dll = *pc_Dll;
  EXPECT_EQ(c_Dll.CANext_Init(0U), -1);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_EQ(c_Boxes.Boxes(),
            std::vector<std::string>{"zeltcp: InitClient: Could not init connection to remote client (Client not "
                                     "available any more?"
                                     "?)!"});
  // The client stays until the next closing; a send goes nowhere and fails in the transport.
  T_ZELCAN_Msg_TX t_Tx = TxMsg(0x1U, 0U);
  EXPECT_EQ(c_Dll.CANext_Send_Msg(0U, &t_Tx), 0);
  EXPECT_EQ(Status(c_Dll).as32_Words[4], 1);
}

TEST_F(ZeltcpGatewayTest, DeviceListCalls) {
  ASSERT_NO_FATAL_FAILURE(
      Load(Join(Join(Join(LoginSteps(), {"await listName\\r\\n", "send 17 Remote one\\r\\n9 B\\r\\n\\r\\n->\\s"}),
                     LogoutSteps()),
                // the second call: the server goes away in the middle
                Join(LoginSteps(), {"await listName\\r\\n", "send 1 A\\r\\n", "close"})),
           "[CHANNEL_1]\nTCP_MODE=0\n", "DEBUG_FILE_CREATE=1\n"));
  ZeltcpDll &c_Dll = *pc_Dll;
  std::int32_t s32_Count = -5;
  std::int32_t s32_Length = -5;
  ASSERT_EQ(c_Dll.CANtcp_ReadDeviceListFromServer(0U, &s32_Count, &s32_Length), 0);
  EXPECT_EQ(s32_Count, 2);
  EXPECT_EQ(s32_Length, 14);  // "17 Remote one" and its zero
  // A buffer of the reported length, with guard bytes behind it.
  std::vector<char> c_Buffer(static_cast<std::size_t>(s32_Length) + 8U, '#');
  ASSERT_EQ(c_Dll.CANtcp_GetDeviceName(0U, 0, c_Buffer.data()), 0);
  EXPECT_STREQ(c_Buffer.data(), "17 Remote one");
  ASSERT_EQ(c_Dll.CANtcp_GetDeviceName(0U, 1, c_Buffer.data()), 0);
  EXPECT_STREQ(c_Buffer.data(), "9 B");
  EXPECT_EQ(std::string(c_Buffer.end() - 8, c_Buffer.end()), "########");
  EXPECT_EQ(c_Dll.CANtcp_GetDeviceName(0U, 2, c_Buffer.data()), -1);
  EXPECT_EQ(c_Dll.CANtcp_GetDeviceName(0U, -1, c_Buffer.data()), -1);
  EXPECT_EQ(c_Dll.CANtcp_GetDeviceName(1U, 0, c_Buffer.data()), -1);  // one list per channel
  EXPECT_EQ(c_Dll.CANtcp_GetDeviceName(2U, 0, c_Buffer.data()), -1);
  EXPECT_EQ(c_Dll.CANtcp_ReadDeviceListFromServer(2U, &s32_Count, &s32_Length), -1);
  EXPECT_TRUE(c_Boxes.Boxes().empty());

  EXPECT_EQ(c_Dll.CANtcp_ReadDeviceListFromServer(0U, &s32_Count, &s32_Length), -1);
  EXPECT_EQ(s32_Count, 0);
  EXPECT_EQ(s32_Length, 0);
  EXPECT_EQ(c_Dll.CANtcp_GetDeviceName(0U, 0, c_Buffer.data()), -1);
  // The client's own box (no caption) comes first.
  EXPECT_EQ(c_Boxes.Boxes(), (std::vector<std::string>{": GetDeviceListFromServer: Could not read device list!",
                                                       "Error: Could not read device list"}));
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  // Every call in the protocol file, the reports of the failed one before its line.
  c_Dll.Unload();
  std::vector<std::string> c_Texts;
  for (const std::string &rc_Line : zeltcptest::CrLfLines(c_Dir.Read("zeltcp.txt"))) {
    c_Texts.push_back(rc_Line.size() > 16U ? rc_Line.substr(16U) : rc_Line);
  }
  EXPECT_EQ(c_Texts, (std::vector<std::string>{
                         "ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds from system start",
                         "DLL_PROCESS_ATTACH",
                         "CANtcp_ReadDeviceListFromServer[CH0]; NoOfDevices: 2; MaxLen: 14; OK",
                         "CANtcpGetOneDeviceName[CH0]; Index: 0; DeviceName: 17 Remote one; OK",
                         "CANtcpGetOneDeviceName[CH0]; Index: 1; DeviceName: 9 B; OK",
                         "CANtcpGetOneDeviceName[CH0]; Index: 2; ERROR",
                         "CANtcpGetOneDeviceName[CH0]; Index: -1; ERROR",
                         "CANtcpGetOneDeviceName[CH1]; Index: 0; ERROR",
                         "CANtcpGetOneDeviceName[CH2]; Index: 0; ERROR",
                         "CANtcp_ReadDeviceListFromServer[CH2]; ERROR",
                         "Additional log message: GetDeviceListFromServer: Could not read device list!",
                         "Additional log message: Could not read device list",
                         "CANtcp_ReadDeviceListFromServer[CH0]; ERROR",
                         "CANtcpGetOneDeviceName[CH0]; Index: 0; ERROR",
                         "DLL_PROCESS_DETACH",
                     }));
}

// The server takes the frames for 12 s: the second alive frame comes within that even late on a
// busy machine, the third not. It notes when it read each one, which its own scheduling may
// delay by a while.
TEST_F(ZeltcpGatewayTest, AliveFrameEveryTenSeconds) {
  ASSERT_NO_FATAL_FAILURE(Load(Join(LinkSteps(), {"frames drain 12000", "close"}), "TRAVIK_RX_TIMEOUT=0\n"));
  ZeltcpDll &c_Dll = *pc_Dll;
  ASSERT_EQ(c_Dll.CANext_Init(0U), 0);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  const std::vector<std::int64_t> c_Times = c_Gw.EventTimes("frame " + kAlive);
  ASSERT_EQ(c_Times.size(), 2U) << c_Gw.Events();
  EXPECT_GE(c_Times[1] - c_Times[0], 10000 - 500) << c_Gw.Events();
  EXPECT_LE(c_Times[1] - c_Times[0], 10000 + 1500) << c_Gw.Events();
  EXPECT_EQ(c_Dll.CANext_Exit(0U), 0);
}

TEST_F(ZeltcpGatewayTest, UnloadWithTheLinkUp) {
  ASSERT_NO_FATAL_FAILURE(Load(Join(LinkSteps(), {"frames drain 30000"})));
  ZeltcpDll &c_Dll = *pc_Dll;
  ASSERT_EQ(c_Dll.CANext_Init(0U), 0);
  ASSERT_TRUE(WaitUntil([&] { return c_Gw.HasEvent("frame " + kAlive); }));
  const auto c_Start = Clock::now();
  c_Dll.Unload();
  EXPECT_LT(MsSince(c_Start), 2500);  // no logout that waits its 5 s for the answer
  EXPECT_EQ(c_Gw.Finish(), 0);
  EXPECT_TRUE(c_Gw.HasEvent("peer-closed"));
  EXPECT_FALSE(c_Gw.HasEvent("frame " + kExit));
}

// A broken link's disconnect step waits for the answer to "logout", which the server never
// gives. Closing the channel or unloading the library in that time returns at once, shows no
// box and leaves the break in the protocol file; each in a host process of its own, so that an
// unload that never returns fails instead of hanging the test.
TEST(ZeltcpGatewayCloseTest, ClosingOrUnloadingDuringTheDisconnectStepReturnsAtOnce) {
  struct Case {
    const char *pcn_How;
    bool q_Boxes;
  } at_Cases[] = {
      {"CAN_Exit", true},  {"CANext_Exit", true},  {"unload", true},
      {"CAN_Exit", false}, {"CANext_Exit", false}, {"unload", false},
  };
  TempDir c_Dir;
  for (const Case &rt_Case : at_Cases) {
    const std::string c_Name = std::string(rt_Case.pcn_How) + (rt_Case.q_Boxes ? "_boxes" : "_silent");
    SCOPED_TRACE(c_Name);
    const std::filesystem::path c_Folder = c_Dir.Path() / c_Name;
    std::filesystem::create_directories(c_Folder);
    FakeGateway c_Gw(c_Folder, "gw");
    // (A dead path: the server does not even see the close for two seconds.)
    c_Gw.Start(
        Script(Join(LinkSteps(), {"frames drain 20000", "await logout\\r\\n", "sleep 2000", "expect-close 20000"})));
    std::ofstream(c_Folder / "zeltcp.ini", std::ios::binary)
        << GatewayIni(c_Gw.Port(), "TRAVIK_RX_TIMEOUT=700\n", "DEBUG_FILE_CREATE=1\n", rt_Case.q_Boxes);
    BoxWatcher c_Boxes;
    zelcanhosttest::C_ChildProcess c_Probe;
    const std::string c_Go = (c_Folder / "go").string();
    const std::string c_Out = (c_Folder / "probe.out").string();
    const std::string c_Err = (c_Folder / "probe.err").string();
    // After an unload the probe lives a few seconds on: code of the library that still ran
    // then would end it.
    const bool q_Unload = std::string(rt_Case.pcn_How) == "unload";
    std::vector<std::string> c_Args = {zelcanhosttest::SystemPath(ZELTCP_CLOSE_PROBE_PATH), zeltcptest::DllPath(),
                                       rt_Case.pcn_How, zelcanhosttest::SystemPath(c_Go)};
    if (q_Unload) {
      c_Args.insert(c_Args.end(), {"--alive", "3000"});
    }
    ASSERT_TRUE(c_Probe.Start(c_Args, c_Folder.string(), c_Out, c_Err));
    c_Boxes.WatchProcess(c_Probe.ProcessId());
    c_Boxes.WatchStderrFile(c_Err);
    // The receive time-out broke the link; the exit frame and "logout" have gone out.
    ASSERT_TRUE(WaitUntil([&] { return c_Gw.Received().find(kExit + "logout\r\n") != std::string::npos; }, 20000))
        << c_Gw.Events() << gatewaytest::ReadFile(c_Err);
    std::ofstream(c_Go) << "go\n";
    int s32_Code = -1;
    if (!c_Probe.Wait(20000U, s32_Code)) {
      c_Probe.Kill();
      ADD_FAILURE() << rt_Case.pcn_How << " did not return";
      continue;
    }
    EXPECT_EQ(s32_Code, 0) << gatewaytest::ReadFile(c_Err);
    const std::string c_Said = gatewaytest::ReadFile(c_Out);
    const std::string c_Prefix = "\n" + std::string(rt_Case.pcn_How) + " ";
    const std::size_t un_At = c_Said.find(c_Prefix);
    ASSERT_NE(un_At, std::string::npos) << c_Said;
    const std::int64_t s64_Ms = std::stoll(c_Said.substr(un_At + c_Prefix.size()));
    if (q_Unload) {
      EXPECT_NE(c_Said.find("\nalive 3000"), std::string::npos) << c_Said << gatewaytest::ReadFile(c_Err);
    }
    std::printf("%s: %lld ms\n", c_Name.c_str(), static_cast<long long>(s64_Ms));
    EXPECT_LT(s64_Ms, 1500) << c_Said;             // neither the 2 s of the dead path nor the answer's 5 s
    EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();  // closed without waiting for the answer
    EXPECT_NE(gatewaytest::ReadFile(c_Folder / "zeltcp.txt")
                  .find("Additional log message: Travik alive: Connection broken (rx timeout)!"),
              std::string::npos);
    EXPECT_TRUE(c_Boxes.Boxes().empty()) << c_Boxes.Boxes()[0];
  }
}

// A thread that does not end within the detach's bound (here the supervision thread, held in the
// box of a broken link by a box hook of this process) is left alone: the detach gives up at its
// bound, what did stop goes with its sockets, the protocol file is closed for a next load, and
// the held thread ends later without harm; a second detach ends what was left.
TEST(ZeltcpGatewayGiveUpTest, ADetachGivesUpAtItsBoundAndReleasesWhatStopped) {
  TempDir c_Dir;
  FakeGateway c_Gw(c_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(Join(LinkSteps(), {"frames drain 20000"}), LogoutSteps())));
  std::mutex c_Lock;
  std::condition_variable c_Changed;
  bool q_Held = false;
  bool q_Released = false;
  const zelplat::MessageBoxHook c_Previous =
      zelplat::SetMessageBoxHook([&](const std::string &, const std::string &, unsigned) {
        std::unique_lock<std::mutex> c_Guard(c_Lock);
        q_Held = true;
        c_Changed.notify_all();
        c_Changed.wait_for(c_Guard, std::chrono::seconds(30), [&] { return q_Released; });
        return zelplat::kIdOk;
      });
  const auto Release = [&] {
    std::lock_guard<std::mutex> c_Guard(c_Lock);
    q_Released = true;
    c_Changed.notify_all();
  };
  std::unique_ptr<C_CANDLLTcp> pc_Driver;
  // However the test ends: the held thread let go and the hook put back before the driver goes.
  struct T_Restore {
    std::function<void()> c_Release;
    zelplat::MessageBoxHook c_Previous;
    ~T_Restore() {
      c_Release();
      (void)zelplat::SetMessageBoxHook(c_Previous);
    }
  } const c_Restore{Release, c_Previous};
  const std::uint16_t u16_Listen = zeltest::OpenOnFreePort([&](const std::uint16_t ou16_Port) {
    // Channel 1 listens beside the link of channel 0.
    c_Dir.Write("zeltcp.ini", GatewayIni(c_Gw.Port(), "TRAVIK_RX_TIMEOUT=500\n", "DEBUG_FILE_CREATE=1\n") +
                                  "[CHANNEL_1]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\n"
                                  "TCP_LISTEN_PORT=" +
                                  std::to_string(ou16_Port) + "\n");
    pc_Driver = std::make_unique<C_CANDLLTcp>("zeltcp", "zeltcp", "V1.00r2");
    if ((pc_Driver->ProcessAttach(nullptr) == 0) && (pc_Driver->CANext_Init(1U) == 0)) {
      return true;
    }
    (void)pc_Driver->ProcessDetach(false);
    pc_Driver.reset();
    return false;
  });
  ASSERT_NE(u16_Listen, 0U);
  ASSERT_EQ(pc_Driver->CANext_Init(0U), 0);
  {
    // The receive time-out breaks the link; its report is held up.
    std::unique_lock<std::mutex> c_Guard(c_Lock);
    ASSERT_TRUE(c_Changed.wait_for(c_Guard, std::chrono::seconds(20), [&] { return q_Held; }));
  }
  const auto c_Start = Clock::now();
  EXPECT_EQ(pc_Driver->ProcessDetach(false), -1);
  const std::int64_t s64_Ms = MsSince(c_Start);
  EXPECT_GE(s64_Ms, 1900);
  EXPECT_LT(s64_Ms, 4000);
  zelplat::TcpListener c_Listener;
  EXPECT_TRUE(c_Listener.Listen(u16_Listen)) << "the listening channel kept its port";
  c_Listener.Close();
  // The next driver object makes a protocol file of its own.
  {
    C_CANDLLTcp c_Next("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(c_Next.ProcessAttach(nullptr), 0);
    EXPECT_EQ(c_Next.ProcessDetach(false), 0);
  }
  const std::vector<std::string> c_Lines = zeltcptest::CrLfLines(c_Dir.Read("zeltcp.txt"));
  ASSERT_EQ(c_Lines.size(), 3U) << c_Dir.Read("zeltcp.txt");
  EXPECT_NE(c_Lines[1].find("DLL_PROCESS_ATTACH"), std::string::npos);
  EXPECT_NE(c_Lines[2].find("DLL_PROCESS_DETACH"), std::string::npos);
  Release();
  EXPECT_EQ(pc_Driver->ProcessDetach(false), 0);  // the held thread has ended meanwhile
  pc_Driver.reset();
}

#if defined(_WIN32)
// The dialog of this process with that caption: the other test programs under the same Wine
// server show boxes of the same caption at the same time.
HWND OwnBox(const char *pcn_Caption) {
  struct T_Search {
    const char *pcn_Caption;
    HWND pc_Found;
  } t_Search{pcn_Caption, nullptr};
  EnumWindows(
      [](HWND opc_Window, LPARAM osn_Search) -> BOOL {
        T_Search &rt_Search = *reinterpret_cast<T_Search *>(osn_Search);
        DWORD u32_Process = 0;
        char acn_Class[16] = {};
        char acn_Caption[64] = {};
        (void)GetWindowThreadProcessId(opc_Window, &u32_Process);
        if (u32_Process == GetCurrentProcessId() && GetClassNameA(opc_Window, acn_Class, sizeof acn_Class) > 0 &&
            std::strcmp(acn_Class, "#32770") == 0 && GetWindowTextA(opc_Window, acn_Caption, sizeof acn_Caption) >= 0 &&
            std::strcmp(acn_Caption, rt_Search.pcn_Caption) == 0) {
          rt_Search.pc_Found = opc_Window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&t_Search));
  return t_Search.pc_Found;
}

// Whether this process has a display to show boxes on (without one no box window is made).
bool HaveDisplay() {
  char acn_Value[8];
  return GetEnvironmentVariableA("DISPLAY", acn_Value, sizeof acn_Value) > 0;
}

// That dialog, once it shows within the time; null when it does not.
HWND AwaitOwnBox(const char *pcn_Caption, const std::int32_t os32_Ms) {
  HWND pc_Box = nullptr;
  (void)WaitUntil(
      [&] {
        pc_Box = OwnBox(pcn_Caption);
        return pc_Box != nullptr;
      },
      os32_Ms);
  return pc_Box;
}

// A real box, left up, for a broken link: neither closing nor unloading waits for it (they take
// milliseconds, far from the detach's 2 s give-up). The box runs only the system's code: the
// library is gone at once, the box stays until it is closed.
TEST(ZeltcpGatewayBoxTest, BoxOfABrokenLinkKeepsNobodyWaiting) {
  TempDir c_Dir;
  FakeGateway c_Gw(c_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(Join(LinkSteps(), {"frames drain 20000"}), LogoutSteps())));
  c_Dir.Write("zeltcp.ini", GatewayIni(c_Gw.Port(), "TRAVIK_RX_TIMEOUT=500\n"));
  ZeltcpDll c_Dll;
  ASSERT_EQ(c_Dll.CANext_Init(0U), 0);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();     // the link broke: exit frame and logout came
  const HWND pc_Box = AwaitOwnBox("zeltcp", 5000);  // up before the close and the unload are timed
  const auto c_Start = Clock::now();
  EXPECT_EQ(c_Dll.CANext_Exit(0U), 0);
  c_Dll.Unload();
  EXPECT_LT(MsSince(c_Start), 1000);
  if (!HaveDisplay()) {
    GTEST_SKIP() << "no display: no box window is made";
  }
  ASSERT_NE(pc_Box, nullptr) << "no box came for the broken link";
  const std::string c_Name = std::filesystem::path(zeltcptest::DllPath()).filename().string();
  EXPECT_EQ(GetModuleHandleA(c_Name.c_str()), nullptr);
  EXPECT_TRUE(IsWindow(pc_Box));
  (void)PostMessageA(pc_Box, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(pc_Box); }, 10000));
}

// The link breaks while this host holds the loader lock, as an unload that has just begun does,
// and the host unloads the library before it releases the lock: the supervision thread's box
// is made without waiting for that lock, so the unload returns at once; the box comes up after
// it, runs nothing of the library, and the host lives on.
TEST(ZeltcpGatewayBoxTest, ABoxOfABreakDuringTheUnloadWaitsForNothingItHolds) {
  TempDir c_Dir;
  FakeGateway c_Gw(c_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(Join(LinkSteps(), {"frames drain 20000"}), LogoutSteps())));
  c_Dir.Write("zeltcp.ini", GatewayIni(c_Gw.Port(), "TRAVIK_RX_TIMEOUT=700\n", "DEBUG_FILE_CREATE=1\n"));
  auto pc_Dll = std::make_unique<ZeltcpDll>();
  ASSERT_EQ(pc_Dll->CANext_Init(0U), 0);
  std::int64_t s64_UnloadMs = -1;
  bool q_Reported = false;
  {
    zeltest::LoaderLockHeld c_Lock;
    ASSERT_TRUE(c_Lock.Held());
    // The break's box follows at once on the disconnect step (exit frame, "logout").
    q_Reported = WaitUntil([&] { return c_Gw.Received().find(kExit + "logout\r\n") != std::string::npos; }, 10000);
    Sleep(300);
    const auto c_Start = Clock::now();
    pc_Dll.reset();
    s64_UnloadMs = MsSince(c_Start);
  }
  ASSERT_TRUE(q_Reported) << c_Gw.Events();
  EXPECT_LT(s64_UnloadMs, 1000);
  EXPECT_NE(c_Dir.Read("zeltcp.txt").find("Additional log message: Travik alive: Connection broken (rx timeout)!"),
            std::string::npos);
  const HWND pc_Box = AwaitOwnBox("zeltcp", 5000);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  if (!HaveDisplay()) {
    GTEST_SKIP() << "no display: no box window is made";
  }
  ASSERT_NE(pc_Box, nullptr) << "no box came for the break";
  (void)PostMessageA(pc_Box, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(pc_Box); }, 10000));
  Sleep(500);  // the box's thread has ended meanwhile
}
#endif

}  // namespace
