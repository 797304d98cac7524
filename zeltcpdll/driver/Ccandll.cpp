/*
 * Implements the driver base: the system clocks, the calendar-date arithmetic, the attach and
 * detach steps that own the protocol-file writer, the calendar time stamp, and the wrappers behind
 * the exports. The constructor calibrates the calendar first. ProcessAttach then picks the INI
 * file, creates the writer and writes its header, loads parameters and returns Init's result. Each
 * wrapper calls its virtual operation, hands the outcome to the writer when there is one, and
 * returns the result. ProcessDetach closes thread starts, runs Exit and deletes the writer only
 * when Exit succeeded. The writer reads both clocks back through two static callbacks that carry
 * this object.
 */
#include "driver/Ccandll.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "Tgltime.h"
#include "protocolfile/Ccandllprotocol.h"
#include "zelplat/msgbox.h"
#include "zelplat/thread.h"
#include "zelplat/windirs.h"

namespace {
// The read wrappers report every failure as hs32_ERR.
// A read that found nothing (hs32_ERR_NO_MESSAGE) writes no protocol-file line.
int32_t ReadResult(const int32_t os32_Result) { return (os32_Result == hs32_OK) ? hs32_OK : hs32_ERR; }

// The error_code overload makes a failing check yield false instead of throwing, so a missing or
// unreadable directory only means "not here".
bool FileExists(const std::string &orc_Path) {
  std::error_code c_Error;
  return std::filesystem::is_regular_file(zelplat::NativePath(orc_Path), c_Error);
}

// The production clocks behind C_DriverClocks::System; each call forwards straight to the tick
// counter or the platform's local time.
class C_SystemClocks : public C_DriverClocks {
 public:
  uint64_t GetTickCountUS() const override { return ZELTGL::TGL_GetTickCountUS(); }
  zelplat::LocalDateTime GetLocalNow() const override { return zelplat::LocalNow(); }
};

// 24 * 60 * 60 * 1000 milliseconds.
const int64_t hs64_MS_PER_DAY = 86400000;
// Day 1 is 01.01.0001 (the date part of the VCL time stamp); 01.01.1970 is day 719163.
const int64_t hs64_DAY_OF_1970 = 719163;

// Days since 01.01.1970 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t os64_Year, const int64_t os64_Month, const int64_t os64_Day) {
  // The year is counted from March, so the leap day is the last day of it; January and February
  // belong to the previous year. Trace for 01.01.1970: year 1969, era 4, year of era 369, day of
  // year (153 * 10 + 2) / 5 = 306, day of era 134685 + 92 - 3 + 306 = 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  os64_Year -= (os64_Month <= 2) ? 1 : 0;
  // Subtracting 399 before dividing makes the division round down for negative years, so each era
  // is a whole 400-year block.
  const int64_t s64_Era = ((os64_Year >= 0) ? os64_Year : (os64_Year - 399)) / 400;
  const int64_t s64_YearOfEra = os64_Year - (s64_Era * 400);
  // Months are indexed from March = 0; (153 * index + 2) / 5 is the number of days before that
  // month, e.g. 0 for March and 31 for April.
  const int64_t s64_DayOfYear = (((153 * (os64_Month + ((os64_Month > 2) ? -3 : 9))) + 2) / 5) + os64_Day - 1;
  const int64_t s64_DayOfEra = (s64_YearOfEra * 365) + (s64_YearOfEra / 4) - (s64_YearOfEra / 100) + s64_DayOfYear;
  // An era has 146097 days; the offset 719468 makes 01.01.1970 come out as 0, as the trace above
  // shows.
  return (s64_Era * 146097) + s64_DayOfEra - 719468;
}

