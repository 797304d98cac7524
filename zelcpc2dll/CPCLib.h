// Binding to the vendor library cpcwin.dll: loaded by name when the channel opens, released
// when it closes; every call into it goes through a wrapper that refuses while not bound.
// No threads, no locks: the host calls zelcpc2 from one thread at a time.
#pragma once

#include <cstdint>

#include "CPCRecords.h"
#include "Cpcapi.h"

// How the binding reaches a library. The system loader uses LoadLibraryA, GetProcAddress and
// FreeLibrary (natively it finds no library); tests put their own in its place.
class I_CPCLibLoader {
 public:
  virtual ~I_CPCLibLoader() = default;
  // Null when the library cannot be loaded.
  virtual void *Load(const char *fileName) = 0;
  // Null when the library has no such entry point.
  virtual void *FindEntry(void *library, const char *name) = 0;
  virtual void Release(void *library) = 0;
};

I_CPCLibLoader &CPCLib_SystemLoader();
// The calling process's identifier (GetCurrentProcessId).
std::uint32_t CPCLib_CurrentProcessId();
// Null restores the system loader; returns the previous loader. Only while not bound.
I_CPCLibLoader *CPCLib_SetLoader(I_CPCLibLoader *loader);

// The vendor's entry points, in the order in which they are fetched.
extern const char *const kCPCEntryNames[25];

// Handle >= 0, or kCPCErrLoadingDll, kCPCErrAssigningFunction, or the negative result of
// CPC_OpenChannel.
int CPCLib_Open(const char *channelName);
// 0 after closing, kCPCErrDllInitialization when not bound.
int CPCLib_Close(int handle);
bool CPCLib_IsBound();

// Null or kCPCErrDllInitialization while not bound; otherwise the entry point's result.
std::uint8_t *CPCLib_GetInitParamsPtr(int handle);
int CPCLib_CANInit(int handle, std::uint8_t confirm);
int CPCLib_CANExit(int handle, std::uint8_t confirm);
int CPCLib_Control(int handle, std::uint16_t value);
void *CPCLib_GetInfo(int handle, std::uint8_t source, std::uint8_t type);
int CPCLib_GetCANState(int handle);
int CPCLib_ClearMSGQueue(int handle);
int CPCLib_ClearCMDQueue(int handle, std::uint8_t value);
int CPCLib_GetMSGQueueCnt(int handle);
int CPCLib_SendMsg(int handle, std::uint8_t confirm, T_CPCSendMsg *msg);
int CPCLib_SendRTR(int handle, std::uint8_t confirm, T_CPCSendMsg *msg);
int CPCLib_SendXMsg(int handle, std::uint8_t confirm, T_CPCSendMsg *msg);
int CPCLib_SendXRTR(int handle, std::uint8_t confirm, T_CPCSendMsg *msg);
void *CPCLib_WaitForMType(int handle, std::int32_t type);
int CPCLib_AddHandler(int handle, std::uint32_t handler);
int CPCLib_RemoveHandler(int handle, std::uint32_t handler);
int CPCLib_AddHandlerEx(int handle, std::uint32_t handler, std::uint32_t param);
int CPCLib_RemoveHandlerEx(int handle, std::uint32_t handler);
const std::uint8_t *CPCLib_Handle(int handle);
int CPCLib_RequestCANParams(int handle, std::uint8_t confirm);
int CPCLib_RequestCANState(int handle, std::uint8_t confirm);
int CPCLib_RequestInfo(int handle, std::uint8_t confirm, std::uint8_t source, std::uint8_t type);

// Signatures of the entry points (also used by the test double of the library).
namespace cpcentry {
using OpenChannel = std::int32_t(ZELCPC_STDCALL *)(const char *);
using CloseChannel = std::int32_t(ZELCPC_STDCALL *)(std::int32_t);
using GetInitParamsPtr = std::uint8_t *(ZELCPC_STDCALL *)(std::int32_t);
using HandleU8 = std::int32_t(ZELCPC_STDCALL *)(std::int32_t, std::uint8_t);
using Control = std::int32_t(ZELCPC_STDCALL *)(std::int32_t, std::uint16_t);
using GetInfo = void *(ZELCPC_STDCALL *)(std::int32_t, std::uint8_t, std::uint8_t);
using HandleOnly = std::int32_t(ZELCPC_STDCALL *)(std::int32_t);
using Send = std::int32_t(ZELCPC_STDCALL *)(std::int32_t, std::uint8_t, T_CPCSendMsg *);
using WaitForMType = void *(ZELCPC_STDCALL *)(std::int32_t, std::int32_t);
using HandleU32 = std::int32_t(ZELCPC_STDCALL *)(std::int32_t, std::uint32_t);
using HandleU32U32 = std::int32_t(ZELCPC_STDCALL *)(std::int32_t, std::uint32_t, std::uint32_t);
using Handle = std::uint8_t *(ZELCPC_STDCALL *)(std::int32_t);
using RequestInfo = std::int32_t(ZELCPC_STDCALL *)(std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t);
using InitLibrary = std::int32_t(ZELCPC_STDCALL *)(std::uint32_t);
}  // namespace cpcentry
