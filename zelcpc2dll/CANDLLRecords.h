// Records of the CAN-DLL interface, as the host passes them: packed, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Message with an 11-bit identifier.
struct T_CANMsg {
  std::uint16_t id;
  std::uint8_t length;
  std::uint8_t reserved;  // written 0 on read, ignored on send
  std::uint8_t data[8];
};

// Message with a 32-bit identifier; bit 31 marks a 29-bit frame.
struct T_CANExtMsg {
  std::uint32_t id;
  std::uint8_t length;
  std::uint8_t reserved;  // written 0 on read, ignored on send
  std::uint8_t data[8];
};

// Filled by CAN_DLL_Info.
struct T_CANDLLInfo {
  std::uint8_t interfaceType;  // 0 for the known interface types, 1 for others
  char version[5];             // "1.05" and a zero
  char unknown[4];             // "???" and a zero
  std::uint8_t untouched;
  char device[20];    // zero-padded
  char maker[20];     // zero-padded
  std::uint8_t last;  // not written
};

// Filled by CAN_Status: -1 where no value is reported.
struct T_CANStatus {
  std::int32_t words[16];
};

#pragma pack(pop)

constexpr int kStatusWordBitrate = 9;

static_assert(sizeof(T_CANMsg) == 12);
static_assert(offsetof(T_CANMsg, length) == 2 && offsetof(T_CANMsg, reserved) == 3 && offsetof(T_CANMsg, data) == 4);
static_assert(sizeof(T_CANExtMsg) == 14);
static_assert(offsetof(T_CANExtMsg, length) == 4 && offsetof(T_CANExtMsg, reserved) == 5 &&
              offsetof(T_CANExtMsg, data) == 6);
static_assert(sizeof(T_CANDLLInfo) == 52);
static_assert(offsetof(T_CANDLLInfo, version) == 1 && offsetof(T_CANDLLInfo, unknown) == 6 &&
              offsetof(T_CANDLLInfo, untouched) == 10 && offsetof(T_CANDLLInfo, device) == 11 &&
              offsetof(T_CANDLLInfo, maker) == 31 && offsetof(T_CANDLLInfo, last) == 51);
static_assert(sizeof(T_CANStatus) == 64);
