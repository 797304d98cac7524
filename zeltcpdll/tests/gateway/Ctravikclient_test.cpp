// The gateway client against the fake gateway program on 127.0.0.1: the bytes on the wire of
// every step, the device list, the link with frames both ways, its supervision, the proxy
// tunnel, and the failures of each step.
#include "gateway/Ctravikclient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/Cdllerrormsgs.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/gateway/Fakegatewayrun.h"
#include "zeltest/ports.h"

namespace {

using gatewaytest::FakeGateway;
using gatewaytest::Join;
using gatewaytest::LoginBytes;
using gatewaytest::LoginSteps;
using gatewaytest::LogoutSteps;
using gatewaytest::Script;
using looppeers::BoxRecorder;
using looppeers::MsSince;
using looppeers::WaitUntil;
using Clock = std::chrono::steady_clock;

using gatewaytest::kAlive;
using gatewaytest::kExit;

TTravikParameter Parameter(std::uint16_t ou16_Port) {
  TTravikParameter c_P;
  c_P.c_ServerAddress = "127.0.0.1";
  c_P.u16_ServerPort = ou16_Port;
  c_P.c_ProxyAddress = "127.0.0.1";
  c_P.c_GroupID = "ZEL";
  c_P.c_ClientID = "PC_42";
  c_P.c_InterfaceID = "0";
  c_P.c_DeviceType = "ZEL_CAN_DLL";
  c_P.c_ClientProgram = "zeltcp_dll";
  c_P.c_User = "user";
  c_P.c_Password = "qbnk";
  return c_P;
}

// Short time-outs for the cases that wait for one; still long enough for every answer the
// server does give to come in time on a busy machine.
T_TravikTiming Fast() {
  T_TravikTiming c_T;
  c_T.u32_ConnectMs = 2000U;
  c_T.u32_ReplyMs = 1000U;
  c_T.u32_LinkAnswerMs = 1500U;
  c_T.u32_DeviceListTotalMs = 5000U;
  return c_T;
}

std::string FrameBytes(std::uint32_t ou32_ID, std::uint8_t ou8_Fill) {
  const std::vector<std::uint8_t> c_F = looppeers::Frame(ou32_ID, ou8_Fill);
  return std::string(c_F.begin(), c_F.end());
}

// The script's text form of bytes (every byte as \xHH).
std::string Escaped(const std::string &orc_Bytes) {
  std::string c_Text;
  for (const char cn_Char : orc_Bytes) {
    char acn_Hex[8];
    std::snprintf(acn_Hex, sizeof(acn_Hex), "\\x%02X", static_cast<unsigned char>(cn_Char));
    c_Text += acn_Hex;
  }
  return c_Text;
}

// Cuts the bytes after a prefix into 15-byte frames.
std::vector<std::string> Frames(const std::string &orc_Bytes) {
  std::vector<std::string> c_Out;
  for (std::size_t un_At = 0U; (un_At + 15U) <= orc_Bytes.size(); un_At += 15U) {
    c_Out.push_back(orc_Bytes.substr(un_At, 15U));
  }
  return c_Out;
}

class TravikClientTest : public ::testing::Test {
 protected:
  zeltcptest::TempDir mc_Dir;
  BoxRecorder mc_Boxes;
  C_Dll_Error_Msgs mc_Errors{nullptr};
  C_TCPCANRecvQueue mc_Queue;
};

TEST_F(TravikClientTest, LinkCarriesFramesBothWaysThenDisconnectsWithExitFrameAndLogout) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  const std::string c_First = FrameBytes(0x123U, 0x11U);
  c_Gw.Start(Script(Join(Join(LoginSteps(), {"await send 17 connection_request\\r\\n", "send OK\\r\\n->\\s",
                                             // the first frame comes in the same write as the link answer
                                             "send connected_to 17\\r\\n" + Escaped(c_First), "frames echo"}),
                         LogoutSteps())));
  {
    C_TravikClient c_Client(&mc_Errors);
    ASSERT_EQ(c_Client.InitClient(" 17 ", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 20000U), 0);
    EXPECT_TRUE(c_Client.GetConnected());
    C_TCPCANMessage c_Got;
    ASSERT_TRUE(looppeers::TakeWithin(mc_Queue, c_Got));
    EXPECT_EQ(c_Got.u32_ID, 0x123U);
    EXPECT_EQ(c_Got.au8_Data[7], 0x11U);
    ASSERT_EQ(c_Client.SendMsg(looppeers::Message(0x456U, 0x22U)), 0);
    ASSERT_TRUE(looppeers::TakeWithin(mc_Queue, c_Got));  // echoed by the server
    EXPECT_EQ(c_Got.u32_ID, 0x456U);
    // The first alive frame leaves right after the link came up.
    EXPECT_TRUE(WaitUntil([&] { return c_Gw.HasEvent("frame " + kAlive); }, 5000));  // not a period later
    c_Client.Disconnect();
    EXPECT_FALSE(c_Client.GetConnected());
    EXPECT_EQ(c_Client.SendMsg(looppeers::Message(0x457U)), hs32_ERR_GATEWAY_SEND);
  }
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  const std::string c_Wire = c_Gw.Received();
  const std::string c_Conversation = LoginBytes("ZEL", "PC_42", "user", "qbnk") + "send 17 connection_request\r\n";
  ASSERT_EQ(c_Wire.compare(0U, c_Conversation.size(), c_Conversation), 0) << c_Wire;
  const std::string c_Tail = "logout\r\n";
  ASSERT_GE(c_Wire.size(), c_Conversation.size() + c_Tail.size());
  ASSERT_EQ(c_Wire.substr(c_Wire.size() - c_Tail.size()), c_Tail);
  const std::vector<std::string> c_Frames =
      Frames(c_Wire.substr(c_Conversation.size(), c_Wire.size() - c_Conversation.size() - c_Tail.size()));
  ASSERT_GE(c_Frames.size(), 3U);
  EXPECT_EQ(c_Frames.back(), kExit);
  EXPECT_EQ(std::count(c_Frames.begin(), c_Frames.end(), FrameBytes(0x456U, 0x22U)), 1);
  EXPECT_EQ(std::count(c_Frames.begin(), c_Frames.end(), kAlive), static_cast<long>(c_Frames.size()) - 2);
  EXPECT_TRUE(mc_Boxes.Boxes().empty());
}

