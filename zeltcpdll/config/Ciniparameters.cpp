/*
 * Reads, writes and defaults the configuration from constant key tables: each row names a key, a
 * member pointer of its record and a default, held in a variant of flag, integer, text and list
 * fields. SetDefaults, ReadKeys and WriteKeys walk a table with std::visit and recurse into list
 * rows for their entries, whose keys get a numeric suffix. LoadIniParameters reads the driver
 * section and consecutive CHANNEL_n sections and falls back to one default channel; the save
 * functions write their tables and then call UpdateFile once.
 */
#include "config/Ciniparameters.h"

#include <cstdio>
#include <type_traits>
#include <variant>

#include "config/Cpasswordstore.h"
#include "zelplat/inifile.h"

namespace {

// ---- the form of a key table's rows
//
//   {"LOCAL_MESSAGE_FILTERS", &T_Set::q_LocalMessageFilters, true}      bool, read as integer != 0
//   {"TCP_MODE", &T_Set::u16_Mode, 0U}                                  integer, low bits kept
//   {"DEBUG_FILE_MODE", &T_PF::s8_ProtocolKind, 0}                      signed integer, low bits kept
//   {"TCPDIRECT_CMD_TIMEOUT", &T_Set::u32_..., T_IniBounded{2000U, 0U, 600000U}}
//                                           integer; unreadable or outside the bounds: default
//   {"ID_LOW", &T_MessageRange::u32_Low, T_IniHex{0U}}   unsigned 32-bit, written "0x%08x"
//   {"TCP_SERVER_ADDR", &T_Set::c_ServerAddress, "0.0.0.0"}             text
//   {"TRAVIK_PSWD", &T_Set::c_Password, T_IniSecret{"qbnk"}}            text, protected at rest
//   {"NUM_HOSTS", &T_Set::c_TcpHosts, 0U, hat_TCP_HOST_KEYS}            count, then the entries
//
// Entry k of a list (from 0) uses its rows' keys bare for k = 0 and with the suffix k + 1
// after that: "ID_LOW", "ID_LOW2", "ID_LOW3", ...

struct T_IniBounded {
  // Both bounds are inclusive; a read value outside them, or a negative one, gives u32_Default and
  // is not clamped.
  std::uint32_t u32_Default;
  std::uint32_t u32_Min;
  std::uint32_t u32_Max;
};
// Only the std::uint32_t constructor takes it, so a hex row always points at a std::uint32_t
// member.
struct T_IniHex {
  std::uint32_t u32_Default;
};
// Such a text passes through ZELPASSWORD::ProtectPassword on write and UnprotectPassword on read;
// a failing unprotect gives pcn_Default.
struct T_IniSecret {
  const char *pcn_Default;
};
// Whether a list row is written for the first entry too (not when its bare key is another
// row's).
enum class e_Written { eALWAYS, eFROM_THE_SECOND_ENTRY };

// Declared ahead because T_IniList holds a pointer to a key table of its entry type.
template <typename T_Record>
class C_IniKey;

template <typename T_Record>
struct T_IniFlag {
  bool T_Record::*pq_Member;
  bool q_Default;
};
// Whatever the member's type, the default and bounds are held as std::uint32_t; the value is
// narrowed to T_Number only when stored.
template <typename T_Record, typename T_Number>
struct T_IniInteger {
  T_Number T_Record::*pu_Member;
  std::uint32_t u32_Default;
  bool q_Bounded;
  std::uint32_t u32_Min;
  std::uint32_t u32_Max;
  bool q_Hex;
};
template <typename T_Record>
struct T_IniText {
  std::string T_Record::*pc_Member;
  const char *pcn_Default;
  bool q_Secret;
};
// pc_Keys and un_NumKeys describe the entry table; un_DefaultCount entries are made when the count
// key is missing or holds no integer.
template <typename T_Record, typename T_Entry>
struct T_IniList {
  std::vector<T_Entry> T_Record::*pc_Member;
  std::size_t un_DefaultCount;
  const C_IniKey<T_Entry> *pc_Keys;
  std::size_t un_NumKeys;
};

// Each constructor picks one variant alternative from the member pointer's type and the default's
// type, so the tables can be constexpr arrays of rows.
template <typename T_Record>
class C_IniKey {
 public:
  using T_Field =
      std::variant<T_IniFlag<T_Record>, T_IniInteger<T_Record, std::uint8_t>, T_IniInteger<T_Record, std::uint16_t>,
                   T_IniInteger<T_Record, std::uint32_t>, T_IniInteger<T_Record, std::int8_t>, T_IniText<T_Record>,
                   T_IniList<T_Record, T_MessageRange>, T_IniList<T_Record, T_Host>>;

