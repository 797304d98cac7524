// Message records of the multi-channel CAN-DLL functions (CANext_Send_Msg, CANext_Read_Msg),
// shared by the driver and the protocol interpreters. Packed, little-endian, as the host
// lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Sent message, 16 bytes.
struct T_ZELCAN_Msg_TX {
  uint32_t u32_ID;      // identifier
  uint8_t u8_XTD;       // exactly 1: 29-bit frame; any other value: 11-bit frame
  uint8_t u8_DLC;       // data length code, 0 to 255 (only 8 data bytes are held)
  uint8_t u8_RTR;       // exactly 1: remote frame; any other value: data frame
  uint8_t u8_Reserved;  // ignored
  uint8_t au8_Data[8];  // data bytes
};

// Received message, 24 bytes: the fields of T_ZELCAN_Msg_TX and the microsecond time stamp.
struct T_ZELCAN_Msg_RX {
  uint32_t u32_ID;
  uint8_t u8_XTD;
  uint8_t u8_DLC;
  uint8_t u8_RTR;
  uint8_t u8_Reserved;  // written 0
  uint8_t au8_Data[8];
  uint64_t u64_TimeStamp;  // TGL_GetTickCountUS when the read handed the message over
};

#pragma pack(pop)

static_assert(sizeof(T_ZELCAN_Msg_TX) == 16, "T_ZELCAN_Msg_TX is 16 bytes");
static_assert(offsetof(T_ZELCAN_Msg_TX, u8_XTD) == 4 && offsetof(T_ZELCAN_Msg_TX, u8_DLC) == 5 &&
                  offsetof(T_ZELCAN_Msg_TX, u8_RTR) == 6 && offsetof(T_ZELCAN_Msg_TX, au8_Data) == 8,
              "T_ZELCAN_Msg_TX layout");
static_assert(sizeof(T_ZELCAN_Msg_RX) == 24, "T_ZELCAN_Msg_RX is 24 bytes");
static_assert(offsetof(T_ZELCAN_Msg_RX, u8_XTD) == 4 && offsetof(T_ZELCAN_Msg_RX, u8_DLC) == 5 &&
                  offsetof(T_ZELCAN_Msg_RX, u8_RTR) == 6 && offsetof(T_ZELCAN_Msg_RX, au8_Data) == 8 &&
                  offsetof(T_ZELCAN_Msg_RX, u64_TimeStamp) == 16,
              "T_ZELCAN_Msg_RX layout");
