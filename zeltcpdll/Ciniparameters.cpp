/*
 * Reads and writes the driver's INI settings: one flag in the driver's own section plus one
 * CHANNEL_<n> section per channel. Loading resets the parameters and walks CHANNEL_0 upwards until
 * it finds a section without any known channel key. It reads each section through a reader that
 * caps text length, clamps list counts and accepts hexadecimal identifiers, and falls back to a
 * single default channel when nothing loads. Saving writes the same keys back, identifiers as
 * fixed-width hex and the password protected, and stops at the first failed write; list counts
 * precede their numbered entries.
 */
#include "Ciniparameters.h"

#include <cstdio>
#include <cstdlib>

#include "Cpasswordstore.h"
#include "zelplat/inifile.h"

namespace {
// Text() cuts longer values to this length, so a 3000-character address keeps only its first 2047
// characters.
constexpr std::size_t hu32_MAX_TEXT = 2047U;  // longest value text that is kept

// "KEY" for the first entry of a list, "KEY2", "KEY3", ... for the following ones.
std::string ListKey(const char *const opcn_Key, const std::size_t ou32_Index) {
  // Index 0 gives the bare key and index n gives the key plus n+1, so index 1 of ID_LOW reads
  // ID_LOW2 and no key ends in 1.
  std::string c_Key = opcn_Key;
  if (ou32_Index > 0U) {
    c_Key += std::to_string(ou32_Index + 1U);
  }
  return c_Key;
}

// Holds references to the file and the section name, so it must not outlive either;
// LoadIniParameters builds it as a temporary for a single ReadChannel call.
class C_SectionReader {
 public:
  C_SectionReader(const zelplat::IniFile &orc_File, const std::string &orc_Section)
      : mrc_File(orc_File), mrc_Section(orc_Section) {}

  std::string Text(const std::string &orc_Key, const std::string &orc_Default) const {
    std::string c_Value = mrc_File.ReadString(mrc_Section, orc_Key, orc_Default);
    if (c_Value.size() > hu32_MAX_TEXT) {
      c_Value.resize(hu32_MAX_TEXT);
    }
    return c_Value;
  }
  int32_t Integer(const std::string &orc_Key, const int32_t os32_Default) const {
    return mrc_File.ReadInteger(mrc_Section, orc_Key, os32_Default);
  }
  bool Bool(const std::string &orc_Key, const bool oq_Default) const {
    // Any nonzero integer is true; the default goes in as 1 or 0.
    return Integer(orc_Key, oq_Default ? 1 : 0) != 0;
  }
  std::uint16_t U16(const std::string &orc_Key, const std::uint16_t ou16_Default) const {
    // Truncates to 16 bits with no range check: 70000 reads as 4464 and -1 as 65535.
    return static_cast<std::uint16_t>(Integer(orc_Key, ou16_Default));
  }
  // Identifier bounds are unsigned 32-bit: "0xFFFFFFFF" is a valid bound.
  std::uint32_t U32(const std::string &orc_Key, const std::uint32_t ou32_Default) const {
    // The empty default makes an absent key reach the blank check below and return the default,
    // unless the signed parse accepts empty text.
    const std::string c_Text = Text(orc_Key, "");
    int s32_Value = 0;
    if (zelplat::ParseIniInteger(c_Text, s32_Value)) {
      // A signed result is reinterpreted, so -1 yields 0xFFFFFFFF.
      return static_cast<std::uint32_t>(s32_Value);
    }
    // Hexadecimal beyond the signed range.
    std::size_t u32_Start = c_Text.find_first_not_of(" \t");
    if (u32_Start == std::string::npos) {
      return ou32_Default;
    }
    // Only text with a 0x, 0X or $ prefix takes the hex path; other text that the signed parse
    // rejected returns the default.
    if (c_Text.compare(u32_Start, 2U, "0x") == 0 || c_Text.compare(u32_Start, 2U, "0X") == 0) {
      u32_Start += 2U;
    } else if (c_Text[u32_Start] == '$') {
      u32_Start += 1U;
    } else {
      return ou32_Default;
    }
    // Trailing spaces and tabs are dropped; a lone prefix such as 0x leaves no digits and returns
    // the default.
    std::size_t u32_End = c_Text.find_last_not_of(" \t");
    const std::string c_Digits = c_Text.substr(u32_Start, u32_End + 1U - u32_Start);
    // At most eight hex digits keep strtoul within 32 bits: 0xFFFFFFFF gives 4294967295, while
    // nine digits fall back to the default.
    if (c_Digits.empty() || c_Digits.size() > 8U ||
        c_Digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      return ou32_Default;
    }
    return static_cast<std::uint32_t>(std::strtoul(c_Digits.c_str(), nullptr, 16));
  }
  std::size_t Count(const std::string &orc_Key) const {
    // Negative counts become 0 and large ones are capped at hs32_MAX_LIST_ENTRIES, which bounds
    // every numbered-key loop in ReadChannel.
    int32_t s32_Count = Integer(orc_Key, 0);
    if (s32_Count < 0) {
      s32_Count = 0;
    }
    if (s32_Count > hs32_MAX_LIST_ENTRIES) {
      s32_Count = hs32_MAX_LIST_ENTRIES;
    }
    return static_cast<std::size_t>(s32_Count);
  }