TEST_F(TravikClientTest, DeviceList) {
  struct Case {
    const char *name;
    std::vector<std::string> reply;  // after "listName"
    std::int32_t result;
    std::vector<std::string> list;
    const char *box;  // "" none
  } cases[] = {
      {"two devices",
       {"send 17 Remote one\\r\\n\\s\\s23 Second\\s\\t\\r\\n\\r\\n->\\s"},
       0,
       {"17 Remote one", "23 Second"},
       ""},
      {"empty list", {"send \\r\\n->\\s"}, 0, {}, ""},
      {"error line",
       {"send 17 A\\r\\nERROR: no access\\r\\n"},
       -1,
       {"17 A"},
       "|GetDeviceListFromServer: Server response: ERROR: no access"},
      {"error line with control characters",
       {"send ERROR:\\x1b[2J\\x07bad\\tpeer\\r\\n"},
       -1,
       {},
       "|GetDeviceListFromServer: Server response: ERROR:.[2J.bad.peer"},
      {"no closing prompt", {"send 17 A\\r\\n\\r\\n"}, -1, {"17 A"}, ""},
      {"closed in the list",
       {"send 17 A\\r\\n", "close"},
       -1,
       {"17 A"},
       "|GetDeviceListFromServer: Could not read device list!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeGateway c_Gw(mc_Dir.Path(), std::string("gw_") + std::to_string(&c - cases));
    std::vector<std::string> c_Steps = Join(LoginSteps(), {"await listName\\r\\n"});
    c_Steps = Join(c_Steps, c.reply);
    const bool q_Closes = (c.reply.back() == "close");
    c_Gw.Start(Script(q_Closes ? c_Steps : Join(c_Steps, LogoutSteps())));
    std::vector<std::string> c_List = {"stale"};
    const std::size_t un_BoxesBefore = mc_Boxes.Boxes().size();
    {
      C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
      EXPECT_EQ(c_Client.GetDeviceListFromServer(Parameter(c_Gw.Port()), c_List), c.result);
    }
    EXPECT_EQ(c_List, c.list);
    const std::vector<std::string> c_Boxes = mc_Boxes.Boxes();
    if (*c.box == '\0') {
      EXPECT_EQ(c_Boxes.size(), un_BoxesBefore);
    } else {
      ASSERT_EQ(c_Boxes.size(), un_BoxesBefore + 1U);
      EXPECT_EQ(c_Boxes.back(), c.box);  // empty caption: no name given
    }
    EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
    const std::string c_Wire = c_Gw.Received();
    EXPECT_EQ(c_Wire, LoginBytes("ZEL", "PC_42", "user", "qbnk") + "listName\r\n" + (q_Closes ? "" : "logout\r\n"));
  }
}

TEST_F(TravikClientTest, HostileDeviceListIsBounded) {
  // Lines without end: the list stops at its maximum with an error, and nothing grows on.
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  std::vector<std::string> c_Steps = Join(LoginSteps(), {"await listName\\r\\n"});
  for (int s32_I = 0; s32_I < 50; ++s32_I) {
    std::string c_Lines;
    for (int s32_J = 0; s32_J < 100; ++s32_J) {
      c_Lines += "d" + std::to_string(s32_I * 100 + s32_J) + "\\sx\\r\\n";
    }
    c_Steps.push_back("send " + c_Lines);
  }
  c_Gw.Start(Script(Join(c_Steps, {"expect-close 10000"})));
  std::vector<std::string> c_List;
  C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
  EXPECT_EQ(c_Client.GetDeviceListFromServer(Parameter(c_Gw.Port()), c_List), -1);
  EXPECT_EQ(c_List.size(), C_TravikClient::hun_MAX_DEVICES);
  ASSERT_FALSE(mc_Boxes.Boxes().empty());
  EXPECT_EQ(mc_Boxes.Boxes().back(), "|GetDeviceListFromServer: More than 4096 devices in the list!");
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
}

// Each step of the login answered wrongly, slowly or not at all.
TEST_F(TravikClientTest, LoginFailuresCloseTheConnection) {
  const std::vector<std::string> c_Login = LoginSteps();
  const auto c_Upto = [&c_Login](std::size_t oun_Steps) {
    return std::vector<std::string>(c_Login.begin(), c_Login.begin() + static_cast<std::ptrdiff_t>(oun_Steps));
  };
  struct Case {
    const char *name;
    std::vector<std::string> steps;
    const char *box;  // "" none
  } cases[] = {
      // (the write of the login or the read of its answer finds the connection closed)
      {"closed at once", {"accept", "close"}, "|Exception in func prv_ConnectToServer: *"},
      {"no prompt", Join(c_Upto(2), {"send four\\r\\nlines\\r\\nand\\r\\nno prompt\\r\\n", "expect-close 10000"}),
       "|ConnectToServer: Login failed: no prompt from the TRAVIK server!"},
      {"silent server", Join(c_Upto(2), {"expect-close 10000"}),
       "|ConnectToServer: Login failed: no prompt from the TRAVIK server!"},
      {"device type refused", Join(c_Upto(5), {"send NOK\\r\\n->\\s", "expect-close 10000"}),
       "|ConnectToServer: Login refused by the TRAVIK server!"},
      {"client program answered without OK", Join(c_Upto(8), {"send ERROR\\r\\n->\\s", "expect-close 10000"}), ""},
      {"TOKEN is no OK", Join(c_Upto(11), {"send TOKEN\\r\\n->\\s", "expect-close 10000"}), ""},
      {"alive time-out never answered", Join(c_Upto(14), {"expect-close 10000"}), ""},
      {"closed after a set command", Join(c_Upto(8), {"close"}), "|Exception in func prv_ConnectToServer: *"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeGateway c_Gw(mc_Dir.Path(), std::string("gw_") + std::to_string(&c - cases));
    c_Gw.Start(Script(c.steps));
    const std::size_t un_BoxesBefore = mc_Boxes.Boxes().size();
    C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
    const auto c_Start = Clock::now();
    EXPECT_EQ(c_Client.ConnectToServer(Parameter(c_Gw.Port())), -1);
    // At most the four ignored lines and the prompt wait their time-out, not the long ones.
    EXPECT_LT(MsSince(c_Start), 5 * static_cast<std::int64_t>(Fast().u32_ReplyMs) + 3000);
    const std::vector<std::string> c_Boxes = mc_Boxes.Boxes();
    if (*c.box == '\0') {
      EXPECT_EQ(c_Boxes.size(), un_BoxesBefore);
    } else {
      ASSERT_EQ(c_Boxes.size(), un_BoxesBefore + 1U);
      const std::string c_Box = c.box;
      if (c_Box.back() == '*') {  // the text up to the star
        EXPECT_EQ(c_Boxes.back().substr(0U, c_Box.size() - 1U), c_Box.substr(0U, c_Box.size() - 1U));
      } else {
        EXPECT_EQ(c_Boxes.back(), c_Box);
      }
    }
    EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();  // expect-close: the client closed
  }
}

TEST_F(TravikClientTest, SilentServerWaitsOnlyItsBoundedTime) {
  // With the real time-outs: four ignored lines and the prompt, 5000 ms each.
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script({"accept", "expect-close 40000"}));
  C_TravikClient c_Client(&mc_Errors);
  const auto c_Start = Clock::now();
  EXPECT_EQ(c_Client.ConnectToServer(Parameter(c_Gw.Port())), -1);
  const std::int64_t s64_Ms = MsSince(c_Start);
  EXPECT_GE(s64_Ms, 5 * 5000 - 100);
  EXPECT_LT(s64_Ms, 5 * 5000 + 3000);
  EXPECT_EQ(c_Gw.Finish(), 0);
}

TEST_F(TravikClientTest, UnreachableServer) {
  C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
  const zeltest::RefusedTcpPort c_Refused;
  EXPECT_EQ(c_Client.ConnectToServer(Parameter(c_Refused.Port())), -1);
  ASSERT_EQ(mc_Boxes.Boxes().size(), 1U);
  EXPECT_EQ(mc_Boxes.Boxes()[0], "|ConnectToServer: Could not open connection!");
}

TEST_F(TravikClientTest, LineBreaksInTextsAreRefusedBeforeConnecting) {
  struct Case {
    const char *name;
    void (*set)(TTravikParameter &, std::string &);
    const char *box;
  } cases[] = {
      {"group", [](TTravikParameter &p, std::string &) { p.c_GroupID = "ZEL\r\nlistName"; },
       "|ConnectToServer: The group id must not contain CR, LF or NUL characters!"},
      {"user", [](TTravikParameter &p, std::string &) { p.c_User = "us\ner"; },
       "|ConnectToServer: The user name must not contain CR, LF or NUL characters!"},
      {"password", [](TTravikParameter &p, std::string &) { p.c_Password = std::string("se\0cret", 7); },
       "|ConnectToServer: The password must not contain CR, LF or NUL characters!"},
      {"client id", [](TTravikParameter &p, std::string &) { p.c_ClientID = "PC\r1"; },
       "|ConnectToServer: The client id must not contain CR, LF or NUL characters!"},
      {"server address behind a proxy",
       [](TTravikParameter &p, std::string &) {
         p.q_ProxyEnabled = true;
         p.c_ServerAddress = "127.0.0.1:1 HTTP/1.0\r\nHost: x";
       },
       "|ConnectToServer: The server address must not contain CR, LF or NUL characters!"},
      {"remote id", [](TTravikParameter &, std::string &id) { id = "1\n7"; },
       "|InitClient: The remote client id must not contain CR, LF or NUL characters!"},
      {"empty remote id", [](TTravikParameter &, std::string &id) { id = " \t "; },
       "|InitClient: Could not init connection to remote client (Client not available any more?"
       "?)!"},
  };
  looppeers::TcpHostPeer c_Server;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TTravikParameter c_P = Parameter(c_Server.Port());
    c_P.u16_ProxyPort = c_Server.Port();
    c_P.c_Password = "secret";
    std::string c_ID = "17";
    c.set(c_P, c_ID);
    const std::size_t un_BoxesBefore = mc_Boxes.Boxes().size();
    C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
    EXPECT_EQ(c_Client.InitClient(c_ID, &mc_Queue, "zeltcp", c_P, 0U), -1);
    EXPECT_EQ(c_Server.Accept(100), nullptr) << "nothing may be sent";
    const std::vector<std::string> c_Boxes = mc_Boxes.Boxes();
    ASSERT_EQ(c_Boxes.size(), un_BoxesBefore + 1U);
    EXPECT_EQ(c_Boxes.back(), std::string("zeltcp") + c.box);
    EXPECT_EQ(c_Boxes.back().find("secret"), std::string::npos);  // the password never shows
  }
}

