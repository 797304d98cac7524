/*
 * Binds the CAN-DLL to the vendor library at run time. CPCLib_Open loads cpcwin.dll through the
 * current loader, fetches all 25 entry points by name into g_entries, initialises the library with
 * the process identifier and opens the channel; g_bound is set only when every one of these steps
 * succeeds. Any failure along the way goes through Unload, so a failed open leaves no library held
 * and no entry stored. The wrappers check the shared g_bound flag and then call the stored entry,
 * cast to its signature. CPCLib_Close calls CPC_CloseChannel and then unloads, so the calls must
 * come in the order open, use, close.
 */
#include "CPCLib.h"

#include <cstddef>

// The order matters: name i must be the entry that the Entry enumerator with value i stands for.
// Open stores the lookup of kCPCEntryNames[i] in g_entries[i], and the wrappers fetch from the
// table by enumerator.
const char *const kCPCEntryNames[25] = {
    "CPC_OpenChannel",    "CPC_CloseChannel",     "CPC_GetInitParamsPtr", "CPC_CANInit",       "CPC_CANExit",
    "CPC_Control",        "CPC_GetInfo",          "CPC_GetCANState",      "CPC_ClearMSGQueue", "CPC_ClearCMDQueue",
    "CPC_GetMSGQueueCnt", "CPC_SendMsg",          "CPC_SendRTR",          "CPC_SendXMsg",      "CPC_SendXRTR",
    "CPC_WaitForMType",   "CPC_AddHandler",       "CPC_RemoveHandler",    "CPC_AddHandlerEx",  "CPC_RemoveHandlerEx",
    "CPC_Handle",         "CPC_RequestCANParams", "CPC_RequestCANState",  "CPC_RequestInfo",   "CPC_InitLibrary",
};

namespace {

// Indexes into g_entries, one per name in kCPCEntryNames, in the same order; eEntryCount sizes the
// table and bounds the fetch loop.
enum Entry : std::size_t {
  eOpenChannel,
  eCloseChannel,
  eGetInitParamsPtr,
  eCANInit,
  eCANExit,
  eControl,
  eGetInfo,
  eGetCANState,
  eClearMSGQueue,
  eClearCMDQueue,
  eGetMSGQueueCnt,
  eSendMsg,
  eSendRTR,
  eSendXMsg,
  eSendXRTR,
  eWaitForMType,
  eAddHandler,
  eRemoveHandler,
  eAddHandlerEx,
  eRemoveHandlerEx,
  eHandle,
  eRequestCANParams,
  eRequestCANState,
  eRequestInfo,
  eInitLibrary,
  eEntryCount
};
// Keeps the enumeration and the 25-name table the same length, so the fetch loop in CPCLib_Open
// never indexes past kCPCEntryNames.
static_assert(eEntryCount == 25);

// Null means the system loader; it changes only through CPCLib_SetLoader.
I_CPCLibLoader *g_loader = nullptr;
// Opaque handle from Loader().Load. It is non-null from the load until Unload, including the time
// while the entries are still being fetched.
void *g_library = nullptr;
// True only after a complete open; every wrapper checks it before reading g_entries.
bool g_bound = false;
void *g_entries[eEntryCount] = {};

// Resolved on each call, so a loader set through CPCLib_SetLoader is used by the next Load,
// FindEntry or Release.
I_CPCLibLoader &Loader() { return g_loader != nullptr ? *g_loader : CPCLib_SystemLoader(); }

// Casts a stored entry to the signature F. Each call site must pair an Entry with its matching
// cpcentry type, because nothing checks that the two agree.
template <typename F>
F Fn(Entry e) {
  return reinterpret_cast<F>(g_entries[e]);
}

// Releases the library if one was loaded and then resets every piece of binding state. It
// therefore serves both a failed open, where some entries may still be null, and a normal close.
void Unload() {
  if (g_library != nullptr) {
    Loader().Release(g_library);
  }
  g_library = nullptr;
  g_bound = false;
  for (void *&p : g_entries) {
    p = nullptr;
  }
}

}  // namespace

// Only swaps the pointer; nothing is released or reloaded here.
I_CPCLibLoader *CPCLib_SetLoader(I_CPCLibLoader *loader) {
  I_CPCLibLoader *previous = g_loader;
  g_loader = loader;
  return previous;
}

bool CPCLib_IsBound() { return g_bound; }

int CPCLib_Open(const char *channelName) {
  // A second open while bound is refused with the assigning code, and the channel already bound is
  // left untouched.
  if (g_bound) {
    // One library reference and one channel at a time.
    return kCPCErrAssigningFunction;
  }
  g_library = Loader().Load("cpcwin.dll");
  if (g_library == nullptr) {
    return kCPCErrLoadingDll;
  }
  // Stops at the first missing entry. Unload then clears the entries already stored, so a
  // half-filled table never stays behind.
  for (std::size_t i = 0; i < eEntryCount; ++i) {
    g_entries[i] = Loader().FindEntry(g_library, kCPCEntryNames[i]);
    if (g_entries[i] == nullptr) {
      Unload();
      return kCPCErrAssigningFunction;
    }
  }
  // A result of 0 counts as failure. Initialisation runs before CPC_OpenChannel, so a refused
  // initialisation never opens a channel.
  if (Fn<cpcentry::InitLibrary>(eInitLibrary)(CPCLib_CurrentProcessId()) == 0) {
    Unload();
    return kCPCErrAssigningFunction;
  }
  std::int32_t handle = Fn<cpcentry::OpenChannel>(eOpenChannel)(channelName);
  // Negative vendor results pass through unchanged: a -2 from CPC_OpenChannel is returned as -2
  // after unloading. Zero and above is a handle.
  if (handle < 0) {
    Unload();
    return handle;
  }
  g_bound = true;
  return handle;
}