 private:
  const zelplat::IniFile &mrc_File;
  const std::string &mrc_Section;
};

void ReadChannel(const C_SectionReader &orc_Reader, T_IniParameterSet &orc_Set) {
  // Keys that the section lacks take the values of a default-constructed set.
  const T_IniParameterSet c_Default;
  const C_SectionReader &rc_R = orc_Reader;

  const std::size_t u32_NumRanges = rc_R.Count("NUM_ID_RANGES");
  // Each list is cleared first so a reused set never keeps entries from an earlier read.
  orc_Set.c_IDRanges.clear();
  for (std::size_t u32_Index = 0U; u32_Index < u32_NumRanges; ++u32_Index) {
    T_MessageRange t_Range;
    t_Range.u32_Low = rc_R.U32(ListKey("ID_LOW", u32_Index), 0U);
    // A range without its own keys defaults to 0 to 2047 with type 0.
    t_Range.u32_High = rc_R.U32(ListKey("ID_HIGH", u32_Index), 2047U);
    t_Range.u8_Type = static_cast<std::uint8_t>(rc_R.Integer(ListKey("ID_TYPE", u32_Index), 0));
    orc_Set.c_IDRanges.push_back(t_Range);
  }
  orc_Set.q_LocalMessageFilters = rc_R.Bool("LOCAL_MESSAGE_FILTERS", c_Default.q_LocalMessageFilters);
  orc_Set.q_RemoteMessageFilters = rc_R.Bool("REMOTE_MESSAGE_FILTERS", c_Default.q_RemoteMessageFilters);
  orc_Set.q_AutoResetOnBusOff = rc_R.Bool("AUTORESETONBUSOFF", c_Default.q_AutoResetOnBusOff);
  orc_Set.q_AutoRetryTxAfterBusOff = rc_R.Bool("AUTORETRYTXAFTERBUSOFF", c_Default.q_AutoRetryTxAfterBusOff);
  orc_Set.u16_ResetBusOffTimeout = rc_R.U16("RESETBUSOFFTIMEOUT", c_Default.u16_ResetBusOffTimeout);
  orc_Set.c_ServerAddress = rc_R.Text("TCP_SERVER_ADDR", c_Default.c_ServerAddress);
  orc_Set.u16_ServerPort = rc_R.U16("TCP_SERVER_PORT", c_Default.u16_ServerPort);
  orc_Set.c_GroupID = rc_R.Text("CLIENT_GROUT_ID", c_Default.c_GroupID);
  orc_Set.c_ClientID = rc_R.Text("CLIENT_ID", c_Default.c_ClientID);
  orc_Set.c_InterfaceID = rc_R.Text("CLIENT_INTERFACE_ID", c_Default.c_InterfaceID);
  orc_Set.c_DeviceType = rc_R.Text("CLIENT_DEVICE_TYPE", c_Default.c_DeviceType);
  orc_Set.c_ClientProgram = rc_R.Text("CLIENT_DEVICE_PROGRAM", c_Default.c_ClientProgram);
  orc_Set.c_SelectedRemoteClientID = rc_R.Text("SELECTED_REMOTE_CLIENT_ID", "");
  orc_Set.c_SelectedRemoteClientName = rc_R.Text("SELECTED_REMOTE_CLIENT_NAME", "");
  orc_Set.q_ProxyEnabled = rc_R.Bool("PROXY_ENABLED", c_Default.q_ProxyEnabled);
  orc_Set.c_ProxyAddress = rc_R.Text("PROXY_IP", c_Default.c_ProxyAddress);
  orc_Set.u16_ProxyPort = rc_R.U16("PROXY_PORT", c_Default.u16_ProxyPort);
  orc_Set.u16_Mode = rc_R.U16("TCP_MODE", c_Default.u16_Mode);

  const std::size_t u32_NumHosts = rc_R.Count("NUM_HOSTS");
  orc_Set.c_TcpHosts.clear();
  for (std::size_t u32_Index = 0U; u32_Index < u32_NumHosts; ++u32_Index) {
    T_Host t_Host;
    t_Host.c_Host = rc_R.Text(ListKey("HOST_IP", u32_Index), "0.0.0.0");
    t_Host.u16_Port = rc_R.U16(ListKey("HOST_PORT", u32_Index), 0U);
    orc_Set.c_TcpHosts.push_back(t_Host);
  }
  const std::size_t u32_NumUdpHosts = rc_R.Count("NUM_UDP_HOSTS");
  orc_Set.c_UdpHosts.clear();
  for (std::size_t u32_Index = 0U; u32_Index < u32_NumUdpHosts; ++u32_Index) {
    T_Host t_Host;
    t_Host.c_Host = rc_R.Text(ListKey("UDP_HOST_IP", u32_Index), "192.168.0.100");
    // Index 0 reads the key UDP_LISTENING_PORT, the same key the channel's own listening port is
    // read from below, so the first UDP host and the channel share that value.
    t_Host.u16_Port = rc_R.U16(ListKey("UDP_LISTENING_PORT", u32_Index), 30303U);
    orc_Set.c_UdpHosts.push_back(t_Host);
  }
  orc_Set.q_ListenPortEnabled = rc_R.Integer("TCP_LISTEN_PORT_ENABLED", 0) != 0;
  orc_Set.u16_ListenPort = rc_R.U16("TCP_LISTEN_PORT", c_Default.u16_ListenPort);
  orc_Set.c_User = rc_R.Text("TRAVIK_USER", c_Default.c_User);
  const std::string c_StoredPassword = rc_R.Text("TRAVIK_PSWD", c_Default.c_Password);
  // When the stored text cannot be unprotected, the default password is used instead of the stored
  // text.
  if (!ZELPASSWORD::UnprotectPassword(c_StoredPassword, orc_Set.c_Password)) {
    orc_Set.c_Password = c_Default.c_Password;
  }
  // Timeouts go through the signed reader and are cast, so a negative entry becomes a large
  // unsigned value.
  orc_Set.u32_CommandTimeoutMs =
      static_cast<std::uint32_t>(rc_R.Integer("TCPDIRECT_CMD_TIMEOUT", static_cast<int32_t>(c_Default.u32_CommandTimeoutMs)));
  orc_Set.u32_GatewayRxTimeoutMs =
      static_cast<std::uint32_t>(rc_R.Integer("TRAVIK_RX_TIMEOUT", static_cast<int32_t>(c_Default.u32_GatewayRxTimeoutMs)));
  orc_Set.u16_UdpListeningPort = rc_R.U16("UDP_LISTENING_PORT", c_Default.u16_UdpListeningPort);
}

// The channel keys; a section counts as present only when it holds at least one key (of ours:
// the INI layer has no key listing).
const char *const hapcn_CHANNEL_KEYS[] = {
    "TCP_MODE", "NUM_ID_RANGES", "NUM_HOSTS", "NUM_UDP_HOSTS", "LOCAL_MESSAGE_FILTERS", "REMOTE_MESSAGE_FILTERS",
    "TCP_LISTEN_PORT_ENABLED", "TCP_LISTEN_PORT", "UDP_LISTENING_PORT", "AUTORESETONBUSOFF",
    "AUTORETRYTXAFTERBUSOFF", "RESETBUSOFFTIMEOUT", "TCP_SERVER_ADDR", "TCP_SERVER_PORT", "CLIENT_GROUT_ID",
    "CLIENT_ID", "CLIENT_INTERFACE_ID", "CLIENT_DEVICE_TYPE", "CLIENT_DEVICE_PROGRAM", "SELECTED_REMOTE_CLIENT_ID",
    "SELECTED_REMOTE_CLIENT_NAME", "PROXY_ENABLED", "PROXY_IP", "PROXY_PORT", "TRAVIK_USER", "TRAVIK_PSWD",
    "TCPDIRECT_CMD_TIMEOUT", "TRAVIK_RX_TIMEOUT", "ID_LOW", "ID_HIGH", "ID_TYPE", "HOST_IP", "HOST_PORT",
    "UDP_HOST_IP"};

// Reads the key with two different default texts: an absent key returns each default unchanged,
// while a stored value can equal at most one of them, so a present key is detected even when its
// value is empty.
bool KeyPresent(const zelplat::IniFile &orc_File, const std::string &orc_Section, const char *const opcn_Key) {
  return orc_File.ReadString(orc_Section, opcn_Key, "\x01") != "\x01" ||
         orc_File.ReadString(orc_Section, opcn_Key, "\x02") != "\x02";
}

bool SectionPresent(const zelplat::IniFile &orc_File, const std::string &orc_Section) {
  if (!orc_File.SectionExists(orc_Section)) {
    return false;
  }
  // Only the bare key names are probed, so a section whose only keys are numbered entries such as
  // ID_LOW2 counts as absent.
  for (const char *const pcn_Key : hapcn_CHANNEL_KEYS) {
    if (KeyPresent(orc_File, orc_Section, pcn_Key)) {
      return true;
    }
  }
  return false;
}

// Fixed-width lowercase hex that U32 reads back, e.g. 0x7FF becomes 0x000007ff; the ten characters
// and terminator fit the buffer.
std::string Hex32(const std::uint32_t ou32_Value) {
  char acn_Text[16];
  (void)std::snprintf(acn_Text, sizeof(acn_Text), "0x%08x", static_cast<unsigned>(ou32_Value));
  return acn_Text;
}
}  // namespace