  // Chosen for bool members, since the integer constructor excludes bool.
  constexpr C_IniKey(const char *const opcn_Key, bool T_Record::*const opq_Member, const bool oq_Default)
      : pcn_Key(opcn_Key), c_Field(T_IniFlag<T_Record>{opq_Member, oq_Default}) {}
  // T_Owner: the record or one of its bases (the set's gateway fields are its base's).
  template <typename T_Number, typename T_Owner,
            typename = std::enable_if_t<std::is_integral_v<T_Number> && !std::is_same_v<T_Number, bool> &&
                                        std::is_base_of_v<T_Owner, T_Record>>>
  constexpr C_IniKey(const char *const opcn_Key, T_Number T_Owner::*const opu_Member,
                     const std::type_identity_t<T_Number> ou_Default, const e_Written oe_Written = e_Written::eALWAYS)
      : pcn_Key(opcn_Key),
        c_Field(
            T_IniInteger<T_Record, T_Number>{opu_Member, static_cast<std::uint32_t>(ou_Default), false, 0U, 0U, false}),
        e_WrittenFor(oe_Written) {}
  // T_Number is deduced from the member alone here; the plain integer constructor above wraps its
  // default in std::type_identity_t, so a literal such as 0U converts to the member's type and
  // does not take part in deduction.
  template <typename T_Number>
  constexpr C_IniKey(const char *const opcn_Key, T_Number T_Record::*const opu_Member, const T_IniBounded ot_Bounds)
      : pcn_Key(opcn_Key),
        c_Field(T_IniInteger<T_Record, T_Number>{opu_Member, ot_Bounds.u32_Default, true, ot_Bounds.u32_Min,
                                                 ot_Bounds.u32_Max, false}) {}
  constexpr C_IniKey(const char *const opcn_Key, std::uint32_t T_Record::*const opu_Member, const T_IniHex ot_Hex)
      : pcn_Key(opcn_Key),
        c_Field(T_IniInteger<T_Record, std::uint32_t>{opu_Member, ot_Hex.u32_Default, false, 0U, 0U, true}) {}
  constexpr C_IniKey(const char *const opcn_Key, std::string T_Record::*const opc_Member,
                     const char *const opcn_Default)
      : pcn_Key(opcn_Key), c_Field(T_IniText<T_Record>{opc_Member, opcn_Default, false}) {}
  // The default stays plain text; it is protected only when written.
  constexpr C_IniKey(const char *const opcn_Key, std::string T_Record::*const opc_Member, const T_IniSecret ot_Secret)
      : pcn_Key(opcn_Key), c_Field(T_IniText<T_Record>{opc_Member, ot_Secret.pcn_Default, true}) {}
  // The array reference supplies the entry table's length, so un_NumKeys always matches the table.
  template <typename T_Entry, std::size_t un_NUM_KEYS>
  constexpr C_IniKey(const char *const opcn_Key, std::vector<T_Entry> T_Record::*const opc_Member,
                     const std::size_t oun_DefaultCount, const C_IniKey<T_Entry> (&orac_Keys)[un_NUM_KEYS])
      : pcn_Key(opcn_Key),
        c_Field(T_IniList<T_Record, T_Entry>{opc_Member, oun_DefaultCount, orac_Keys, un_NUM_KEYS}) {}

