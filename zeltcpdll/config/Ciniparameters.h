// The configuration records of one channel and of the driver, read from and written to
// zeltcp.ini. Every key, with the field it fills and its default, is one row of the key tables
// in Ciniparameters.cpp: the reader, the writer and the defaults of a new record walk them.
// A new key is a field here and one row there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ccandlltypes.h"

// The bits of T_MessageRange::u8_Type.
constexpr std::uint8_t hu8_RANGE_TYPE_REMOTE = 0x01U;  // remote frames
constexpr std::uint8_t hu8_RANGE_TYPE_29BIT = 0x02U;   // 29-bit frames

// One receive identifier range; both bounds inclusive.
struct T_MessageRange {
  std::uint32_t u32_Low = 0U;
  std::uint32_t u32_High = 0U;
  std::uint8_t u8_Type = 0U;  // hu8_RANGE_TYPE_* bits

  bool operator==(const T_MessageRange &) const = default;
};

// One peer: host name or dotted IPv4 address and port.
struct T_Host {
  std::string c_Host;
  std::uint16_t u16_Port = 0U;

  bool operator==(const T_Host &) const = default;
};

// Server, proxy, login and client texts of one gateway connection: the gateway client takes
// them from a channel's settings or from the setup dialog's fields.
struct TTravikParameter {
  std::string c_ServerAddress;
  std::uint16_t u16_ServerPort = 0U;
  bool q_ProxyEnabled = false;
  std::string c_ProxyAddress;
  std::uint16_t u16_ProxyPort = 0U;
  std::string c_GroupID;
  std::string c_ClientID;
  std::string c_InterfaceID;
  std::string c_DeviceType;
  std::string c_ClientProgram;
  std::string c_User;
  std::string c_Password;

  bool operator==(const TTravikParameter &) const = default;
};

// The configuration of one channel, its gateway fields included; a new set holds the defaults
// of the key table.
struct T_IniParameterSet : TTravikParameter {
  T_IniParameterSet();

  bool q_AutoResetOnBusOff;
  bool q_AutoRetryTxAfterBusOff;
  std::uint16_t u16_ResetBusOffTimeout;
  std::vector<T_MessageRange> c_IDRanges;
  bool q_LocalMessageFilters;
  bool q_RemoteMessageFilters;
  std::string c_SelectedRemoteClientID;
  std::string c_SelectedRemoteClientName;
  std::uint16_t u16_Mode;  // 0 direct TCP, 1 gateway, 2 UDP
  std::vector<T_Host> c_TcpHosts;
  std::vector<T_Host> c_UdpHosts;
  bool q_ListenPortEnabled;
  std::uint16_t u16_ListenPort;
  std::uint32_t u32_CommandTimeoutMs;
  std::uint32_t u32_GatewayRxTimeoutMs;
  std::uint16_t u16_UdpListeningPort;

  bool operator==(const T_IniParameterSet &) const = default;
};

// The whole configuration: one parameter set per channel, and the driver section's keys.
struct T_IniParameters {
  T_IniParameters();

  std::vector<T_IniParameterSet> c_Channels;
  bool q_ErrorBoxesEnabled;
};

// The protocol-file writer's keys in the driver section.
struct T_ProtocolFileParameters {
  T_ProtocolFileParameters();

  bool q_Create;                  // DEBUG_FILE_CREATE: the file is wanted
  std::int8_t s8_ProtocolKind;    // DEBUG_FILE_MODE, its low 8 bits as a signed value
  std::uint8_t u8_TimeStampMode;  // DEBUG_FILE_TIMESTAMP, its low 8 bits

  bool operator==(const T_ProtocolFileParameters &) const = default;
};

// Time-stamp modes of the protocol file; any other value stamps as hu8_TIMESTAMP_SINCE_START.
constexpr std::uint8_t hu8_TIMESTAMP_CALENDAR = 0U;
constexpr std::uint8_t hu8_TIMESTAMP_SINCE_START = 1U;  // milliseconds since system start
constexpr std::uint8_t hu8_TIMESTAMP_RELATIVE = 2U;     // milliseconds since the previous line
constexpr std::uint8_t hu8_NUM_TIMESTAMP_MODES = 3U;

// Transport modes.
enum : std::uint16_t { hu16_MODE_TCP_DIRECT = 0U, hu16_MODE_GATEWAY = 1U, hu16_MODE_UDP = 2U };

namespace zelplat {
class IniFile;
}

// Longest list that a count key may ask for; larger counts are cut to it.
constexpr std::int32_t hs32_MAX_LIST_ENTRIES = 2048;
// Channel sections that are looked for: "CHANNEL_0" to "CHANNEL_255" (channels are 8-bit).
constexpr std::uint32_t hu32_MAX_CHANNELS = 256U;

// The configuration of a file without a channel section, or of one that cannot be read at all:
// one channel that receives every data frame up to hu32_ID_MAX_29BIT, error boxes on.
T_IniParameters IniParametersWithoutChannels();

// Reads the whole configuration from the file: the driver section's keys and the sections
// "CHANNEL_0", "CHANNEL_1", ... up to the first missing one (a section counts when it holds
// any key). Never throws; what cannot be read takes its default. ou32_Tick gives the
// millisecond tick for the client ids.
void LoadIniParameters(const zelplat::IniFile &orc_File, const std::string &orc_DriverSection, std::uint32_t ou32_Tick,
                       T_IniParameters &orc_Parameters);

// The protocol-file keys of the driver section; never throws, a key that cannot be read takes
// its default.
void LoadProtocolFileParameters(const zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                                T_ProtocolFileParameters &orc_Parameters);
// Sets the protocol-file keys and writes the file; false when that fails.
bool SaveProtocolFileParameters(zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                                const T_ProtocolFileParameters &orc_Parameters);

// Writes the whole configuration into the file's content and then the file (one write of the
// file); false when a key cannot be set or the file cannot be written. The keys set before a
// failing one are still written.
bool SaveIniParameters(zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       const T_IniParameters &orc_Parameters);
