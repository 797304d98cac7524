// C_CANDLL: the abstract driver base. It carries the driver's names, its INI path and its
// protocol-file writer, and has one thin non-virtual wrapper per export, which calls the
// export's virtual operation, hands the call to the writer and turns the result into what
// the export returns.
//
// Threads: the wrappers run on the host's thread (the host calls one export at a time);
// ProcessAttach/ProcessDetach run on the thread that loads or unloads the library. The
// calendar calibration is read and refreshed only by GetCalendarTimeStamp, which only the
// writer calls, under its lock.
#pragma once

#include <cstdint>
#include <string>

#include "base/Ccandlltypes.h"
#include "zelplat/localtime.h"

class C_CANDLLProtocol;

// The clocks the driver reads: the microsecond clock since system start and the local date
// and time. Tests put clocks of their own in their place.
class C_DriverClocks {
 public:
  virtual ~C_DriverClocks() = default;
  virtual uint64_t GetTickCountUS() const = 0;
  virtual zelplat::LocalDateTime GetLocalNow() const = 0;
  // TGL_GetTickCountUS and the platform's local clock.
  static const C_DriverClocks &System();
};

class C_CANDLL {
 public:
  // Takes the calendar calibration from the clocks.
  C_CANDLL(const std::string &orc_DriverName, const std::string &orc_IniSection, const std::string &orc_Version,
           const C_DriverClocks &orc_Clocks = C_DriverClocks::System());
  virtual ~C_CANDLL();
  C_CANDLL(const C_CANDLL &) = delete;
  C_CANDLL &operator=(const C_CANDLL &) = delete;

  // Attach: INI file choice, protocol-file writer with its header and attach lines,
  // configuration, Init. Returns Init's result (0 = loaded).
  int32_t ProcessAttach(void *opv_Instance);
  // Detach: thread starts closed, Exit, the detach line, the writer deleted. oq_ProcessExit:
  // the process is ending and its other threads are gone. Exit's result: not 0 when a thread did
  // not end within its bound; the protocol file is then closed, but the writer stays, and so must
  // the driver object, for that thread still uses them.
  int32_t ProcessDetach(bool oq_ProcessExit);

  // The microsecond clock: protocol-file stamps, received records, CANext_Get_System_Time.
  uint64_t GetTimeStampUS() const;
  // "dd.mm.yyyy hh:nn:ss:zzz.uuu" by the microsecond clock since the last calibration; a new
  // calibration when the date changed or the wall clock moved more than 100 ms against it.
  std::string GetCalendarTimeStamp();

  // The operations behind the exports.
  virtual int32_t LoadParameters() = 0;
  virtual int32_t SaveParameters() = 0;
  virtual int32_t Init() = 0;
  // The detach's work (under the loader lock on Windows): hs32_OK, or hs32_ERR when a thread did
  // not end within its bound.
  virtual int32_t Exit() = 0;
  virtual int32_t CANInit() = 0;
  virtual int32_t CANExit() = 0;
  virtual int32_t CANReset() = 0;
  virtual int32_t CANBitrate(int32_t os32_Bitrate) = 0;
  virtual int32_t CANReadMsg(T_CANMsg &orc_Msg) = 0;
  virtual int32_t CANSendMsg(const T_CANMsg &orc_Msg) = 0;
  virtual int32_t CANSendRTR(const T_CANMsg &orc_Msg) = 0;
  virtual int32_t CANReadExtMsg(T_CANExtMsg &orc_Msg) = 0;
  virtual int32_t CANSendExtMsg(const T_CANExtMsg &orc_Msg) = 0;
  virtual int32_t CANSendExtRTR(const T_CANExtMsg &orc_Msg) = 0;
  virtual int32_t CANInterfaceSetup(int32_t os32_Unused) = 0;
  virtual int32_t CANStatus(T_CANStatus &orc_Status) = 0;
  virtual int32_t CANDLLInfo(T_CANDLLInfo &orc_Info) = 0;
  virtual int32_t CANInitOneID(int32_t os32_Bitrate, int32_t os32_ID) = 0;
  virtual int32_t CANextInit(uint8_t ou8_Channel) = 0;
  virtual int32_t CANextExit(uint8_t ou8_Channel) = 0;
  virtual int32_t CANextBitrate(uint8_t ou8_Channel, int32_t os32_Bitrate) = 0;
  virtual int32_t CANextReadMsg(uint8_t ou8_Channel, T_ZELCAN_Msg_RX &orc_Msg) = 0;
  virtual int32_t CANextReadMsgTimeout(uint8_t ou8_Channel, int32_t os32_TimeoutMs, T_ZELCAN_Msg_RX &orc_Msg) = 0;
  virtual int32_t CANextSendMsg(uint8_t ou8_Channel, const T_ZELCAN_Msg_TX &orc_Msg) = 0;
  virtual int32_t CANextInterfaceSetup(uint8_t ou8_Channel) = 0;
  virtual int32_t CANextStatus(uint8_t ou8_Channel, T_CANStatus &orc_Status) = 0;
  virtual int32_t CANextInitOneID(uint8_t ou8_Channel, int32_t os32_Bitrate, int32_t os32_ID) = 0;
  virtual int32_t CANextDLLInfo(uint8_t ou8_Channel, T_CANDLLInfo &orc_Info) = 0;
  virtual int32_t CANextGetNumChannels() = 0;
  virtual int32_t CANextGetSystemTime(uint64_t &oru64_Time) = 0;
  virtual int32_t ReadDeviceListFromServer(uint8_t ou8_Channel, int32_t &ors32_Count, int32_t &ors32_MaxLength) = 0;
  virtual int32_t GetDeviceName(uint8_t ou8_Channel, int32_t os32_Index, char *opcn_Name) = 0;