  const char *pcn_Key;
  T_Field c_Field;
  // Only the plain integer constructor sets it; every other row is written for every entry.
  e_Written e_WrittenFor = e_Written::eALWAYS;
};

// ---- the key tables, each in the order a save writes its keys

constexpr C_IniKey<T_MessageRange> hac_RANGE_KEYS[] = {
    {"ID_LOW", &T_MessageRange::u32_Low, T_IniHex{0U}},
    {"ID_HIGH", &T_MessageRange::u32_High, T_IniHex{hu32_ID_MAX_11BIT}},
    {"ID_TYPE", &T_MessageRange::u8_Type, 0U},
};

constexpr C_IniKey<T_Host> hac_TCP_HOST_KEYS[] = {
    {"HOST_IP", &T_Host::c_Host, "0.0.0.0"},
    {"HOST_PORT", &T_Host::u16_Port, 0U},
};

// The first UDP host's port key is the channel's own UDP_LISTENING_PORT.
constexpr C_IniKey<T_Host> hac_UDP_HOST_KEYS[] = {
    {"UDP_HOST_IP", &T_Host::c_Host, "192.168.0.100"},
    {"UDP_LISTENING_PORT", &T_Host::u16_Port, 30303U, e_Written::eFROM_THE_SECOND_ENTRY},
};

// Time-outs in milliseconds: a negative, unreadable or absurd value gives the default.
constexpr std::uint32_t hu32_MAX_TIMEOUT_MS = 600000U;

using T_Set = T_IniParameterSet;
// These rows also give T_IniParameterSet its defaults. UDP_LISTENING_PORT is both the last row and
// the first UDP host's bare port key, so both read the same value; only this row writes it, so the
// first host's port is saved from u16_UdpListeningPort.
constexpr C_IniKey<T_Set> hac_CHANNEL_KEYS[] = {
    {"NUM_ID_RANGES", &T_Set::c_IDRanges, 1U, hac_RANGE_KEYS},
    {"LOCAL_MESSAGE_FILTERS", &T_Set::q_LocalMessageFilters, true},
    {"REMOTE_MESSAGE_FILTERS", &T_Set::q_RemoteMessageFilters, false},
    {"AUTORESETONBUSOFF", &T_Set::q_AutoResetOnBusOff, false},
    {"AUTORETRYTXAFTERBUSOFF", &T_Set::q_AutoRetryTxAfterBusOff, false},
    {"RESETBUSOFFTIMEOUT", &T_Set::u16_ResetBusOffTimeout, T_IniBounded{10U, 0U, 0xFFFFU}},
    {"TCP_SERVER_ADDR", &T_Set::c_ServerAddress, "0.0.0.0"},
    {"TCP_SERVER_PORT", &T_Set::u16_ServerPort, 80U},
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    {"CLIENT_GROUT_ID", &T_Set::c_GroupID, "ZEL"},
    {"CLIENT_ID", &T_Set::c_ClientID, "PC_0000"},
    {"CLIENT_INTERFACE_ID", &T_Set::c_InterfaceID, "0"},
    {"CLIENT_DEVICE_TYPE", &T_Set::c_DeviceType, "ZEL_CAN_DLL"},
    {"CLIENT_DEVICE_PROGRAM", &T_Set::c_ClientProgram, "zeltcp_dll"},
    {"SELECTED_REMOTE_CLIENT_ID", &T_Set::c_SelectedRemoteClientID, ""},
    {"SELECTED_REMOTE_CLIENT_NAME", &T_Set::c_SelectedRemoteClientName, ""},
    {"PROXY_ENABLED", &T_Set::q_ProxyEnabled, false},
    {"PROXY_IP", &T_Set::c_ProxyAddress, "0.0.0.0"},
    {"PROXY_PORT", &T_Set::u16_ProxyPort, 80U},
    {"TCP_MODE", &T_Set::u16_Mode, hu16_MODE_TCP_DIRECT},
    {"NUM_HOSTS", &T_Set::c_TcpHosts, 0U, hac_TCP_HOST_KEYS},
    {"NUM_UDP_HOSTS", &T_Set::c_UdpHosts, 0U, hac_UDP_HOST_KEYS},
    {"TCP_LISTEN_PORT_ENABLED", &T_Set::q_ListenPortEnabled, false},
    {"TCP_LISTEN_PORT", &T_Set::u16_ListenPort, 0U},
    {"TRAVIK_USER", &T_Set::c_User, "user"},
    {"TRAVIK_PSWD", &T_Set::c_Password, T_IniSecret{"qbnk"}},
    {"TCPDIRECT_CMD_TIMEOUT", &T_Set::u32_CommandTimeoutMs, T_IniBounded{2000U, 0U, hu32_MAX_TIMEOUT_MS}},
    {"TRAVIK_RX_TIMEOUT", &T_Set::u32_GatewayRxTimeoutMs, T_IniBounded{20000U, 0U, hu32_MAX_TIMEOUT_MS}},
    {"UDP_LISTENING_PORT", &T_Set::u16_UdpListeningPort, 30303U},
};

constexpr C_IniKey<T_IniParameters> hac_DRIVER_KEYS[] = {
    {"DLL_ERROR_MESSAGES_ENABLED", &T_IniParameters::q_ErrorBoxesEnabled, true},
};

using T_PF = T_ProtocolFileParameters;
// Read and written in the driver section by the protocol-file functions at the end.
constexpr C_IniKey<T_PF> hac_PROTOCOL_FILE_KEYS[] = {
    {"DEBUG_FILE_CREATE", &T_PF::q_Create, false},
    {"DEBUG_FILE_MODE", &T_PF::s8_ProtocolKind, 0},
    {"DEBUG_FILE_TIMESTAMP", &T_PF::u8_TimeStampMode, hu8_TIMESTAMP_SINCE_START},
};

// ---- walking the tables

template <typename... T_Handlers>
struct T_Overload : T_Handlers... {
  using T_Handlers::operator()...;
};
// Lets T_Overload{...} deduce its bases from the lambdas, giving one call operator per field
// alternative.
template <typename... T_Handlers>
T_Overload(T_Handlers...) -> T_Overload<T_Handlers...>;

// A longer value is cut on read: e.g. a 3000-byte text keeps its first 2047 bytes.
constexpr std::size_t hun_MAX_TEXT = 2047U;  // longest value text that is kept

// "KEY" for the first entry of a list (and for every key outside lists), "KEY2", "KEY3", ...
void EntryKey(const char *const opcn_Key, const std::size_t oun_Entry, std::string &orc_Key) {
  // Digits are built from the right end of the buffer: entry 1 appends "2", entry 9 has rest 10
  // and appends "10". 24 bytes hold any 64-bit count.
  orc_Key = opcn_Key;
  if (oun_Entry > 0U) {
    char acn_Digits[24];
    std::size_t un_At = sizeof(acn_Digits);
    for (std::size_t un_Rest = oun_Entry + 1U; un_Rest > 0U; un_Rest /= 10U) {
      acn_Digits[--un_At] = static_cast<char>('0' + (un_Rest % 10U));
    }
    orc_Key.append(&acn_Digits[un_At], sizeof(acn_Digits) - un_At);
  }
}

// e.g. 0x7FF gives "0x000007ff"; 16 bytes hold the ten characters and the terminator.
std::string Hex32(const std::uint32_t ou32_Value) {
  char acn_Text[16];
  (void)std::snprintf(acn_Text, sizeof(acn_Text), "0x%08x", static_cast<unsigned>(ou32_Value));
  return acn_Text;
}

// e.g. -3 gives 0, 5000 gives 2048 (hs32_MAX_LIST_ENTRIES), 7 stays 7.
std::size_t ClampCount(const int os32_Count) {
  if (os32_Count < 0) {
    return 0U;
  }
  return static_cast<std::size_t>((os32_Count > hs32_MAX_LIST_ENTRIES) ? hs32_MAX_LIST_ENTRIES : os32_Count);
}

template <typename T_Record, std::size_t un_N>
void SetDefaults(const C_IniKey<T_Record> (&orac_Keys)[un_N], T_Record &orc_Record);

template <typename T_Record>
void SetDefaults(const C_IniKey<T_Record> *const opc_Keys, const std::size_t oun_NumKeys, T_Record &orc_Record) {
  for (std::size_t un_Key = 0U; un_Key < oun_NumKeys; ++un_Key) {
    // A list row is sized to its default count, and each entry gets its own table's defaults: e.g.
    // NUM_ID_RANGES yields one range 0..0x7FF of type 0.
    std::visit(
        T_Overload{[&](const T_IniFlag<T_Record> &orc_Flag) { orc_Record.*orc_Flag.pq_Member = orc_Flag.q_Default; },
                   [&]<typename T_Number>(const T_IniInteger<T_Record, T_Number> &orc_Integer) {
                     orc_Record.*orc_Integer.pu_Member = static_cast<T_Number>(orc_Integer.u32_Default);
                   },
                   [&](const T_IniText<T_Record> &orc_Text) { orc_Record.*orc_Text.pc_Member = orc_Text.pcn_Default; },
                   [&]<typename T_Entry>(const T_IniList<T_Record, T_Entry> &orc_List) {
                     std::vector<T_Entry> &rc_Entries = orc_Record.*orc_List.pc_Member;
                     rc_Entries.assign(orc_List.un_DefaultCount, T_Entry{});
                     for (T_Entry &rc_Entry : rc_Entries) {
                       SetDefaults(orc_List.pc_Keys, orc_List.un_NumKeys, rc_Entry);
                     }
                   }},
        opc_Keys[un_Key].c_Field);
  }
}

// orc_Key: the buffer for the key names, one for the whole walk.
template <typename T_Record>
void ReadKeys(const zelplat::IniFile &orc_File, const std::string &orc_Section,
              const C_IniKey<T_Record> *const opc_Keys, const std::size_t oun_NumKeys, const std::size_t oun_Entry,
              T_Record &orc_Record, std::string &orc_Key) {
  // One key buffer serves the whole walk; EntryKey rewrites it for each row, including inside
  // recursive list reads.
  std::string &c_Key = orc_Key;
  for (std::size_t un_Key = 0U; un_Key < oun_NumKeys; ++un_Key) {
    EntryKey(opc_Keys[un_Key].pcn_Key, oun_Entry, c_Key);
    // A number: false when the key is missing or holds no integer.
    const auto Integer = [&](int &ors32_Value) {
      return zelplat::ParseIniInteger(orc_File.ReadString(orc_Section, c_Key, ""), ors32_Value);
    };
    std::visit(T_Overload{[&](const T_IniFlag<T_Record> &orc_Flag) {
                            int s32_Value = 0;
                            // Any nonzero integer counts as true, e.g. "2"; a missing or
                            // non-integer value keeps the default.
                            orc_Record.*orc_Flag.pq_Member = Integer(s32_Value) ? (s32_Value != 0) : orc_Flag.q_Default;
                          },
                          [&]<typename T_Number>(const T_IniInteger<T_Record, T_Number> &orc_Integer) {
                            int s32_Value = 0;
                            std::uint32_t u32_Value = orc_Integer.u32_Default;
                            if (Integer(s32_Value)) {
                              // An unbounded row takes a negative value wrapped: -1 becomes
                              // 0xFFFFFFFF, and a std::uint16_t member keeps 65535. A bounded row
                              // rejects it, and RESETBUSOFFTIMEOUT=70000 exceeds 0xFFFF and gives
                              // 10.
                              const std::uint32_t u32_Read = static_cast<std::uint32_t>(s32_Value);
                              if (!orc_Integer.q_Bounded || ((s32_Value >= 0) && (u32_Read >= orc_Integer.u32_Min) &&
                                                             (u32_Read <= orc_Integer.u32_Max))) {
                                u32_Value = u32_Read;
                              }
                            }
                            // e.g. TCP_MODE=65538 stores 2 in the std::uint16_t member.
                            orc_Record.*orc_Integer.pu_Member = static_cast<T_Number>(u32_Value);  // low bits kept
                          },
                          [&](const T_IniText<T_Record> &orc_Text) {
                            // A missing key yields the row's default text, which is then treated
                            // like read text.
                            std::string c_Text = orc_File.ReadString(orc_Section, c_Key, orc_Text.pcn_Default);
                            if (c_Text.size() > hun_MAX_TEXT) {
                              c_Text.resize(hun_MAX_TEXT);
                            }
                            std::string &rc_Field = orc_Record.*orc_Text.pc_Member;
                            if (!orc_Text.q_Secret) {
                              rc_Field = std::move(c_Text);
                            } else if (!ZELPASSWORD::UnprotectPassword(c_Text, rc_Field)) {
                              rc_Field = orc_Text.pcn_Default;
                            }
                          },
                          [&]<typename T_Entry>(const T_IniList<T_Record, T_Entry> &orc_List) {
                            // The count is read while c_Key still holds the list's own key; the
                            // entry reads below overwrite the buffer.
                            int s32_Count = 0;
                            const std::size_t un_Count =
                                Integer(s32_Count) ? ClampCount(s32_Count) : orc_List.un_DefaultCount;
                            std::vector<T_Entry> &rc_Entries = orc_Record.*orc_List.pc_Member;
                            rc_Entries.assign(un_Count, T_Entry{});
                            for (std::size_t un_Entry = 0U; un_Entry < un_Count; ++un_Entry) {
                              // Each entry is defaulted first so its missing keys keep the table's
                              // defaults. Entry k reads its keys with suffix k + 1, e.g. the
                              // second TCP host reads HOST_IP2 and HOST_PORT2. Reading ignores
                              // e_WrittenFor, so the first UDP host reads the bare
                              // UDP_LISTENING_PORT.
                              SetDefaults(orc_List.pc_Keys, orc_List.un_NumKeys, rc_Entries[un_Entry]);
                              ReadKeys(orc_File, orc_Section, orc_List.pc_Keys, orc_List.un_NumKeys, un_Entry,
                                       rc_Entries[un_Entry], c_Key);
                            }
                          }},
               opc_Keys[un_Key].c_Field);
  }
}

template <typename T_Record>
bool WriteKeys(zelplat::IniFile &orc_File, const std::string &orc_Section, const C_IniKey<T_Record> *const opc_Keys,
               const std::size_t oun_NumKeys, const std::size_t oun_Entry, const T_Record &orc_Record,
               std::string &orc_Key) {
  bool q_Ok = true;
  std::string &c_Key = orc_Key;
  // The walk stops at the first write that fails; rows after it stay unwritten.
  for (std::size_t un_Key = 0U; q_Ok && (un_Key < oun_NumKeys); ++un_Key) {
    const C_IniKey<T_Record> &rc_Key = opc_Keys[un_Key];
    // Such a row's bare key belongs to another row, which writes it itself.
    if ((oun_Entry == 0U) && (rc_Key.e_WrittenFor == e_Written::eFROM_THE_SECOND_ENTRY)) {
      continue;
    }
    EntryKey(rc_Key.pcn_Key, oun_Entry, c_Key);
    q_Ok = std::visit(
        T_Overload{[&](const T_IniFlag<T_Record> &orc_Flag) {
                     // Flags are written as 1 or 0, which ReadKeys turns back into the same value.
                     return orc_File.WriteInteger(orc_Section, c_Key, (orc_Record.*orc_Flag.pq_Member) ? 1 : 0);
                   },
                   [&]<typename T_Number>(const T_IniInteger<T_Record, T_Number> &orc_Integer) {
                     const std::uint32_t u32_Value = orc_Record.*orc_Integer.pu_Member;
                     // Hex rows are written as text "0x%08x"; every other integer is written as
                     // int.
                     return orc_Integer.q_Hex ? orc_File.WriteString(orc_Section, c_Key, Hex32(u32_Value))
                                              : orc_File.WriteInteger(orc_Section, c_Key, static_cast<int>(u32_Value));
                   },
                   [&](const T_IniText<T_Record> &orc_Text) {
                     const std::string &rc_Value = orc_Record.*orc_Text.pc_Member;
                     // Only the protected form of a secret reaches the file; the record keeps the
                     // plain text.
                     return orc_File.WriteString(orc_Section, c_Key,
                                                 orc_Text.q_Secret ? ZELPASSWORD::ProtectPassword(rc_Value) : rc_Value);
                   },
                   [&]<typename T_Entry>(const T_IniList<T_Record, T_Entry> &orc_List) {
                     const std::vector<T_Entry> &rc_Entries = orc_Record.*orc_List.pc_Member;
                     // The count goes out under the list's bare key before the entries, matching
                     // the order ReadKeys needs; the first failing entry stops the list.
                     bool q_Written = orc_File.WriteInteger(orc_Section, c_Key, static_cast<int>(rc_Entries.size()));
                     for (std::size_t un_Entry = 0U; q_Written && (un_Entry < rc_Entries.size()); ++un_Entry) {
                       q_Written = WriteKeys(orc_File, orc_Section, orc_List.pc_Keys, orc_List.un_NumKeys, un_Entry,
                                             rc_Entries[un_Entry], c_Key);
                     }
                     return q_Written;
                   }},
        rc_Key.c_Field);
  }
  return q_Ok;
}

template <typename T_Record, std::size_t un_N>
void SetDefaults(const C_IniKey<T_Record> (&orac_Keys)[un_N], T_Record &orc_Record) {
  SetDefaults(orac_Keys, un_N, orc_Record);
}

}  // namespace