void CivilFromDays(int64_t os64_Days, int64_t &ors64_Year, int64_t &ors64_Month, int64_t &ors64_Day) {
  // The inverse of DaysFromCivil. Trace for day 0: 719468, era 4, day of era 135080, year of era
  // 369, day of year 306, month index 10, giving day 1, month 1, year 369 + 1600 + 1 = 1970.
  os64_Days += 719468;
  // Floor division for negative day counts, as in DaysFromCivil.
  const int64_t s64_Era = ((os64_Days >= 0) ? os64_Days : (os64_Days - 146096)) / 146097;
  const int64_t s64_DayOfEra = os64_Days - (s64_Era * 146097);
  const int64_t s64_YearOfEra =
      (s64_DayOfEra - (s64_DayOfEra / 1460) + (s64_DayOfEra / 36524) - (s64_DayOfEra / 146096)) / 365;
  const int64_t s64_DayOfYear = s64_DayOfEra - ((365 * s64_YearOfEra) + (s64_YearOfEra / 4) - (s64_YearOfEra / 100));
  const int64_t s64_MonthIndex = ((5 * s64_DayOfYear) + 2) / 153;
  ors64_Day = s64_DayOfYear - (((153 * s64_MonthIndex) + 2) / 5) + 1;
  ors64_Month = s64_MonthIndex + ((s64_MonthIndex < 10) ? 3 : -9);
  ors64_Year = s64_YearOfEra + (s64_Era * 400) + ((ors64_Month <= 2) ? 1 : 0);
}

// Shifts days since 1970 onto the count that has 01.01.0001 as day 1; 01.01.1970 gives 719163.
int32_t DayNumber(const zelplat::LocalDateTime &orc_Time) {
  return static_cast<int32_t>(DaysFromCivil(orc_Time.year, orc_Time.month, orc_Time.day) + hs64_DAY_OF_1970);
}

// Milliseconds since midnight, 0 to 86399999 for a valid time; 01:00:00.000 gives 3600000.
int32_t MsOfDay(const zelplat::LocalDateTime &orc_Time) {
  return (((((orc_Time.hour * 60) + orc_Time.minute) * 60) + orc_Time.second) * 1000) + orc_Time.millisecond;
}
}  // namespace

const C_DriverClocks &C_DriverClocks::System() {
  // Never destroyed: a host that exits with the library loaded runs the detach step, which
  // stamps its line with these clocks, after the exit handlers that destroy statics.
  alignas(C_SystemClocks) static unsigned char hau8_Storage[sizeof(C_SystemClocks)];
  // The object is placement-constructed into a plain byte array on the first call, so no
  // destructor is ever registered for it.
  static const C_SystemClocks *const hpc_Clocks = new (hau8_Storage) C_SystemClocks;
  return *hpc_Clocks;
}

// The clocks are held by reference, so orc_Clocks must outlive the driver. Calibrating here gives
// GetCalendarTimeStamp a base before any attach.
C_CANDLL::C_CANDLL(const std::string &orc_DriverName, const std::string &orc_IniSection, const std::string &orc_Version,
                   const C_DriverClocks &orc_Clocks)
    : mrc_Clocks(orc_Clocks), mc_DriverName(orc_DriverName), mc_Version(orc_Version), mc_IniSection(orc_IniSection) {
  prv_CalibrateCalendar();
}

// After a successful detach the pointer is already null and nothing is deleted; after a failed one
// the kept writer is deleted here.
C_CANDLL::~C_CANDLL() { delete mpc_Protocol; }

// The path is joined with backslashes. For the name N, <current dir>\N.ini wins when it is a
// regular file; otherwise <Windows dir>\N.ini is returned without checking that it exists.
std::string C_CANDLL::FindIniPath(const std::string &orc_DriverName) {
  const std::string c_FileName = orc_DriverName + ".ini";
  const std::string c_CurrentDir = zelplat::GetCurrentDir();
  const std::string c_InCurrentDir = c_CurrentDir + "\\" + c_FileName;
  if (FileExists(c_InCurrentDir)) {
    return c_InCurrentDir;
  }
  const std::string c_WindowsDir = zelplat::GetWindowsDirectory();
  // An empty Windows directory falls back to the current-directory path, even though that file was
  // just found missing.
  if (!c_WindowsDir.empty()) {
    return c_WindowsDir + "\\" + c_FileName;
  }
  return c_InCurrentDir;
}

