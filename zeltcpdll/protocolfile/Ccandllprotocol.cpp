/*
 * Writes a text log of the CAN DLL's exported calls to a file, one line per call, with its
 * settings kept in an INI section. The constructor loads the settings into mc_Keys and takes two
 * time-stamp callbacks. It then sets up a C_CMONProtocols interpreter for the configured protocol
 * kind and opens the file if creation is enabled. Each Log and Write method hands a text-building
 * lambda to prv_Log, which checks the atomic mq_Open without a lock and then builds the text under
 * mc_Lock. prv_WriteLine then adds the stamp and CRLF through MakeLine and appends the line.
 * mc_Lock guards mc_Keys, the file and the relative-stamp state, and prv_WriteLine, prv_Stamp and
 * prv_CreateFile are only called with it held.
 */
#include "protocolfile/Ccandllprotocol.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "Ccmonprotocol.h"
#include "Zclexport.h"
#include "base/Ctextrules.h"
#include "zelplat/inifile.h"

using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocols;
using ZELCMONPROTOCOL::e_CMONL7Protocols;

namespace {
// The highest protocol kind that the file's DEBUG_FILE_MODE keeps. It is one more than the
// highest valid kind: a 7 is kept, then changes no interpreter and selects no list entry.
constexpr int8_t hs8_HIGHEST_KEPT_KIND = static_cast<int8_t>(C_CMONProtocols::hu8_NUM_PROTOCOLS);

// The mode text of the header and of the change line.
const char *ModeText(const uint8_t ou8_Mode) {
  // Any mode other than calendar and relative, unknown values included, gets the since-start text,
  // the same way prv_Stamp formats such modes.
  if (ou8_Mode == hu8_TIMESTAMP_CALENDAR) {
    return "Calendar time absolute";
  }
  if (ou8_Mode == hu8_TIMESTAMP_RELATIVE) {
    return "Milliseconds.microseconds between individual function calls";
  }
  return "Milliseconds.microseconds from system start";
}

void AppendF(std::string &orc_Text, const char *const opcn_Format, ...) ZCL_PRINTF(2, 3);

void AppendF(std::string &orc_Text, const char *const opcn_Format, ...) {
  char acn_Buffer[256];
  va_list t_Args;
  va_start(t_Args, opcn_Format);
  // vsnprintf returns the length the whole text needs. A longer text is cut to 255 characters (300
  // needed gives 255 appended), and an error or empty result appends nothing.
  const int s32_Length = std::vsnprintf(acn_Buffer, sizeof(acn_Buffer), opcn_Format, t_Args);
  va_end(t_Args);
  if (s32_Length > 0) {
    orc_Text.append(acn_Buffer, (static_cast<std::size_t>(s32_Length) < sizeof(acn_Buffer))
                                    ? static_cast<std::size_t>(s32_Length)
                                    : sizeof(acn_Buffer) - 1U);
  }
}

void Append(std::string &orc_Text, const C_ZCLString &orc_Columns) {
  // Appends Length() characters, so the text is not cut at an embedded NUL.
  orc_Text.append(orc_Columns.c_str(), orc_Columns.Length());
}

const char *Outcome(const bool oq_Error) { return oq_Error ? "ERROR" : "OK"; }

// The standard records as the dispatcher takes them: remote flag 0, identifier bit 31 as the
// extended flag of an extended record; a received record with time stamp 0.
template <typename T>
T FromStandard(const uint32_t ou32_ID, const uint8_t ou8_Extended, const uint8_t ou8_DLC,
               const uint8_t (&orau8_Data)[8]) {
  // Value-initialised, so every field not set below is zero.
  T t_Msg{};
  t_Msg.u32_ID = ou32_ID;
  t_Msg.u8_XTD = ou8_Extended;
  t_Msg.u8_DLC = ou8_DLC;
  t_Msg.u8_RTR = 0U;
  t_Msg.u8_Reserved = 0U;
  // All eight data bytes are copied, whatever the DLC.
  for (std::size_t un_Byte = 0U; un_Byte < 8U; ++un_Byte) {
    t_Msg.au8_Data[un_Byte] = orau8_Data[un_Byte];
  }
  return t_Msg;
}

template <typename T>
T FromMsg(const T_CANMsg &orc_Msg) {
  // The 16-bit identifier is widened and always marked standard.
  return FromStandard<T>(orc_Msg.u16_ID, 0U, orc_Msg.u8_DLC, orc_Msg.au8_Data);
}

template <typename T>
T FromExtMsg(const T_CANExtMsg &orc_Msg) {
  // The flag bit is cleared from the identifier and becomes the extended flag: an ID with it set
  // gives XTD 1 and the remaining bits as the identifier.
  return FromStandard<T>(orc_Msg.u32_ID & ~hu32_EXTMSG_ID_29BIT,
                         ((orc_Msg.u32_ID & hu32_EXTMSG_ID_29BIT) != 0U) ? 1U : 0U, orc_Msg.u8_DLC, orc_Msg.au8_Data);
}
}  // namespace

