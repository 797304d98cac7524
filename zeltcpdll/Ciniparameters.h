// The configuration records of one channel and of the driver, read from and written to
// zeltcp.ini.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

// One receive identifier range; both bounds inclusive.
struct T_MessageRange {
  std::uint32_t u32_Low = 0U;
  std::uint32_t u32_High = 0U;
  std::uint8_t u8_Type = 0U;  // bit 0 remote frames, bit 1 29-bit frames
};

// One peer: host name or dotted IPv4 address and port.
struct T_Host {
  std::string c_Host;
  std::uint16_t u16_Port = 0U;
};

// The configuration of one channel.
struct T_IniParameterSet {
  bool q_AutoResetOnBusOff = false;
  bool q_AutoRetryTxAfterBusOff = false;
  std::uint16_t u16_ResetBusOffTimeout = 10U;
  std::vector<T_MessageRange> c_IDRanges{T_MessageRange{0U, 2047U, 0U}};
  bool q_LocalMessageFilters = true;
  bool q_RemoteMessageFilters = false;
  std::string c_ServerAddress = "0.0.0.0";
  std::uint16_t u16_ServerPort = 80U;
  std::string c_GroupID = "ZEL";
  std::string c_ClientID = "PC_0000";
  std::string c_InterfaceID = "0";
  std::string c_DeviceType = "ZEL_CAN_DLL";
  std::string c_ClientProgram = "zeltcp_dll";
  std::string c_SelectedRemoteClientID;
  std::string c_SelectedRemoteClientName;
  bool q_ProxyEnabled = false;
  std::string c_ProxyAddress = "0.0.0.0";
  std::uint16_t u16_ProxyPort = 80U;
  std::uint16_t u16_Mode = 0U;  // 0 direct TCP, 1 gateway, 2 UDP
  std::vector<T_Host> c_TcpHosts;
  std::vector<T_Host> c_UdpHosts;
  bool q_ListenPortEnabled = false;
  std::uint16_t u16_ListenPort = 0U;
  std::string c_User = "user";
  std::string c_Password = "qbnk";
  std::uint32_t u32_CommandTimeoutMs = 2000U;
  std::uint32_t u32_GatewayRxTimeoutMs = 20000U;
  std::uint16_t u16_UdpListeningPort = 30303U;
};

// The whole configuration: one parameter set per channel.
struct T_IniParameters {
  std::vector<T_IniParameterSet> c_Channels;
  bool q_ErrorBoxesEnabled = true;
};

// Transport modes.
enum : std::uint16_t { hu16_MODE_TCP_DIRECT = 0U, hu16_MODE_GATEWAY = 1U, hu16_MODE_UDP = 2U };

namespace zelplat {
class IniFile;
}

// Longest list that a count key may ask for; larger counts are cut to it.
constexpr int32_t hs32_MAX_LIST_ENTRIES = 2048;

// Reads the whole configuration from the file: the driver section's error-box flag and the
// sections "CHANNEL_0", "CHANNEL_1", ... up to the first missing one. Never throws; what
// cannot be read takes its default. oru32_Tick gives the millisecond tick for the client ids.
void LoadIniParameters(const zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       std::uint32_t ou32_Tick, T_IniParameters &orc_Parameters);

// Writes the whole configuration; false at the first write that fails (the keys written
// before it stay written).
bool SaveIniParameters(zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       const T_IniParameters &orc_Parameters);
