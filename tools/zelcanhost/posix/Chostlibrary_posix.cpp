// Linux back end of the host's library access: dlopen/dlsym and the library's pump function.
#include <dlfcn.h>
#include <time.h>

#include "Chostlibrary.h"

C_HostLibrary::~C_HostLibrary() { Unload(); }

bool C_HostLibrary::Load(const std::string &orc_Path, std::string &orc_Error) {
  Unload();
  // A name without a slash would be searched on the library path: take it from the current folder.
  const std::string c_Path = (orc_Path.find('/') == std::string::npos) ? ("./" + orc_Path) : orc_Path;
  mpv_Handle = dlopen(c_Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mpv_Handle == nullptr) {
    const char *const pcn_Reason = dlerror();
    orc_Error = (pcn_Reason != nullptr) ? pcn_Reason : "unknown reason";
    return false;
  }
  mpr_Pump = reinterpret_cast<void (*)(void)>(dlsym(mpv_Handle, "ZEL_HandleThreadMessages"));
  return true;
}

void C_HostLibrary::Unload() {
  if (mpv_Handle != nullptr) {
    (void)dlclose(mpv_Handle);
    mpv_Handle = nullptr;
    mpr_Pump = nullptr;
  }
}

void *C_HostLibrary::Symbol(const char *opcn_Name) const {
  return (mpv_Handle != nullptr) ? dlsym(mpv_Handle, opcn_Name) : nullptr;
}

void C_HostLibrary::DispatchMessages() {
  if (mpr_Pump != nullptr) {
    mpr_Pump();
  }
}

void C_HostLibrary::SleepMs(std::uint32_t ou32_Ms) {
  struct timespec t_Wait;
  t_Wait.tv_sec = static_cast<time_t>(ou32_Ms / 1000U);
  t_Wait.tv_nsec = static_cast<long>(ou32_Ms % 1000U) * 1000000L;
  while (nanosleep(&t_Wait, &t_Wait) != 0) {
  }
}

std::uint64_t C_HostLibrary::TickMs() {
  struct timespec t_Now;
  (void)clock_gettime(CLOCK_MONOTONIC, &t_Now);
  return (static_cast<std::uint64_t>(t_Now.tv_sec) * 1000U) + (static_cast<std::uint64_t>(t_Now.tv_nsec) / 1000000U);
}