int32_t C_CANDLL::ProcessAttach(void *const opv_Instance) {
  (void)opv_Instance;
  // The counterpart of CloseThreadStarts in ProcessDetach; it runs first, before anything in the
  // attach step could need a thread.
  zelplat::OpenThreadStarts();
  // FindIniPath can throw (string building, directory queries); the bare file name relative to the
  // working directory is the fallback.
  try {
    mc_IniPath = FindIniPath(mc_DriverName);
  } catch (...) {
    mc_IniPath = mc_DriverName + ".ini";
  }
  try {
    // The writer gets the two static callbacks with this as their context, so it reads both clocks
    // from this driver; the protocol file is <name>.txt in the working directory.
    mpc_Protocol = new C_CANDLLProtocol(mc_IniPath, mc_IniSection, ".\\" + mc_DriverName + ".txt",
                                        &C_CANDLL::prv_GetTimeStampUS, this, &C_CANDLL::prv_GetCalendarTimeStamp, this);
  } catch (...) {
    mpc_Protocol = nullptr;  // no writer: every hand-over to it is skipped
  }
  // The header is the upper-cased driver name, ".DLL " and the version; "zeltcp" with version
  // "1.0" gives "ZELTCP.DLL 1.0". It is written before the attach line.
  if (mpc_Protocol != nullptr) {
    std::string c_Header = mc_DriverName;
    for (char &rcn_Char : c_Header) {
      // The cast to unsigned char keeps std::toupper defined for characters with the high bit set.
      rcn_Char = static_cast<char>(std::toupper(static_cast<unsigned char>(rcn_Char)));
    }
    mpc_Protocol->WriteHeader(c_Header + ".DLL " + mc_Version);
    mpc_Protocol->WriteAttach();
  }
  try {
    (void)LoadParameters();
  } catch (...) {
    // LoadParameters falls back to defaults itself; nothing may leave the attach step.
  }
  // Init runs even when the writer or the parameters could not be set up, and its result is what
  // the attach step reports.
  return Init();
}

int32_t C_CANDLL::ProcessDetach(const bool oq_ProcessExit) {
  if (oq_ProcessExit) {
    // The system has already ended every other thread, possibly inside one of our locks:
    // neither stop nor wait for anything. The writer is left to the system.
    if (mpc_Protocol != nullptr) {
      mpc_Protocol->WriteDetach(true);
      // Clearing the pointer also keeps the destructor from deleting the writer later.
      mpc_Protocol = nullptr;
    }
    return hs32_OK;
  }
  // No thread starts from here on: one made now might not get to run before the unload ends
  // (Windows holds the loader lock), and the unload would wait for it in vain.
  zelplat::CloseThreadStarts();
  // Exit runs only after thread starts are closed, so no new worker can appear while it waits for
  // the running ones.
  const int32_t s32_Result = Exit();
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->WriteDetach();
    if (s32_Result == hs32_OK) {
      delete mpc_Protocol;
      mpc_Protocol = nullptr;
    } else {
      // After a failed Exit the destructor deletes the writer, so the driver object itself must be
      // kept too.
      mpc_Protocol->SetCreateFile(false);  // the file goes; the writer stays for that thread
    }
  }
  if (s32_Result == hs32_OK) {
    // After a failed Exit the starts stay closed.
    zelplat::OpenThreadStarts();  // for a driver object made after this one in the process
  }
  return s32_Result;
}

void C_CANDLL::ShowErrorMessage(const std::string &orc_Text) const {
  // Nothing may leave an export through the message box; a box that fails is simply not shown.
  try {
    (void)zelplat::ShowMessageBox(orc_Text, mc_DriverName, zelplat::kMbOk);
  } catch (...) {
  }
}

