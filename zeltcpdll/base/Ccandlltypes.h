// Records of the CAN-DLL interface, as the host lays them out: packed, little-endian, and the
// result codes of the driver. T_ZELCAN_Msg_TX and T_ZELCAN_Msg_RX are shared with the protocol
// interpreters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Zelcanmsg.h"

// Result codes of the driver's operations and transports. An export returns 0 or -1 only
// (CANext_InterfaceSetup and CANext_Get_Num_Channels return values of their own); the others
// stay inside the driver.
constexpr std::int32_t hs32_OK = 0;
constexpr std::int32_t hs32_ERR = -1;
constexpr std::int32_t hs32_ERR_NO_MESSAGE = -2;     // a read found no message in time
constexpr std::int32_t hs32_ERR_INDEX = -5;          // an index beyond the entries
constexpr std::int32_t hs32_ERR_INVALID_FRAME = -7;  // a taken frame is invalid
constexpr std::int32_t hs32_ERR_NOT_CONNECTED = -8;  // no host reached, no peer there, no UDP host
constexpr std::int32_t hs32_ERR_LAST_HOST_LOST = -9;
constexpr std::int32_t hs32_ERR_START = -10;  // a transport could not start (listen, bind, thread)
// -7 and -8 mean something else where one unit each returns them: names of their own for that.
constexpr std::int32_t hs32_ERR_GATEWAY_SEND = -7;  // the gateway client could not send a frame
constexpr std::int32_t hs32_ERR_NO_ANSWER = -8;     // a Lumesh search found no device

// The values of CANext_InterfaceSetup (-1: no such channel).
constexpr std::int32_t hs32_SETUP_CANCELLED = 0;
constexpr std::int32_t hs32_SETUP_CONFIRMED = 1;

// The highest identifiers of an 11-bit and of a 29-bit frame.
constexpr std::uint32_t hu32_ID_MAX_11BIT = 0x7FFU;
constexpr std::uint32_t hu32_ID_MAX_29BIT = 0x1FFFFFFFU;

constexpr std::uint32_t hu32_EXTMSG_ID_29BIT = 0x80000000U;  // bit 31 of T_CANExtMsg::u32_ID

#pragma pack(push, 1)

// Standard message, 12 bytes.
struct T_CANMsg {
  std::uint16_t u16_ID;
  std::uint8_t u8_DLC;
  std::uint8_t u8_Reserved;  // written 0 by a read, ignored by a send
  std::uint8_t au8_Data[8];
};

// Extended message, 14 bytes; identifier bit 31 (hu32_EXTMSG_ID_29BIT) marks a 29-bit frame.
struct T_CANExtMsg {
  std::uint32_t u32_ID;
  std::uint8_t u8_DLC;
  std::uint8_t u8_Reserved;
  std::uint8_t au8_Data[8];
};

// Information record, 52 bytes.
struct T_CANDLLInfo {
  std::uint8_t u8_Flag;        // 1
  char acn_Version[5];         // "1.00"
  char acn_Unknown[4];         // "???"
  std::uint8_t u8_NotWritten;  // left as the host had it
  char acn_DeviceName[20];     // "CAN via TCP"
  char acn_Manufacturer[20];   // "ZEL"
  std::uint8_t u8_Last;        // 50
};

// Status record: 16 words, hs32_STATUS_NO_VALUE where nothing is reported.
struct T_CANStatus {
  std::int32_t as32_Words[16];
};

#pragma pack(pop)

static_assert(sizeof(T_CANMsg) == 12, "T_CANMsg is 12 bytes");
static_assert(offsetof(T_CANMsg, u8_DLC) == 2 && offsetof(T_CANMsg, u8_Reserved) == 3 &&
                  offsetof(T_CANMsg, au8_Data) == 4,
              "T_CANMsg layout");
static_assert(sizeof(T_CANExtMsg) == 14, "T_CANExtMsg is 14 bytes");
static_assert(offsetof(T_CANExtMsg, u8_DLC) == 4 && offsetof(T_CANExtMsg, u8_Reserved) == 5 &&
                  offsetof(T_CANExtMsg, au8_Data) == 6,
              "T_CANExtMsg layout");
static_assert(sizeof(T_CANDLLInfo) == 52, "T_CANDLLInfo is 52 bytes");
static_assert(offsetof(T_CANDLLInfo, acn_Version) == 1 && offsetof(T_CANDLLInfo, acn_Unknown) == 6 &&
                  offsetof(T_CANDLLInfo, u8_NotWritten) == 10 && offsetof(T_CANDLLInfo, acn_DeviceName) == 11 &&
                  offsetof(T_CANDLLInfo, acn_Manufacturer) == 31 && offsetof(T_CANDLLInfo, u8_Last) == 51,
              "T_CANDLLInfo layout");
static_assert(sizeof(T_CANStatus) == 64, "T_CANStatus is 64 bytes");

// The words of T_CANStatus that hold a value.
constexpr std::size_t hun_STATUS_WORD_LOST = 0U;      // 1: the connection is lost, else 0
constexpr std::size_t hun_STATUS_WORD_ZERO = 1U;      // always 0
constexpr std::size_t hun_STATUS_WORD_TX_ERROR = 4U;  // 1: the last send failed, else 0
constexpr std::size_t hun_STATUS_WORD_BITRATE = 9U;   // kBit/s
constexpr std::int32_t hs32_STATUS_NO_VALUE = -1;
