// Records that pass between zelcpc2 and cpcwin.dll, as far as zelcpc2 reads and writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Send record: built on the stack for each send.
struct T_CPCSendMsg {
  std::uint32_t id;  // 29-bit frames without bit 31
  std::uint8_t length;
  std::uint8_t data[8];
};

// The part of a received message record that zelcpc2 reads (address from CPC_Handle).
struct T_CPCRxMsg {
  std::uint8_t type;
  std::uint8_t notRead[10];
  std::uint32_t id;
  std::uint8_t length;
  std::uint8_t data[8];
};

#pragma pack(pop)

static_assert(sizeof(T_CPCSendMsg) == 13);
static_assert(offsetof(T_CPCSendMsg, length) == 4 && offsetof(T_CPCSendMsg, data) == 5);
static_assert(sizeof(T_CPCRxMsg) == 24);
static_assert(offsetof(T_CPCRxMsg, id) == 11 && offsetof(T_CPCRxMsg, length) == 15 && offsetof(T_CPCRxMsg, data) == 16);

// Message types of a received record.
enum : std::uint8_t {
  kCPCMsgData11 = 1,
  kCPCMsgRemote11 = 8,
  kCPCMsgData29 = 16,
  kCPCMsgRemote29 = 17,
};

// Controller types in byte 0 of the init-parameter block.
enum : std::uint8_t { kCPCController82C200 = 1, kCPCControllerSJA1000 = 2 };

// Byte offsets in the controller init-parameter block.
namespace cpcparams {
constexpr std::size_t kType = 0;
// 82C200
constexpr std::size_t k82AccCode = 1;
constexpr std::size_t k82AccMask = 2;
constexpr std::size_t k82Btr0 = 3;
constexpr std::size_t k82Btr1 = 4;
constexpr std::size_t k82OutpContr = 5;
// SJA1000
constexpr std::size_t kSjaMode = 1;
constexpr std::size_t kSjaAccCode0 = 2;  // to 5
constexpr std::size_t kSjaAccMask0 = 6;  // to 9
constexpr std::size_t kSjaBtr0 = 10;
constexpr std::size_t kSjaBtr1 = 11;
constexpr std::size_t kSjaOutpContr = 12;
constexpr std::size_t kSize = 13;  // bytes that zelcpc2 may touch
}  // namespace cpcparams

// Codes of the binding layer, in the vendor library's numbering.
constexpr int kCPCErrLoadingDll = -50;
constexpr int kCPCErrAssigningFunction = -51;
constexpr int kCPCErrDllInitialization = -52;
