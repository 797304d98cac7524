/*
 * Supplies the binding's system loader as one function-local static object that loads, looks up
 * entry points in and frees DLLs through the Win32 library calls, and gives the current process
 * id.
 */
#include <windows.h>

#include "../CPCLib.h"

namespace {

class C_SystemLoader final : public I_CPCLibLoader {
 public:
  void *Load(const char *fileName) override { return reinterpret_cast<void *>(LoadLibraryA(fileName)); }
  void *FindEntry(void *library, const char *name) override {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
  }
  void Release(void *library) override { FreeLibrary(static_cast<HMODULE>(library)); }
};

}  // namespace

I_CPCLibLoader &CPCLib_SystemLoader() {
  static C_SystemLoader loader;
  return loader;
}

std::uint32_t CPCLib_CurrentProcessId() {
  return GetCurrentProcessId();
}
