#include "discovery/Clumesh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>

#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/discovery/Fakelumeshpeer.h"
#include "zeltest/ports.h"

namespace {

// An answer with every field the setup dialog shows.
const std::string hc_FULL =
    "MeetMeReply\nClient_ID LM-4711\nClient_Name Fake Device\nDevice_Type Lumesh 200\n"
    "APP:ctl v1.2 5020 tcp main last\n";

enum class E_Get { Field, AppCount, AppField, AppPort };

struct T_TextCase {
  const char *pcn_What;
  std::string c_Answer;
  E_Get e_Get;
  std::uint32_t u32_A;  // field or application index
  std::uint32_t u32_B;  // token index
  std::string c_Expected;
};

std::string Get(const T_TextCase &orc_Case) {
  switch (orc_Case.e_Get) {
    case E_Get::Field: return C_Lumesh::DeviceField(orc_Case.c_Answer, orc_Case.u32_A);
    case E_Get::AppCount: return std::to_string(C_Lumesh::AppCount(orc_Case.c_Answer));
    case E_Get::AppField: return C_Lumesh::AppField(orc_Case.c_Answer, orc_Case.u32_A, orc_Case.u32_B);
    default: return std::to_string(C_Lumesh::AppPort(orc_Case.c_Answer, orc_Case.u32_A));
  }
}

constexpr std::uint32_t hu32_MINUS_ONE = std::numeric_limits<std::uint32_t>::max();

TEST(LumeshText, FieldsApplicationsTokensAndPorts) {
  const std::string c_TwoApps = "MeetMeReply\nAPP:one x 1\nAPP:two y 2 z\n";
  const T_TextCase at_Cases[] = {
      {"identifier", hc_FULL, E_Get::Field, 0, 0, "LM-4711"},
      {"name of two words", hc_FULL, E_Get::Field, 1, 0, "Fake Device"},
      {"device type", hc_FULL, E_Get::Field, 2, 0, "Lumesh 200"},
      {"no Long", hc_FULL, E_Get::Field, 3, 0, ""},
      {"field index 5", hc_FULL, E_Get::Field, 5, 0, ""},
      {"field index -1", hc_FULL, E_Get::Field, hu32_MINUS_ONE, 0, ""},
      {"Long", "Long 8.6821\nLat 49.41\n", E_Get::Field, 3, 0, "8.6821"},
      {"Lat", "Long 8.6821\nLat 49.41\n", E_Get::Field, 4, 0, "49.41"},
      {"one application", hc_FULL, E_Get::AppCount, 0, 0, "1"},
      {"token 2", hc_FULL, E_Get::AppField, 0, 2, "5020"},
      {"its port", hc_FULL, E_Get::AppPort, 0, 0, "5020"},
      {"token 5 is the last word", hc_FULL, E_Get::AppField, 0, 5, "last"},
      {"token index 6", hc_FULL, E_Get::AppField, 0, 6, ""},
      {"no second application", hc_FULL, E_Get::AppField, 1, 0, ""},
      {"application index -1", hc_FULL, E_Get::AppField, hu32_MINUS_ONE, 0, ""},
      {"tag last without LF", "MeetMeReply\nClient_ID 7", E_Get::Field, 0, 0, ""},
      {"application without LF", "MeetMeReply\nAPP:a b 9", E_Get::AppCount, 0, 0, "0"},
      {"its port is 0", "MeetMeReply\nAPP:a b 9", E_Get::AppPort, 0, 0, "0"},
      {"two applications", c_TwoApps, E_Get::AppCount, 0, 0, "2"},
      {"index 1 reads the second", c_TwoApps, E_Get::AppField, 1, 0, "two"},
      {"second one's port", c_TwoApps, E_Get::AppPort, 1, 0, "2"},
      {"second one's token 3", c_TwoApps, E_Get::AppField, 1, 3, "z"},
      {"fewer tokens", c_TwoApps, E_Get::AppField, 0, 3, ""},
      {"runs of blanks, token 1", "APP:  a   b \t  7   c\n", E_Get::AppField, 0, 1, "b"},
      {"runs of blanks, token 2", "APP:  a   b \t  7   c\n", E_Get::AppField, 0, 2, "7"},
      {"runs of blanks, token 3", "APP:  a   b \t  7   c\n", E_Get::AppField, 0, 3, "c"},
      {"runs of blanks, token 4", "APP:  a   b \t  7   c\n", E_Get::AppField, 0, 4, ""},
      {"CR LF line ends", "Client_Name \t Dev 1\r\n", E_Get::Field, 1, 0, "Dev 1"},
      {"tag inside a word", "XClient_IDY 5\n", E_Get::Field, 0, 0, "Y 5"},
      {"tags are case-sensitive", "client_id 5\n", E_Get::Field, 0, 0, ""},
      {"bytes kept as received", std::string("Client_ID a\0\xE4z\n", 15), E_Get::Field, 0, 0,
       std::string("a\0\xE4z", 4)},
      {"count stops at an empty value", "APP:a 1 2\nAPP:   \nAPP:c 3 4\n", E_Get::AppCount, 0, 0, "1"},
      {"a later one is still read", "APP:a 1 2\nAPP:   \nAPP:c 3 4\n", E_Get::AppField, 2, 0, "c"},
      {"two tags on one line", "APP:a APP:b 1 2\n", E_Get::AppCount, 0, 0, "2"},
      {"the first value runs on", "APP:a APP:b 1 2\n", E_Get::AppField, 0, 1, "APP:b"},
      {"tag at the very end", "APP:a 1 2\nAPP:", E_Get::AppCount, 0, 0, "1"},
      {"hexadecimal port", "APP:a b 0x50\n", E_Get::AppPort, 0, 0, "0"},
      {"port with letters", "APP:a b 12ab\n", E_Get::AppPort, 0, 0, "0"},
      {"port with a plus", "APP:a b +80\n", E_Get::AppPort, 0, 0, "80"},
      {"port above 16 bits", "APP:a b 70000\n", E_Get::AppPort, 0, 0, "4464"},
      {"negative port", "APP:a b -1\n", E_Get::AppPort, 0, 0, "65535"},
      {"negative, low 16 bits", "APP:a b -65456\n", E_Get::AppPort, 0, 0, "80"},
      {"beyond 32 bits", "APP:a b 4294967376\n", E_Get::AppPort, 0, 0, "0"},
      {"a sign alone", "APP:a b -\n", E_Get::AppPort, 0, 0, "0"},
  };
  for (const T_TextCase &rc_Case : at_Cases) {
    EXPECT_EQ(Get(rc_Case), rc_Case.c_Expected) << rc_Case.pcn_What;
  }
}

// Many tags on one long line and many lines: the count is right and takes no rescans.
TEST(LumeshText, ManyApplicationTagsInOneAnswer) {
  std::string c_OneLine;
  std::string c_Lines;
  for (int s32_Index = 0; s32_Index < 16000; ++s32_Index) {
    c_OneLine += "APP:";
    c_Lines += "APP:x 1 " + std::to_string(s32_Index) + "\n";
  }
  const std::string c_Shared = c_OneLine + " name 5020 x v1 can\n";
  c_OneLine += "z\n";
  EXPECT_EQ(C_Lumesh::AppCount(c_OneLine), 16000);
  EXPECT_EQ(C_Lumesh::AppCount(c_Lines), 16000);
  EXPECT_EQ(C_Lumesh::AppPort(c_Lines, 15999), 15999);
  EXPECT_EQ(C_Lumesh::AppField(c_OneLine, 15999, 0), "z");

  std::vector<C_Lumesh::T_App> c_Apps;
  C_Lumesh::Apps(c_Shared, c_Apps);
  ASSERT_EQ(c_Apps.size(), 16000U);
  EXPECT_EQ(c_Apps[0].ac_Tokens[0].size(), 15999U * 4U);
  for (const std::size_t un_App : {std::size_t{0U}, std::size_t{7777U}, std::size_t{15998U}}) {
    EXPECT_EQ(c_Apps[un_App].ac_Tokens[1], "name") << un_App;
    EXPECT_EQ(c_Apps[un_App].ac_Tokens[5], "can") << un_App;
  }
  EXPECT_EQ(c_Apps[15999].ac_Tokens[0], "name");  // the last tag's value is the rest alone
  EXPECT_EQ(c_Apps[15999].ac_Tokens[4], "can");
  C_Lumesh::Apps(c_Lines, c_Apps);
  ASSERT_EQ(c_Apps.size(), 16000U);
  EXPECT_EQ(c_Apps[15999].ac_Tokens[2], "15999");
}

// The applications read in one pass are those the count counts, with the tokens the
// per-application getter gives: for answers like those of the table above, for tags that share
// a line, and for many answers made of pieces that meet at every kind of boundary.
TEST(LumeshText, OnePassGivesWhatThePerApplicationGetterGives) {
  std::vector<std::string> c_Answers = {
      hc_FULL,
      "MeetMeReply\nAPP:one x 1\nAPP:two y 2 z\n",
      "APP:  a   b \t  7   c\n",
      "APP:a 1 2\nAPP:   \nAPP:c 3 4\n",
      "APP:a APP:b 1 2\n",
      "APP:a 1 2\nAPP:",
      "APP:a b 9",
      "APP:x\tAPP: \tAPP:y z\r\nAPP:APP:APP:\n",
      "APP:p APP:q\t APP:r s t u v w x y\n APP: tail\n",
      "",
  };
  const char *const apcn_PIECES[] = {"APP:", "APP:", " ", "  ", "\t", "\r", "\n", "x", "can", "42", "a b", "\x01"};
  std::uint32_t u32_Seed = 12345U;
  for (int s32_Answer = 0; s32_Answer < 3000; ++s32_Answer) {
    std::string c_Answer;
    const int s32_Pieces = s32_Answer % 40;
    for (int s32_Piece = 0; s32_Piece < s32_Pieces; ++s32_Piece) {
      u32_Seed = (u32_Seed * 1103515245U) + 12345U;
      c_Answer += apcn_PIECES[(u32_Seed >> 16U) % (sizeof(apcn_PIECES) / sizeof(apcn_PIECES[0]))];
    }
    c_Answers.push_back(c_Answer);
  }
  std::vector<C_Lumesh::T_App> c_Apps = {C_Lumesh::T_App()};  // emptied by each reading
  for (const std::string &rc_Answer : c_Answers) {
    std::uint32_t u32_Count = 0U;
    while (!C_Lumesh::TagValue(rc_Answer, "APP:", u32_Count).empty()) {
      ++u32_Count;
    }
    C_Lumesh::Apps(rc_Answer, c_Apps);
    ASSERT_EQ(c_Apps.size(), u32_Count) << rc_Answer;
    EXPECT_EQ(C_Lumesh::AppCount(rc_Answer), static_cast<std::int32_t>(u32_Count));
    for (std::uint32_t u32_App = 0U; u32_App < u32_Count; ++u32_App) {
      for (std::uint32_t u32_Token = 0U; u32_Token < C_Lumesh::hu32_APP_TOKENS; ++u32_Token) {
        ASSERT_EQ(c_Apps[u32_App].ac_Tokens[u32_Token], C_Lumesh::AppField(rc_Answer, u32_App, u32_Token))
            << rc_Answer << "\napplication " << u32_App << ", token " << u32_Token;
      }
    }
  }
}

// ---- Searches on loopback: the device's request goes to an injected loopback target.

class LumeshSearchTest : public ::testing::Test {
 protected:
  // Starts the fake device on a loopback port of its own, answering to the search port.
  void StartDevice(std::vector<std::string> oc_Options) {
    mc_DeviceOptions = oc_Options;
    mu16_SearchPort = zeltest::FreeUdpPort();
    oc_Options.insert(oc_Options.end(), {"--bind", "127.0.0.1", "--port", "0", "--answer-port",
                                         std::to_string(mu16_SearchPort), "--lifetime", "60000"});
    ASSERT_TRUE(mc_Device.Start(oc_Options, mc_Dir.Path())) << mc_Device.Errors();
  }

