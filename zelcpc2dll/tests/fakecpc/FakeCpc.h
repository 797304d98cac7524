// A stand-in for cpcwin.dll: the 25 entry points with scriptable results, a controller
// init-parameter block, a queue of received messages and a log of the calls it received.
// Built as cpcwin.dll for the Windows tests; natively served through the binding's loader.
#pragma once

#include <cstdint>

#include "../../Cpcapi.h"

extern "C" {
// Back to the defaults: InitLibrary 1, OpenChannel handle 0, controller type 2 (SJA1000),
// CANInit 0, sends 0, no queued messages, empty log.
void ZELCPC_STDCALL FakeCpc_Reset(void);
void ZELCPC_STDCALL FakeCpc_SetInitLibraryResult(std::int32_t result);
// A handle >= 0 or a negative error code.
void ZELCPC_STDCALL FakeCpc_SetOpenResult(std::int32_t result);
void ZELCPC_STDCALL FakeCpc_SetControllerType(std::uint8_t type);
// Non-zero: CPC_GetInitParamsPtr returns null.
void ZELCPC_STDCALL FakeCpc_SetNoInitParams(std::int32_t none);
void ZELCPC_STDCALL FakeCpc_SetCANInitResult(std::int32_t result);
void ZELCPC_STDCALL FakeCpc_SetSendResult(std::int32_t result);
void ZELCPC_STDCALL FakeCpc_QueueMessage(std::uint8_t type, std::uint32_t id, std::uint8_t length,
                                         const std::uint8_t *data8);
// The log, one call a line ("CPC_OpenChannel CHAN00"); returns its full length and copies
// at most size-1 bytes and a zero.
std::int32_t ZELCPC_STDCALL FakeCpc_GetLog(char *buffer, std::int32_t size);
// The first 16 bytes of the init-parameter block as CPC_CANInit saw them (0 when it was never
// called), and the 13 bytes of the last send record.
void ZELCPC_STDCALL FakeCpc_GetInitParams(std::uint8_t *out16);
void ZELCPC_STDCALL FakeCpc_GetLastSend(std::uint8_t *out13);
// 1 while a channel is open.
std::int32_t ZELCPC_STDCALL FakeCpc_IsOpen(void);
}

// Address of an entry point by name (the native loader's lookup), or null.
void *FakeCpc_EntryByName(const char *name);

// Byte written into every byte of the init-parameter block that the library leaves to the driver.
constexpr std::uint8_t kFakeCpcFill = 0xA5;
