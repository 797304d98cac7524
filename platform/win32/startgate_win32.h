// The process's one thread start at a time, shared by every module of ours in the process (each
// library's copy of the platform layer and the host's): a mutex named for the process.
//
// Under the 32-bit Wine in qemu's user-mode emulation, a thread finds its TEB through a GDT
// entry that each new thread sets for itself as it starts, and qemu keeps one GDT for the whole
// process: a thread still starting when the next one sets that entry runs on the next one's TEB
// (it never runs, or the process goes down). So a start holds the gate until its thread runs.
// On Windows the gate costs a few calls per start.
#pragma once

#include <windows.h>

#include <functional>

namespace zelplat::detail {

// How long a start waits for the gate, and then for its thread to run.
constexpr DWORD kStartBoundMs = 5000;

// Set while this module's thread starts are closed (see zelplat::CloseThreadStarts); null when
// it could not be made.
HANDLE StartsClosedEvent();

class StartGate {
 public:
  // Waits for the gate, up to kStartBoundMs or until this module's starts close. The name is
  // opened for this wait alone: no handle stays behind.
  StartGate();
  ~StartGate();
  StartGate(const StartGate &) = delete;
  StartGate &operator=(const StartGate &) = delete;

  bool Held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// For a start the system makes inside a call of ours (the asynchronous name look-up's thread),
// with the gate held across the call: that thread cannot tell us that it runs, so the gate stays
// held until done() says its work is done, kSystemStartSettleMs at most, or starts close.
constexpr DWORD kSystemStartSettleMs = 200;
void AwaitSystemStart(const std::function<bool()> &done);

}  // namespace zelplat::detail