C_CANDLLProtocol::C_CANDLLProtocol(const std::string &orc_IniPath, const std::string &orc_IniSection,
                                   const std::string &orc_FileName, const PR_GetTimeStampUS opr_GetTimeStampUS,
                                   void *const opv_ClockContext, const PR_GetCalendarTimeStamp opr_GetCalendarTimeStamp,
                                   void *const opv_CalendarContext) {
  // Settings are loaded first, because the protocol kind and the create flag used below come from
  // them.
  LoadParamsFromIni(orc_IniPath, orc_IniSection);
  mpr_GetTimeStampUS = opr_GetTimeStampUS;
  mpv_ClockContext = opv_ClockContext;
  mpr_GetCalendarTimeStamp = opr_GetCalendarTimeStamp;
  mpv_CalendarContext = opv_CalendarContext;
  if ((mpr_GetTimeStampUS == nullptr) || (mpr_GetCalendarTimeStamp == nullptr)) {
    // Thrown before the interpreter or the file exist; the thrown value is a string literal, so
    // callers catch a const char pointer.
    throw "C_CANDLLProtocol::C_CANDLLProtocol: function pointer not set !";
  }
  // The interpreter takes its mode from mc_Keys, reads its own parameters from the same INI
  // section and starts with hexadecimal output.
  mpc_Protocols = std::make_unique<C_CMONProtocols>();
  (void)mpc_Protocols->SetProtocolMode(static_cast<e_CMONL7Protocols>(static_cast<uint8_t>(mc_Keys.s8_ProtocolKind)));
  (void)mpc_Protocols->LoadProtocolParametersFromINI(orc_IniPath.c_str(), orc_IniSection.c_str());
  (void)mpc_Protocols->SetDecimalMode(false);
  mc_FileName = orc_FileName;
  if (mc_Keys.q_Create) {
    // prv_CreateFile runs under the lock here, as it does for its other caller.
    const std::lock_guard<std::mutex> c_Guard(mc_Lock);
    prv_CreateFile();
  }
}

C_CANDLLProtocol::~C_CANDLLProtocol() {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  // mq_Open is cleared before closing, so prv_Log calls arriving now stop at the lock-free check.
  mq_Open.store(false);
  mc_File.Close();
}

void C_CANDLLProtocol::LoadParamsFromIni(const std::string &orc_IniPath, const std::string &orc_IniSection) {
  T_ProtocolFileParameters c_Keys;
  LoadProtocolFileParameters(zelplat::IniFile(orc_IniPath), orc_IniSection, c_Keys);
  // Kinds outside 0 to hs8_HIGHEST_KEPT_KIND fall back to 0: a -1 or an 8 becomes 0, a 7 stays.
  if ((c_Keys.s8_ProtocolKind < 0) || (c_Keys.s8_ProtocolKind > hs8_HIGHEST_KEPT_KIND)) {
    c_Keys.s8_ProtocolKind = 0;
  }
  // The INI file is read without the lock, and only the copy into mc_Keys holds it; the
  // interpreter's mode is not changed here.
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  mc_Keys = c_Keys;
}

void C_CANDLLProtocol::SaveParamsToIni(const std::string &orc_IniPath, const std::string &orc_IniSection) const {
  // Settings are copied under the lock and written without it. Every exception is swallowed and
  // the save result ignored, so the caller never learns of a failed save.
  try {
    T_ProtocolFileParameters c_Keys;
    {
      const std::lock_guard<std::mutex> c_Guard(mc_Lock);
      c_Keys = mc_Keys;
    }
    zelplat::IniFile c_Ini(orc_IniPath);
    (void)SaveProtocolFileParameters(c_Ini, orc_IniSection, c_Keys);
  } catch (...) {
  }
}

