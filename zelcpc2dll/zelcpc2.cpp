/*
 * Exposes one channel of a CPC interface as the CAN-DLL exports by calling the CPC library. At
 * process attach, OnProcessAttach fills g_settings from zelcpc2.ini and the interface type from
 * cpcconf.ini. CAN_Init then opens the channel named after the configured number, writes output
 * control, acceptance filter and bit timing into the library's parameter block, and initialises
 * the controller. Reads poll CPCLib_Handle and skip frame types the caller did not ask for; sends
 * choose one of four library calls from bit 31 of the identifier and the remote flag. g_handle,
 * g_initParams and g_initialised carry the open channel between calls, and CAN_Init does nothing
 * while a channel is open, so CAN_Bitrate and CAN_Reset close first.
 */
#include "zelcpc2.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "CPCLib.h"
#include "CPCRecords.h"
#include "zelplat/inifile.h"
#include "zelplat/msgbox.h"
#include "zelplat/windirs.h"

namespace zelcpc2 {
namespace {

// Filled from the ini file at process attach. InitCANChannel reads the channel, bitrate, filter
// and output-control values from here, and a successful SetBitTiming stores its bitrate here,
// which CAN_Status then reports.
T_Settings g_settings;
// -1 while no channel has been opened, and CloseChannel sets it back to -1. A failed CPCLib_Open
// leaves the negative library code here.
std::int32_t g_handle = -1;
// Points into the parameter block the library hands out for the open handle. It is written through
// but never freed here, and CloseChannel clears it.
std::uint8_t *g_initParams = nullptr;  // mptCPC_Init_Params
// Set only after the controller has initialised. While it is true, InitCANChannel returns 0 at
// once, so a new bitrate or filter needs CAN_Exit first, as CAN_Bitrate and CAN_Reset do.
bool g_initialised = false;
// Holds 0 or 1 from ReadInterfaceType; CAN_DLL_Info hands it out.
std::uint8_t g_interfaceType = 0;

constexpr char kVersion[] = "1.05";
constexpr char kDeviceName[] = "CPC Dongle";
constexpr char kMakerName[] = "EMS Wuensche";
// The longest search result AccessConfigFile accepts; a path of this length or longer is replaced
// by the bare file name.
constexpr std::size_t kMaxPath = 260;

// One register pair per controller type for one bitrate value.
struct T_BitTiming {
  unsigned bitrate;
  std::uint8_t btr82[2];
  std::uint8_t btrSja[2];
};
// LookUpBitTiming scans these rows for an exact bitrate match. A value not listed, such as 300, is
// refused, and InitCANChannel then reports an invalid bitrate.
constexpr T_BitTiming kBitTimings[] = {
    {10, {0x67, 0x2F}, {0x31, 0x1C}},  {20, {0x53, 0x2F}, {0x18, 0x1C}},   {50, {0x47, 0x2F}, {0x09, 0x1C}},
    {100, {0x43, 0x2F}, {0x04, 0x1C}}, {125, {0x03, 0x1C}, {0x03, 0x1C}},  {250, {0x01, 0x1C}, {0x01, 0x1C}},
    {500, {0x00, 0x1C}, {0x00, 0x1C}}, {1000, {0x00, 0x14}, {0x00, 0x14}},
};

struct T_ErrorRow {
  int row;
  const char *text;
};
// Rows are keyed by the negated error code, not by their position: GetErrorText finds row 7 for
// code -7, and a code with no row, such as -17, gets "Not defined".
constexpr T_ErrorRow kErrorRows[] = {
    {0, "SUCCESS"},
    {1, "CPC_ERR_NO_FREE_CHANNEL -> no more free space within the channel array"},
    {2, "CPC_ERR_CHANNEL_ALREADY_OPEN -> the channel is already open"},
    {3, "CPC_ERR_CHANNEL_NOT_ACTIVE -> access to a channel not active failed"},
    {4, "CPC_ERR_NO_DRIVER_PRESENT -> no driver at the location searched by the library"},
    {5, "CPC_ERR_NO_INIFILE_PRESENT -> the library could not find the inifile"},
    {6, "CPC_ERR_WRONG_PARAMETERS -> wrong parameters in the inifile"},
    {7, "CPC_ERR_NO_INTERFACE_PRESENT -> the specified interface is not connected"},
    {8, "CPC_ERR_NO_MATCHING_CHANNEL -> the driver could not find a matching channel"},
    {9, "CPC_ERR_NO_BUFFER_AVAILABLE -> the driver could not allocate buffer for messages"},
    {10, "CPC_ERR_NO_INTERRUPT -> the requested interrupt could not be virtualized"},
    {11, "CPC_ERR_NO_MATCHING_INTERFACE -> no interface type related to this channel was found"},
    {12, "CPC_ERR_NO_RESOURCES -> the requested resources could not be claimed"},
    {13, "CPC_ERR_SOCKET -> error concerning TCP sockets"},
    {14, "CPC_ERR_WRONG_CONTROLLER_TYPE -> wrong CAN controller type within initialization"},
    {15, "CPC_ERR_NO_RESET_MODE -> the controller could not be set into reset mode"},
    {16, "CPC_ERR_NO_CAN_ACCESS -> the CAN controller could not be accessed"},
    {20, "CPC_ERR_CAN_WRONG_ID -> the provided CAN id is too big"},
    {21, "CPC_ERR_CAN_WRONG_LENGTH -> the provided CAN length is too long"},
    {22, "CPC_ERR_CAN_NO_TRANSMIT_BUF -> the transmit buffer was occupied"},
    {23, "CPC_ERR_CAN_TRANSMIT_TIMEOUT -> the message could not be sent within a specified time"},
    {30, "CPC_ERR_SERVICE_NOT_SUPPORTED -> the requested service is not supported by the interface"},
    {31, "CPC_ERR_IO_TRANSFER -> a transmission error down to the driver occurred"},
    {32, "CPC_ERR_TRANSMISSION_FAILED -> a transmission error down to the interface occurred"},
    {33, "CPC_ERR_TRANSMISSION_TIMEOUT -> a timeout occurred within transmission to the interface"},
    {35, "CPC_ERR_OP_SYS_NOT_SUPPORTED -> the operating system is not supported"},
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    {40, "CPC_ERR_UNKNOWN -> an unknown error ocurred"},
    {50, "CPC_ERR_LOADING_DLL -> the library 'cpcwin.dll' could not be loaded"},
    {51, "CPC_ERR_ASSIGNING_FUNCTION -> the specified function could not be assigned"},
    {52, "CPC_ERR_DLL_INITIALIZATION -> the DLL was not initialized correctly"},
    {57, "CPC_ERR_UNKNOWN -> an unknown error ocurred"},
};
// One past the last row number, so GetErrorText clamps codes below -57 to row 57.
constexpr int kErrorRowCount = 58;

// Closing the channel after a failed initialisation (or at CAN_Exit).
void CloseChannel() {
  // Clears the parameter pointer as well as the handle, so SetBitTiming refuses to write until a
  // new open fetches the block again.
  CPCLib_Close(g_handle);
  g_initParams = nullptr;
  g_handle = -1;
}

// The acceptance filter of a single identifier. An 11-bit identifier is matched exactly (data
// frames). A 29-bit identifier (bit 31 set) is matched exactly by the SJA1000; the 82C200
// filters 11-bit identifiers only, so it then passes every frame.
void WriteSingleIdFilter(std::uint8_t *block, std::uint8_t type, std::uint32_t identifier) {
  using namespace cpcparams;
  const bool extended = (identifier & 0x80000000u) != 0;
  if (type == kCPCController82C200) {
    if (extended) {
      block[k82AccCode] = 0x00;
      block[k82AccMask] = 0xFF;
    } else {
      // Only the upper eight of the eleven identifier bits fit the single code byte. For 0x123 the
      // code is 0x24, and with mask 0x00 every bit of that byte is compared.
      block[k82AccCode] = static_cast<std::uint8_t>(identifier >> 3);
      block[k82AccMask] = 0x00;
    }
    return;
  }
  std::uint8_t *code = block + kSjaAccCode0;
  std::uint8_t *mask = block + kSjaAccMask0;
  if (extended) {
    // Strips the marker bit before the 29 bits are packed.
    const std::uint32_t id = identifier & 0x1FFFFFFFu;
    // The 29 bits are left-aligned over the four code bytes: bits 28..21, then 20..13, then 12..5,
    // then bits 4..0 in the top five bits of the last byte.
    code[0] = static_cast<std::uint8_t>(id >> 21);
    code[1] = static_cast<std::uint8_t>(id >> 13);
    code[2] = static_cast<std::uint8_t>(id >> 5);
    code[3] = static_cast<std::uint8_t>(id << 3);
    mask[0] = 0x00;
    mask[1] = 0x00;
    mask[2] = 0x00;
    mask[3] = 0x07;  // remote bit and the two unused bits
  } else {
    // The 11 bits are left-aligned over two bytes. For 0x123, code[0] is 0x24 and code[1] is 0x60,
    // the low three bits 011 moved to the top.
    code[0] = static_cast<std::uint8_t>(identifier >> 3);
    code[1] = static_cast<std::uint8_t>(identifier << 5);
    code[2] = 0x00;
    code[3] = 0x00;
    mask[0] = 0x00;
    // A set mask bit leaves the matching code bit free. The low nibble of the second byte and the
    // last two bytes are not compared; bit 4 of the second byte is still compared against the 0 in
    // the code, which keeps the match to data frames as the comment above says.
    mask[1] = 0x0F;
    mask[2] = 0xFF;
    mask[3] = 0xFF;
  }
}

std::string ToUpper(std::string s) {
  for (char &c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// Keeps the low byte of an ini integer: 300 becomes 44, and -1 becomes 255.
std::uint8_t Low8(int value) { return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu); }

}  // namespace

T_Settings &Settings() { return g_settings; }
bool IsInitialised() { return g_initialised; }
std::int32_t ChannelHandle() { return g_handle; }
std::uint8_t InterfaceTypeFlag() { return g_interfaceType; }

void ShowMessage(const std::string &text) { zelplat::ShowMessageBox(text, "zelcpc2", zelplat::kMbOk); }

// Gives names such as CHAN00 and CHAN07. The same name is both the library channel to open and the
// cpcconf.ini section ReadInterfaceType reads.
std::string ChannelName(std::int32_t channel) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "CHAN%02d", static_cast<int>(channel));
  return buf;
}