TEST_F(TravikClientTest, LinkRequestFailures) {
  struct Case {
    const char *name;
    std::vector<std::string> answer;  // after the request
  } cases[] = {
      {"another id", {"send OK\\r\\n->\\sconnected_to 177\\r\\n"}},
      {"id as part of a token", {"send OK\\r\\n->\\sconnected_to 17a\\r\\n"}},
      {"no connected_to", {"send OK\\r\\n->\\sbusy 17\\r\\n"}},
      {"request refused", {"send NOK\\r\\n->\\s"}},
      {"no answer line", {"send OK\\r\\n->\\s"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeGateway c_Gw(mc_Dir.Path(), std::string("gw_") + std::to_string(&c - cases));
    c_Gw.Start(Script(Join(Join(Join(LoginSteps(), {"await connection_request\\r\\n"}), c.answer), LogoutSteps())));
    const std::size_t un_BoxesBefore = mc_Boxes.Boxes().size();
    C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
    EXPECT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), -1);
    EXPECT_FALSE(c_Client.GetConnected());
    const std::vector<std::string> c_Boxes = mc_Boxes.Boxes();
    ASSERT_EQ(c_Boxes.size(), un_BoxesBefore + 1U);
    EXPECT_EQ(c_Boxes.back(),
              "zeltcp|InitClient: Could not init connection to remote client (Client not available any more?"
              "?)!");
    EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
    const std::string c_Wire = c_Gw.Received();
    EXPECT_EQ(c_Wire.substr(c_Wire.size() - 8U), "logout\r\n");
  }
}