// The key table's defaults are set in the body, after any member initializers, so the table
// decides what a new record holds.
T_IniParameterSet::T_IniParameterSet() { SetDefaults(hac_CHANNEL_KEYS, *this); }

T_IniParameters::T_IniParameters() { SetDefaults(hac_DRIVER_KEYS, *this); }

T_ProtocolFileParameters::T_ProtocolFileParameters() { SetDefaults(hac_PROTOCOL_FILE_KEYS, *this); }

// One channel with the table defaults except a single range spanning every 29-bit identifier, and
// error boxes on.
T_IniParameters IniParametersWithoutChannels() {
  T_IniParameters c_Parameters;
  T_IniParameterSet c_Set;
  c_Set.c_IDRanges = {T_MessageRange{0U, hu32_ID_MAX_29BIT, 0U}};
  c_Parameters.c_Channels.push_back(std::move(c_Set));
  c_Parameters.q_ErrorBoxesEnabled = true;
  return c_Parameters;
}

void LoadIniParameters(const zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       const std::uint32_t ou32_Tick, T_IniParameters &orc_Parameters) {
  // Reset first, so nothing of the caller's earlier content survives.
  orc_Parameters = T_IniParameters();
  try {
    std::string c_Key;
    ReadKeys(orc_File, orc_DriverSection, hac_DRIVER_KEYS, std::size(hac_DRIVER_KEYS), 0U, orc_Parameters, c_Key);
    // Sections are read from CHANNEL_0 upward and the first missing one ends the walk, so a file
    // with CHANNEL_0 and CHANNEL_2 loads one channel; at most hu32_MAX_CHANNELS are read.
    for (std::uint32_t u32_Channel = 0U; u32_Channel < hu32_MAX_CHANNELS; ++u32_Channel) {
      const std::string c_Section = "CHANNEL_" + std::to_string(u32_Channel);
      if (!orc_File.SectionExists(c_Section)) {
        break;
      }
      T_IniParameterSet c_Set;
      ReadKeys(orc_File, c_Section, hac_CHANNEL_KEYS, std::size(hac_CHANNEL_KEYS), 0U, c_Set, c_Key);
      // The client id of the file is never used: each loaded channel gets one of its own.
      c_Set.c_ClientID = "PC_" + std::to_string(ou32_Tick & 0xFFFFFU);
      // The tick is masked to its low 20 bits above: e.g. tick 0x12345678 keeps 0x45678 and gives
      // "PC_284280".
      orc_Parameters.c_Channels.push_back(std::move(c_Set));
    }
  } catch (...) {
    // Out of memory while reading: the defaults below.
    orc_Parameters.c_Channels.clear();
  }
  // An empty result, from a missing CHANNEL_0 or an exception, replaces everything with
  // IniParametersWithoutChannels(), the driver flag read above included.
  if (orc_Parameters.c_Channels.empty()) {
    orc_Parameters = IniParametersWithoutChannels();
  }
}

