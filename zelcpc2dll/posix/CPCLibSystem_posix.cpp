#include <unistd.h>

#include "../CPCLib.h"

namespace {

// There is no cpcwin.dll outside Windows: the system loader finds nothing, so an opening
// fails with the loading error. Tests serve their own library through CPCLib_SetLoader.
class C_SystemLoader final : public I_CPCLibLoader {
 public:
  void *Load(const char *) override { return nullptr; }
  void *FindEntry(void *, const char *) override { return nullptr; }
  void Release(void *) override {}
};

}  // namespace

I_CPCLibLoader &CPCLib_SystemLoader() {
  static C_SystemLoader loader;
  return loader;
}

std::uint32_t CPCLib_CurrentProcessId() {
  return static_cast<std::uint32_t>(::getpid());
}