// The link's steps up to the frames, with the receive time-out the test gives.
std::vector<std::string> LinkSteps() {
  return Join(LoginSteps(), {"await connection_request\\r\\n", "send OK\\r\\n->\\sconnected_to 17\\r\\n"});
}

TEST_F(TravikClientTest, ReceiveTimeOutDisconnectsBeforeTheBreakIsReported) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(Join(LinkSteps(), {"frames drain 20000"}), LogoutSteps())));
  std::atomic<int> s32_ConnectedAtBox{-1};
  C_TravikClient c_Client(&mc_Errors);
  // Inside the fixture's recorder, and gone before the client it looks at.
  BoxRecorder c_Boxes([&](const BoxRecorder::Box &rc_Box) {
    if ((rc_Box.text == "Travik alive: Connection broken (rx timeout)!") && (rc_Box.caption == "zeltcp")) {
      s32_ConnectedAtBox = c_Client.GetConnected() ? 1 : 0;
    }
    return zelplat::kIdOk;
  });
  const auto c_Start = Clock::now();
  ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 500U), 0);
  ASSERT_TRUE(WaitUntil([&] { return s32_ConnectedAtBox.load() != -1; }, 10000));
  EXPECT_EQ(s32_ConnectedAtBox.load(), 0) << "the link must be down before the box";
  EXPECT_GE(MsSince(c_Start), 500);
  EXPECT_FALSE(c_Client.GetConnected());
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_TRUE(c_Gw.HasEvent("frame " + kExit)) << c_Gw.Events();
  const std::string c_Wire = c_Gw.Received();
  EXPECT_EQ(c_Wire.substr(c_Wire.size() - 23U), kExit + "logout\r\n");
  EXPECT_EQ(c_Client.SendMsg(looppeers::Message(1U)), hs32_ERR_GATEWAY_SEND);
}