bool LookUpBitTiming(unsigned bitrate, std::uint8_t controllerType, std::uint8_t &btr0, std::uint8_t &btr1) {
  if (controllerType != kCPCController82C200 && controllerType != kCPCControllerSJA1000) {
    return false;
  }
  for (const T_BitTiming &row : kBitTimings) {
    if (row.bitrate == bitrate) {
      const std::uint8_t *btr = controllerType == kCPCController82C200 ? row.btr82 : row.btrSja;
      btr0 = btr[0];
      btr1 = btr[1];
      return true;
    }
  }
  return false;
}

const char *GetErrorText(std::int32_t code) {
  // Maps a code to a row. A code of 0 or above gives row 0, -1 to -57 give rows 1 to 57, and
  // anything below -57 is clamped to 57; for example, -100 gives row 57, the unknown-error text.
  int row = code >= 0 ? 0 : (code < -(kErrorRowCount - 1) ? kErrorRowCount - 1 : -code);
  for (const T_ErrorRow &r : kErrorRows) {
    if (r.row == row) {
      return r.text;
    }
  }
  return "Not defined";
}

// Writes the register pair for the current controller into the open parameter block. It needs the
// block fetched by InitCANChannel, so before an open or after CloseChannel it fails with -1.
std::int32_t SetBitTiming(std::uint16_t bitrate) {
  if (g_initParams == nullptr) {
    return -1;
  }
  // The controller type comes from the block the library filled, not from the settings.
  const std::uint8_t type = g_initParams[cpcparams::kType];
  std::uint8_t btr0 = 0;
  std::uint8_t btr1 = 0;
  if (!LookUpBitTiming(bitrate, type, btr0, btr1)) {
    return -1;
  }
  if (type == kCPCController82C200) {
    g_initParams[cpcparams::k82Btr0] = btr0;
    g_initParams[cpcparams::k82Btr1] = btr1;
  } else {
    g_initParams[cpcparams::kSjaBtr0] = btr0;
    g_initParams[cpcparams::kSjaBtr1] = btr1;
  }
  // A refused bitrate returns above and leaves the previous settings value in place.
  g_settings.bitrate = bitrate;
  return 0;
}

