/*
 * Imitates the vendor's CPC library for the tests. Each entry point appends one line to a text log
 * and acts on one global state: a single channel, results set by the tests, and a queue of
 * received records. The FakeCpc_ functions script that state and read it back: the log, the last
 * sent record and the parameters at CAN init. CPC_InitLibrary must succeed before CPC_OpenChannel.
 * Calls that need a channel fail with -3 unless their handle is the one that was opened.
 * FakeCpc_EntryByName returns the entry points by name.
 */
#include "FakeCpc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "../../CPCLib.h"

namespace {

// One received record: type in byte 0, filler in bytes 1 to 10, identifier in bytes 11 to 14,
// length in byte 15, and eight data bytes from byte 16.
struct T_Queued {
  std::uint8_t record[24];
};

struct T_State {
  // Any nonzero result counts as an initialised library.
  std::int32_t initLibraryResult = 1;
  std::int32_t openResult = 0;
  std::uint8_t controllerType = 2;
  bool noInitParams = false;
  std::int32_t canInitResult = 0;
  std::int32_t sendResult = 0;
  bool libraryInitialised = false;
  bool open = false;
  // Holds -1 while no channel has been opened.
  std::int32_t handle = -1;
  std::uint8_t params[32] = {};
  // The first 16 bytes of params as they stood at the last CPC_CANInit call.
  std::uint8_t paramsAtInit[16] = {};
  std::uint8_t lastSend[13] = {};
  std::deque<T_Queued> queue;
  // The record that CPC_Handle returns; each call overwrites it.
  std::uint8_t current[32] = {};
  std::string log;
};

// One state shared by every entry point, with no locking.
T_State g;

// Lets the compiler check the arguments against the format.
void Log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char *fmt, ...) {
  // A line longer than 255 characters is cut.
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  g.log += buf;
  g.log += '\n';
}

// A handle counts only while the channel is open, and only if it is the one CPC_OpenChannel
// returned.
bool Active(std::int32_t handle) { return g.open && handle == g.handle; }

// Keeps the record and logs it before the handle is checked, so rejected sends show up too. Data
// 0xAB, 0xCD and then zeros is logged as "ABCD000000000000", and the identifier is logged in hex
// without leading zeros.
std::int32_t Send(const char *name, std::int32_t handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  std::memcpy(g.lastSend, msg, sizeof g.lastSend);
  // Room for sixteen hex digits and a terminator. Each snprintf writes two digits and a terminator
  // that the next call overwrites.
  char data[17];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(data + 2 * i, 3, "%02X", msg->data[i]);
  }
  Log("%s %d %u %X %u %s", name, handle, confirm, msg->id, msg->length, data);
  return Active(handle) ? g.sendResult : -3;
}

}  // namespace