// ---- clocks ----

uint64_t C_CANDLL::GetTimeStampUS() const { return mrc_Clocks.GetTickCountUS(); }

void C_CANDLL::prv_CalibrateCalendar() { prv_Calibrate(mrc_Clocks.GetTickCountUS(), mrc_Clocks.GetLocalNow()); }

// The offset is the microsecond clock at the last local midnight. Clock 5000000000 us at
// 01:00:00.000 gives 5000000000 - 3600000000 = 1400000000. It goes negative when the clock started
// after midnight, which the signed type allows.
void C_CANDLL::prv_Calibrate(const uint64_t ou64_ClockUs, const zelplat::LocalDateTime &orc_Now) {
  ms32_CalibrationTimeMs = MsOfDay(orc_Now);
  ms32_CalibrationDate = DayNumber(orc_Now);
  mu64_CalibrationClockUs = ou64_ClockUs;
  ms64_MidnightOffsetUs = static_cast<int64_t>(ou64_ClockUs) - (static_cast<int64_t>(ms32_CalibrationTimeMs) * 1000);
}

std::string C_CANDLL::GetCalendarTimeStamp() {
  const uint64_t u64_Clock = mrc_Clocks.GetTickCountUS();
  const zelplat::LocalDateTime c_Now = mrc_Clocks.GetLocalNow();
  // A new date always recalibrates. Otherwise the time elapsed by the clock is compared with that
  // by the wall clock: 10000 ms against 10150 ms differs by 150, more than 100, and recalibrates.
  if (DayNumber(c_Now) != ms32_CalibrationDate) {
    prv_Calibrate(u64_Clock, c_Now);
  } else {
    const int64_t s64_ByClock =
        (static_cast<int64_t>(u64_Clock) - static_cast<int64_t>(mu64_CalibrationClockUs)) / 1000;
    const int64_t s64_ByWall = static_cast<int64_t>(MsOfDay(c_Now)) - ms32_CalibrationTimeMs;
    if ((s64_ByClock - s64_ByWall > 100) || (s64_ByWall - s64_ByClock > 100)) {
      prv_Calibrate(u64_Clock, c_Now);
    }
  }
  // The clamp keeps a clock that reads earlier than the midnight offset from giving a negative
  // time.
  int64_t s64_TimeOfDayUs = static_cast<int64_t>(u64_Clock) - ms64_MidnightOffsetUs;
  if (s64_TimeOfDayUs < 0) {
    s64_TimeOfDayUs = 0;
  }
  const int64_t s64_Ms = s64_TimeOfDayUs / 1000;
  int64_t s64_Year = 0;
  int64_t s64_Month = 0;
  int64_t s64_Day = 0;
  // Elapsed milliseconds past one day roll the date on. Offset 1400000000 and clock 1400000000 +
  // 90061001234 give 90061001 ms: one day more, then 3661001 ms, printed as 01:01:01:001 with 234
  // us.
  CivilFromDays((ms32_CalibrationDate - hs64_DAY_OF_1970) + (s64_Ms / hs64_MS_PER_DAY), s64_Year, s64_Month, s64_Day);
  const int64_t s64_MsOfDay = s64_Ms % hs64_MS_PER_DAY;
  // The text is 27 characters for four-digit years; snprintf truncates anything longer than the
  // buffer.
  char acn_Text[48];
  (void)std::snprintf(acn_Text, sizeof(acn_Text), "%02d.%02d.%04d %02d:%02d:%02d:%03d.%03d", static_cast<int>(s64_Day),
                      static_cast<int>(s64_Month), static_cast<int>(s64_Year), static_cast<int>(s64_MsOfDay / 3600000),
                      static_cast<int>((s64_MsOfDay / 60000) % 60), static_cast<int>((s64_MsOfDay / 1000) % 60),
                      static_cast<int>(s64_MsOfDay % 1000), static_cast<int>(s64_TimeOfDayUs % 1000));
  return acn_Text;
}