// The server takes the frames for ten periods: time enough for three on a busy machine. It notes
// when it read each one, which its own scheduling may delay by a while: a gap may look that
// much shorter than the period the client kept.
TEST_F(TravikClientTest, AliveFrameLeavesAtOnceThenEveryPeriod) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(Join(LinkSteps(), {"frames drain 3000"}), {"close"})));
  T_TravikTiming c_T;
  c_T.u64_AlivePeriodUs = 300000U;
  C_TravikClient c_Client(&mc_Errors, nullptr, c_T);
  ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), 0);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  const std::vector<std::int64_t> c_Times = c_Gw.EventTimes("frame " + kAlive);
  ASSERT_GE(c_Times.size(), 3U) << c_Gw.Events();
  EXPECT_LE(c_Times.size(), 3000U / 300U + 2U) << c_Gw.Events();
  for (std::size_t un_I = 1U; un_I < c_Times.size(); ++un_I) {
    EXPECT_GE(c_Times[un_I] - c_Times[un_I - 1U], 300 - 100) << c_Gw.Events();
  }
  // The server closed: the link breaks, the client disconnects on its own, then reports.
  EXPECT_TRUE(WaitUntil([&] { return !mc_Boxes.Boxes().empty(); }, 5000));
  EXPECT_FALSE(c_Client.GetConnected());
  EXPECT_EQ(mc_Boxes.Boxes(), std::vector<std::string>{"zeltcp|Travik alive: Connection broken (rx timeout)!"});
}

// The server stays silent until the client has gone, however long the test takes to look.
TEST_F(TravikClientTest, NoReceiveSupervisionWithTimeOutZero) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(LinkSteps(), {"frames drain 30000"})));
  {
    C_TravikClient c_Client(&mc_Errors);
    ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), 0);
    EXPECT_FALSE(WaitUntil([&] { return !c_Client.GetConnected(); }, 1000));
  }
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_TRUE(c_Gw.HasEvent("peer-closed")) << c_Gw.Events();
}

TEST_F(TravikClientTest, DeletingTheLinkedClientSendsNeitherExitFrameNorLogout) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(LinkSteps(), {"frames drain 20000"})));
  auto pc_Client = std::make_unique<C_TravikClient>(&mc_Errors);
  ASSERT_EQ(pc_Client->InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 20000U), 0);
  ASSERT_TRUE(WaitUntil([&] { return c_Gw.HasEvent("frame " + kAlive); }));
  const auto c_Start = Clock::now();
  pc_Client.reset();
  EXPECT_LT(MsSince(c_Start), 2500);  // no logout that waits its 5 s for the answer
  EXPECT_EQ(c_Gw.Finish(), 0);
  EXPECT_TRUE(c_Gw.HasEvent("peer-closed"));
  EXPECT_FALSE(c_Gw.HasEvent("frame " + kExit));
  EXPECT_EQ(c_Gw.Received().find("logout"), std::string::npos);
}

TEST_F(TravikClientTest, DeletingTheClientDuringTheDisconnectStepEndsTheLogoutWaitAndShowsNoBox) {
  // The receive time-out breaks the link; the server never answers "logout", and for two
  // seconds does not even see the close (a dead path).
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(
      Script(Join(LinkSteps(), {"frames drain 20000", "await logout\\r\\n", "sleep 2000", "expect-close 20000"})));
  auto pc_Client = std::make_unique<C_TravikClient>(&mc_Errors);
  ASSERT_EQ(pc_Client->InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 500U), 0);
  ASSERT_TRUE(WaitUntil([&] { return c_Gw.Received().find(kExit + "logout\r\n") != std::string::npos; }, 10000));
  const auto c_Start = Clock::now();
  pc_Client.reset();
  const std::int64_t s64_Ms = MsSince(c_Start);
  std::printf("delete: %lld ms\n", static_cast<long long>(s64_Ms));
  EXPECT_LT(s64_Ms, 1500);                       // neither the 2 s until the server sees the close nor the answer's 5 s
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();  // the client closed
  EXPECT_TRUE(mc_Boxes.Boxes().empty());
}

