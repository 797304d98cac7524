/*
 * Maps the exported CAN-DLL, extended-channel and device-list calls onto virtual operations that a
 * driver class such as C_CANDLLTcp implements, and runs the library's attach and detach steps.
 * Each pointer argument is checked for null, which gives -1, and is then passed on as a reference.
 * Read calls also turn any non-zero result into -1, while other results pass through unchanged.
 * ProcessAttach must run before the operations: it fixes the ini path, loads the parameters and
 * calls Init, and ProcessDetach calls Exit except at process exit.
 */
#include "Ccandll.h"

#include <filesystem>
#include <system_error>

#include "zelplat/msgbox.h"
#include "zelplat/windirs.h"

namespace {
// The read wrappers report every failure as -1.
int32_t ReadResult(const int32_t os32_Result) { return (os32_Result == 0) ? 0 : -1; }

bool FileExists(const std::string &orc_Path) {
  std::error_code c_Error;
  // An error from the filesystem query counts as "not there" instead of throwing; a directory of
  // that name does not count as the file.
  return std::filesystem::is_regular_file(zelplat::NativePath(orc_Path), c_Error);
}
}  // namespace

C_CANDLL::C_CANDLL(const std::string &orc_DriverName, const std::string &orc_IniSection,
                   const std::string &orc_Version)
    : mc_DriverName(orc_DriverName), mc_Version(orc_Version), mc_IniSection(orc_IniSection) {}

C_CANDLL::~C_CANDLL() = default;

// Tries <driver>.ini in the current directory first. Otherwise it returns the path in the Windows
// directory without checking that the file exists there, and falls back to the current-directory
// path only when the Windows directory is unknown.
std::string C_CANDLL::FindIniPath(const std::string &orc_DriverName) {
  const std::string c_FileName = orc_DriverName + ".ini";
  const std::string c_CurrentDir = zelplat::GetCurrentDir();
  const std::string c_InCurrentDir = c_CurrentDir + "\\" + c_FileName;
  if (FileExists(c_InCurrentDir)) {
    return c_InCurrentDir;
  }
  const std::string c_WindowsDir = zelplat::GetWindowsDirectory();
  if (!c_WindowsDir.empty()) {
    return c_WindowsDir + "\\" + c_FileName;
  }
  return c_InCurrentDir;
}

int32_t C_CANDLL::ProcessAttach(void *const opv_Instance) {
  (void)opv_Instance;
  try {
    mc_IniPath = FindIniPath(mc_DriverName);
  } catch (...) {
    // Any exception falls back to the bare file name.
    mc_IniPath = mc_DriverName + ".ini";
  }
  // The protocol-file writer would be created here; without it its steps are skipped.
  try {
    (void)LoadParameters();
  } catch (...) {
    // LoadParameters falls back to defaults itself; nothing may leave the attach step.
  }
  // Init comes after LoadParameters; in C_CANDLLTcp it walks the status array that LoadParameters
  // allocated.
  return Init();
}

int32_t C_CANDLL::ProcessDetach(const bool oq_ProcessExit) {
  if (oq_ProcessExit) {
    // The system has already ended every other thread, possibly inside one of our locks:
    // neither stop nor wait for anything.
    return 0;
  }
  return Exit();
}

// Any exception from the message box is swallowed, so reporting an error cannot throw out of a
// caller.
void C_CANDLL::ShowErrorMessage(const std::string &orc_Text) const {
  try {
    (void)zelplat::ShowMessageBox(orc_Text, mc_DriverName, zelplat::kMbOk);
  } catch (...) {
  }
}

int32_t C_CANDLL::CAN_Init() { return CANInit(); }
int32_t C_CANDLL::CAN_Exit() { return CANExit(); }
int32_t C_CANDLL::CAN_Reset() { return CANReset(); }
int32_t C_CANDLL::CAN_Bitrate(const int32_t os32_Bitrate) { return CANBitrate(os32_Bitrate); }

int32_t C_CANDLL::CAN_Read_Msg(T_CANMsg *const opt_Msg) {
  // Null gives -1 before the driver runs, and any driver result other than 0 becomes -1.
  return (opt_Msg == nullptr) ? -1 : ReadResult(CANReadMsg(*opt_Msg));
}

int32_t C_CANDLL::CAN_Send_Msg(const T_CANMsg *const opt_Msg) {
  // Send results pass through unchanged, unlike read results.
  return (opt_Msg == nullptr) ? -1 : CANSendMsg(*opt_Msg);
}

int32_t C_CANDLL::CAN_Send_RTR(const T_CANMsg *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : CANSendRTR(*opt_Msg);
}