uint64_t C_CANDLL::prv_GetTimeStampUS(void *const opv_Driver) {
  // opv_Driver is the this given to the writer at attach, so the cast back is to the object that
  // registered the callback.
  return static_cast<C_CANDLL *>(opv_Driver)->GetTimeStampUS();
}

std::string C_CANDLL::prv_GetCalendarTimeStamp(void *const opv_Driver) {
  return static_cast<C_CANDLL *>(opv_Driver)->GetCalendarTimeStamp();
}

// ---- the wrappers: operation, protocol-file line, result ----

int32_t C_CANDLL::CAN_Init() {
  // The wrapper pattern: the operation runs first, the writer gets a failure flag (any result
  // other than hs32_OK), and the result is returned unchanged.
  const int32_t s32_Result = CANInit();
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Init(s32_Result != hs32_OK);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Exit() {
  const int32_t s32_Result = CANExit();
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Exit(s32_Result != hs32_OK);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Reset() {
  const int32_t s32_Result = CANReset();
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Reset(s32_Result != hs32_OK);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Bitrate(const int32_t os32_Bitrate) {
  const int32_t s32_Result = CANBitrate(os32_Bitrate);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Bitrate(s32_Result != hs32_OK, os32_Bitrate);
  }
  return s32_Result;
}

// A null record fails with hs32_ERR; its failure line is written where it needs no record.
int32_t C_CANDLL::CAN_Read_Msg(T_CANMsg *const opt_Msg) {
  // The zeroed record is what the log line gets when opt_Msg is null, since the writer takes the
  // record by value or reference.
  T_CANMsg t_None{};
  const int32_t s32_Result = (opt_Msg == nullptr) ? hs32_ERR : CANReadMsg(*opt_Msg);
  if ((mpc_Protocol != nullptr) && (s32_Result != hs32_ERR_NO_MESSAGE)) {
    mpc_Protocol->LogCAN_Read_Msg(s32_Result != hs32_OK, (opt_Msg == nullptr) ? t_None : *opt_Msg);
  }
  return ReadResult(s32_Result);
}

int32_t C_CANDLL::CAN_Send_Msg(const T_CANMsg *const opt_Msg) {
  // The send wrappers return at once on a null record, without a protocol line, unlike the read
  // and status wrappers.
  if (opt_Msg == nullptr) {
    return hs32_ERR;
  }
  const int32_t s32_Result = CANSendMsg(*opt_Msg);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Send_Msg(s32_Result != hs32_OK, *opt_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Send_RTR(const T_CANMsg *const opt_Msg) {
  if (opt_Msg == nullptr) {
    return hs32_ERR;
  }
  const int32_t s32_Result = CANSendRTR(*opt_Msg);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Send_RTR(s32_Result != hs32_OK, *opt_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Read_extMsg(T_CANExtMsg *const opt_Msg) {
  T_CANExtMsg t_None{};
  const int32_t s32_Result = (opt_Msg == nullptr) ? hs32_ERR : CANReadExtMsg(*opt_Msg);
  if ((mpc_Protocol != nullptr) && (s32_Result != hs32_ERR_NO_MESSAGE)) {
    mpc_Protocol->LogCAN_Read_extMsg(s32_Result != hs32_OK, (opt_Msg == nullptr) ? t_None : *opt_Msg);
  }
  return ReadResult(s32_Result);
}

int32_t C_CANDLL::CAN_Send_extMsg(const T_CANExtMsg *const opt_Msg) {
  if (opt_Msg == nullptr) {
    return hs32_ERR;
  }
  const int32_t s32_Result = CANSendExtMsg(*opt_Msg);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Send_extMsg(s32_Result != hs32_OK, *opt_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Send_extRTR(const T_CANExtMsg *const opt_Msg) {
  if (opt_Msg == nullptr) {
    return hs32_ERR;
  }
  const int32_t s32_Result = CANSendExtRTR(*opt_Msg);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Send_extRTR(s32_Result != hs32_OK, *opt_Msg);
  }
  return s32_Result;
}

void C_CANDLL::CAN_InterfaceSetup(const int32_t os32_Unused) {
  (void)CANInterfaceSetup(os32_Unused);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_InterfaceSetup();
  }
}

int32_t C_CANDLL::CAN_Status(T_CANStatus *const opt_Status) {
  // A null record counts as a failed call and is logged like one.
  const int32_t s32_Result = (opt_Status == nullptr) ? hs32_ERR : CANStatus(*opt_Status);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Status(s32_Result != hs32_OK);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_DLL_Info(T_CANDLLInfo *const opt_Info) {
  const int32_t s32_Result = (opt_Info == nullptr) ? hs32_ERR : CANDLLInfo(*opt_Info);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_DLL_Info(s32_Result != hs32_OK);
  }
  return s32_Result;
}

int32_t C_CANDLL::CAN_Init_One_ID(const int32_t os32_Bitrate, const int32_t os32_ID) {
  const int32_t s32_Result = CANInitOneID(os32_Bitrate, os32_ID);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCAN_Init_One_ID(s32_Result != hs32_OK, os32_Bitrate, os32_ID);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Init(const uint8_t ou8_Channel) {
  const int32_t s32_Result = CANextInit(ou8_Channel);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Init(s32_Result != hs32_OK, ou8_Channel);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Exit(const uint8_t ou8_Channel) {
  const int32_t s32_Result = CANextExit(ou8_Channel);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Exit(s32_Result != hs32_OK, ou8_Channel);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Bitrate(const uint8_t ou8_Channel, const int32_t os32_Bitrate) {
  const int32_t s32_Result = CANextBitrate(ou8_Channel, os32_Bitrate);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Bitrate(s32_Result != hs32_OK, ou8_Channel, os32_Bitrate);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Read_Msg(const uint8_t ou8_Channel, T_ZELCAN_Msg_RX *const opt_Msg) {
  T_ZELCAN_Msg_RX t_None{};
  const int32_t s32_Result = (opt_Msg == nullptr) ? hs32_ERR : CANextReadMsg(ou8_Channel, *opt_Msg);
  if ((mpc_Protocol != nullptr) && (s32_Result != hs32_ERR_NO_MESSAGE)) {
    mpc_Protocol->LogCANext_Read_Msg(s32_Result != hs32_OK, ou8_Channel, (opt_Msg == nullptr) ? t_None : *opt_Msg);
  }
  return ReadResult(s32_Result);
}

int32_t C_CANDLL::CANext_Send_Msg(const uint8_t ou8_Channel, const T_ZELCAN_Msg_TX *const opt_Msg) {
  if (opt_Msg == nullptr) {
    return hs32_ERR;
  }
  const int32_t s32_Result = CANextSendMsg(ou8_Channel, *opt_Msg);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Send_Msg(s32_Result != hs32_OK, ou8_Channel, *opt_Msg);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_InterfaceSetup(const uint8_t ou8_Channel) {
  const int32_t s32_Result = CANextInterfaceSetup(ou8_Channel);
  if (mpc_Protocol != nullptr) {
    // Two flags are logged: hs32_ERR and hs32_SETUP_CONFIRMED. Any other result sets neither, and
    // it is returned as it stands rather than through ReadResult.
    mpc_Protocol->LogCANext_InterfaceSetup(s32_Result == hs32_ERR, s32_Result == hs32_SETUP_CONFIRMED, ou8_Channel);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Status(const uint8_t ou8_Channel, T_CANStatus *const opt_Status) {
  const int32_t s32_Result = (opt_Status == nullptr) ? hs32_ERR : CANextStatus(ou8_Channel, *opt_Status);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Status(s32_Result != hs32_OK, ou8_Channel);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Init_One_ID(const uint8_t ou8_Channel, const int32_t os32_Bitrate, const int32_t os32_ID) {
  const int32_t s32_Result = CANextInitOneID(ou8_Channel, os32_Bitrate, os32_ID);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Init_One_ID(s32_Result != hs32_OK, ou8_Channel, os32_Bitrate, os32_ID);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_DLL_Info(const uint8_t ou8_Channel, T_CANDLLInfo *const opt_Info) {
  const int32_t s32_Result = (opt_Info == nullptr) ? hs32_ERR : CANextDLLInfo(ou8_Channel, *opt_Info);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_DLL_Info(s32_Result != hs32_OK, ou8_Channel);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Get_Num_Channels() {
  // The count is logged and returned as the operation gives it, with no failure flag.
  const int32_t s32_Channels = CANextGetNumChannels();
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANext_Get_Num_Channels(s32_Channels);
  }
  return s32_Channels;
}

int32_t C_CANDLL::CANext_Get_System_Time(uint64_t *const opu64_Time) {
  const int32_t s32_Result = (opu64_Time == nullptr) ? hs32_ERR : CANextGetSystemTime(*opu64_Time);
  if (mpc_Protocol != nullptr) {
    // A null pointer logs a time of 0.
    mpc_Protocol->LogCANext_Get_System_Time(s32_Result != hs32_OK, (opu64_Time == nullptr) ? 0U : *opu64_Time);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANext_Read_Msg_Timeout(const uint8_t ou8_Channel, const int32_t os32_TimeoutMs,
                                          T_ZELCAN_Msg_RX *const opt_Msg) {
  T_ZELCAN_Msg_RX t_None{};
  const int32_t s32_Result =
      (opt_Msg == nullptr) ? hs32_ERR : CANextReadMsgTimeout(ou8_Channel, os32_TimeoutMs, *opt_Msg);
  // The time-out read logs and maps results like the plain reads: an empty read writes no line,
  // and every failure becomes hs32_ERR.
  if ((mpc_Protocol != nullptr) && (s32_Result != hs32_ERR_NO_MESSAGE)) {
    mpc_Protocol->LogCANext_Read_Msg_Timeout(s32_Result != hs32_OK, ou8_Channel, os32_TimeoutMs,
                                             (opt_Msg == nullptr) ? t_None : *opt_Msg);
  }
  return ReadResult(s32_Result);
}

int32_t C_CANDLL::CANtcp_ReadDeviceListFromServer(const uint8_t ou8_Channel, int32_t *const ops32_Count,
                                                  int32_t *const ops32_MaxLength) {
  // Both outputs are needed; when either is null the call fails and the log line shows 0 for both.
  const bool q_Records = (ops32_Count != nullptr) && (ops32_MaxLength != nullptr);
  const int32_t s32_Result =
      q_Records ? ReadDeviceListFromServer(ou8_Channel, *ops32_Count, *ops32_MaxLength) : hs32_ERR;
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANtcp_ReadDeviceListFromServer(s32_Result != hs32_OK, ou8_Channel, q_Records ? *ops32_Count : 0,
                                                     q_Records ? *ops32_MaxLength : 0);
  }
  return s32_Result;
}

int32_t C_CANDLL::CANtcp_GetDeviceName(const uint8_t ou8_Channel, const int32_t os32_Index, char *const opcn_Name) {
  // The log line gets opcn_Name as given, null included.
  const int32_t s32_Result = (opcn_Name == nullptr) ? hs32_ERR : GetDeviceName(ou8_Channel, os32_Index, opcn_Name);
  if (mpc_Protocol != nullptr) {
    mpc_Protocol->LogCANtcp_GetDeviceName(s32_Result != hs32_OK, ou8_Channel, os32_Index, opcn_Name);
  }
  return s32_Result;
}