// The gateway connection with one hold-up: the first alive frame's write waits up to three
// seconds, or until it is let go, as a write waits for room on a path that has stalled; the
// supervision thread holds the write lock meanwhile, with the link still up.
class C_StallingStream : public C_TravikStream {
 public:
  bool Connect(const std::string &orc_Host, std::uint16_t ou16_Port, std::uint32_t ou32_TimeoutMs,
               std::string &orc_Error) override {
    return mc_Connection.Connect(orc_Host, ou16_Port, ou32_TimeoutMs, &orc_Error) && mc_Connection.SetNagle(false);
  }
  bool Connected() const override { return mc_Connection.Connected(); }
  bool Write(const void *opv_Data, std::size_t oun_Size, std::uint32_t ou32_TimeoutMs) override {
    if ((oun_Size == kAlive.size()) && (std::memcmp(opv_Data, kAlive.data(), oun_Size) == 0)) {
      std::unique_lock<std::mutex> c_Lock(mc_Lock);
      if (!mq_Stalled) {
        mq_Stalled = true;
        mc_Changed.notify_all();
        (void)mc_Changed.wait_for(c_Lock, std::chrono::seconds(3), [this] { return mq_LetGo; });
      }
    }
    return mc_Connection.Write(opv_Data, oun_Size, ou32_TimeoutMs);
  }
  zelplat::NetStatus ReadLine(const std::string &orc_Terminator, std::uint32_t ou32_TimeoutMs,
                              std::size_t oun_MaxLength, std::string &orc_Line) override {
    return mc_Connection.ReadLine(orc_Terminator, ou32_TimeoutMs, oun_MaxLength, orc_Line);
  }
  void DiscardArrivedInput() override { mc_Connection.DiscardArrivedInput(); }
  void Shutdown() override { mc_Connection.Shutdown(); }
  void Disconnect() override { mc_Connection.Disconnect(); }
  zelplat::TcpConnection *GetTcpConnection() override { return &mc_Connection; }

  bool WaitStalled() {
    std::unique_lock<std::mutex> c_Lock(mc_Lock);
    return mc_Changed.wait_for(c_Lock, std::chrono::seconds(10), [this] { return mq_Stalled; });
  }
  void LetGo() {
    const std::lock_guard<std::mutex> c_Lock(mc_Lock);
    mq_LetGo = true;
    mc_Changed.notify_all();
  }

 private:
  zelplat::TcpConnection mc_Connection;
  std::mutex mc_Lock;
  std::condition_variable mc_Changed;
  bool mq_Stalled = false;  // guarded by mc_Lock
  bool mq_LetGo = false;    // guarded by mc_Lock
};

TEST_F(TravikClientTest, HostSendGivesUpAtItsDeadlineWhileTheSupervisionHoldsTheWriteLock) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(LinkSteps(), {"frames drain 20000"})));
  {
    auto pc_Stream = std::make_unique<C_StallingStream>();
    C_StallingStream &rc_Stream = *pc_Stream;
    C_TravikClient c_Client(&mc_Errors, nullptr, T_TravikTiming(), std::move(pc_Stream));
    ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), 0);
    ASSERT_TRUE(rc_Stream.WaitStalled());
    const auto c_Start = Clock::now();
    EXPECT_EQ(c_Client.SendMsg(looppeers::Message(0x321U), zelplat::TickCountMs() + 300U), hs32_ERR_GATEWAY_SEND);
    const std::int64_t s64_Ms = MsSince(c_Start);
    EXPECT_GE(s64_Ms, 250);
    EXPECT_LT(s64_Ms, 2500);  // not until the stall of 3 s ends
    rc_Stream.LetGo();
    // The send that gave up left the link alone: no disconnect step, and the next send goes out.
    EXPECT_TRUE(c_Client.GetConnected());
    EXPECT_EQ(c_Client.SendMsg(looppeers::Message(0x322U)), 0);
    EXPECT_TRUE(WaitUntil([&] { return c_Gw.HasEvent("frame " + kAlive); }, 5000));
  }
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_TRUE(c_Gw.HasEvent("can-frames 1")) << c_Gw.Events();  // only the second frame
  EXPECT_FALSE(c_Gw.HasEvent("frame " + kExit)) << c_Gw.Events();
}

TEST_F(TravikClientTest, HostSendWithAFarDeadlineWaitsForTheWriteLock) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(LinkSteps(), {"frames drain 20000"})));
  {
    auto pc_Stream = std::make_unique<C_StallingStream>();
    C_StallingStream &rc_Stream = *pc_Stream;
    C_TravikClient c_Client(&mc_Errors, nullptr, T_TravikTiming(), std::move(pc_Stream));
    ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), 0);
    ASSERT_TRUE(rc_Stream.WaitStalled());
    // The farthest deadline there is: the send waits while the supervision holds the lock, and
    // its frame goes out once the lock is let go.
    std::atomic<std::int32_t> s32_Result{1};
    std::thread c_Host([&] { s32_Result.store(c_Client.SendMsg(looppeers::Message(0x323U), UINT64_MAX)); });
    const bool q_ReturnedWhileHeld = WaitUntil([&] { return s32_Result.load() != 1; }, 500);
    rc_Stream.LetGo();
    c_Host.join();
    EXPECT_FALSE(q_ReturnedWhileHeld);
    EXPECT_EQ(s32_Result.load(), 0);
    EXPECT_TRUE(c_Client.GetConnected());
  }
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_TRUE(c_Gw.HasEvent("can-frames 1")) << c_Gw.Events();
}