void C_CANDLLProtocol::SetCreateFile(const bool oq_Create) {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  // Enabling with no open file starts a new file, and disabling an open one clears mq_Open and
  // closes it; in any other case only the flag changes.
  if (oq_Create && !mc_File.IsOpen()) {
    prv_CreateFile();
  } else if (!oq_Create && mc_File.IsOpen()) {
    mq_Open.store(false);
    mc_File.Close();
  }
  // The flag is stored even when the file could not be created.
  mc_Keys.q_Create = oq_Create;
}

bool C_CANDLLProtocol::GetCreateFile() const {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  return mc_Keys.q_Create;
}

void C_CANDLLProtocol::SetTimeStampMode(const uint8_t ou8_Mode) {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  // Setting the same mode again writes no change line.
  if (ou8_Mode == mc_Keys.u8_TimeStampMode) {
    return;
  }
  mc_Keys.u8_TimeStampMode = ou8_Mode;
  if (mc_File.IsOpen()) {
    try {
      // mc_Keys is updated first, so the change line already carries a stamp in the new mode.
      prv_WriteLine(std::string("Timestamp format changed to: ") + ModeText(ou8_Mode));
    } catch (...) {
    }
  }
}

uint8_t C_CANDLLProtocol::GetTimeStampMode() const {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  return mc_Keys.u8_TimeStampMode;
}

void C_CANDLLProtocol::SetProtocolKind(const int8_t os8_Kind) {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  // Stored as given; the interpreter keeps the mode set in the constructor.
  mc_Keys.s8_ProtocolKind = os8_Kind;
}

int8_t C_CANDLLProtocol::GetProtocolKind() const {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  return mc_Keys.s8_ProtocolKind;
}

// ---- lines ----

std::string C_CANDLLProtocol::MakeLine(const std::string &orc_Stamp, const std::string &orc_Text) {
  std::string c_Line;
  // Four extra characters: the "; " separator and the CRLF.
  c_Line.reserve(orc_Stamp.size() + orc_Text.size() + 4U);
  c_Line.append(orc_Stamp).append("; ").append(orc_Text);
  // Replacement runs before the CRLF is appended, so the terminator itself is never replaced.
  c_Line = ZELTEXTRULES::ReplaceControlCharacters(std::move(c_Line));
  c_Line.append("\r\n");
  return c_Line;
}

// Called once per written line, which matters in relative mode, where each call takes the place of
// the previous stamp.
std::string C_CANDLLProtocol::prv_Stamp() {
  if (mc_Keys.u8_TimeStampMode == hu8_TIMESTAMP_CALENDAR) {
    // Calendar mode never reads the microsecond clock, so mu64_PreviousStamp stays as it is.
    return mpr_GetCalendarTimeStamp(mpv_CalendarContext) + "; ";
  }
  const uint64_t u64_Clock = mpr_GetTimeStampUS(mpv_ClockContext);
  if (mc_Keys.u8_TimeStampMode == hu8_TIMESTAMP_RELATIVE) {
    // A clock that went back gives 0 instead of a wrapped value; a previous stamp of 1,000,000 and
    // a clock of 1,002,500 give 2,500. mu64_PreviousStamp changes only in this mode.
    const uint64_t u64_Difference = (u64_Clock >= mu64_PreviousStamp) ? (u64_Clock - mu64_PreviousStamp) : 0U;
    mu64_PreviousStamp = u64_Clock;
    return C_CMONProtocols::FormatTimeStamp(u64_Difference, false).c_str();
  }
  return C_CMONProtocols::FormatTimeStamp(u64_Clock, false).c_str();
}