int32_t C_CANDLL::CAN_Read_extMsg(T_CANExtMsg *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : ReadResult(CANReadExtMsg(*opt_Msg));
}

int32_t C_CANDLL::CAN_Send_extMsg(const T_CANExtMsg *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : CANSendExtMsg(*opt_Msg);
}

int32_t C_CANDLL::CAN_Send_extRTR(const T_CANExtMsg *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : CANSendExtRTR(*opt_Msg);
}

// The driver's result is dropped because this export returns nothing.
void C_CANDLL::CAN_InterfaceSetup(const int32_t os32_Unused) { (void)CANInterfaceSetup(os32_Unused); }

int32_t C_CANDLL::CAN_Status(T_CANStatus *const opt_Status) {
  return (opt_Status == nullptr) ? -1 : CANStatus(*opt_Status);
}

int32_t C_CANDLL::CAN_DLL_Info(T_CANDLLInfo *const opt_Info) {
  return (opt_Info == nullptr) ? -1 : CANDLLInfo(*opt_Info);
}

int32_t C_CANDLL::CAN_Init_One_ID(const int32_t os32_Bitrate, const int32_t os32_ID) {
  return CANInitOneID(os32_Bitrate, os32_ID);
}

int32_t C_CANDLL::CANext_Init(const uint8_t ou8_Channel) { return CANextInit(ou8_Channel); }
int32_t C_CANDLL::CANext_Exit(const uint8_t ou8_Channel) { return CANextExit(ou8_Channel); }

int32_t C_CANDLL::CANext_Bitrate(const uint8_t ou8_Channel, const int32_t os32_Bitrate) {
  return CANextBitrate(ou8_Channel, os32_Bitrate);
}

int32_t C_CANDLL::CANext_Read_Msg(const uint8_t ou8_Channel, T_ZELCAN_Msg_RX *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : ReadResult(CANextReadMsg(ou8_Channel, *opt_Msg));
}

int32_t C_CANDLL::CANext_Send_Msg(const uint8_t ou8_Channel, const T_ZELCAN_Msg_TX *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : CANextSendMsg(ou8_Channel, *opt_Msg);
}

int32_t C_CANDLL::CANext_InterfaceSetup(const uint8_t ou8_Channel) { return CANextInterfaceSetup(ou8_Channel); }

int32_t C_CANDLL::CANext_Status(const uint8_t ou8_Channel, T_CANStatus *const opt_Status) {
  return (opt_Status == nullptr) ? -1 : CANextStatus(ou8_Channel, *opt_Status);
}

int32_t C_CANDLL::CANext_Init_One_ID(const uint8_t ou8_Channel, const int32_t os32_Bitrate, const int32_t os32_ID) {
  return CANextInitOneID(ou8_Channel, os32_Bitrate, os32_ID);
}

int32_t C_CANDLL::CANext_DLL_Info(const uint8_t ou8_Channel, T_CANDLLInfo *const opt_Info) {
  return (opt_Info == nullptr) ? -1 : CANextDLLInfo(ou8_Channel, *opt_Info);
}

int32_t C_CANDLL::CANext_Get_Num_Channels() { return CANextGetNumChannels(); }

int32_t C_CANDLL::CANext_Get_System_Time(uint64_t *const opu64_Time) {
  return (opu64_Time == nullptr) ? -1 : CANextGetSystemTime(*opu64_Time);
}

int32_t C_CANDLL::CANext_Read_Msg_Timeout(const uint8_t ou8_Channel, const int32_t os32_TimeoutMs,
                                          T_ZELCAN_Msg_RX *const opt_Msg) {
  return (opt_Msg == nullptr) ? -1 : ReadResult(CANextReadMsgTimeout(ou8_Channel, os32_TimeoutMs, *opt_Msg));
}

int32_t C_CANDLL::CANtcp_ReadDeviceListFromServer(const uint8_t ou8_Channel, int32_t *const ops32_Count,
                                                  int32_t *const ops32_MaxLength) {
  // Both outputs must be present; when either is null, nothing is written.
  if ((ops32_Count == nullptr) || (ops32_MaxLength == nullptr)) {
    return -1;
  }
  return ReadDeviceListFromServer(ou8_Channel, *ops32_Count, *ops32_MaxLength);
}

int32_t C_CANDLL::CANtcp_GetDeviceName(const uint8_t ou8_Channel, const int32_t os32_Index, char *const opcn_Name) {
  return (opcn_Name == nullptr) ? -1 : GetDeviceName(ou8_Channel, os32_Index, opcn_Name);
}