#if defined(__linux__)
std::size_t ThreadsOfThisProcess() {
  std::size_t un_Count = 0U;
  for (const auto &rc_Entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)rc_Entry;
    ++un_Count;
  }
  return un_Count;
}

TEST_F(TravikClientTest, OnlyALinkedClientRunsThreads) {
  // The device-list calls and the setup dialog's scan make clients that never link.
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(LinkSteps(), {"frames drain 20000"})));
  std::thread([] {}).join();  // a sanitizer's helper thread starts with the first thread: before the count
  const std::size_t un_Before = ThreadsOfThisProcess();
  {
    C_TravikClient c_Client(&mc_Errors);
    EXPECT_EQ(ThreadsOfThisProcess(), un_Before);
    ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), 0);
    EXPECT_EQ(ThreadsOfThisProcess(), un_Before + 2U);  // supervision and receive
  }
  // A joined thread leaves the process's list a moment after the join.
  EXPECT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() == un_Before; }, 10000)) << ThreadsOfThisProcess();
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
}
#endif

TEST_F(TravikClientTest, Proxy) {
  struct Case {
    const char *name;
    const char *answer;
    bool accepted;
    const char *box;
  } cases[] = {
      {"established", "HTTP/1.0 200 Connection established\\r\\n\\r\\n", true, ""},
      {"2xx status", "HTTP/1.1 200 OK\\r\\nProxy-agent: fake\\r\\n\\r\\n", true, ""},
      {"refused", "HTTP/1.0 403 Forbidden\\r\\n\\r\\n", false,
       "|ConnectToServer: Proxy denied acces to TRAVIK server!"},
      {"silent", "", false, "|ConnectToServer: Could not connect to proxy!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string c_Index = std::to_string(&c - cases);
    FakeGateway c_Gw(mc_Dir.Path(), "gw_" + c_Index);
    FakeGateway c_Proxy(mc_Dir.Path(), "proxy_" + c_Index);
    c_Gw.Start(c.accepted ? Script(Join(Join(LoginSteps(), {"await listName\\r\\n", "send 5 Dev\\r\\n\\r\\n->\\s"}),
                                        LogoutSteps()))
                          : Script({"exit"}));
    std::vector<std::string> c_ProxySteps = {"accept", "await \\n\\r\\n"};
    if (*c.answer != '\0') {
      c_ProxySteps.push_back(std::string("send ") + c.answer);
    }
    c_ProxySteps.push_back(c.accepted ? "tunnel" : "expect-close 10000");
    c_Proxy.Start(Script(c_ProxySteps));
    TTravikParameter c_P = Parameter(c_Gw.Port());
    c_P.q_ProxyEnabled = true;
    c_P.u16_ProxyPort = c_Proxy.Port();
    std::vector<std::string> c_List;
    const std::size_t un_BoxesBefore = mc_Boxes.Boxes().size();
    {
      C_TravikClient c_Client(&mc_Errors, nullptr, Fast());
      EXPECT_EQ(c_Client.GetDeviceListFromServer(c_P, c_List), c.accepted ? 0 : -1);
    }
    EXPECT_EQ(c_List, c.accepted ? std::vector<std::string>{"5 Dev"} : std::vector<std::string>{});
    const std::vector<std::string> c_Boxes = mc_Boxes.Boxes();
    if (*c.box == '\0') {
      EXPECT_EQ(c_Boxes.size(), un_BoxesBefore);
    } else {
      ASSERT_EQ(c_Boxes.size(), un_BoxesBefore + 1U);
      EXPECT_EQ(c_Boxes.back(), c.box);
    }
    EXPECT_EQ(c_Proxy.Finish(), 0) << c_Proxy.Events();
    EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
    const std::string c_Request = "CONNECT 127.0.0.1:" + std::to_string(c_Gw.Port()) + " HTTP/1.0\n\r\n";
    EXPECT_EQ(c_Proxy.Received().substr(0U, c_Request.size()), c_Request);
    if (c.accepted) {
      // The proxy's empty line was discarded: the login is the next thing the server sees.
      EXPECT_EQ(c_Gw.Received(), LoginBytes("ZEL", "PC_42", "user", "qbnk") + "listName\r\nlogout\r\n");
    }
  }
}

TEST_F(TravikClientTest, HostSendsWhileTheLinkIsSupervisedAndBreaks) {
  // The host's sends, the alive frames and the receive thread at once, and the server closing
  // in the middle: the sends give 0 until the break, then -7; on the wire each frame is whole,
  // the host's in the order sent with none missing, the alive frames among them. The server
  // echoes for two seconds: time enough for both threads to send on a busy machine.
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(LinkSteps(), {"frames echo 2000", "close"})));
  T_TravikTiming c_T;
  c_T.u64_AlivePeriodUs = 5000U;
  c_T.u32_SupervisionMs = 1U;
  C_TravikClient c_Client(&mc_Errors, nullptr, c_T);
  ASSERT_EQ(c_Client.InitClient("17", &mc_Queue, "zeltcp", Parameter(c_Gw.Port()), 0U), 0);
  std::uint32_t u32_Sent = 0U;
  std::int32_t s32_Result = 0;
  const auto c_Start = Clock::now();
  while ((s32_Result == 0) && (MsSince(c_Start) < 2000 + zeltest::kBusyMachineWaitMs)) {
    s32_Result = c_Client.SendMsg(looppeers::Message(u32_Sent));
    if (s32_Result == 0) {
      ++u32_Sent;
    }
  }
  EXPECT_EQ(s32_Result, hs32_ERR_GATEWAY_SEND) << "the sends never met the break";
  EXPECT_GT(u32_Sent, 0U);
  EXPECT_TRUE(WaitUntil([&] { return !c_Client.GetConnected(); }, 5000));
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();

  const std::string c_Wire = c_Gw.Received();
  const std::string c_Conversation = LoginBytes("ZEL", "PC_42", "user", "qbnk") + "send 17 connection_request\r\n";
  ASSERT_EQ(c_Wire.compare(0U, c_Conversation.size(), c_Conversation), 0) << c_Wire.substr(0U, 200U);
  const std::vector<std::string> c_Frames = Frames(c_Wire.substr(c_Conversation.size()));
  std::uint32_t u32_Next = 0U;
  std::size_t un_Alive = 0U;
  for (std::size_t un_At = 0U; un_At < c_Frames.size(); ++un_At) {
    const std::string &rc_Frame = c_Frames[un_At];
    if (rc_Frame == kAlive) {
      ++un_Alive;
    } else if ((rc_Frame == kExit) && ((un_At + 1U) == c_Frames.size())) {
      // the client's goodbye, when the server still read it
    } else {
      ASSERT_EQ(rc_Frame, FrameBytes(u32_Next, 0U)) << "frame " << un_At << " on the wire";
      ++u32_Next;
    }
  }
  EXPECT_GT(u32_Next, 0U);
  EXPECT_LE(u32_Next, u32_Sent);
  EXPECT_GT(un_Alive, 0U) << "no alive frame among the host's";

  // The echoes, in the order the server got them.
  C_TCPCANMessage c_Got;
  std::uint32_t u32_Echoed = 0U;
  while (looppeers::TakeWithin(mc_Queue, c_Got, 0)) {
    ASSERT_EQ(c_Got.u32_ID, u32_Echoed);
    ++u32_Echoed;
  }
  EXPECT_GT(u32_Echoed, 0U);
  EXPECT_LE(u32_Echoed, u32_Next);
}