void C_CANDLLProtocol::prv_WriteLine(const std::string &orc_Text) {
  // Expects mc_Lock held; with no open file nothing is written.
  if (!mc_File.IsOpen()) {
    return;
  }
  std::string c_Line = MakeLine(prv_Stamp(), orc_Text);
  if (mq_EndsInCutLine) {
    // After a line that could neither be completed nor cut off, a CRLF first ends that fragment,
    // so the new line starts on its own.
    c_Line.insert(0U, "\r\n");
  }
  // The size before writing is the point a partly written line is cut back to.
  const uint64_t u64_LineStart = mc_File.Size();
  // A failed write that added bytes is truncated back to the line start, so the file still ends on
  // a whole line; a failed write that added nothing changes nothing.
  if (mc_File.Write(c_Line.data(), c_Line.size())) {
    mq_EndsInCutLine = false;
  } else if ((mc_File.Size() != u64_LineStart) && !mc_File.Truncate(u64_LineStart)) {
    // A full disk took part of the line, and it cannot be cut off: the next line starts anew.
    mq_EndsInCutLine = true;
  }
}

void C_CANDLLProtocol::prv_CreateFile() {
  (void)mc_File.Create(mc_FileName);  // a file that cannot be created leaves none, silently
  // A new file starts empty, so no cut line is pending, and mq_Open mirrors whether the file
  // actually opened.
  mq_EndsInCutLine = false;
  mq_Open.store(mc_File.IsOpen());
}

template <typename F>
void C_CANDLLProtocol::prv_Log(F &&orc_Build) {
  // Lock-free check that skips both the lock and the text building while no file is open; the
  // file's state is checked again under the lock.
  if (!mq_Open.load(std::memory_order_relaxed)) {
    return;
  }
  try {
    const std::lock_guard<std::mutex> c_Guard(mc_Lock);
    if (!mc_File.IsOpen()) {
      return;
    }
    std::string c_Text;
    c_Text.reserve(192U);
    // The lambda runs under mc_Lock, so it may read mc_Keys and use mpc_Protocols.
    orc_Build(c_Text);
    prv_WriteLine(c_Text);
  } catch (...) {
    // A line that cannot be made is left out; the call it records has happened.
  }
}

void C_CANDLLProtocol::WriteText(const std::string &orc_Text) {
  prv_Log([&](std::string &orc_Line) { orc_Line = orc_Text; });
}

void C_CANDLLProtocol::WriteHeader(const std::string &orc_Text) {
  // The header names the current time-stamp mode, the one the following stamps use.
  prv_Log([&](std::string &orc_Line) {
    orc_Line.append(orc_Text).append("; Timestamps: ").append(ModeText(mc_Keys.u8_TimeStampMode));
  });
}

void C_CANDLLProtocol::WriteAttach() {
  prv_Log([](std::string &orc_Line) { orc_Line = "DLL_PROCESS_ATTACH"; });
}

void C_CANDLLProtocol::WriteDetach(const bool oq_ProcessExit) {
  if (!oq_ProcessExit) {
    prv_Log([](std::string &orc_Line) { orc_Line = "DLL_PROCESS_DETACH"; });
    return;
  }
  // At process exit the detach line is written only if the lock is free at once; if another holder
  // has it, the line is left out instead of waiting. mq_Open is not consulted here, because
  // prv_WriteLine checks the file itself.
  std::unique_lock<std::mutex> c_Lock(mc_Lock, std::try_to_lock);
  if (c_Lock.owns_lock()) {
    try {
      prv_WriteLine("DLL_PROCESS_DETACH");
    } catch (...) {
    }
  }
}

// ---- one line per exported call ----

void C_CANDLLProtocol::LogCAN_Init(const bool oq_Error) {
  prv_Log([&](std::string &orc_Line) { AppendF(orc_Line, "CAN_Init; %s", Outcome(oq_Error)); });
}

void C_CANDLLProtocol::LogCAN_Exit(const bool oq_Error) {
  prv_Log([&](std::string &orc_Line) { AppendF(orc_Line, "CAN_Exit; %s", Outcome(oq_Error)); });
}

void C_CANDLLProtocol::LogCAN_Reset(const bool oq_Error) {
  prv_Log([&](std::string &orc_Line) { AppendF(orc_Line, "CAN_Reset; %s", Outcome(oq_Error)); });
}