std::int32_t InitCANChannel(std::uint16_t bitrate, std::int32_t identifier) {
  using namespace cpcparams;
  // A second call while the channel is open succeeds without doing anything; its bitrate and
  // identifier are ignored.
  if (g_initialised) {
    return 0;
  }
  const std::string name = ChannelName(g_settings.channel);
  g_handle = CPCLib_Open(name.c_str());
  // On failure the negative library code stays in g_handle and selects the error text.
  if (g_handle < 0) {
    std::string text = std::string(GetErrorText(g_handle)) + "\nChannel: " + std::to_string(g_settings.channel);
    if (g_handle == kCPCErrAssigningFunction) {
      text +=
          "\nPossible error reason: the version of cpcwin.dll installed in this PC is not up to date !"
          "\nSolution: install ovad3172.exe !";
    }
    ShowMessage(text);
    return -1;
  }
  g_initParams = CPCLib_GetInitParamsPtr(g_handle);
  if (g_initParams == nullptr) {
    CloseChannel();
    return -1;
  }
  std::uint8_t *block = g_initParams;
  const std::uint8_t type = block[kType];
  if (type == kCPCController82C200) {
    block[k82OutpContr] = g_settings.outpContr;
    // kNoIdentifier keeps the ini acceptance code and mask. Any other value, as passed by
    // CAN_Init_One_ID, narrows the filter to that one identifier.
    if (identifier == kNoIdentifier) {
      block[k82AccCode] = g_settings.accCode;
      block[k82AccMask] = g_settings.accMask;
    } else {
      WriteSingleIdFilter(block, type, static_cast<std::uint32_t>(identifier));
    }
  } else if (type == kCPCControllerSJA1000) {
    block[kSjaMode] = 1;
    block[kSjaOutpContr] = g_settings.outpContr;
    if (identifier == kNoIdentifier) {
      // The four ini bytes ACCCODE0..3 and ACCMASK0..3 are copied unchanged.
      std::memcpy(block + kSjaAccCode0, g_settings.accCodeN, 4);
      std::memcpy(block + kSjaAccMask0, g_settings.accMaskN, 4);
    } else {
      WriteSingleIdFilter(block, type, static_cast<std::uint32_t>(identifier));
    }
  } else {
    ShowMessage("zelcpc2.dll: Hardware type not supported !");
    CloseChannel();
    return -1;
  }
  // A refused bitrate closes the channel and clears the block pointer, after the filter bytes have
  // already been written.
  if (SetBitTiming(bitrate) != 0) {
    ShowMessage("zelcpc2.dll: Invalid Bitrate (check zelcpc2.ini)!");
    CloseChannel();
    return -1;
  }
  const std::int32_t result = CPCLib_CANInit(g_handle, 0);
  if (result != 0) {
    ShowMessage(GetErrorText(result));
    CloseChannel();
    // A positive code is no success either.
    return result < 0 ? result : -1;
  }
  CPCLib_Control(g_handle, 5);
  // Set last, so any failure above leaves the driver uninitialised and the next CAN_Init tries the
  // whole open again.
  g_initialised = true;
  return 0;
}

