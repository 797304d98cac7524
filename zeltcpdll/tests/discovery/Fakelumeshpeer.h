// The fake Lumesh device (Fakelumesh.cpp) as a child process of a test: started with its
// options, optionally behind a command prefix (such as "ip netns exec NAME"), its output lines
// read back from the file it writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Childprocess.h"
#include "discovery/Clumesh.h"
#include "zeltest/ports.h"

namespace lumeshtest {

class C_FakeDevice {
 public:
  // Starts the device (a device started before is ended first) and waits until it listens;
  // false when it did not within ou32_WaitMs.
  bool Start(const std::vector<std::string> &orc_Options, const std::filesystem::path &orc_Dir,
             const std::vector<std::string> &orc_Prefix = {}, const std::uint32_t ou32_WaitMs = 30000U) {
    static int s32_Counter = 0;
    const std::string c_Stem = "fakelumesh" + std::to_string(s32_Counter++);
    mc_Out = orc_Dir / (c_Stem + ".out");
    mc_Err = orc_Dir / (c_Stem + ".err");
    std::vector<std::string> c_Args = orc_Prefix;
    c_Args.push_back(zelcanhosttest::SystemPath(ZELLUMESH_FAKE_PATH));
    c_Args.insert(c_Args.end(), orc_Options.begin(), orc_Options.end());
    mpc_Child = std::make_unique<zelcanhosttest::C_ChildProcess>();
    if (!mpc_Child->Start(c_Args, orc_Dir.string(), mc_Out.string(), mc_Err.string())) {
      return false;
    }
    if (!WaitFor("ready", 1U, ou32_WaitMs)) {
      return false;
    }
    mu16_Port = static_cast<std::uint16_t>(std::stoul(Lines("ready").front()));
    return true;
  }

  std::uint16_t Port() const { return mu16_Port; }

  // The output lines that begin with orc_Kind and a blank, without them.
  std::vector<std::string> Lines(const std::string &orc_Kind) const {
    std::vector<std::string> c_Lines;
    std::ifstream c_In(mc_Out, std::ios::binary);
    std::string c_Line;
    while (std::getline(c_In, c_Line)) {
      if (!c_Line.empty() && (c_Line.back() == '\r')) {
        c_Line.pop_back();  // a Windows program's text output
      }
      if (c_Line.rfind(orc_Kind + " ", 0) == 0) {
        c_Lines.push_back(c_Line.substr(orc_Kind.size() + 1U));
      }
    }
    return c_Lines;
  }

  // Waits until at least oun_Count lines of orc_Kind are there.
  bool WaitFor(const std::string &orc_Kind, const std::size_t oun_Count, const std::uint32_t ou32_WaitMs) const {
    const auto c_Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ou32_WaitMs);
    while (Lines(orc_Kind).size() < oun_Count) {
      int s32_Code = 0;
      if ((std::chrono::steady_clock::now() >= c_Deadline) || mpc_Child->Wait(0U, s32_Code)) {
        return Lines(orc_Kind).size() >= oun_Count;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  std::string Errors() const {
    std::ifstream c_In(mc_Err, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(c_In), std::istreambuf_iterator<char>());
  }

  void Stop() {
    if (mpc_Child != nullptr) {
      mpc_Child->Kill();
    }
  }

 private:
  std::unique_ptr<zelcanhosttest::C_ChildProcess> mpc_Child;
  std::filesystem::path mc_Out;
  std::filesystem::path mc_Err;
  std::uint16_t mu16_Port = 0U;
};

// A search on the port oru16_Port names: orc_Search(port) searches with orc_Lumesh. The search
// binds the port itself, so nothing holds it for the test: while another program has taken it
// since it was picked, orc_Repick (when given) moves oru16_Port, and the device that answers
// there, to a new port and the search runs again. The result of the last search.
inline std::int32_t SearchOnPickedPort(const C_Lumesh &orc_Lumesh, std::uint16_t &oru16_Port,
                                       const std::function<std::int32_t(std::uint16_t)> &orc_Search,
                                       const std::function<void()> &orc_Repick) {
  std::int32_t s32_Result = hs32_ERR_NO_ANSWER;
  bool q_Picked = false;
  (void)zeltest::OpenOnFreePort(
      [&](const std::uint16_t ou16_Port) {
        s32_Result = orc_Search(ou16_Port);
        return orc_Lumesh.GetPortFailed() == 0U;
      },
      [&] {
        if (q_Picked) {
          orc_Repick();
        }
        q_Picked = true;
        return oru16_Port;
      },
      zeltest::UdpPortTaken, orc_Repick ? 5 : 1);
  return s32_Result;
}

}  // namespace lumeshtest
