// C_CANDLLProtocol: the protocol-file writer. While its file is open it writes one line per
// exported call (stamp, call, arguments, outcome and, for messages, the columns of the
// protocol dispatcher), the attach, detach and header lines and the error reporter's texts.
//
// Design notes:
// - Threads: the Log and Write operations run on the host's thread and, for error reports,
//   on transport threads (the gateway client's supervision thread). The setup operations
//   (SetCreateFile, SetTimeStampMode) run on the host's thread.
// - mc_Lock covers everything a line needs: the stamp (the clock, the previous stamp of mode
//   2 and the driver's calendar calibration behind the calendar function), the text (the
//   dispatcher has no lock of its own), the write, and opening, closing and re-creating the
//   file. A line is written whole with one unbuffered write, so lines never interleave and
//   the file holds every line up to the last call even when the process ends abruptly.
// - A line that the system takes only in part (a full disk) is cut off again, so that the
//   file ends in a whole line; when even that fails, the next line starts with a line break.
//   The calls whose lines are left out work and return as usual.
// - mq_Open mirrors "a file is open" for the one check a call makes while the file is off;
//   it is re-checked under the lock.
// - Lock order: a caller may hold its own locks (a transport's) when it writes; under mc_Lock
//   the writer calls only the two clock functions, the dispatcher and the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Czclstring.h"
#include "base/Ccandlltypes.h"
#include "config/Ciniparameters.h"
#include "zelplat/exclusivefile.h"

namespace ZELCMONPROTOCOL {
class C_CMONProtocols;
}

// A selection list of the setup dialog, as FillProtocolLists fills it.
class C_SelectionList {
 public:
  virtual ~C_SelectionList() = default;
  virtual void Clear() = 0;
  virtual void Add(const std::string &orc_Entry) = 0;
  // An index past the last entry leaves nothing selected.
  virtual void Select(int32_t os32_Index) = 0;
};

class C_CANDLLProtocol {
 public:
  using PR_GetTimeStampUS = uint64_t (*)(void *opv_Context);
  using PR_GetCalendarTimeStamp = std::string (*)(void *opv_Context);

  // Reads the three keys, sets up the dispatcher (kind, interpreters' parameters from the same
  // section, hexadecimal) and, when the file is wanted, creates it anew. Throws
  // "C_CANDLLProtocol::C_CANDLLProtocol: function pointer not set !" without both functions.
  C_CANDLLProtocol(const std::string &orc_IniPath, const std::string &orc_IniSection, const std::string &orc_FileName,
                   PR_GetTimeStampUS opr_GetTimeStampUS, void *opv_ClockContext,
                   PR_GetCalendarTimeStamp opr_GetCalendarTimeStamp, void *opv_CalendarContext);
  ~C_CANDLLProtocol();
  C_CANDLLProtocol(const C_CANDLLProtocol &) = delete;
  C_CANDLLProtocol &operator=(const C_CANDLLProtocol &) = delete;

  // DEBUG_FILE_CREATE, DEBUG_FILE_MODE (a kind outside 0 to 7 becomes 0), DEBUG_FILE_TIMESTAMP.
  void LoadParamsFromIni(const std::string &orc_IniPath, const std::string &orc_IniSection);
  // Writes the three keys; errors are swallowed.
  void SaveParamsToIni(const std::string &orc_IniPath, const std::string &orc_IniSection) const;

  // On while no file is open: creates it anew (empty, no header). Off while open: closes it.
  void SetCreateFile(const bool oq_Create);
  bool GetCreateFile() const;
  // A new mode is stored and, while the file is open, announced in a line stamped in it.
  void SetTimeStampMode(const uint8_t ou8_Mode);
  uint8_t GetTimeStampMode() const;
  // The stored kind (the dispatcher keeps the kind it was given at construction).
  void SetProtocolKind(const int8_t os8_Kind);
  int8_t GetProtocolKind() const;

  void WriteText(const std::string &orc_Text);
  void WriteHeader(const std::string &orc_Text);
  void WriteAttach();
  // oq_ProcessExit: the process is ending and the system has ended its other threads, one of
  // which may have held the lock; the line is then written only when the lock is free.
  void WriteDetach(const bool oq_ProcessExit = false);

