/*
 * Checks a zelcanhost command line completely and turns it into options and an ordered list of
 * commands, without loading anything. Options come first and end at the first command name. Each
 * command then takes its own required or optional arguments, and IsCommandName marks where an
 * optional argument stops. Numbers go through IsDecimal and ParseNumber, identifiers and data
 * through HexDigit, so text outside the accepted forms is refused with a message rather than cut
 * or wrapped.
 */
#include "Ccommandline.h"

namespace {

// Nine digits at most keep every accepted text below 1000000000, under 2^32, so the stoul in
// ParseNumber cannot overflow or throw; leading zeros count toward the nine.
bool IsDecimal(const std::string &orc_Text) {
  if (orc_Text.empty() || (orc_Text.size() > 9U)) {
    return false;
  }
  for (const char cn_Char : orc_Text) {
    if ((cn_Char < '0') || (cn_Char > '9')) {
      return false;
    }
  }
  return true;
}

// The value of one hexadecimal digit in either case, or -1 for any other character; callers test
// for -1 before using the value.
int HexDigit(const char ocn_Char) {
  if ((ocn_Char >= '0') && (ocn_Char <= '9')) return ocn_Char - '0';
  if ((ocn_Char >= 'a') && (ocn_Char <= 'f')) return (ocn_Char - 'a') + 10;
  if ((ocn_Char >= 'A') && (ocn_Char <= 'F')) return (ocn_Char - 'A') + 10;
  return -1;
}

bool IsHex(const std::string &orc_Text) {
  if (orc_Text.empty()) {
    return false;
  }
  for (const char cn_Char : orc_Text) {
    if (HexDigit(cn_Char) < 0) {
      return false;
    }
  }
  return true;
}

// A decimal number from ou32_Min to ou32_Max.
bool ParseNumber(const std::string &orc_Text, std::uint32_t ou32_Min, std::uint32_t ou32_Max,
                 std::uint32_t &oru32_Value) {
  if (!IsDecimal(orc_Text)) {
    return false;
  }
  // At most nine digits (IsDecimal): the value fits 32 bits.
  const std::uint32_t u32_Value = static_cast<std::uint32_t>(std::stoul(orc_Text));
  // Both bounds are inclusive: with 1 to 1000000, "0" is refused and "1000000" is accepted.
  if ((u32_Value < ou32_Min) || (u32_Value > ou32_Max)) {
    return false;
  }
  oru32_Value = u32_Value;
  return true;
}

// A hexadecimal identifier, "0x" optional, at most 32 bits.
bool ParseId(const std::string &orc_Text, std::uint32_t &oru32_Id) {
  std::string c_Digits = orc_Text;
  // The prefix is stripped only when digits follow it, so "0x" alone stays as it is and fails
  // IsHex on the x.
  if ((c_Digits.size() > 2U) && (c_Digits[0] == '0') && ((c_Digits[1] == 'x') || (c_Digits[1] == 'X'))) {
    c_Digits = c_Digits.substr(2);
  }
  // Eight hex digits are 32 bits, so the shifts below never lose a bit; e.g. "18FF0001" builds
  // 0x1, 0x18, 0x18F and so on up to 0x18FF0001.
  if (!IsHex(c_Digits) || (c_Digits.size() > 8U)) {
    return false;
  }
  oru32_Id = 0U;
  for (const char cn_Char : c_Digits) {
    oru32_Id = (oru32_Id << 4) | static_cast<std::uint32_t>(HexDigit(cn_Char));
  }
  return true;
}

// The same names as the command loop of ParseHostCommandLine: the option loop ends at the first of
// them, and the optional arguments of read, wait-read and send stop at any of them.
bool IsCommandName(const std::string &orc_Text) {
  static const char *const apcn_NAMES[] = {"info", "channels",  "status", "open",    "close",      "send",
                                           "read", "wait-read", "sleep",  "devices", "device-name"};
  for (const char *const pcn_Name : apcn_NAMES) {
    if (orc_Text == pcn_Name) {
      return true;
    }
  }
  return false;
}

}  // namespace

const char *HostUsage() {
  return "usage: zelcanhost <library> [--channel N] [--timeout ms] <command>...\n"
         "commands, run in order:\n"
         "  info                 CANext_DLL_Info\n"
         "  channels             CANext_Get_Num_Channels\n"
         "  status               CANext_Status\n"
         "  open                 CANext_Init\n"
         "  close                CANext_Exit\n"
         "  send <id> [<hex bytes>] [--ext] [--rtr] [--dlc n]\n"
         "                       CANext_Send_Msg; id in hex, data as one hex string (0102ab)\n"
         "  read [count]         CANext_Read_Msg up to count times (default 1), stops when empty\n"
         "  wait-read [ms]       CANext_Read_Msg_Timeout, waits up to ms (default --timeout, 1000)\n"
         "  sleep <ms>           waits, dispatching the library's messages\n"
         "  devices              CANtcp_ReadDeviceListFromServer (the gateway server's device list),\n"
         "                       then CANtcp_GetDeviceName for each entry\n"
         "  device-name <index>  CANtcp_GetDeviceName: one entry of the list read last\n"
         "One line per result: <command> <result code> [fields]. Waits are at most 600000 ms.\n";
}

