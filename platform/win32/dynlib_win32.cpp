/*
 * Wraps the system loader behind DynamicLibrary, which holds one module handle at a time. Load
 * opens a library and can describe why it failed, Find looks up an exported symbol in it, and
 * Unload frees it; a failed Load leaves no handle.
 */
#include <windows.h>

#include "zelplat/dynlib.h"

namespace zelplat {

bool DynamicLibrary::Load(const std::string &name, std::string *error) {
  // Any library already held is freed first, so the object never leaks a handle when reused, even
  // if this load fails.
  Unload();
  std::string path = name;
  for (char &c : path) {
    if (c == '/') c = '\\';  // the loader takes backslashes only
  }
  handle_ = reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
  if (handle_ == nullptr) {
    if (error != nullptr) {
      const DWORD code = GetLastError();
      char text[512] = {0};
      const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                          text, sizeof(text) - 1u, nullptr);
      // FormatMessageA returns 0 for an unknown code, giving an empty reason and just "error N";
      // otherwise the trailing line break the system text carries is trimmed below.
      std::string reason(text, length);
      while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
        reason.pop_back();
      }
      *error = "error " + std::to_string(code) + (reason.empty() ? std::string() : ": " + reason);
    }
    return false;
  }
  return true;
}

void DynamicLibrary::Unload() {
  if (handle_ != nullptr) {
    (void)FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
  }
}

void *DynamicLibrary::Find(const char *name) const {
  if (handle_ == nullptr || name == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace zelplat