void LoadIniParameters(const zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       const std::uint32_t ou32_Tick, T_IniParameters &orc_Parameters) {
  // Starting from defaults means nothing from an earlier load survives.
  orc_Parameters = T_IniParameters();
  try {
    orc_Parameters.q_ErrorBoxesEnabled = orc_File.ReadInteger(orc_DriverSection, "DLL_ERROR_MESSAGES_ENABLED", 1) != 0;
    // Stops at the first absent section, so a file with CHANNEL_0 and CHANNEL_2 loads only
    // CHANNEL_0; at most 256 channels are read.
    for (std::uint32_t u32_Channel = 0U; u32_Channel < 256U; ++u32_Channel) {
      const std::string c_Section = "CHANNEL_" + std::to_string(u32_Channel);
      if (!SectionPresent(orc_File, c_Section)) {
        break;
      }
      T_IniParameterSet c_Set;
      ReadChannel(C_SectionReader(orc_File, c_Section), c_Set);
      // The client ID read from the file is always replaced by PC_ plus the low 20 bits of the
      // tick: a tick of 0x12345678 keeps 0x45678, giving PC_284280.
      c_Set.c_ClientID = "PC_" + std::to_string(ou32_Tick & 0xFFFFFU);
      orc_Parameters.c_Channels.push_back(c_Set);
    }
  } catch (...) {
    // An unreadable file loads with defaults.
    orc_Parameters.c_Channels.clear();
  }
  // Reached after an empty file or an exception; the fallback channel accepts identifiers 0 to
  // 0x1FFFFFFF with type 0 and forces error boxes on even if the file turned them off.
  if (orc_Parameters.c_Channels.empty()) {
    T_IniParameterSet c_Set;
    c_Set.c_IDRanges = {T_MessageRange{0U, 0x1FFFFFFFU, 0U}};
    orc_Parameters.c_Channels.push_back(c_Set);
    orc_Parameters.q_ErrorBoxesEnabled = true;
  }
}

