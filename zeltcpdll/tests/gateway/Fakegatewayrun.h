// The fake gateway program (server or proxy) run by a test: the script written to a file, the
// program started in a folder of its own, its port, the bytes it received and its events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Childprocess.h"

namespace gatewaytest {

// The link's alive and exit frames: 15 bytes each.
inline const std::string kAlive = "U_N_tdr_wk_sy!!";
inline const std::string kExit = "N_E_ddmd_uqxq!!";

inline std::string ReadFile(const std::filesystem::path &orc_Path) {
  std::ifstream c_In(orc_Path, std::ios::binary);
  std::stringstream c_Text;
  c_Text << c_In.rdbuf();
  return c_Text.str();
}

// The steps of a script, one a line.
inline std::string Script(const std::vector<std::string> &orc_Steps) {
  std::string c_Text;
  for (const std::string &rc_Step : orc_Steps) {
    c_Text += rc_Step + "\n";
  }
  return c_Text;
}

// A server that greets a login with four lines and the prompt and answers the four set
// commands with OK; the steps up to there.
inline std::vector<std::string> LoginSteps() {
  return {
      "accept",
      "await \\r\\n\\r\\n",
      "send Welcome\\r\\nto the\\nfake\\r\\ngateway\\r\\n->\\s",
      "await set DeviceTyp",
      "await \\r\\n",
      "send OK\\r\\n->\\s",
      "await set ClientPrgm",
      "await \\r\\n",
      "send OK\\r\\n->\\s",
      "await set ExitCMD",
      "await \\r\\n",
      "send OK\\r\\n->\\s",
      "await set AliveTimeout",
      "await \\r\\n",
      "send OK\\r\\n->\\s",
  };
}

// The logout at the end of an exchange, and the client's close.
inline std::vector<std::string> LogoutSteps() {
  return {"await logout\\r\\n", "send OK\\r\\n->\\s", "expect-close 10000"};
}

inline std::vector<std::string> Join(std::vector<std::string> c_A, const std::vector<std::string> &orc_B) {
  c_A.insert(c_A.end(), orc_B.begin(), orc_B.end());
  return c_A;
}

// The client's bytes of a login with the given texts.
inline std::string LoginBytes(const std::string &orc_Group, const std::string &orc_Client, const std::string &orc_User,
                              const std::string &orc_Password) {
  return "Group_ID " + orc_Group + "\r\nClient_ID " + orc_Client + "\r\nInterface_ID 0\r\nAccount " + orc_Group +
         "&user=" + orc_User + "&passw=" + orc_Password +
         "\r\n\r\nset DeviceTyp ZEL_CAN_DLL\r\nset ClientPrgm zeltcp_dll\r\nset ExitCMD N_E_ddmd_uqxq!!\r\n"
         "set AliveTimeout 30\r\n";
}

class FakeGateway {
 public:
  // Files go into dir/name.*.
  FakeGateway(const std::filesystem::path &orc_Dir, const std::string &orc_Name) : mc_Base(orc_Dir / orc_Name) {}

  void Start(const std::string &orc_Script) {
    std::ofstream(Path("script"), std::ios::binary) << orc_Script;
    const std::vector<std::string> c_Args = {zelcanhosttest::SystemPath(ZELTCP_FAKEGATEWAY_PATH),
                                             "--script",
                                             Path("script"),
                                             "--port-file",
                                             Path("port"),
                                             "--received",
                                             Path("received"),
                                             "--events",
                                             Path("events")};
    ASSERT_TRUE(mc_Child.Start(c_Args, mc_Base.parent_path().string(), Path("out"), Path("err")));
    const auto c_End = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mu16_Port == 0U) {
      const std::string c_Text = ReadFile(Path("port"));
      if (!c_Text.empty() && (c_Text.back() == '\n')) {
        mu16_Port = static_cast<std::uint16_t>(std::stoul(c_Text));
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), c_End) << "the fake gateway did not start";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::uint16_t Port() const { return mu16_Port; }

  // Waits for the end of the script; the exit code, -1000 after killing a program that overran.
  int Finish(const std::uint32_t ou32_Ms = 40000U) {
    int s32_Code = 0;
    if (!mc_Child.Wait(ou32_Ms, s32_Code)) {
      mc_Child.Kill();
      return -1000;
    }
    return s32_Code;
  }

  std::string Received() const { return ReadFile(Path("received")); }
  std::string Events() const { return ReadFile(Path("events")); }
  bool HasEvent(const std::string &orc_Text) const { return Events().find(orc_Text) != std::string::npos; }
  // The milliseconds of every event that starts with the text.
  std::vector<std::int64_t> EventTimes(const std::string &orc_Text) const {
    std::vector<std::int64_t> c_Times;
    std::istringstream c_In(Events());
    std::string c_Line;
    while (std::getline(c_In, c_Line)) {
      const std::size_t un_Blank = c_Line.find(' ');
      if ((un_Blank != std::string::npos) && (c_Line.compare(un_Blank + 1U, orc_Text.size(), orc_Text) == 0)) {
        c_Times.push_back(std::stoll(c_Line.substr(0U, un_Blank)));
      }
    }
    return c_Times;
  }

  std::string Path(const std::string &orc_Suffix) const { return mc_Base.string() + "." + orc_Suffix; }

 private:
  std::filesystem::path mc_Base;
  zelcanhosttest::C_ChildProcess mc_Child;
  std::uint16_t mu16_Port = 0U;
};

}  // namespace gatewaytest