void ReadInterfaceType() {
  zelplat::IniFile ini("cpcconf.ini");
  // Reads the InterfaceType key of the section named after the configured channel, such as CHAN00,
  // with CPC-PP as default. ToUpper makes the comparison case-insensitive.
  const std::string type = ToUpper(ini.ReadString(ChannelName(g_settings.channel), "InterfaceType", "CPC-PP"));
  // CPC-PP, CPC-XTI and CPC-104I give 0; any other name gives 1.
  g_interfaceType = (type == "CPC-PP" || type == "CPC-XTI" || type == "CPC-104I") ? 0 : 1;
}

int AccessConfigFile(const std::string &fileName, int mode) {
  std::string path;
  // SearchPath's result is used only when the search succeeds and the path is shorter than
  // kMaxPath; otherwise the bare name is opened.
  if (!zelplat::SearchPath(fileName, path) || path.size() >= kMaxPath) {
    path = fileName;
  }
  zelplat::IniFile ini(path);
  T_Settings &s = g_settings;
  if (mode == kIniModeRead) {
    // A default-constructed T_Settings supplies the fallback for every key, so a key the file
    // lacks takes the struct default.
    const T_Settings d;
    s.channel = ini.ReadInteger(kIniSection, "CHANNEL", d.channel);
    s.bitrate = ini.ReadInteger(kIniSection, "BITRATE", d.bitrate);
    s.accCode = Low8(ini.ReadInteger(kIniSection, "ACCCODE", d.accCode));
    s.accMask = Low8(ini.ReadInteger(kIniSection, "ACCMASK", d.accMask));
    s.outpContr = Low8(ini.ReadInteger(kIniSection, "OUTPCONTR", d.outpContr));
    for (int i = 0; i < 4; ++i) {
      s.accCodeN[i] = Low8(ini.ReadInteger(kIniSection, "ACCCODE" + std::to_string(i), d.accCodeN[i]));
    }
    for (int i = 0; i < 4; ++i) {
      s.accMaskN[i] = Low8(ini.ReadInteger(kIniSection, "ACCMASK" + std::to_string(i), d.accMaskN[i]));
    }
    // Runs after CHANNEL is read, because the section it reads is named after that channel.
    ReadInterfaceType();
  } else if (mode == kIniModeWrite) {
    ini.WriteInteger(kIniSection, "CHANNEL", s.channel);
    ini.WriteInteger(kIniSection, "BITRATE", s.bitrate);
    ini.WriteInteger(kIniSection, "ACCCODE", s.accCode);
    ini.WriteInteger(kIniSection, "ACCMASK", s.accMask);
    ini.WriteInteger(kIniSection, "OUTPCONTR", s.outpContr);
    for (int i = 0; i < 4; ++i) {
      ini.WriteInteger(kIniSection, "ACCCODE" + std::to_string(i), s.accCodeN[i]);
    }
    for (int i = 0; i < 4; ++i) {
      ini.WriteInteger(kIniSection, "ACCMASK" + std::to_string(i), s.accMaskN[i]);
    }
    ini.UpdateFile();
  }
  // Any mode other than read or write does nothing and still returns 0.
  return 0;
}

