// zeltcp_close_probe: a host of the real library, run by the gateway tests in a process of its
// own, so that an unload that never returns fails the test instead of hanging it. It loads the
// library by file name (zeltcp.ini comes from the current folder), opens channel 0, waits until
// the go file exists, then makes one call, CAN_Exit, CANext_Exit(0) or the unload of the
// library, and prints "<call> <milliseconds that call took>".
// Usage: zeltcp_close_probe <library> CAN_Exit|CANext_Exit|unload <go file>
// Exit code: 0 done; 1 the opening failed, or no go file within 60 s; 2 bad command line;
// 3 library or export missing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/dllentry/Zeltcpapi.h"
#include "zelplat/dynlib.h"
#include "zelplat/file.h"
#include "zelplat/sleep.h"

namespace {
using PF_Void = std::int32_t(ZELTCP_CALL *)(void);
using PF_Ch = std::int32_t(ZELTCP_CALL *)(std::uint8_t);
using Clock = std::chrono::steady_clock;
}  // namespace

int main(int os32_Argc, char **oppcn_Argv) {
  if (os32_Argc != 4) {
    std::fprintf(stderr, "usage: zeltcp_close_probe <library> CAN_Exit|CANext_Exit|unload <go file>\n");
    return 2;
  }
  const std::string c_How = oppcn_Argv[2];
  if ((c_How != "CAN_Exit") && (c_How != "CANext_Exit") && (c_How != "unload")) {
    std::fprintf(stderr, "unknown call: %s\n", c_How.c_str());
    return 2;
  }
  zelplat::DynamicLibrary c_Library;
  std::string c_Error;
  if (!c_Library.Load(oppcn_Argv[1], &c_Error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", oppcn_Argv[1], c_Error.c_str());
    return 3;
  }
  const PF_Void pf_CANExit = c_Library.Find<PF_Void>("CAN_Exit");
  const PF_Ch pf_CANextInit = c_Library.Find<PF_Ch>("CANext_Init");
  const PF_Ch pf_CANextExit = c_Library.Find<PF_Ch>("CANext_Exit");
  if ((pf_CANExit == nullptr) || (pf_CANextInit == nullptr) || (pf_CANextExit == nullptr)) {
    std::fprintf(stderr, "export missing\n");
    return 3;
  }
  if (pf_CANextInit(0U) != 0) {
    std::fprintf(stderr, "CANext_Init failed\n");
    return 1;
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
  std::printf("%s %lld\n", c_How.c_str(), static_cast<long long>(s64_Ms));
  std::fflush(stdout);
  return 0;
}
