// The binding's system loader: the platform's library loading (LoadLibraryA, GetProcAddress,
// FreeLibrary; on Linux there is no cpcwin.dll to find, so an opening fails with the loading
// error, and tests serve their own library through CPCLib_SetLoader).
#include "CPCLib.h"
#include "zelplat/dynlib.h"
#include "zelplat/sysinfo.h"

namespace {

class C_SystemLoader final : public I_CPCLibLoader {
 public:
  void *Load(const char *fileName) override {
    auto *library = new zelplat::DynamicLibrary;
    if (!library->Load(fileName)) {
      delete library;
      return nullptr;
    }
    return library;
  }
  void *FindEntry(void *library, const char *name) override {
    return static_cast<zelplat::DynamicLibrary *>(library)->Find(name);
  }
  void Release(void *library) override { delete static_cast<zelplat::DynamicLibrary *>(library); }
};

}  // namespace

I_CPCLibLoader &CPCLib_SystemLoader() {
  static C_SystemLoader loader;
  return loader;
}

std::uint32_t CPCLib_CurrentProcessId() { return zelplat::CurrentProcessId(); }