void C_CANDLLProtocol::LogCAN_Bitrate(const bool oq_Error, const int32_t os32_Bitrate) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CAN_Bitrate; Bitrate: %d; %s", static_cast<int>(os32_Bitrate), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCAN_Read_Msg(const bool oq_Error, const T_CANMsg &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    // A failed read logs no message record, while the send lines below always append the record,
    // failed or not.
    if (oq_Error) {
      orc_Line = "CAN_Read_Msg; ERR";
    } else {
      orc_Line = "CAN_Read_Msg; OK; ";
      // The standard record is converted to a received record before the interpreter renders it.
      Append(orc_Line, mpc_Protocols->MessageToStringLog(FromMsg<T_ZELCAN_Msg_RX>(orc_Msg)));
    }
  });
}

void C_CANDLLProtocol::LogCAN_Send_Msg(const bool oq_Error, const T_CANMsg &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    orc_Line = oq_Error ? "CAN_Send_Msg; ERR; " : "CAN_Send_Msg; OK; ";
    Append(orc_Line, mpc_Protocols->MessageToStringLog(FromMsg<T_ZELCAN_Msg_TX>(orc_Msg)));
  });
}

void C_CANDLLProtocol::LogCAN_Send_RTR(const bool oq_Error, const T_CANMsg &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    orc_Line = oq_Error ? "CAN_Send_RTR; ERR; " : "CAN_Send_RTR; OK; ";
    Append(orc_Line, mpc_Protocols->MessageToStringLog(FromMsg<T_ZELCAN_Msg_TX>(orc_Msg)));
  });
}

void C_CANDLLProtocol::LogCAN_Read_extMsg(const bool oq_Error, const T_CANExtMsg &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    if (oq_Error) {
      // sic: the text is kept as written; peers, protocol-file readers or tests compare it
      orc_Line = "CAN_Read_ExtMsg; ERR";
    } else {
      orc_Line = "CAN_Read_ExtMsg; OK; ";
      Append(orc_Line, mpc_Protocols->MessageToStringLog(FromExtMsg<T_ZELCAN_Msg_RX>(orc_Msg)));
    }
  });
}

void C_CANDLLProtocol::LogCAN_Send_extMsg(const bool oq_Error, const T_CANExtMsg &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    orc_Line = oq_Error ? "CAN_Send_ExtMsg; ERR; " : "CAN_Send_ExtMsg; OK; ";
    Append(orc_Line, mpc_Protocols->MessageToStringLog(FromExtMsg<T_ZELCAN_Msg_TX>(orc_Msg)));
  });
}

void C_CANDLLProtocol::LogCAN_Send_extRTR(const bool oq_Error, const T_CANExtMsg &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    orc_Line = oq_Error ? "CAN_Send_ExtRTR; ERR; " : "CAN_Send_ExtRTR; OK; ";
    Append(orc_Line, mpc_Protocols->MessageToStringLog(FromExtMsg<T_ZELCAN_Msg_TX>(orc_Msg)));
  });
}

void C_CANDLLProtocol::LogCAN_InterfaceSetup() {
  prv_Log([](std::string &orc_Line) { orc_Line = "CAN_InterfaceSetup"; });
}

void C_CANDLLProtocol::LogCAN_Status(const bool oq_Error) {
  prv_Log([&](std::string &orc_Line) { AppendF(orc_Line, "CAN_Status; %s", Outcome(oq_Error)); });
}

void C_CANDLLProtocol::LogCAN_DLL_Info(const bool oq_Error) {
  prv_Log([&](std::string &orc_Line) { AppendF(orc_Line, "CAN_DLL_Info; %s", Outcome(oq_Error)); });
}

void C_CANDLLProtocol::LogCAN_Init_One_ID(const bool oq_Error, const int32_t os32_Bitrate, const int32_t os32_ID) {
  // The identifier is printed as eight hexadecimal digits of its unsigned value: -1 gives
  // 0xffffffff, and 0x123 gives 0x00000123.
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CAN_InitOneID; Bitrate: %d; ID: 0x%08x; %s", static_cast<int>(os32_Bitrate),
            static_cast<unsigned>(os32_ID), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_Init(const bool oq_Error, const uint8_t ou8_Channel) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_Init[CH%u]; %s", static_cast<unsigned>(ou8_Channel), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_Exit(const bool oq_Error, const uint8_t ou8_Channel) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_Exit[CH%u]; %s", static_cast<unsigned>(ou8_Channel), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_Bitrate(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Bitrate) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_Bitrate[CH%u]; Bitrate: %d; %s", static_cast<unsigned>(ou8_Channel),
            static_cast<int>(os32_Bitrate), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_Read_Msg(const bool oq_Error, const uint8_t ou8_Channel,
                                          const T_ZELCAN_Msg_RX &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    if (oq_Error) {
      AppendF(orc_Line, "CANext_Read_Msg[CH%u]; ERROR", static_cast<unsigned>(ou8_Channel));
    } else {
      AppendF(orc_Line, "CANext_Read_Msg[CH%u]; OK; ", static_cast<unsigned>(ou8_Channel));
      Append(orc_Line, mpc_Protocols->MessageToStringLog(orc_Msg));
    }
  });
}

