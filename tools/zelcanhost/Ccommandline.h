// The command line of zelcanhost, checked completely before anything is loaded:
//   zelcanhost <library> [--channel N] [--timeout ms] <command>...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct T_HostCommand {
  enum E_Kind { eINFO, eCHANNELS, eSTATUS, eOPEN, eCLOSE, eSEND, eREAD, eWAIT_READ, eSLEEP, eDEVICES, eDEVICE_NAME };
  E_Kind e_Kind = eINFO;
  std::uint32_t u32_Id = 0;       // send: identifier
  bool q_Extended = false;        // send: 29-bit frame
  bool q_Remote = false;          // send: remote frame
  std::uint8_t u8_Dlc = 0;        // send: data length code
  std::uint8_t au8_Data[8] = {};  // send: data bytes
  std::uint32_t u32_Value = 0;    // read: count; wait-read, sleep: milliseconds; device-name: index
};

struct T_HostOptions {
  std::string c_Library;
  std::uint8_t u8_Channel = 0;
  std::uint32_t u32_TimeoutMs = 1000;  // wait-read without its own time-out
  std::vector<T_HostCommand> c_Commands;
};

// The highest identifiers of an 11-bit and of a 29-bit frame. zelcanhost is a host of the
// interface and is built against no driver header: it keeps the interface's facts it needs
// beside its own records.
constexpr std::uint32_t hu32_ID_MAX_11BIT = 0x7FFU;
constexpr std::uint32_t hu32_ID_MAX_29BIT = 0x1FFFFFFFU;

// Longest wait a command may ask for: 10 minutes.
constexpr std::uint32_t hu32_MAX_WAIT_MS = 600000U;

// Fills orc_Options from the arguments after the program name; false with a message.
bool ParseHostCommandLine(const std::vector<std::string> &orc_Args, T_HostOptions &orc_Options, std::string &orc_Error);

// The usage text.
const char *HostUsage();
