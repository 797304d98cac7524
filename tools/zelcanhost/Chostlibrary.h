// The driver library as a host program sees it: loaded by file name, exports found by their
// plain names, and the message dispatch of the loading thread that drives the library's timers
// (Windows: the thread's window messages; Linux: the library's ZEL_HandleThreadMessages(), when
// it has one). Everything runs in the one thread that loaded the library.
#pragma once

#include <cstdint>
#include <string>

#include "zelplat/dynlib.h"

class C_HostLibrary {
 public:
  // Loads the library; a bare file name is taken from the current folder. False with the
  // system's reason.
  bool Load(const std::string &orc_Path, std::string &orc_Error);
  // Unloads it (no-op when not loaded).
  void Unload();
  // The export of that plain name, or nullptr.
  void *Symbol(const char *opcn_Name) const;
  // Dispatches the messages waiting for the calling thread; returns at once.
  void DispatchMessages();

  // Sleeps the calling thread.
  static void SleepMs(std::uint32_t ou32_Ms);

 private:
  zelplat::DynamicLibrary mc_Library;
  void (*mpr_Pump)(void) = nullptr;
};
