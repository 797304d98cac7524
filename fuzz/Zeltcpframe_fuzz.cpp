// The frame decoder and the read conversions of the driver: the input is cut into 15-byte
// frames, queued, and taken by the read calls (chosen by the first byte) with the active
// identifier ranges of the loaded configuration.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "driver/Ccandlltcp.h"
#include "zelplat/msgbox.h"

namespace {
// Built once per process by the static initializer, so every input uses the same driver. The hook
// answers OK in place of any message box. The INI file is written and the temporary folder made
// the working directory before the driver is constructed and ProcessAttach runs.
C_CANDLLTcp &Driver() {
  static std::unique_ptr<C_CANDLLTcp> hpc_Driver = [] {
    zelplat::SetMessageBoxHook([](const std::string &, const std::string &, unsigned) { return zelplat::kIdOk; });
    const std::filesystem::path c_Dir = std::filesystem::temp_directory_path() / "zeltcp_frame_fuzz";
    std::filesystem::create_directories(c_Dir);
    // Two identifier ranges: 0x100 to 0x1FF with type 0, and the whole 32-bit span with type 3.
    std::ofstream(c_Dir / "zeltcp.ini") << "[CHANNEL_0]\nNUM_ID_RANGES=2\nID_LOW=0x100\nID_HIGH=0x1FF\nID_TYPE=0\n"
                                           "ID_LOW2=0\nID_HIGH2=0xFFFFFFFF\nID_TYPE2=3\n";
    std::filesystem::current_path(c_Dir);
    auto pc_Driver = std::make_unique<C_CANDLLTcp>("zeltcp", "zeltcp", "V1.00r2");
    (void)pc_Driver->ProcessAttach(nullptr);
    return pc_Driver;
  }();
  return *hpc_Driver;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *opu8_Data, std::size_t oun_Size) {
  if (oun_Size < 1U) {
    return 0;
  }
  C_CANDLLTcp &rc_Driver = Driver();
  // The first byte only picks the read calls; the rest is queued as frames. Round r uses call
  // (select + r) % 5. For select 7: round 0 gives case 2, round 1 case 3, round 2 the default.
  const std::uint8_t u8_Select = opu8_Data[0];
  (void)rc_Driver.GetReceiveQueue().AppendFrames(opu8_Data + 1, oun_Size - 1U);
  for (int s32_Round = 0; s32_Round < 64; ++s32_Round) {
    int32_t s32_Result;
    switch ((u8_Select + s32_Round) % 5) {
      case 0: {
        T_CANMsg t_Msg;
        s32_Result = rc_Driver.CAN_Read_Msg(&t_Msg);
        break;
      }
      case 1: {
        T_CANExtMsg t_Msg;
        s32_Result = rc_Driver.CAN_Read_extMsg(&t_Msg);
        break;
      }
      case 2: {
        T_ZELCAN_Msg_RX t_Msg;
        s32_Result = rc_Driver.CANext_Read_Msg(0, &t_Msg);
        break;
      }
      case 3: {
        T_ZELCAN_Msg_RX t_Msg;
        s32_Result = rc_Driver.CANext_Read_Msg_Timeout(0, 0, &t_Msg);
        break;
      }
      default: {
        T_ZELCAN_Msg_RX t_Msg;
        // The select byte also serves as the channel here, so channels other than 0 are tried.
        s32_Result = rc_Driver.CANext_Read_Msg(static_cast<uint8_t>(u8_Select), &t_Msg);
        break;
      }
    }
    // Stops once a read fails and the queue is empty; otherwise at most 64 rounds.
    if (s32_Result != 0 && rc_Driver.GetReceiveQueue().Size() == 0U) {
      break;
    }
  }
  // The driver outlives this input, so leftover frames are dropped before the next one.
  rc_Driver.GetReceiveQueue().Clear();
  return 0;
}