bool SaveIniParameters(zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                       const T_IniParameters &orc_Parameters) {
  bool q_Ok = true;
  std::string c_Key;
  // Channel n is written to CHANNEL_n by its index, and a failing channel ends the loop; the
  // driver section is written only after every channel succeeded.
  for (std::size_t un_Channel = 0U; q_Ok && (un_Channel < orc_Parameters.c_Channels.size()); ++un_Channel) {
    q_Ok = WriteKeys(orc_File, "CHANNEL_" + std::to_string(un_Channel), hac_CHANNEL_KEYS, std::size(hac_CHANNEL_KEYS),
                     0U, orc_Parameters.c_Channels[un_Channel], c_Key);
  }
  q_Ok = q_Ok &&
         WriteKeys(orc_File, orc_DriverSection, hac_DRIVER_KEYS, std::size(hac_DRIVER_KEYS), 0U, orc_Parameters, c_Key);
  // What was set before a failure is written all the same.
  const bool q_Written = orc_File.UpdateFile();
  return q_Ok && q_Written;
}

void LoadProtocolFileParameters(const zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                                T_ProtocolFileParameters &orc_Parameters) {
  // Reset first, so keys the file lacks take their defaults.
  orc_Parameters = T_ProtocolFileParameters();
  try {
    std::string c_Key;
    ReadKeys(orc_File, orc_DriverSection, hac_PROTOCOL_FILE_KEYS, std::size(hac_PROTOCOL_FILE_KEYS), 0U, orc_Parameters,
             c_Key);
  } catch (...) {
    // An exception discards the values read before it as well.
    orc_Parameters = T_ProtocolFileParameters();
  }
}

bool SaveProtocolFileParameters(zelplat::IniFile &orc_File, const std::string &orc_DriverSection,
                                const T_ProtocolFileParameters &orc_Parameters) {
  std::string c_Key;
  const bool q_Ok = WriteKeys(orc_File, orc_DriverSection, hac_PROTOCOL_FILE_KEYS, std::size(hac_PROTOCOL_FILE_KEYS),
                              0U, orc_Parameters, c_Key);
  // UpdateFile is called even after a failed write, so rows set before the failure reach the file.
  const bool q_Written = orc_File.UpdateFile();
  return q_Ok && q_Written;
}