void C_CANDLLProtocol::LogCANext_Read_Msg_Timeout(const bool oq_Error, const uint8_t ou8_Channel,
                                                  const int32_t os32_TimeoutMs, const T_ZELCAN_Msg_RX &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    if (oq_Error) {
      // sic: the text is kept as written; peers, protocol-file readers or tests compare it
      AppendF(orc_Line, "CANext_Read_MsgTimeout[CH%u][TO:%dd; ERROR", static_cast<unsigned>(ou8_Channel),
              static_cast<int>(os32_TimeoutMs));
    } else {
      // The timeout is zero-padded to six digits: 250 gives 000250ms.
      AppendF(orc_Line, "CANext_Read_MsgTimeout[CH%u][TO:%06dms]; OK; ", static_cast<unsigned>(ou8_Channel),
              static_cast<int>(os32_TimeoutMs));
      Append(orc_Line, mpc_Protocols->MessageToStringLog(orc_Msg));
    }
  });
}

void C_CANDLLProtocol::LogCANext_Send_Msg(const bool oq_Error, const uint8_t ou8_Channel,
                                          const T_ZELCAN_Msg_TX &orc_Msg) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_Send_Msg[CH%u]; %s; ", static_cast<unsigned>(ou8_Channel), oq_Error ? "ERR" : "OK");
    Append(orc_Line, mpc_Protocols->MessageToStringLog(orc_Msg));
  });
}

void C_CANDLLProtocol::LogCANext_InterfaceSetup(const bool oq_Error, const bool oq_Changed, const uint8_t ou8_Channel) {
  prv_Log([&](std::string &orc_Line) {
    if (oq_Error) {
      AppendF(orc_Line, "CANext_InterfaceSetup[CH%u]; ERROR", static_cast<unsigned>(ou8_Channel));
    } else {
      AppendF(orc_Line, "CANext_InterfaceSetup[CH%u]; OK; CHG: %s", static_cast<unsigned>(ou8_Channel),
              oq_Changed ? "YES" : "NO");
    }
  });
}