int CPCLib_Close(int handle) {
  if (!g_bound) {
    return kCPCErrDllInitialization;
  }
  // The result of CPC_CloseChannel is discarded; Close returns 0 whenever the binding was bound,
  // and it releases the library afterwards.
  Fn<cpcentry::CloseChannel>(eCloseChannel)(handle);
  Unload();
  return 0;
}

// Every wrapper from here on follows one pattern. It refuses with null or kCPCErrDllInitialization
// while not bound, and otherwise calls the stored entry with the arguments unchanged. Several
// share one signature type: CANInit, CANExit and the two Request calls all use HandleU8.
std::uint8_t *CPCLib_GetInitParamsPtr(int handle) {
  return g_bound ? Fn<cpcentry::GetInitParamsPtr>(eGetInitParamsPtr)(handle) : nullptr;
}
int CPCLib_CANInit(int handle, std::uint8_t confirm) {
  return g_bound ? Fn<cpcentry::HandleU8>(eCANInit)(handle, confirm) : kCPCErrDllInitialization;
}
int CPCLib_CANExit(int handle, std::uint8_t confirm) {
  return g_bound ? Fn<cpcentry::HandleU8>(eCANExit)(handle, confirm) : kCPCErrDllInitialization;
}
int CPCLib_Control(int handle, std::uint16_t value) {
  return g_bound ? Fn<cpcentry::Control>(eControl)(handle, value) : kCPCErrDllInitialization;
}
void *CPCLib_GetInfo(int handle, std::uint8_t source, std::uint8_t type) {
  return g_bound ? Fn<cpcentry::GetInfo>(eGetInfo)(handle, source, type) : nullptr;
}
int CPCLib_GetCANState(int handle) {
  return g_bound ? Fn<cpcentry::HandleOnly>(eGetCANState)(handle) : kCPCErrDllInitialization;
}
int CPCLib_ClearMSGQueue(int handle) {
  return g_bound ? Fn<cpcentry::HandleOnly>(eClearMSGQueue)(handle) : kCPCErrDllInitialization;
}
int CPCLib_ClearCMDQueue(int handle, std::uint8_t value) {
  return g_bound ? Fn<cpcentry::HandleU8>(eClearCMDQueue)(handle, value) : kCPCErrDllInitialization;
}
int CPCLib_GetMSGQueueCnt(int handle) {
  return g_bound ? Fn<cpcentry::HandleOnly>(eGetMSGQueueCnt)(handle) : kCPCErrDllInitialization;
}
int CPCLib_SendMsg(int handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return g_bound ? Fn<cpcentry::Send>(eSendMsg)(handle, confirm, msg) : kCPCErrDllInitialization;
}
int CPCLib_SendRTR(int handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return g_bound ? Fn<cpcentry::Send>(eSendRTR)(handle, confirm, msg) : kCPCErrDllInitialization;
}
int CPCLib_SendXMsg(int handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return g_bound ? Fn<cpcentry::Send>(eSendXMsg)(handle, confirm, msg) : kCPCErrDllInitialization;
}
int CPCLib_SendXRTR(int handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return g_bound ? Fn<cpcentry::Send>(eSendXRTR)(handle, confirm, msg) : kCPCErrDllInitialization;
}
void *CPCLib_WaitForMType(int handle, std::int32_t type) {
  return g_bound ? Fn<cpcentry::WaitForMType>(eWaitForMType)(handle, type) : nullptr;
}
int CPCLib_AddHandler(int handle, std::uint32_t handler) {
  return g_bound ? Fn<cpcentry::HandleU32>(eAddHandler)(handle, handler) : kCPCErrDllInitialization;
}
int CPCLib_RemoveHandler(int handle, std::uint32_t handler) {
  return g_bound ? Fn<cpcentry::HandleU32>(eRemoveHandler)(handle, handler) : kCPCErrDllInitialization;
}
int CPCLib_AddHandlerEx(int handle, std::uint32_t handler, std::uint32_t param) {
  return g_bound ? Fn<cpcentry::HandleU32U32>(eAddHandlerEx)(handle, handler, param) : kCPCErrDllInitialization;
}
int CPCLib_RemoveHandlerEx(int handle, std::uint32_t handler) {
  return g_bound ? Fn<cpcentry::HandleU32>(eRemoveHandlerEx)(handle, handler) : kCPCErrDllInitialization;
}
const std::uint8_t *CPCLib_Handle(int handle) { return g_bound ? Fn<cpcentry::Handle>(eHandle)(handle) : nullptr; }
int CPCLib_RequestCANParams(int handle, std::uint8_t confirm) {
  return g_bound ? Fn<cpcentry::HandleU8>(eRequestCANParams)(handle, confirm) : kCPCErrDllInitialization;
}
int CPCLib_RequestCANState(int handle, std::uint8_t confirm) {
  return g_bound ? Fn<cpcentry::HandleU8>(eRequestCANState)(handle, confirm) : kCPCErrDllInitialization;
}
// Passes the three bytes in order, so RequestInfo(7, 1, 2, 3) reaches the vendor as 7 1 2 3.
int CPCLib_RequestInfo(int handle, std::uint8_t confirm, std::uint8_t source, std::uint8_t type) {
  return g_bound ? Fn<cpcentry::RequestInfo>(eRequestInfo)(handle, confirm, source, type) : kCPCErrDllInitialization;
}