  // The wrappers, one per export. Record pointers may be null: the call then fails with -1.
  int32_t CAN_Init();
  int32_t CAN_Exit();
  int32_t CAN_Reset();
  int32_t CAN_Bitrate(int32_t os32_Bitrate);
  int32_t CAN_Read_Msg(T_CANMsg *opt_Msg);
  int32_t CAN_Send_Msg(const T_CANMsg *opt_Msg);
  int32_t CAN_Send_RTR(const T_CANMsg *opt_Msg);
  int32_t CAN_Read_extMsg(T_CANExtMsg *opt_Msg);
  int32_t CAN_Send_extMsg(const T_CANExtMsg *opt_Msg);
  int32_t CAN_Send_extRTR(const T_CANExtMsg *opt_Msg);
  void CAN_InterfaceSetup(int32_t os32_Unused);
  int32_t CAN_Status(T_CANStatus *opt_Status);
  int32_t CAN_DLL_Info(T_CANDLLInfo *opt_Info);
  int32_t CAN_Init_One_ID(int32_t os32_Bitrate, int32_t os32_ID);
  int32_t CANext_Init(uint8_t ou8_Channel);
  int32_t CANext_Exit(uint8_t ou8_Channel);
  int32_t CANext_Bitrate(uint8_t ou8_Channel, int32_t os32_Bitrate);
  int32_t CANext_Read_Msg(uint8_t ou8_Channel, T_ZELCAN_Msg_RX *opt_Msg);
  int32_t CANext_Send_Msg(uint8_t ou8_Channel, const T_ZELCAN_Msg_TX *opt_Msg);
  int32_t CANext_InterfaceSetup(uint8_t ou8_Channel);
  int32_t CANext_Status(uint8_t ou8_Channel, T_CANStatus *opt_Status);
  int32_t CANext_Init_One_ID(uint8_t ou8_Channel, int32_t os32_Bitrate, int32_t os32_ID);
  int32_t CANext_DLL_Info(uint8_t ou8_Channel, T_CANDLLInfo *opt_Info);
  int32_t CANext_Get_Num_Channels();
  int32_t CANext_Get_System_Time(uint64_t *opu64_Time);
  int32_t CANext_Read_Msg_Timeout(uint8_t ou8_Channel, int32_t os32_TimeoutMs, T_ZELCAN_Msg_RX *opt_Msg);
  int32_t CANtcp_ReadDeviceListFromServer(uint8_t ou8_Channel, int32_t *ops32_Count, int32_t *ops32_MaxLength);
  int32_t CANtcp_GetDeviceName(uint8_t ou8_Channel, int32_t os32_Index, char *opcn_Name);

  // The box that is always shown, whatever the error-box setting: text, driver name, OK.
  void ShowErrorMessage(const std::string &orc_Text) const;

  const std::string &GetDriverName() const { return mc_DriverName; }
  const std::string &GetIniPath() const { return mc_IniPath; }
  const std::string &GetVersion() const { return mc_Version; }
  const std::string &GetIniSection() const { return mc_IniSection; }

  // The INI path of the attach step: <current dir>\<name>.ini when that file exists, else
  // <Windows dir>\<name>.ini (<current dir> when the Windows directory is unknown).
  static std::string FindIniPath(const std::string &orc_DriverName);

 protected:
  void prv_CalibrateCalendar();
  // The protocol-file writer: from attach to detach, nullptr without one.
  C_CANDLLProtocol *GetProtocolWriter() const { return mpc_Protocol; }

 private:
  const C_DriverClocks &mrc_Clocks;
  // Calendar calibration: the microsecond clock at the last midnight, the date (day number)
  // and milliseconds since midnight at calibration, and the microsecond clock then.
  int64_t ms64_MidnightOffsetUs = 0;
  int32_t ms32_CalibrationDate = 0;
  int32_t ms32_CalibrationTimeMs = 0;
  uint64_t mu64_CalibrationClockUs = 0U;
  std::string mc_DriverName;
  std::string mc_IniPath;
  std::string mc_Version;
  std::string mc_IniSection;
  C_CANDLLProtocol *mpc_Protocol = nullptr;  // owned; from attach to detach

  void prv_Calibrate(uint64_t ou64_ClockUs, const zelplat::LocalDateTime &orc_Now);
  static uint64_t prv_GetTimeStampUS(void *opv_Driver);
  static std::string prv_GetCalendarTimeStamp(void *opv_Driver);
};
