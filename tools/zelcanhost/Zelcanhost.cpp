// zelcanhost: loads a CAN-DLL driver library by file name and runs the commands of its command
// line in order, in one thread, printing one line per result to standard output:
//   <command> <result code> [field=value ...]
// Errors go to standard error; exit codes: 0 done, 1 a driver call failed, 2 bad command line,
// 3 the library or one of its exports is missing. While it waits, the program dispatches the
// thread's messages so that the library's timers run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Ccommandline.h"
#include "Chostlibrary.h"
#include "zelplat/clock.h"

namespace {

#pragma pack(push, 1)
// Packed, so the field offsets follow the byte layout passed to the library with no padding; the
// static_asserts below check the sizes.
struct T_HostMsgTx {  // the multi-channel send record, 16 bytes
  std::uint32_t u32_ID;
  std::uint8_t u8_XTD;
  std::uint8_t u8_DLC;
  std::uint8_t u8_RTR;
  std::uint8_t u8_Reserved;
  std::uint8_t au8_Data[8];
};
// The send record's fields plus a 64-bit time stamp at offset 16, which RxFields prints as time=.
struct T_HostMsgRx {  // the multi-channel read record, 24 bytes
  std::uint32_t u32_ID;
  std::uint8_t u8_XTD;
  std::uint8_t u8_DLC;
  std::uint8_t u8_RTR;
  std::uint8_t u8_Reserved;
  std::uint8_t au8_Data[8];
  std::uint64_t u64_TimeStamp;
};
// Filled by CANext_Status; three words are printed under names, and all sixteen are printed as a
// list.
struct T_HostStatus {  // 16 words
  std::int32_t as32_Words[16];
};
// The words of T_HostStatus that zelcanhost prints by name.
constexpr std::size_t hun_STATUS_WORD_LOST = 0U;
constexpr std::size_t hun_STATUS_WORD_TX_ERROR = 4U;
constexpr std::size_t hun_STATUS_WORD_BITRATE = 9U;
// The text fields need not end in a zero, so FieldText is always bounded by each field's size.
struct T_HostInfo {  // 52 bytes
  std::uint8_t u8_Flag;
  char acn_Version[5];
  char acn_Unknown[4];
  std::uint8_t u8_NotWritten;
  char acn_DeviceName[20];
  char acn_Manufacturer[20];
  std::uint8_t u8_Last;
};
#pragma pack(pop)
// These check sizes only: they catch a field added, removed or resized, not same-sized fields
// swapped in order.
static_assert(sizeof(T_HostMsgTx) == 16, "send record");
static_assert(sizeof(T_HostMsgRx) == 24, "read record");
static_assert(sizeof(T_HostStatus) == 64, "status record");
static_assert(sizeof(T_HostInfo) == 52, "information record");

using PR_Ch = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t);
using PR_ChTx = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, T_HostMsgTx *);
using PR_ChRx = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, T_HostMsgRx *);
using PR_ChIntRx = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, std::int32_t, T_HostMsgRx *);
using PR_ChStatus = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, T_HostStatus *);
using PR_ChInfo = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, T_HostInfo *);
using PR_Void = std::int32_t(ZELCANHOST_CALL *)(void);
using PR_DeviceList = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, std::int32_t *, std::int32_t *);
using PR_DeviceName = std::int32_t(ZELCANHOST_CALL *)(std::uint8_t, std::int32_t, char *);

// What one command leaves for the next ones.
struct T_HostState {
  std::int32_t s32_DeviceNameLength = -1;  // as the last device-list call reported it; -1 none
};

// A device name buffer without a size of its own is this long while no list call reported one.
constexpr std::size_t hun_UNKNOWN_NAME_LENGTH = 4096U;
// Bytes of a known value placed behind the name buffer; any of them changed after the call means
// the library wrote past the length it was given.
constexpr std::size_t hun_GUARD = 16U;
constexpr char hcn_GUARD = '\x5A';

