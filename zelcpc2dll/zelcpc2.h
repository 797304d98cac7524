// zelcpc2: the CAN-DLL interface on one channel of a CPC interface, through cpcwin.dll.
//
// Design notes: no threads and no locks. The driver has one channel per process, held in the
// module state below; every export runs on the host's calling thread, and the host calls from
// one thread at a time. Reception is by polling the vendor library.
#pragma once

#include <cstdint>
#include <string>

#include "CANDLLRecords.h"
#include "Cpcapi.h"

extern "C" {
std::int32_t ZELCPC_STDCALL CAN_Init(void);
std::int32_t ZELCPC_STDCALL CAN_Exit(void);
std::int32_t ZELCPC_STDCALL CAN_Reset(void);
std::int32_t ZELCPC_STDCALL CAN_Bitrate(std::int32_t bitrate);
std::int32_t ZELCPC_STDCALL CAN_Read_Msg(T_CANMsg *msg);
std::int32_t ZELCPC_STDCALL CAN_Read_extMsg(T_CANExtMsg *msg);
std::int32_t ZELCPC_STDCALL CAN_Send_Msg(T_CANMsg *msg);
std::int32_t ZELCPC_STDCALL CAN_Send_extMsg(T_CANExtMsg *msg);
std::int32_t ZELCPC_STDCALL CAN_Send_RTR(T_CANMsg *msg);
std::int32_t ZELCPC_STDCALL CAN_Send_extRTR(T_CANExtMsg *msg);
void ZELCPC_STDCALL CAN_InterfaceSetup(std::int32_t unused);
std::int32_t ZELCPC_STDCALL CAN_DLL_Info(T_CANDLLInfo *info);
std::int32_t ZELCPC_STDCALL CAN_Status(T_CANStatus *status);
std::int32_t ZELCPC_STDCALL CAN_Init_One_ID(std::int32_t bitrate, std::int32_t identifier);
}

namespace zelcpc2 {

// The settings of zelcpc2.ini, section "ZELCPC2".
struct T_Settings {
  std::int32_t channel = 0;
  std::int32_t bitrate = 125;
  std::uint8_t accCode = 0;
  std::uint8_t accMask = 255;
  std::uint8_t outpContr = 218;
  std::uint8_t accCodeN[4] = {0, 0, 0, 0};
  std::uint8_t accMaskN[4] = {255, 255, 255, 255};
};

constexpr const char *kIniFileName = "zelcpc2.ini";
constexpr const char *kIniSection = "ZELCPC2";
constexpr std::int32_t kNoIdentifier = -1;
constexpr int kIniModeRead = 1;
constexpr int kIniModeWrite = 0;

T_Settings &Settings();
bool IsInitialised();
std::int32_t ChannelHandle();
std::uint8_t InterfaceTypeFlag();

// "CHAN%02d" of the channel number.
std::string ChannelName(std::int32_t channel);
// BTR0 and BTR1 of a bitrate for a controller type; false when the table has no row.
bool LookUpBitTiming(unsigned bitrate, std::uint8_t controllerType, std::uint8_t &btr0, std::uint8_t &btr1);
// The error-table text of a vendor or binding code.
const char *GetErrorText(std::int32_t code);

// Opens and initialises the channel; 0, -1, or the vendor code of a failed controller
// initialisation. identifier kNoIdentifier keeps the configured acceptance settings.
std::int32_t InitCANChannel(std::uint16_t bitrate, std::int32_t identifier);
std::int32_t SetBitTiming(std::uint16_t bitrate);
// mode kIniModeRead or kIniModeWrite; returns 0.
int AccessConfigFile(const std::string &fileName, int mode);
void ReadInterfaceType();

// The library's entry at process attach.
void OnProcessAttach();

// Shows a message as the driver's boxes do (modal, OK button).
void ShowMessage(const std::string &text);

// The one catch-all of the exports: no exception leaves the library; one that would gives -1.
template <typename Call>
std::int32_t CallGuarded(Call &&call) noexcept {
  try {
    return call();
  } catch (...) {
    return -1;
  }
}

}  // namespace zelcpc2
