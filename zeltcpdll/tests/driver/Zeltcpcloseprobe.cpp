// zeltcp_close_probe: a host of the real library, run by the tests in a process of its own, so
// that an unload that never returns, or code of the library that runs after it, fails the test
// instead of hanging or crashing it. It loads the library by file name (zeltcp.ini comes from
// the current folder), opens channel 0 and prints "open", optionally sends one frame, waits
// until the go file exists, then makes one call, CAN_Exit, CANext_Exit(0) or the unload of the
// library, and prints "<call> <milliseconds that call took>". Then, as asked:
//   --reload      loads the library again at once and opens channel 0: "reload <result>"
//   --alive <ms>  lives that long on and says so: "alive <ms>"
//   --send        sends the frame 0x123 (3 bytes) after the opening: "send <result>"
// Usage: zeltcp_close_probe <library> CAN_Exit|CANext_Exit|unload <go file> [--send] [--reload]
//        [--alive <ms>]
// Exit code: 0 done; 1 the opening failed, or no go file within 60 s; 2 bad command line;
// 3 library or export missing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Ccandlltypes.h"
#include "driver/dllentry/Zeltcpapi.h"
#include "zelplat/dynlib.h"
#include "zelplat/file.h"
#include "zelplat/sleep.h"

namespace {
using PF_Void = std::int32_t(ZELTCP_CALL *)(void);
using PF_Ch = std::int32_t(ZELTCP_CALL *)(std::uint8_t);
using PF_Send = std::int32_t(ZELTCP_CALL *)(std::uint8_t, T_ZELCAN_Msg_TX *);
using Clock = std::chrono::steady_clock;

void Say(const std::string &orc_Line) {
  std::printf("%s\n", orc_Line.c_str());
  std::fflush(stdout);
}

// Loads the library and opens channel 0; 0, or the exit code.
int Open(zelplat::DynamicLibrary &orc_Library, const char *opcn_Path, std::int32_t &ors32_Init) {
  std::string c_Error;
  if (!orc_Library.Load(opcn_Path, &c_Error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", opcn_Path, c_Error.c_str());
    return 3;
  }
  const PF_Ch pf_CANextInit = orc_Library.Find<PF_Ch>("CANext_Init");
  if (pf_CANextInit == nullptr) {
    std::fprintf(stderr, "export missing\n");
    return 3;
  }
  ors32_Init = pf_CANextInit(0U);
  return 0;
}
}  // namespace

int main(int os32_Argc, char **oppcn_Argv) {
  if (os32_Argc < 4) {
    std::fprintf(stderr,
                 "usage: zeltcp_close_probe <library> CAN_Exit|CANext_Exit|unload <go file> [--send] [--reload] "
                 "[--alive <ms>]\n");
    return 2;
  }
  const std::string c_How = oppcn_Argv[2];
  if ((c_How != "CAN_Exit") && (c_How != "CANext_Exit") && (c_How != "unload")) {
    std::fprintf(stderr, "unknown call: %s\n", c_How.c_str());
    return 2;
  }
  bool q_Send = false;
  bool q_Reload = false;
  std::uint32_t u32_AliveMs = 0U;
  for (int s32_Arg = 4; s32_Arg < os32_Argc; ++s32_Arg) {
    const std::string c_Arg = oppcn_Argv[s32_Arg];
    if (c_Arg == "--send") {
      q_Send = true;
    } else if ((c_Arg == "--reload") && (c_How == "unload")) {
      q_Reload = true;
    } else if ((c_Arg == "--alive") && (s32_Arg + 1 < os32_Argc)) {
      u32_AliveMs = static_cast<std::uint32_t>(std::strtoul(oppcn_Argv[++s32_Arg], nullptr, 10));
    } else {
      std::fprintf(stderr, "unknown option: %s\n", c_Arg.c_str());
      return 2;
    }
  }
  zelplat::DynamicLibrary c_Library;
  std::int32_t s32_Init = -1;
  const int s32_Loaded = Open(c_Library, oppcn_Argv[1], s32_Init);
  if (s32_Loaded != 0) {
    return s32_Loaded;
  }
  const PF_Void pf_CANExit = c_Library.Find<PF_Void>("CAN_Exit");
  const PF_Ch pf_CANextExit = c_Library.Find<PF_Ch>("CANext_Exit");
  const PF_Send pf_CANextSend = c_Library.Find<PF_Send>("CANext_Send_Msg");
  if ((pf_CANExit == nullptr) || (pf_CANextExit == nullptr) || (pf_CANextSend == nullptr)) {
    std::fprintf(stderr, "export missing\n");
    return 3;
  }
  if (s32_Init != 0) {
    std::fprintf(stderr, "CANext_Init failed\n");
    return 1;
  }
  Say("open 0");
  if (q_Send) {
    T_ZELCAN_Msg_TX t_Msg{};
    t_Msg.u32_ID = 0x123U;
    t_Msg.u8_DLC = 3U;
    t_Msg.au8_Data[0] = 1U;
    t_Msg.au8_Data[1] = 2U;
    t_Msg.au8_Data[2] = 3U;
    Say("send " + std::to_string(pf_CANextSend(0U, &t_Msg)));
  }
  const Clock::time_point c_GiveUp = Clock::now() + std::chrono::seconds(60);
  while (!zelplat::EntryExists(oppcn_Argv[3])) {
    if (Clock::now() >= c_GiveUp) {
      std::fprintf(stderr, "no go file\n");
      return 1;
    }
    zelplat::SleepMs(5U);
  }
  const Clock::time_point c_Start = Clock::now();
  if (c_How == "CAN_Exit") {
    (void)pf_CANExit();
  } else if (c_How == "CANext_Exit") {
    (void)pf_CANextExit(0U);
  } else {
    c_Library.Unload();
  }
  const std::int64_t s64_Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c_Start).count();
  Say(c_How + " " + std::to_string(s64_Ms));
  if (q_Reload) {
    const int s32_Reloaded = Open(c_Library, oppcn_Argv[1], s32_Init);
    if (s32_Reloaded != 0) {
      return s32_Reloaded;
    }
    Say("reload " + std::to_string(s32_Init));
  }
  if (u32_AliveMs > 0U) {
    // Code of the library that still ran after its unload would end this process meanwhile.
    zelplat::SleepMs(u32_AliveMs);
    Say("alive " + std::to_string(u32_AliveMs));
  }
  return 0;
}