void OnProcessAttach() {
  // An exception partway through the read leaves the keys read so far in g_settings and the rest
  // at their previous values, and attach goes on.
  try {
    AccessConfigFile(kIniFileName, kIniModeRead);
  } catch (...) {
  }
}

namespace {

template <typename Msg>
std::int32_t Send(const Msg &msg, bool remote) {
  T_CPCSendMsg record{};  // data bytes beyond the length stay 0
  record.id = msg.id;
  record.length = msg.length;
  // At most the size of record.data is copied, even when the length claims more; record.length
  // still carries the caller's value.
  std::memcpy(record.data, msg.data, std::min<std::size_t>(msg.length, sizeof record.data));
  // Bit 31 selects the 29-bit send calls and is cleared before the call. An extended-API message
  // without bit 31 goes out as an 11-bit frame.
  const bool extended = (record.id & 0x80000000u) != 0;
  std::int32_t result;
  if (extended) {
    record.id &= 0x7FFFFFFFu;
    result = remote ? CPCLib_SendXRTR(g_handle, 0, &record) : CPCLib_SendXMsg(g_handle, 0, &record);
  } else {
    result = remote ? CPCLib_SendRTR(g_handle, 0, &record) : CPCLib_SendMsg(g_handle, 0, &record);
  }
  // Every non-zero library code becomes -1, so callers cannot tell one send failure from another.
  return result == 0 ? 0 : -1;
}

// The next message of an accepted type, or false when none is waiting.
bool ReadNext(bool acceptExtended, T_CPCRxMsg &out) {
  // Drains the library until a wanted frame arrives or nothing is waiting. Frames of other types,
  // and 29-bit frames when acceptExtended is false, are consumed and lost.
  for (;;) {
    const std::uint8_t *raw = CPCLib_Handle(g_handle);
    if (raw == nullptr) {
      return false;
    }
    std::memcpy(&out, raw, sizeof out);
    if (out.type == kCPCMsgData11 || out.type == kCPCMsgRemote11) {
      return true;
    }
    if (acceptExtended && (out.type == kCPCMsgData29 || out.type == kCPCMsgRemote29)) {
      return true;
    }
  }
}

}  // namespace
}  // namespace zelcpc2

using namespace zelcpc2;

