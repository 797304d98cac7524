#include "Chostlibrary.h"

#include "zelplat/msgpump.h"
#include "zelplat/sleep.h"
#include "zelplat/windirs.h"

bool C_HostLibrary::Load(const std::string &orc_Path, std::string &orc_Error) {
  Unload();
  // A file named on the command line: a bare name is the file in the current folder, not one
  // that the system's search for libraries would find.
  const std::string c_Path = zelplat::IsBareFileName(orc_Path) ? (".\\" + orc_Path) : orc_Path;
  if (!mc_Library.Load(c_Path, &orc_Error)) {
    return false;
  }
  mpr_Pump = mc_Library.Find<void (*)(void)>("ZEL_HandleThreadMessages");
  return true;
}

void C_HostLibrary::Unload() {
  mc_Library.Unload();
  mpr_Pump = nullptr;
}

void *C_HostLibrary::Symbol(const char *opcn_Name) const { return mc_Library.Find(opcn_Name); }

void C_HostLibrary::DispatchMessages() {
  zelplat::HandleThreadMessages();
  // Linux: the library's timers are in its own copy of the platform layer.
  if (mpr_Pump != nullptr) {
    mpr_Pump();
  }
}

void C_HostLibrary::SleepMs(std::uint32_t ou32_Ms) { zelplat::SleepMs(ou32_Ms); }
