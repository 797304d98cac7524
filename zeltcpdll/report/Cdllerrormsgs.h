// The driver's error reporter: a message box while boxes are enabled, and a line in the
// protocol file while it is open.
//
// Threads: Show() runs on the host's thread and on transport threads. The enabled flag and
// the writer pointer are atomics; the driver nulls the writer (SetProtocolWriter(nullptr))
// before it deletes the writer, and deletes the reporter only after every transport has
// been stopped. A box shown from a transport thread blocks only that thread; ShowDetached's box
// blocks nobody (it keeps copies of its texts).
#pragma once

#include <atomic>
#include <string>

class C_CANDLLProtocol;

class C_Dll_Error_Msgs {
 public:
  explicit C_Dll_Error_Msgs(C_CANDLLProtocol *const opc_Protocol) : mpc_Protocol(opc_Protocol) {}

  void SetEnabled(const bool oq_Enabled) { mq_Enabled.store(oq_Enabled, std::memory_order_relaxed); }
  bool GetEnabled() const { return mq_Enabled.load(std::memory_order_relaxed); }
  void SetProtocolWriter(C_CANDLLProtocol *const opc_Protocol) {
    mpc_Protocol.store(opc_Protocol, std::memory_order_release);
  }

  // Shows the box (when enabled), then hands "Additional log message: " + text to the writer.
  void Show(const std::string &orc_Text, const std::string &orc_Caption, unsigned int ou32_Flags) const;
  // As Show, but nobody waits for the box (a transport thread that must not block a close or
  // an unload): the line first, then the box on its own.
  void ShowDetached(const std::string &orc_Text, const std::string &orc_Caption, unsigned int ou32_Flags) const;
  // The protocol-file line alone, for a report whose box nobody is left to answer.
  void Log(const std::string &orc_Text) const;

 private:
  std::atomic<bool> mq_Enabled{true};
  std::atomic<C_CANDLLProtocol *> mpc_Protocol;
};