extern "C" {

std::int32_t ZELCPC_STDCALL CAN_Init(void) {
  // Uses the bitrate from the ini file, or the one stored by the last successful SetBitTiming.
  return CallGuarded([] { return InitCANChannel(static_cast<std::uint16_t>(g_settings.bitrate), kNoIdentifier); });
}

std::int32_t ZELCPC_STDCALL CAN_Exit(void) {
  (void)CallGuarded([] {
    if (g_handle != -1) {
      CloseChannel();
    }
    return 0;
  });
  // Cleared outside the guard, so even a close that throws leaves the driver ready for a fresh
  // CAN_Init.
  g_initialised = false;
  return 0;
}

std::int32_t ZELCPC_STDCALL CAN_Reset(void) {
  // CAN_Exit clears g_initialised first; without it, CAN_Init would return 0 and keep the old
  // channel.
  CAN_Exit();
  return CAN_Init();
}

std::int32_t ZELCPC_STDCALL CAN_Bitrate(std::int32_t bitrate) {
  // Closing first is required because InitCANChannel ignores its arguments while a channel is
  // open. The value is cut to 16 bits, so 65661 becomes 125.
  CAN_Exit();
  return CallGuarded([=] { return InitCANChannel(static_cast<std::uint16_t>(bitrate), kNoIdentifier); });
}

std::int32_t ZELCPC_STDCALL CAN_Read_Msg(T_CANMsg *msg) {
  return CallGuarded([=] {
    T_CPCRxMsg rx;
    if (msg == nullptr || !ReadNext(false, rx)) {
      return -1;
    }
    // Only the low 16 bits of the library identifier are kept.
    msg->id = static_cast<std::uint16_t>(rx.id);
    msg->length = rx.length;
    msg->reserved = 0;
    std::memcpy(msg->data, rx.data, sizeof msg->data);
    return 0;
  });
}

std::int32_t ZELCPC_STDCALL CAN_Read_extMsg(T_CANExtMsg *msg) {
  return CallGuarded([=] {
    T_CPCRxMsg rx;
    if (msg == nullptr || !ReadNext(true, rx)) {
      return -1;
    }
    msg->id = rx.id;
    // 29-bit frames get bit 31 set, the marker that Send and WriteSingleIdFilter read.
    if (rx.type == kCPCMsgData29 || rx.type == kCPCMsgRemote29) {
      msg->id |= 0x80000000u;
    }
    msg->length = rx.length;
    msg->reserved = 0;
    std::memcpy(msg->data, rx.data, sizeof msg->data);
    return 0;
  });
}

std::int32_t ZELCPC_STDCALL CAN_Send_Msg(T_CANMsg *msg) {
  return CallGuarded([=] { return msg == nullptr ? -1 : Send(*msg, false); });
}

std::int32_t ZELCPC_STDCALL CAN_Send_RTR(T_CANMsg *msg) {
  return CallGuarded([=] { return msg == nullptr ? -1 : Send(*msg, true); });
}

std::int32_t ZELCPC_STDCALL CAN_Send_extMsg(T_CANExtMsg *msg) {
  return CallGuarded([=] { return msg == nullptr ? -1 : Send(*msg, false); });
}

std::int32_t ZELCPC_STDCALL CAN_Send_extRTR(T_CANExtMsg *msg) {
  return CallGuarded([=] { return msg == nullptr ? -1 : Send(*msg, true); });
}

std::int32_t ZELCPC_STDCALL CAN_DLL_Info(T_CANDLLInfo *info) {
  return CallGuarded([=] {
    if (info == nullptr) {
      return -1;
    }
    info->interfaceType = g_interfaceType;
    // sizeof kVersion includes the terminator, so five bytes are copied.
    std::memcpy(info->version, kVersion, sizeof kVersion);
    std::memcpy(info->unknown, "???", 4);
    // Device and maker are zero-filled first and then copied without their terminator, so the fill
    // supplies it.
    std::memset(info->device, 0, sizeof info->device);
    std::memcpy(info->device, kDeviceName, sizeof kDeviceName - 1);
    std::memset(info->maker, 0, sizeof info->maker);
    std::memcpy(info->maker, kMakerName, sizeof kMakerName - 1);
    return 0;
  });
}

std::int32_t ZELCPC_STDCALL CAN_Status(T_CANStatus *status) {
  return CallGuarded([=] {
    if (status == nullptr) {
      return -1;
    }
    // Every word except the bitrate word reads -1.
    for (std::int32_t &w : status->words) {
      w = -1;
    }
    status->words[kStatusWordBitrate] = g_settings.bitrate;
    return 0;
  });
}

std::int32_t ZELCPC_STDCALL CAN_Init_One_ID(std::int32_t bitrate, std::int32_t identifier) {
  return CallGuarded([=] {
    // A bitrate of 0 means the configured bitrate. If a channel is already open, InitCANChannel
    // returns 0 without applying this identifier.
    const std::int32_t rate = bitrate == 0 ? g_settings.bitrate : bitrate;
    return InitCANChannel(static_cast<std::uint16_t>(rate), identifier);
  });
}

}  // extern "C"