bool SaveIniParameters(zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       const T_IniParameters &orc_Parameters) {
  // Channel i always goes to CHANNEL_i, keeping the gap-free numbering that the load scan needs.
  for (std::size_t u32_Channel = 0U; u32_Channel < orc_Parameters.c_Channels.size(); ++u32_Channel) {
    const T_IniParameterSet &rc_Set = orc_Parameters.c_Channels[u32_Channel];
    const std::string c_Section = "CHANNEL_" + std::to_string(u32_Channel);
    auto WriteText = [&](const std::string &orc_Key, const std::string &orc_Value) {
      return orc_File.WriteString(c_Section, orc_Key, orc_Value);
    };
    auto WriteInt = [&](const std::string &orc_Key, const int32_t os32_Value) {
      return orc_File.WriteInteger(c_Section, orc_Key, os32_Value);
    };
    // Each count is written before its entries; entries beyond a new count that remain from an
    // earlier save stay in the file but are never read back.
    bool q_Ok = WriteInt("NUM_ID_RANGES", static_cast<int32_t>(rc_Set.c_IDRanges.size()));
    for (std::size_t u32_Index = 0U; q_Ok && (u32_Index < rc_Set.c_IDRanges.size()); ++u32_Index) {
      const T_MessageRange &rt_Range = rc_Set.c_IDRanges[u32_Index];
      // Identifiers go out as hex text so values above the signed range survive the round trip
      // through U32.
      q_Ok = WriteText(ListKey("ID_LOW", u32_Index), Hex32(rt_Range.u32_Low)) &&
             WriteText(ListKey("ID_HIGH", u32_Index), Hex32(rt_Range.u32_High)) &&
             WriteInt(ListKey("ID_TYPE", u32_Index), rt_Range.u8_Type);
    }
    // The chain of && stops at the first failed write and leaves the rest of the channel
    // unwritten.
    q_Ok = q_Ok && WriteInt("LOCAL_MESSAGE_FILTERS", rc_Set.q_LocalMessageFilters ? 1 : 0) &&
           WriteInt("REMOTE_MESSAGE_FILTERS", rc_Set.q_RemoteMessageFilters ? 1 : 0) &&
           WriteInt("AUTORESETONBUSOFF", rc_Set.q_AutoResetOnBusOff ? 1 : 0) &&
           WriteInt("AUTORETRYTXAFTERBUSOFF", rc_Set.q_AutoRetryTxAfterBusOff ? 1 : 0) &&
           WriteInt("RESETBUSOFFTIMEOUT", rc_Set.u16_ResetBusOffTimeout) &&
           WriteText("TCP_SERVER_ADDR", rc_Set.c_ServerAddress) && WriteInt("TCP_SERVER_PORT", rc_Set.u16_ServerPort) &&
           WriteText("CLIENT_GROUT_ID", rc_Set.c_GroupID) && WriteText("CLIENT_ID", rc_Set.c_ClientID) &&
           WriteText("CLIENT_INTERFACE_ID", rc_Set.c_InterfaceID) &&
           WriteText("CLIENT_DEVICE_TYPE", rc_Set.c_DeviceType) &&
           WriteText("CLIENT_DEVICE_PROGRAM", rc_Set.c_ClientProgram) &&
           WriteText("SELECTED_REMOTE_CLIENT_ID", rc_Set.c_SelectedRemoteClientID) &&
           WriteText("SELECTED_REMOTE_CLIENT_NAME", rc_Set.c_SelectedRemoteClientName) &&
           WriteInt("PROXY_ENABLED", rc_Set.q_ProxyEnabled ? 1 : 0) && WriteText("PROXY_IP", rc_Set.c_ProxyAddress) &&
           WriteInt("PROXY_PORT", rc_Set.u16_ProxyPort) && WriteInt("TCP_MODE", rc_Set.u16_Mode) &&
           WriteInt("NUM_HOSTS", static_cast<int32_t>(rc_Set.c_TcpHosts.size()));
    for (std::size_t u32_Index = 0U; q_Ok && (u32_Index < rc_Set.c_TcpHosts.size()); ++u32_Index) {
      q_Ok = WriteText(ListKey("HOST_IP", u32_Index), rc_Set.c_TcpHosts[u32_Index].c_Host) &&
             WriteInt(ListKey("HOST_PORT", u32_Index), rc_Set.c_TcpHosts[u32_Index].u16_Port);
    }
    q_Ok = q_Ok && WriteInt("NUM_UDP_HOSTS", static_cast<int32_t>(rc_Set.c_UdpHosts.size()));
    for (std::size_t u32_Index = 0U; q_Ok && (u32_Index < rc_Set.c_UdpHosts.size()); ++u32_Index) {
      q_Ok = WriteText(ListKey("UDP_HOST_IP", u32_Index), rc_Set.c_UdpHosts[u32_Index].c_Host);
      // The first UDP host's port key is the channel's own listening port, written below.
      if (q_Ok && (u32_Index > 0U)) {
        q_Ok = WriteInt(ListKey("UDP_LISTENING_PORT", u32_Index), rc_Set.c_UdpHosts[u32_Index].u16_Port);
      }
    }
    // The password is written in protected form, which ReadChannel reverses; the
    // UDP_LISTENING_PORT written here also supplies the first UDP host's port on load.
    q_Ok = q_Ok && WriteInt("TCP_LISTEN_PORT_ENABLED", rc_Set.q_ListenPortEnabled ? 1 : 0) &&
           WriteInt("TCP_LISTEN_PORT", rc_Set.u16_ListenPort) && WriteText("TRAVIK_USER", rc_Set.c_User) &&
           WriteText("TRAVIK_PSWD", ZELPASSWORD::ProtectPassword(rc_Set.c_Password)) &&
           WriteInt("TCPDIRECT_CMD_TIMEOUT", static_cast<int32_t>(rc_Set.u32_CommandTimeoutMs)) &&
           WriteInt("TRAVIK_RX_TIMEOUT", static_cast<int32_t>(rc_Set.u32_GatewayRxTimeoutMs)) &&
           WriteInt("UDP_LISTENING_PORT", rc_Set.u16_UdpListeningPort);
    // A failed channel returns at once; sections already written stay in the file and the
    // driver-section flag is not updated.
    if (!q_Ok) {
      return false;
    }
  }
  // Written only after every channel succeeded; its result becomes the function's result.
  return orc_File.WriteInteger(orc_DriverSection, "DLL_ERROR_MESSAGES_ENABLED", orc_Parameters.q_ErrorBoxesEnabled ? 1 : 0);
}