TEST(TravikTextTest, Answers) {
  struct Case {
    const char *text;
    bool ok;
  } oks[] = {
      {"OK", true},    {" OK\r\n", true}, {"\r\n[OK] done", true}, {"OK!", true},    {"NOK", false}, {"TOKEN", false},
      {"OKAY", false}, {"", false},       {"ok", false},           {"ERROR", false},
  };
  for (const Case &c : oks) {
    EXPECT_EQ(ZELTRAVIK::IsOkAnswer(c.text), c.ok) << c.text;
  }
  struct Link {
    const char *line;
    const char *id;
    bool ok;
  } links[] = {
      {"connected_to 17", "17", true},     {"connected_to 17", "1", false}, {"connected_to\t17 ", "17", true},
      {"connected_to 177", "17", false},   {"17 connected_to", "17", true}, {"connected 17", "17", false},
      {"connected_to PC_1", "PC_1", true}, {"connected_to", "", false},
  };
  for (const Link &c : links) {
    EXPECT_EQ(ZELTRAVIK::IsLinkAnswer(c.line, c.id), c.ok) << c.line << " / " << c.id;
  }
  struct Proxy {
    const char *line;
    bool ok;
  } proxies[] = {
      {"HTTP/1.0 200 Connection established", true},
      {"HTTP/1.1 200 OK", true},
      {"HTTP/1.1 204", true},
      {"HTTP/1.0 403 Forbidden", false},
      {"HTTP/1.0 2000 x", false},
      {"HTTP/1.0 20", false},
      {"FTP/1.0 200 OK", false},
      {"Connection established", true},
      {"", false},
  };
  for (const Proxy &c : proxies) {
    EXPECT_EQ(ZELTRAVIK::IsProxyAccepted(c.line), c.ok) << c.line;
  }
}

}  // namespace