  // One line per exported call; oq_Error: the operation did not return 0.
  void LogCAN_Init(const bool oq_Error);
  void LogCAN_Exit(const bool oq_Error);
  void LogCAN_Reset(const bool oq_Error);
  void LogCAN_Bitrate(const bool oq_Error, const int32_t os32_Bitrate);
  void LogCAN_Read_Msg(const bool oq_Error, const T_CANMsg &orc_Msg);
  void LogCAN_Send_Msg(const bool oq_Error, const T_CANMsg &orc_Msg);
  void LogCAN_Send_RTR(const bool oq_Error, const T_CANMsg &orc_Msg);
  void LogCAN_Read_extMsg(const bool oq_Error, const T_CANExtMsg &orc_Msg);
  void LogCAN_Send_extMsg(const bool oq_Error, const T_CANExtMsg &orc_Msg);
  void LogCAN_Send_extRTR(const bool oq_Error, const T_CANExtMsg &orc_Msg);
  void LogCAN_InterfaceSetup();
  void LogCAN_Status(const bool oq_Error);
  void LogCAN_DLL_Info(const bool oq_Error);
  void LogCAN_Init_One_ID(const bool oq_Error, const int32_t os32_Bitrate, const int32_t os32_ID);
  void LogCANext_Init(const bool oq_Error, const uint8_t ou8_Channel);
  void LogCANext_Exit(const bool oq_Error, const uint8_t ou8_Channel);
  void LogCANext_Bitrate(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Bitrate);
  void LogCANext_Read_Msg(const bool oq_Error, const uint8_t ou8_Channel, const T_ZELCAN_Msg_RX &orc_Msg);
  void LogCANext_Read_Msg_Timeout(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_TimeoutMs,
                                  const T_ZELCAN_Msg_RX &orc_Msg);
  void LogCANext_Send_Msg(const bool oq_Error, const uint8_t ou8_Channel, const T_ZELCAN_Msg_TX &orc_Msg);
  // oq_Error: the call returned -1; oq_Changed: it returned 1 (confirmed).
  void LogCANext_InterfaceSetup(const bool oq_Error, const bool oq_Changed, const uint8_t ou8_Channel);
  void LogCANext_Status(const bool oq_Error, const uint8_t ou8_Channel);
  void LogCANext_Init_One_ID(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Bitrate,
                             const int32_t os32_ID);
  void LogCANext_DLL_Info(const bool oq_Error, const uint8_t ou8_Channel);
  void LogCANext_Get_Num_Channels(const int32_t os32_Channels);
  void LogCANext_Get_System_Time(const bool oq_Error, const uint64_t ou64_Time);
  void LogCANtcp_ReadDeviceListFromServer(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Count,
                                          const int32_t os32_MaxLength);
  // opcn_Name: the zero-terminated name the call wrote (read only when the call succeeded).
  void LogCANtcp_GetDeviceName(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Index,
                               const char *opcn_Name);

  // The seven protocol names and the three time-stamp mode names, with the stored selections.
  void FillProtocolLists(C_SelectionList &orc_Protocols, C_SelectionList &orc_TimeStampModes) const;
  // 0 with the mode's name, or -5 with "Timestamp: Unknown".
  static int32_t GetTimeStampModeName(const uint8_t ou8_Mode, ZELCL::C_ZCLString &orc_Name);

  // stamp + "; " + text + CR LF, stamp and text without control characters, so that bytes
  // from the bus or a peer cannot end, forge or cut a line.
  static std::string MakeLine(const std::string &orc_Stamp, const std::string &orc_Text);

 private:
  template <typename F>
  void prv_Log(F &&orc_Build);
  void prv_WriteLine(const std::string &orc_Text);  // under mc_Lock
  std::string prv_Stamp();                          // under mc_Lock
  void prv_CreateFile();                            // under mc_Lock

  T_ProtocolFileParameters mc_Keys;  // create, protocol kind, time-stamp mode
  std::unique_ptr<ZELCMONPROTOCOL::C_CMONProtocols> mpc_Protocols;
  zelplat::ExclusiveFile mc_File;
  std::string mc_FileName;
  PR_GetTimeStampUS mpr_GetTimeStampUS = nullptr;
  void *mpv_ClockContext = nullptr;
  PR_GetCalendarTimeStamp mpr_GetCalendarTimeStamp = nullptr;
  void *mpv_CalendarContext = nullptr;
  uint64_t mu64_PreviousStamp = 0U;
  bool mq_EndsInCutLine = false;  // the file ends in part of a line that could not be cut off

  mutable std::mutex mc_Lock;
  std::atomic<bool> mq_Open{false};
};