void C_CANDLLProtocol::LogCANext_Status(const bool oq_Error, const uint8_t ou8_Channel) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_Status[CH%u]; %s", static_cast<unsigned>(ou8_Channel), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_Init_One_ID(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Bitrate,
                                             const int32_t os32_ID) {
  prv_Log([&](std::string &orc_Line) {
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    AppendF(orc_Line, "CANext_InitOneID[CH%u]; Bitrate: %dd; ID: 0x%08x; %s", static_cast<unsigned>(ou8_Channel),
            static_cast<int>(os32_Bitrate), static_cast<unsigned>(os32_ID), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_DLL_Info(const bool oq_Error, const uint8_t ou8_Channel) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_DLL_Info[CH%u]; %s", static_cast<unsigned>(ou8_Channel), Outcome(oq_Error));
  });
}

void C_CANDLLProtocol::LogCANext_Get_Num_Channels(const int32_t os32_Channels) {
  prv_Log([&](std::string &orc_Line) {
    AppendF(orc_Line, "CANext_Get_Num_Channels; CHANNELS: %d", static_cast<int>(os32_Channels));
  });
}

void C_CANDLLProtocol::LogCANext_Get_System_Time(const bool oq_Error, const uint64_t ou64_Time) {
  prv_Log([&](std::string &orc_Line) {
    if (oq_Error) {
      orc_Line = "CANext_Get_System_Time; ERROR";
    } else {
      // The time is written as a plain decimal number.
      orc_Line = "CANext_Get_System_Time; TIME: " + std::to_string(ou64_Time);
    }
  });
}

void C_CANDLLProtocol::LogCANtcp_ReadDeviceListFromServer(const bool oq_Error, const uint8_t ou8_Channel,
                                                          const int32_t os32_Count, const int32_t os32_MaxLength) {
  prv_Log([&](std::string &orc_Line) {
    if (oq_Error) {
      AppendF(orc_Line, "CANtcp_ReadDeviceListFromServer[CH%u]; ERROR", static_cast<unsigned>(ou8_Channel));
    } else {
      AppendF(orc_Line, "CANtcp_ReadDeviceListFromServer[CH%u]; NoOfDevices: %d; MaxLen: %d; OK",
              static_cast<unsigned>(ou8_Channel), static_cast<int>(os32_Count), static_cast<int>(os32_MaxLength));
    }
  });
}

void C_CANDLLProtocol::LogCANtcp_GetDeviceName(const bool oq_Error, const uint8_t ou8_Channel, const int32_t os32_Index,
                                               const char *const opcn_Name) {
  prv_Log([&](std::string &orc_Line) {
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    AppendF(orc_Line, "CANtcpGetOneDeviceName[CH%u]; Index: %d; ", static_cast<unsigned>(ou8_Channel),
            static_cast<int>(os32_Index));
    // A null name is logged as ERROR even when the call reported success.
    if (oq_Error || (opcn_Name == nullptr)) {
      orc_Line.append("ERROR");
    } else {
      orc_Line.append("DeviceName: ").append(opcn_Name).append("; OK");
    }
  });
}

// ---- setup dialog ----

void C_CANDLLProtocol::FillProtocolLists(C_SelectionList &orc_Protocols, C_SelectionList &orc_TimeStampModes) const {
  const std::lock_guard<std::mutex> c_Guard(mc_Lock);
  orc_Protocols.Clear();
  // One entry per valid kind, from 0 to hu8_NUM_PROTOCOLS - 1, so the list index equals the kind.
  for (uint8_t u8_Kind = 0U; u8_Kind < C_CMONProtocols::hu8_NUM_PROTOCOLS; ++u8_Kind) {
    C_ZCLString c_Name;
    (void)mpc_Protocols->GetProtocolName(static_cast<e_CMONL7Protocols>(u8_Kind), c_Name);
    orc_Protocols.Add(c_Name.c_str());
  }
  // Only kinds above hs8_HIGHEST_KEPT_KIND are mapped to entry 0 here.
  orc_Protocols.Select((mc_Keys.s8_ProtocolKind > hs8_HIGHEST_KEPT_KIND) ? 0 : mc_Keys.s8_ProtocolKind);
  orc_TimeStampModes.Clear();
  // Entry i is the name of mode i; a name that cannot be found still adds an entry, because the
  // lookup result is ignored.
  for (uint8_t u8_Mode = 0U; u8_Mode < hu8_NUM_TIMESTAMP_MODES; ++u8_Mode) {
    C_ZCLString c_Name;
    (void)GetTimeStampModeName(u8_Mode, c_Name);
    orc_TimeStampModes.Add(c_Name.c_str());
  }
  // As with the kinds, the count itself is kept: a 3 selects no entry.
  orc_TimeStampModes.Select((mc_Keys.u8_TimeStampMode > hu8_NUM_TIMESTAMP_MODES) ? 0 : mc_Keys.u8_TimeStampMode);
}

// An unknown mode still gets a name text along with hs32_ERR_INDEX, so a caller that ignores the
// result shows "Timestamp: Unknown".
int32_t C_CANDLLProtocol::GetTimeStampModeName(const uint8_t ou8_Mode, C_ZCLString &orc_Name) {
  switch (ou8_Mode) {
    case hu8_TIMESTAMP_CALENDAR: orc_Name = "Absolute calendar (date + time)"; return hs32_OK;
    case hu8_TIMESTAMP_SINCE_START:
      orc_Name = "Absolute since system start (milli-seconds.micro-seconds)";
      return hs32_OK;
    case hu8_TIMESTAMP_RELATIVE:
      orc_Name = "Relative to last recorded item (milli-seconds.micro-seconds)";
      return hs32_OK;
    default: orc_Name = "Timestamp: Unknown"; return hs32_ERR_INDEX;
  }
}