bool ParseHostCommandLine(const std::vector<std::string> &orc_Args, T_HostOptions &orc_Options,
                          std::string &orc_Error) {
  // Reset first so a failed parse never leaves options from an earlier call; after a failure the
  // options are only partly filled.
  orc_Options = T_HostOptions();
  // An empty list or a leading dash is refused here, so an option is never taken for the library.
  if (orc_Args.empty() || orc_Args[0].empty() || (orc_Args[0][0] == '-')) {
    orc_Error = "the first argument must be the driver library's file name";
    return false;
  }
  orc_Options.c_Library = orc_Args[0];
  std::size_t un_Pos = 1U;
  // Consumes the value after the option at un_Pos; when none is left it names the option itself in
  // the error and leaves un_Pos unchanged.
  const auto NextArg = [&](const std::string &orc_What, std::string &orc_Value) -> bool {
    if ((un_Pos + 1U) >= orc_Args.size()) {
      orc_Error = orc_Args[un_Pos] + " needs " + orc_What;
      return false;
    }
    ++un_Pos;
    orc_Value = orc_Args[un_Pos];
    return true;
  };

  // Options are accepted only before the first command: the loop breaks with un_Pos on that
  // command, and an option placed after it is refused as an unknown command.
  for (; un_Pos < orc_Args.size(); ++un_Pos) {
    const std::string &rc_Arg = orc_Args[un_Pos];
    std::string c_Value;
    std::uint32_t u32_Number = 0U;
    if (rc_Arg == "--channel") {
      if (!NextArg("a channel number", c_Value)) return false;
      if (!ParseNumber(c_Value, 0U, 255U, u32_Number)) {
        orc_Error = "bad channel number \"" + c_Value + "\" (0 to 255)";
        return false;
      }
      orc_Options.u8_Channel = static_cast<std::uint8_t>(u32_Number);
    } else if (rc_Arg == "--timeout") {
      if (!NextArg("milliseconds", c_Value)) return false;
      // The global time-out becomes the default of later wait-read commands, so it must be known
      // before they are parsed, as this first loop ensures.
      if (!ParseNumber(c_Value, 0U, hu32_MAX_WAIT_MS, u32_Number)) {
        orc_Error = "bad time-out \"" + c_Value + "\" (0 to 600000 ms)";
        return false;
      }
      orc_Options.u32_TimeoutMs = u32_Number;
    } else if (!IsCommandName(rc_Arg)) {
      orc_Error = "unknown command or option \"" + rc_Arg + "\"";
      return false;
    } else {
      break;
    }
  }

  // Each pass reads one command at un_Pos and leaves un_Pos on the last argument it consumed; the
  // loop's ++un_Pos then steps to the next command.
  for (; un_Pos < orc_Args.size(); ++un_Pos) {
    const std::string &rc_Arg = orc_Args[un_Pos];
    const bool q_HasNext = (un_Pos + 1U) < orc_Args.size();
    const std::string c_Next = q_HasNext ? orc_Args[un_Pos + 1U] : std::string();
    T_HostCommand c_Command;
    if (rc_Arg == "info") {
      c_Command.e_Kind = T_HostCommand::eINFO;
    } else if (rc_Arg == "channels") {
      c_Command.e_Kind = T_HostCommand::eCHANNELS;
    } else if (rc_Arg == "status") {
      c_Command.e_Kind = T_HostCommand::eSTATUS;
    } else if (rc_Arg == "open") {
      c_Command.e_Kind = T_HostCommand::eOPEN;
    } else if (rc_Arg == "close") {
      c_Command.e_Kind = T_HostCommand::eCLOSE;
    } else if (rc_Arg == "devices") {
      c_Command.e_Kind = T_HostCommand::eDEVICES;
    } else if (rc_Arg == "device-name") {
      c_Command.e_Kind = T_HostCommand::eDEVICE_NAME;
      // The index is required: a missing or non-numeric next argument is an error, not the start
      // of the next command.
      if (!q_HasNext || !ParseNumber(c_Next, 0U, 1000000U, c_Command.u32_Value)) {
        orc_Error = "device-name needs an index (0 to 1000000)";
        return false;
      }
      ++un_Pos;
    } else if (rc_Arg == "read") {
      c_Command.e_Kind = T_HostCommand::eREAD;
      c_Command.u32_Value = 1U;
      // Only a decimal next argument is taken as the count, so "read info" reads once and then
      // runs info; "read 0" is decimal but below the range, so it fails.
      if (q_HasNext && IsDecimal(c_Next)) {
        if (!ParseNumber(c_Next, 1U, 1000000U, c_Command.u32_Value)) {
          orc_Error = "bad read count \"" + c_Next + "\" (1 to 1000000)";
          return false;
        }
        ++un_Pos;
      }
    } else if ((rc_Arg == "wait-read") || (rc_Arg == "sleep")) {
      const bool q_Sleep = rc_Arg == "sleep";
      c_Command.e_Kind = q_Sleep ? T_HostCommand::eSLEEP : T_HostCommand::eWAIT_READ;
      // The default is the --timeout value, 1000 ms unless given; sleep must override it below.
      c_Command.u32_Value = orc_Options.u32_TimeoutMs;
      // Anything but a command name is taken as the time, so "wait-read x" fails instead of
      // waiting for the default.
      if (q_HasNext && !IsCommandName(c_Next)) {
        if (!ParseNumber(c_Next, 0U, hu32_MAX_WAIT_MS, c_Command.u32_Value)) {
          orc_Error = "bad time for " + rc_Arg + " \"" + c_Next + "\" (0 to 600000 ms)";
          return false;
        }
        ++un_Pos;
      } else if (q_Sleep) {
        orc_Error = "sleep needs milliseconds";
        return false;
      }
    } else if (rc_Arg == "send") {
      c_Command.e_Kind = T_HostCommand::eSEND;
      if (!q_HasNext || !ParseId(c_Next, c_Command.u32_Id)) {
        orc_Error = q_HasNext ? ("bad identifier \"" + c_Next + "\" (hexadecimal, e.g. 123 or 0x18FF0001)")
                              : std::string("send needs an identifier");
        return false;
      }
      ++un_Pos;
      bool q_DlcGiven = false;
      std::uint32_t u32_Dlc = 0U;
      std::uint32_t u32_Bytes = 0U;
      bool q_DataSeen = false;
      // Looks ahead at un_Pos + 1 and advances un_Pos only when that argument belongs to this
      // send, so flags and data may come in any order.
      while ((un_Pos + 1U) < orc_Args.size()) {
        const std::string &rc_Opt = orc_Args[un_Pos + 1U];
        if (rc_Opt == "--ext") {
          c_Command.q_Extended = true;
        } else if (rc_Opt == "--rtr") {
          c_Command.q_Remote = true;
        } else if (rc_Opt == "--dlc") {
          // --dlc consumes its value too, hence the extra ++un_Pos on top of the one at the end of
          // the loop.
          if ((un_Pos + 2U) >= orc_Args.size() || !ParseNumber(orc_Args[un_Pos + 2U], 0U, 8U, u32_Dlc)) {
            orc_Error = "--dlc needs a data length code from 0 to 8";
            return false;
          }
          q_DlcGiven = true;
          ++un_Pos;
        } else if (!q_DataSeen && !IsCommandName(rc_Opt) && (rc_Opt.empty() || (rc_Opt[0] != '-'))) {
          // An even count of up to 16 digits gives 0 to 8 whole bytes; e.g. "0102ab" becomes 01 02
          // AB, three bytes.
          if (!IsHex(rc_Opt) || ((rc_Opt.size() % 2U) != 0U) || (rc_Opt.size() > 16U)) {
            orc_Error = "bad data \"" + rc_Opt + "\" (0 to 8 bytes as hex digits, e.g. 0102ab)";
            return false;
          }
          for (std::size_t un_Index = 0U; un_Index < rc_Opt.size(); un_Index += 2U) {
            c_Command.au8_Data[un_Index / 2U] =
                static_cast<std::uint8_t>((HexDigit(rc_Opt[un_Index]) << 4) | HexDigit(rc_Opt[un_Index + 1U]));
          }
          u32_Bytes = static_cast<std::uint32_t>(rc_Opt.size() / 2U);
          q_DataSeen = true;
        } else if (rc_Opt.size() > 1U && rc_Opt[0] == '-') {
          orc_Error = "unknown send option \"" + rc_Opt + "\"";
          return false;
        } else {
          break;
        }
        ++un_Pos;
      }
      // Checked after the options because --ext may follow the identifier: "send 800" fails, while
      // "send 800 --ext" passes.
      const std::uint32_t u32_Max = c_Command.q_Extended ? hu32_ID_MAX_29BIT : hu32_ID_MAX_11BIT;
      if (c_Command.u32_Id > u32_Max) {
        orc_Error = c_Command.q_Extended ? "a 29-bit identifier is at most 1FFFFFFF"
                                         : "an 11-bit identifier is at most 7FF (use --ext for 29 bits)";
        return false;
      }
      // The DLC defaults to the number of data bytes; --dlc replaces it even when it differs from
      // the data given, e.g. --rtr --dlc 8 with no data.
      c_Command.u8_Dlc = static_cast<std::uint8_t>(q_DlcGiven ? u32_Dlc : u32_Bytes);
    } else {
      orc_Error = "unknown command \"" + rc_Arg + "\"";
      return false;
    }
    orc_Options.c_Commands.push_back(c_Command);
  }
  // Options alone are refused: at least one command must follow them.
  if (orc_Options.c_Commands.empty()) {
    orc_Error = "no command given";
    return false;
  }
  return true;
}