// Longest single wait inside the library before the host dispatches its messages again.
constexpr std::uint32_t hu32_SLICE_MS = 50U;

// Flushes after each line so a process reading standard output sees each result as soon as it is
// printed.
void Line(const std::string &orc_Text) {
  std::fputs(orc_Text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Fail(const std::string &orc_Text) {
  std::fprintf(stderr, "zelcanhost: %s\n", orc_Text.c_str());
  std::fflush(stderr);
}

// Uppercase hexadecimal, zero-padded to os32_Digits; e.g. Hex(0x12, 2) gives "12" and Hex(0x123,
// 8) gives "00000123". A wider value is not cut: 0x1234 with 3 digits gives "1234".
std::string Hex(std::uint32_t ou32_Value, int os32_Digits) {
  char acn_Text[16];
  std::snprintf(acn_Text, sizeof(acn_Text), "%0*X", os32_Digits, static_cast<unsigned>(ou32_Value));
  return acn_Text;
}

// A text field of a record, up to its first zero or its size; bytes outside printable ASCII
// (and quotes and backslashes) as \xNN.
std::string FieldText(const char *opcn_Field, std::size_t oun_Size) {
  std::string c_Text;
  // Stops at the field's size when no zero comes first, so an unterminated field is never read
  // past its end.
  for (std::size_t un_Index = 0U; (un_Index < oun_Size) && (opcn_Field[un_Index] != '\0'); ++un_Index) {
    const unsigned char u8_Char = static_cast<unsigned char>(opcn_Field[un_Index]);
    // Escaping keeps the quoted value on one line and unambiguous: e.g. a tab becomes \x09 and a
    // quote \x22.
    if ((u8_Char < 0x20U) || (u8_Char > 0x7EU) || (u8_Char == '"') || (u8_Char == '\\')) {
      c_Text += "\\x" + Hex(u8_Char, 2);
    } else {
      c_Text += static_cast<char>(u8_Char);
    }
  }
  return "\"" + c_Text + "\"";
}

std::string FrameFields(std::uint32_t ou32_Id, std::uint8_t ou8_Xtd, std::uint8_t ou8_Rtr, std::uint8_t ou8_Dlc,
                        const std::uint8_t (&orau8_Data)[8]) {
  std::string c_Data;
  // At most eight data bytes are shown even when the DLC is larger, since the record holds only
  // eight.
  const std::uint8_t u8_Shown = (ou8_Dlc < 8U) ? ou8_Dlc : 8U;
  for (std::uint8_t u8_Index = 0U; u8_Index < u8_Shown; ++u8_Index) {
    c_Data += Hex(orau8_Data[u8_Index], 2);
  }
  // An extended id is padded to 8 digits, a standard one to 3: 0x123 prints as id=0x00000123 or
  // id=0x123. Only an ext value of exactly 1 counts as extended.
  return "id=0x" + Hex(ou32_Id, (ou8_Xtd == 1U) ? 8 : 3) + " ext=" + std::to_string(ou8_Xtd) +
         " rtr=" + std::to_string(ou8_Rtr) + " dlc=" + std::to_string(ou8_Dlc) + " data=" + c_Data;
}

std::string RxFields(const T_HostMsgRx &orc_Rx) {
  return FrameFields(orc_Rx.u32_ID, orc_Rx.u8_XTD, orc_Rx.u8_RTR, orc_Rx.u8_DLC, orc_Rx.au8_Data) +
         " time=" + std::to_string(orc_Rx.u64_TimeStamp);
}

// Waits ou32_Ms, dispatching the thread's messages every few milliseconds.
void PumpFor(C_HostLibrary &orc_Library, std::uint32_t ou32_Ms) {
  // The deadline is on the millisecond tick; messages are dispatched before the first check, so
  // even a 0 ms wait dispatches once.
  const std::uint64_t u64_End = zelplat::TickCountMs() + ou32_Ms;
  for (;;) {
    orc_Library.DispatchMessages();
    const std::uint64_t u64_Now = zelplat::TickCountMs();
    if (u64_Now >= u64_End) {
      break;
    }
    const std::uint64_t u64_Left = u64_End - u64_Now;
    // Sleeps at most 10 ms, and less at the end, so the wait ends close to its deadline; e.g. 25
    // ms runs as 10, 10 and 5.
    C_HostLibrary::SleepMs(static_cast<std::uint32_t>((u64_Left < 10U) ? u64_Left : 10U));
  }
}

// The export each command calls; sleep calls none. main checks that these exports exist before any
// command runs, so Run calls them without a null check.
const char *ExportOf(T_HostCommand::E_Kind oe_Kind) {
  switch (oe_Kind) {
    case T_HostCommand::eINFO: return "CANext_DLL_Info";
    case T_HostCommand::eCHANNELS: return "CANext_Get_Num_Channels";
    case T_HostCommand::eSTATUS: return "CANext_Status";
    case T_HostCommand::eOPEN: return "CANext_Init";
    case T_HostCommand::eCLOSE: return "CANext_Exit";
    case T_HostCommand::eSEND: return "CANext_Send_Msg";
    case T_HostCommand::eREAD: return "CANext_Read_Msg";
    case T_HostCommand::eWAIT_READ: return "CANext_Read_Msg_Timeout";
    case T_HostCommand::eSLEEP: return nullptr;
    case T_HostCommand::eDEVICES: return "CANtcp_ReadDeviceListFromServer";
    case T_HostCommand::eDEVICE_NAME: return "CANtcp_GetDeviceName";
  }
  return nullptr;
}

// One device name into a buffer of the length the list call reported, guard bytes behind it.
bool PrintDeviceName(C_HostLibrary &orc_Library, std::uint8_t ou8_Channel, const T_HostState &orc_State,
                     std::uint32_t ou32_Index) {
  // Present whenever this runs, because main checks it for both device-name and devices.
  const PR_DeviceName pr_Name = reinterpret_cast<PR_DeviceName>(orc_Library.Symbol("CANtcp_GetDeviceName"));
  // A reported length of zero or less, including -1 when no list call has run yet, gives the
  // 4096-byte default.
  const std::size_t un_Length = (orc_State.s32_DeviceNameLength > 0)
                                    ? static_cast<std::size_t>(orc_State.s32_DeviceNameLength)
                                    : hun_UNKNOWN_NAME_LENGTH;
  // The whole buffer starts as the guard value, so the name area holds no zero until the library
  // writes one; FieldText then stops at that zero or at un_Length.
  std::vector<char> c_Buffer(un_Length + hun_GUARD, hcn_GUARD);
  const std::int32_t s32_Result = pr_Name(ou8_Channel, static_cast<std::int32_t>(ou32_Index), c_Buffer.data());
  const std::string c_Index = " index=" + std::to_string(ou32_Index);
  // The overrun check comes before the result check, so an overrun is reported even when the call
  // also failed.
  for (std::size_t un_At = un_Length; un_At < c_Buffer.size(); ++un_At) {
    if (c_Buffer[un_At] != hcn_GUARD) {
      Line("device-name " + std::to_string(s32_Result) + c_Index);
      Fail("CANtcp_GetDeviceName wrote past the " + std::to_string(un_Length) + "-byte buffer");
      return false;
    }
  }
  if (s32_Result != 0) {
    Line("device-name " + std::to_string(s32_Result) + c_Index);
    Fail("CANtcp_GetDeviceName failed on channel " + std::to_string(ou8_Channel) + c_Index);
    return false;
  }
  Line("device-name 0" + c_Index + " name=" + FieldText(c_Buffer.data(), un_Length));
  return true;
}

// Runs one command; false when a driver call failed (the result line is printed first).
bool Run(C_HostLibrary &orc_Library, std::uint8_t ou8_Channel, const T_HostCommand &orc_Command,
         T_HostState &orc_State) {
  // Looked up again for each command; for sleep there is no export and pv_Export stays null, which
  // that case never uses.
  void *const pv_Export =
      (ExportOf(orc_Command.e_Kind) != nullptr) ? orc_Library.Symbol(ExportOf(orc_Command.e_Kind)) : nullptr;
  const std::string c_Ch = std::to_string(ou8_Channel);
  switch (orc_Command.e_Kind) {
    case T_HostCommand::eINFO: {
      T_HostInfo c_Info;
      // Zeroed first so fields the library leaves untouched print as empty text or 0 rather than
      // stack contents.
      std::memset(&c_Info, 0, sizeof(c_Info));
      const std::int32_t s32_Result = reinterpret_cast<PR_ChInfo>(pv_Export)(ou8_Channel, &c_Info);
      if (s32_Result != 0) {
        Line("info " + std::to_string(s32_Result));
        Fail("CANext_DLL_Info failed on channel " + c_Ch);
        return false;
      }
      Line("info 0 flag=" + std::to_string(c_Info.u8_Flag) +
           " version=" + FieldText(c_Info.acn_Version, sizeof(c_Info.acn_Version)) +
           " unknown=" + FieldText(c_Info.acn_Unknown, sizeof(c_Info.acn_Unknown)) +
           " device=" + FieldText(c_Info.acn_DeviceName, sizeof(c_Info.acn_DeviceName)) +
           " maker=" + FieldText(c_Info.acn_Manufacturer, sizeof(c_Info.acn_Manufacturer)) +
           " last=" + std::to_string(c_Info.u8_Last));
      return true;
    }
    case T_HostCommand::eCHANNELS: {
      // The return value is the count itself, so no result code is checked and this command never
      // fails.
      Line("channels " + std::to_string(reinterpret_cast<PR_Void>(pv_Export)()));
      return true;
    }
    case T_HostCommand::eSTATUS: {
      T_HostStatus c_Status;
      std::memset(&c_Status, 0, sizeof(c_Status));
      const std::int32_t s32_Result = reinterpret_cast<PR_ChStatus>(pv_Export)(ou8_Channel, &c_Status);
      if (s32_Result != 0) {
        Line("status " + std::to_string(s32_Result));
        Fail("CANext_Status failed on channel " + c_Ch);
        return false;
      }
      std::string c_Words;
      for (const std::int32_t s32_Word : c_Status.as32_Words) {
        if (!c_Words.empty()) {
          c_Words += ',';
        }
        c_Words += std::to_string(s32_Word);
      }
      // The three words named by the fixed indices come first, then all sixteen words follow,
      // separated by commas.
      Line("status 0 lost=" + std::to_string(c_Status.as32_Words[hun_STATUS_WORD_LOST]) +
           " txerror=" + std::to_string(c_Status.as32_Words[hun_STATUS_WORD_TX_ERROR]) +
           " bitrate=" + std::to_string(c_Status.as32_Words[hun_STATUS_WORD_BITRATE]) + " words=" + c_Words);
      return true;
    }
    case T_HostCommand::eOPEN:
    case T_HostCommand::eCLOSE: {
      const bool q_Open = orc_Command.e_Kind == T_HostCommand::eOPEN;
      const std::int32_t s32_Result = reinterpret_cast<PR_Ch>(pv_Export)(ou8_Channel);
      // The result line is printed before any failure is reported, on success and on failure
      // alike.
      Line(std::string(q_Open ? "open " : "close ") + std::to_string(s32_Result));
      if (s32_Result != 0) {
        Fail(std::string(q_Open ? "CANext_Init" : "CANext_Exit") + " failed on channel " + c_Ch);
        return false;
      }
      return true;
    }
    case T_HostCommand::eSEND: {
      T_HostMsgTx c_Tx;
      std::memset(&c_Tx, 0, sizeof(c_Tx));
      c_Tx.u32_ID = orc_Command.u32_Id;
      c_Tx.u8_XTD = orc_Command.q_Extended ? 1U : 0U;
      c_Tx.u8_DLC = orc_Command.u8_Dlc;
      c_Tx.u8_RTR = orc_Command.q_Remote ? 1U : 0U;
      // All eight bytes are copied whatever the DLC; bytes not given on the command line are zero
      // from the command's defaults.
      std::memcpy(c_Tx.au8_Data, orc_Command.au8_Data, sizeof(c_Tx.au8_Data));
      const std::int32_t s32_Result = reinterpret_cast<PR_ChTx>(pv_Export)(ou8_Channel, &c_Tx);
      Line("send " + std::to_string(s32_Result) + " " +
           FrameFields(c_Tx.u32_ID, c_Tx.u8_XTD, c_Tx.u8_RTR, c_Tx.u8_DLC, c_Tx.au8_Data));
      if (s32_Result != 0) {
        Fail("CANext_Send_Msg failed on channel " + c_Ch + " (connection lost?)");
        return false;
      }
      return true;
    }
    case T_HostCommand::eREAD: {
      // An empty queue is a result, not a failure: "read -1".
      for (std::uint32_t u32_Index = 0U; u32_Index < orc_Command.u32_Value; ++u32_Index) {
        T_HostMsgRx c_Rx;
        std::memset(&c_Rx, 0, sizeof(c_Rx));
        const std::int32_t s32_Result = reinterpret_cast<PR_ChRx>(pv_Export)(ou8_Channel, &c_Rx);
        if (s32_Result != 0) {
          Line("read " + std::to_string(s32_Result));
          break;
        }
        Line("read 0 " + RxFields(c_Rx));
        // Dispatches between reads so the library's timers keep running during a long run of
        // reads.
        orc_Library.DispatchMessages();
      }
      return true;
    }
    case T_HostCommand::eWAIT_READ: {
      // The library waits in this thread: wait in slices and dispatch messages between them.
      const PR_ChIntRx pr_Read = reinterpret_cast<PR_ChIntRx>(pv_Export);
      // Each call waits at most hu32_SLICE_MS; e.g. 120 ms runs as 50, 50 and 20, with messages
      // dispatched after each call. A wait of 0 makes one call with 0 and then reports the
      // time-out.
      const std::uint64_t u64_End = zelplat::TickCountMs() + orc_Command.u32_Value;
      T_HostMsgRx c_Rx;
      for (;;) {
        const std::uint64_t u64_Now = zelplat::TickCountMs();
        const std::uint64_t u64_Left = (u64_End > u64_Now) ? (u64_End - u64_Now) : 0U;
        const std::uint32_t u32_Slice =
            static_cast<std::uint32_t>((u64_Left < hu32_SLICE_MS) ? u64_Left : hu32_SLICE_MS);
        std::memset(&c_Rx, 0, sizeof(c_Rx));
        if (pr_Read(ou8_Channel, static_cast<std::int32_t>(u32_Slice), &c_Rx) == 0) {
          Line("wait-read 0 " + RxFields(c_Rx));
          return true;
        }
        orc_Library.DispatchMessages();
        const std::uint64_t u64_After = zelplat::TickCountMs();
        if (u64_After >= u64_End) {
          break;
        }
        if ((u64_After - u64_Now) < u32_Slice) {
          // Returned early (e.g. connection lost): do not spin.
          C_HostLibrary::SleepMs(5U);
        }
      }
      // A time-out is a result, not a failure: the remaining commands still run.
      Line("wait-read -1 timeout=" + std::to_string(orc_Command.u32_Value));
      return true;
    }
    case T_HostCommand::eSLEEP: {
      PumpFor(orc_Library, orc_Command.u32_Value);
      Line("sleep " + std::to_string(orc_Command.u32_Value));
      return true;
    }
    case T_HostCommand::eDEVICES: {
      std::int32_t s32_Count = 0;
      std::int32_t s32_Length = 0;
      const std::int32_t s32_Result = reinterpret_cast<PR_DeviceList>(pv_Export)(ou8_Channel, &s32_Count, &s32_Length);
      // Kept even when the call fails, so a later device-name uses whatever length this call
      // reported.
      orc_State.s32_DeviceNameLength = s32_Length;
      Line("devices " + std::to_string(s32_Result) + " count=" + std::to_string(s32_Count) +
           " maxlen=" + std::to_string(s32_Length));
      if (s32_Result != 0) {
        Fail("CANtcp_ReadDeviceListFromServer failed on channel " + c_Ch);
        return false;
      }
      // One name is printed per entry; the first entry that fails ends the command as a failure.
      for (std::int32_t s32_Index = 0; s32_Index < s32_Count; ++s32_Index) {
        if (!PrintDeviceName(orc_Library, ou8_Channel, orc_State, static_cast<std::uint32_t>(s32_Index))) {
          return false;
        }
      }
      return true;
    }
    case T_HostCommand::eDEVICE_NAME:
      return PrintDeviceName(orc_Library, ou8_Channel, orc_State, orc_Command.u32_Value);
  }
  // Reached only for a kind outside the enumeration.
  return false;
}

}  // namespace

int main(int os32_Argc, char **oppcn_Argv) {
  std::vector<std::string> c_Args;
  for (int s32_Index = 1; s32_Index < os32_Argc; ++s32_Index) {
    c_Args.emplace_back(oppcn_Argv[s32_Index]);
  }
  // With no arguments the usage goes to standard error with exit 2; a sole --help or -h prints it
  // to standard output with exit 0.
  if (c_Args.empty() || ((c_Args.size() == 1U) && ((c_Args[0] == "--help") || (c_Args[0] == "-h")))) {
    std::fputs(HostUsage(), c_Args.empty() ? stderr : stdout);
    return c_Args.empty() ? 2 : 0;
  }
  T_HostOptions c_Options;
  std::string c_Error;
  // The whole command line is checked before the library is loaded, so a mistyped argument never
  // leads to a driver call.
  if (!ParseHostCommandLine(c_Args, c_Options, c_Error)) {
    Fail(c_Error);
    std::fputs("run zelcanhost --help for the commands\n", stderr);
    return 2;
  }

  C_HostLibrary c_Library;
  if (!c_Library.Load(c_Options.c_Library, c_Error)) {
    Fail("cannot load " + c_Options.c_Library + ": " + c_Error);
    return 3;
  }
  // The exports of all commands are checked before the first command runs, so a missing one exits
  // with 3 before any driver call.
  for (const T_HostCommand &rc_Command : c_Options.c_Commands) {
    const char *const pcn_Export = ExportOf(rc_Command.e_Kind);
    if ((pcn_Export != nullptr) && (c_Library.Symbol(pcn_Export) == nullptr)) {
      Fail(c_Options.c_Library + " has no export " + pcn_Export);
      return 3;
    }
    // devices also calls CANtcp_GetDeviceName for every entry, so that export is required as well.
    if ((rc_Command.e_Kind == T_HostCommand::eDEVICES) && (c_Library.Symbol("CANtcp_GetDeviceName") == nullptr)) {
      Fail(c_Options.c_Library + " has no export CANtcp_GetDeviceName");
      return 3;
    }
  }

  int s32_Exit = 0;
  T_HostState c_State;
  // Stops at the first failed command with exit 1; messages are dispatched after each command that
  // succeeds.
  for (const T_HostCommand &rc_Command : c_Options.c_Commands) {
    if (!Run(c_Library, c_Options.u8_Channel, rc_Command, c_State)) {
      s32_Exit = 1;
      break;
    }
    c_Library.DispatchMessages();
  }
  // Reached both after success and after a failure, so the library is unloaded before the program
  // exits.
  c_Library.Unload();
  return s32_Exit;
}