  void StopDevice() {
    mc_Device.Stop();
    mc_DeviceOptions.clear();
  }

  // A search port taken since it was picked: a new one, with a running device started anew.
  std::int32_t Search(const std::int32_t os32_TimeoutMs) {
    const std::int32_t s32_Result = lumeshtest::SearchOnPickedPort(
        mc_Lumesh, mu16_SearchPort,
        [&](const std::uint16_t ou16_Port) {
          return mc_Lumesh.Search(ou16_Port, os32_TimeoutMs, &ms32_Count, {"127.0.0.1"},
                                  zelplat::Endpoint{0x7F000001U, mc_Device.Port()});
        },
        [&] {
          if (mc_DeviceOptions.empty()) {
            mu16_SearchPort = zeltest::FreeUdpPort();
          } else {
            StartDevice(mc_DeviceOptions);
          }
        });
    EXPECT_EQ(mc_Lumesh.GetPortFailed(), 0U) << "no search port could be bound: " << mc_Lumesh.GetPortError();
    return s32_Result;
  }

  zeltcptest::TempDir mc_Dir;
  lumeshtest::C_FakeDevice mc_Device;
  std::vector<std::string> mc_DeviceOptions;  // of the running device
  C_Lumesh mc_Lumesh;
  std::uint16_t mu16_SearchPort = 0U;
  std::int32_t ms32_Count = -1;
};

TEST_F(LumeshSearchTest, AnswersAreStoredWithTheirSenderAndIndexLimitsHold) {
  // The whole answer of the largest datagram arrives: its last field is read.
  StartDevice({"--reply", "MeetMeReply\\nClient_ID LM-4711\\nAPP:ctl v1 5020 tcp\\n", "--reply", "no answer", "--reply",
               "noise MeetMeReply\\nClient_ID big\\n", "--size", "65507"});
  ASSERT_EQ(Search(2000), 0);  // time enough for a busy machine to bring all three
  ASSERT_EQ(ms32_Count, 2);
  EXPECT_EQ(mc_Device.Lines("request"), std::vector<std::string>{"127.0.0.1 MeetMe\\n"});
  EXPECT_EQ(mc_Lumesh.GetDeviceField(0, 0), "LM-4711");
  EXPECT_EQ(mc_Lumesh.GetAppCount(0), 1);
  EXPECT_EQ(mc_Lumesh.GetAppField(0, 0, 0), "ctl");
  EXPECT_EQ(mc_Lumesh.GetAppPort(0, 0), 5020);
  EXPECT_EQ(mc_Lumesh.GetDeviceField(1, 0), "big");
  std::vector<C_Lumesh::T_App> c_Apps;
  mc_Lumesh.GetApps(0, c_Apps);
  ASSERT_EQ(c_Apps.size(), 1U);
  EXPECT_EQ(c_Apps[0].ac_Tokens[0], "ctl");
  EXPECT_EQ(c_Apps[0].ac_Tokens[3], "tcp");
  EXPECT_EQ(c_Apps[0].ac_Tokens[4], "");
  mc_Lumesh.GetApps(1, c_Apps);
  EXPECT_TRUE(c_Apps.empty());
  EXPECT_EQ(mc_Lumesh.GetPortInUse(), 0U);
  for (const std::uint32_t u32_Answer : {0U, 1U}) {
    EXPECT_EQ(mc_Lumesh.GetDeviceIp(u32_Answer), "127.0.0.1");
  }
  for (const std::uint32_t u32_Answer : {2U, hu32_MINUS_ONE}) {
    EXPECT_EQ(mc_Lumesh.GetDeviceField(u32_Answer, 0), "");
    EXPECT_EQ(mc_Lumesh.GetAppCount(u32_Answer), 0);
    EXPECT_EQ(mc_Lumesh.GetAppField(u32_Answer, 0, 0), "");
    std::vector<C_Lumesh::T_App> c_None = {C_Lumesh::T_App()};
    mc_Lumesh.GetApps(u32_Answer, c_None);
    EXPECT_TRUE(c_None.empty());
    EXPECT_EQ(mc_Lumesh.GetAppPort(u32_Answer, 0), 0);
    EXPECT_EQ(mc_Lumesh.GetDeviceIp(u32_Answer), "");
  }

  // The next search starts empty: with the device gone there is nothing.
  StopDevice();
  EXPECT_EQ(Search(200), hs32_ERR_NO_ANSWER);
  EXPECT_EQ(ms32_Count, 0);
  EXPECT_EQ(mc_Lumesh.GetDeviceIp(0), "");
  EXPECT_EQ(mc_Lumesh.GetDeviceField(0, 0), "");
}

TEST_F(LumeshSearchTest, OwnRequestIsIgnored) {
  // "MeetMe\n" sent to the search's own port arrives there and is no answer.
  // The search binds its port itself: a port taken since it was picked fails at once, and
  // the search runs again on a new one.
  std::int32_t s32_Result = 0;
  mu16_SearchPort = zeltest::OpenOnFreePort(
      [&](const std::uint16_t ou16_Port) {
        s32_Result = mc_Lumesh.Search(ou16_Port, 300, &ms32_Count, {"127.0.0.1"}, zelplat::Endpoint{0x7F000001U, 0U});
        return mc_Lumesh.GetPortFailed() == 0U;
      },
      zeltest::FreeUdpPort, zeltest::UdpPortTaken);
  ASSERT_NE(mu16_SearchPort, 0U);
  EXPECT_EQ(s32_Result, hs32_ERR_NO_ANSWER);
  EXPECT_EQ(ms32_Count, 0);
}

TEST_F(LumeshSearchTest, DelayedAnswerWithinTheTimeOutIsTaken) {
  StartDevice({"--reply", "MeetMeReply\\nClient_ID late\\n", "--delay", "300"});
  ASSERT_EQ(Search(2500), 0);  // 2 s more than the delay, for a busy machine
  EXPECT_EQ(mc_Lumesh.GetDeviceField(0, 0), "late");
}

TEST_F(LumeshSearchTest, UnusableArgumentsEndWithoutAnswers) {
  // A search port that cannot be listened on: nothing can be received, so no waiting either.
  // Only a port that another socket holds counts as in use; each failure keeps its reason.
  const auto Unusable = [&](const std::uint16_t ou16_Port, const bool oq_InUse) {
    SCOPED_TRACE(ou16_Port);
    ms32_Count = -1;
    const auto c_Start = std::chrono::steady_clock::now();
    EXPECT_EQ(mc_Lumesh.Search(ou16_Port, 20000, &ms32_Count, {"127.0.0.1"}, zelplat::Endpoint{0x7F000001U, 0U}),
              hs32_ERR_NO_ANSWER);
    EXPECT_EQ(ms32_Count, 0);
    EXPECT_LT(looppeers::MsSince(c_Start), 10000);
    EXPECT_EQ(mc_Lumesh.GetPortFailed(), ou16_Port);
    EXPECT_EQ(mc_Lumesh.GetPortInUse(), oq_InUse ? ou16_Port : 0U);
    EXPECT_NE(mc_Lumesh.GetPortError().find("bind"), std::string::npos) << mc_Lumesh.GetPortError();
  };
  zelplat::UdpSocket c_Taken;
  ASSERT_TRUE(c_Taken.Bind("0.0.0.0", 0));
  Unusable(c_Taken.LocalPort(), true);
  if (!zeltest::RunWithAForbiddenPort([&](const std::uint16_t ou16_Port) { Unusable(ou16_Port, false); })) {
    std::printf("no port is forbidden to a program here: the case of another failure is left out\n");
  }
  // A negative time-out waits for nothing; no count pointer; addresses that are not ours.
  std::int32_t s32_Result = 0;
  mu16_SearchPort = zeltest::OpenOnFreePort(
      [&](const std::uint16_t ou16_Port) {
        s32_Result = mc_Lumesh.Search(ou16_Port, -1, nullptr, {"", "not an address", "203.0.113.1"},
                                      zelplat::Endpoint{0x7F000001U, 0U});
        return mc_Lumesh.GetPortFailed() == 0U;  // it could listen: no answer is all
      },
      zeltest::FreeUdpPort, zeltest::UdpPortTaken);
  ASSERT_NE(mu16_SearchPort, 0U);
  EXPECT_EQ(s32_Result, hs32_ERR_NO_ANSWER);
  EXPECT_EQ(mc_Lumesh.GetPortInUse(), 0U);
  EXPECT_EQ(mc_Lumesh.GetPortError(), "");
}

}  // namespace