extern "C" {

// Everything goes back to its defaults, the log and the queue included.
void ZELCPC_STDCALL FakeCpc_Reset(void) { g = T_State{}; }
void ZELCPC_STDCALL FakeCpc_SetInitLibraryResult(std::int32_t result) { g.initLibraryResult = result; }
void ZELCPC_STDCALL FakeCpc_SetOpenResult(std::int32_t result) { g.openResult = result; }
void ZELCPC_STDCALL FakeCpc_SetControllerType(std::uint8_t type) { g.controllerType = type; }
void ZELCPC_STDCALL FakeCpc_SetNoInitParams(std::int32_t none) { g.noInitParams = none != 0; }
void ZELCPC_STDCALL FakeCpc_SetCANInitResult(std::int32_t result) { g.canInitResult = result; }
void ZELCPC_STDCALL FakeCpc_SetSendResult(std::int32_t result) { g.sendResult = result; }
// The identifier is copied in the host's byte order. With no data, the data bytes stay zero.
void ZELCPC_STDCALL FakeCpc_QueueMessage(std::uint8_t type, std::uint32_t id, std::uint8_t length,
                                         const std::uint8_t *data8) {
  T_Queued q{};
  q.record[0] = type;
  std::memset(q.record + 1, 0xEE, 10);
  std::memcpy(q.record + 11, &id, 4);
  q.record[15] = length;
  if (data8 != nullptr) {
    std::memcpy(q.record + 16, data8, 8);
  }
  g.queue.push_back(q);
}
// Copies at most size - 1 characters plus a terminator and always returns the full length, so a
// call with a null buffer asks for the size. For example, a 50-character log with size 20 gives 19
// characters.
std::int32_t ZELCPC_STDCALL FakeCpc_GetLog(char *buffer, std::int32_t size) {
  if (buffer != nullptr && size > 0) {
    std::size_t n =
        g.log.size() < static_cast<std::size_t>(size - 1) ? g.log.size() : static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, g.log.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<std::int32_t>(g.log.size());
}
void ZELCPC_STDCALL FakeCpc_GetInitParams(std::uint8_t *out16) {
  std::memcpy(out16, g.paramsAtInit, sizeof g.paramsAtInit);
}
void ZELCPC_STDCALL FakeCpc_GetLastSend(std::uint8_t *out13) { std::memcpy(out13, g.lastSend, sizeof g.lastSend); }
std::int32_t ZELCPC_STDCALL FakeCpc_IsOpen(void) { return g.open ? 1 : 0; }

// The vendor's entry points.

std::int32_t ZELCPC_STDCALL CPC_InitLibrary(std::uint32_t processId) {
  // Any nonzero scripted result marks the library as initialised; zero leaves it uninitialised.
  Log("CPC_InitLibrary");
  g.libraryInitialised = g.initLibraryResult != 0;
  return g.initLibraryResult;
}
std::int32_t ZELCPC_STDCALL CPC_OpenChannel(const char *name) {
  Log("CPC_OpenChannel %s", name != nullptr ? name : "(null)");
  // Opening before a successful CPC_InitLibrary returns -52.
  if (!g.libraryInitialised) {
    return -52;
  }
  // A non-negative result becomes the new handle, params are refilled with the fill value, and
  // byte 0 is set to the controller type. A negative result is returned without opening.
  if (g.openResult >= 0) {
    g.open = true;
    g.handle = g.openResult;
    std::memset(g.params, kFakeCpcFill, sizeof g.params);
    g.params[0] = g.controllerType;
  }
  return g.openResult;
}
std::int32_t ZELCPC_STDCALL CPC_CloseChannel(std::int32_t handle) {
  Log("CPC_CloseChannel %d", handle);
  if (!Active(handle)) {
    return -3;
  }
  // Closing drops all queued records.
  g.open = false;
  g.queue.clear();
  return 0;
}
std::uint8_t *ZELCPC_STDCALL CPC_GetInitParamsPtr(std::int32_t handle) {
  Log("CPC_GetInitParamsPtr %d", handle);
  // Returns null for an inactive handle or when the test has scripted no init parameters.
  return Active(handle) && !g.noInitParams ? g.params : nullptr;
}
std::int32_t ZELCPC_STDCALL CPC_CANInit(std::int32_t handle, std::uint8_t confirm) {
  Log("CPC_CANInit %d %u", handle, confirm);
  // The snapshot is taken before the handle check, so even a rejected init records the params.
  std::memcpy(g.paramsAtInit, g.params, sizeof g.paramsAtInit);
  return Active(handle) ? g.canInitResult : -3;
}
std::int32_t ZELCPC_STDCALL CPC_CANExit(std::int32_t handle, std::uint8_t confirm) {
  Log("CPC_CANExit %d %u", handle, confirm);
  return Active(handle) ? 0 : -3;
}
std::int32_t ZELCPC_STDCALL CPC_Control(std::int32_t handle, std::uint16_t value) {
  Log("CPC_Control %d %u", handle, value);
  return Active(handle) ? 0 : -3;
}
// No info is ever available.
void *ZELCPC_STDCALL CPC_GetInfo(std::int32_t handle, std::uint8_t source, std::uint8_t type) {
  Log("CPC_GetInfo %d %u %u", handle, source, type);
  return nullptr;
}
std::int32_t ZELCPC_STDCALL CPC_GetCANState(std::int32_t handle) {
  Log("CPC_GetCANState %d", handle);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_ClearMSGQueue(std::int32_t handle) {
  Log("CPC_ClearMSGQueue %d", handle);
  g.queue.clear();
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_ClearCMDQueue(std::int32_t handle, std::uint8_t value) {
  Log("CPC_ClearCMDQueue %d %u", handle, value);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_GetMSGQueueCnt(std::int32_t handle) {
  Log("CPC_GetMSGQueueCnt %d", handle);
  return static_cast<std::int32_t>(g.queue.size());
}
std::int32_t ZELCPC_STDCALL CPC_SendMsg(std::int32_t handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return Send("CPC_SendMsg", handle, confirm, msg);
}
std::int32_t ZELCPC_STDCALL CPC_SendRTR(std::int32_t handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return Send("CPC_SendRTR", handle, confirm, msg);
}
std::int32_t ZELCPC_STDCALL CPC_SendXMsg(std::int32_t handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return Send("CPC_SendXMsg", handle, confirm, msg);
}
std::int32_t ZELCPC_STDCALL CPC_SendXRTR(std::int32_t handle, std::uint8_t confirm, T_CPCSendMsg *msg) {
  return Send("CPC_SendXRTR", handle, confirm, msg);
}
void *ZELCPC_STDCALL CPC_WaitForMType(std::int32_t handle, std::int32_t type) {
  Log("CPC_WaitForMType %d %d", handle, type);
  return nullptr;
}
std::int32_t ZELCPC_STDCALL CPC_AddHandler(std::int32_t handle, std::uint32_t handler) {
  Log("CPC_AddHandler %d", handle);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_RemoveHandler(std::int32_t handle, std::uint32_t handler) {
  Log("CPC_RemoveHandler %d", handle);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_AddHandlerEx(std::int32_t handle, std::uint32_t handler, std::uint32_t param) {
  Log("CPC_AddHandlerEx %d", handle);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_RemoveHandlerEx(std::int32_t handle, std::uint32_t handler) {
  Log("CPC_RemoveHandlerEx %d", handle);
  return 0;
}
std::uint8_t *ZELCPC_STDCALL CPC_Handle(std::int32_t handle) {
  Log("CPC_Handle %d", handle);
  // Returns null for an inactive handle or an empty queue. Otherwise it returns the oldest record,
  // padded with zeros to 32 bytes in current.
  if (!Active(handle) || g.queue.empty()) {
    return nullptr;
  }
  std::memset(g.current, 0, sizeof g.current);
  std::memcpy(g.current, g.queue.front().record, sizeof g.queue.front().record);
  g.queue.pop_front();
  return g.current;
}
std::int32_t ZELCPC_STDCALL CPC_RequestCANParams(std::int32_t handle, std::uint8_t confirm) {
  Log("CPC_RequestCANParams %d %u", handle, confirm);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_RequestCANState(std::int32_t handle, std::uint8_t confirm) {
  Log("CPC_RequestCANState %d %u", handle, confirm);
  return 0;
}
std::int32_t ZELCPC_STDCALL CPC_RequestInfo(std::int32_t handle, std::uint8_t confirm, std::uint8_t source,
                                            std::uint8_t type) {
  Log("CPC_RequestInfo %d %u %u %u", handle, confirm, source, type);
  return 0;
}

}  // extern "C"

// Finds a vendor entry point by its exported name. The FakeCpc_ functions are not listed, and an
// unknown name gives null.
void *FakeCpc_EntryByName(const char *name) {
  struct {
    const char *name;
    void *fn;
  } const table[] = {
      {"CPC_OpenChannel", reinterpret_cast<void *>(&CPC_OpenChannel)},
      {"CPC_CloseChannel", reinterpret_cast<void *>(&CPC_CloseChannel)},
      {"CPC_GetInitParamsPtr", reinterpret_cast<void *>(&CPC_GetInitParamsPtr)},
      {"CPC_CANInit", reinterpret_cast<void *>(&CPC_CANInit)},
      {"CPC_CANExit", reinterpret_cast<void *>(&CPC_CANExit)},
      {"CPC_Control", reinterpret_cast<void *>(&CPC_Control)},
      {"CPC_GetInfo", reinterpret_cast<void *>(&CPC_GetInfo)},
      {"CPC_GetCANState", reinterpret_cast<void *>(&CPC_GetCANState)},
      {"CPC_ClearMSGQueue", reinterpret_cast<void *>(&CPC_ClearMSGQueue)},
      {"CPC_ClearCMDQueue", reinterpret_cast<void *>(&CPC_ClearCMDQueue)},
      {"CPC_GetMSGQueueCnt", reinterpret_cast<void *>(&CPC_GetMSGQueueCnt)},
      {"CPC_SendMsg", reinterpret_cast<void *>(&CPC_SendMsg)},
      {"CPC_SendRTR", reinterpret_cast<void *>(&CPC_SendRTR)},
      {"CPC_SendXMsg", reinterpret_cast<void *>(&CPC_SendXMsg)},
      {"CPC_SendXRTR", reinterpret_cast<void *>(&CPC_SendXRTR)},
      {"CPC_WaitForMType", reinterpret_cast<void *>(&CPC_WaitForMType)},
      {"CPC_AddHandler", reinterpret_cast<void *>(&CPC_AddHandler)},
      {"CPC_RemoveHandler", reinterpret_cast<void *>(&CPC_RemoveHandler)},
      {"CPC_AddHandlerEx", reinterpret_cast<void *>(&CPC_AddHandlerEx)},
      {"CPC_RemoveHandlerEx", reinterpret_cast<void *>(&CPC_RemoveHandlerEx)},
      {"CPC_Handle", reinterpret_cast<void *>(&CPC_Handle)},
      {"CPC_RequestCANParams", reinterpret_cast<void *>(&CPC_RequestCANParams)},
      {"CPC_RequestCANState", reinterpret_cast<void *>(&CPC_RequestCANState)},
      {"CPC_RequestInfo", reinterpret_cast<void *>(&CPC_RequestInfo)},
      {"CPC_InitLibrary", reinterpret_cast<void *>(&CPC_InitLibrary)},
  };
  for (const auto &e : table) {
    if (std::strcmp(e.name, name) == 0) {
      return e.fn;
    }
  }
  return nullptr;
}
