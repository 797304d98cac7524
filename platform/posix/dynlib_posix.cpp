/*
 * Loads a shared library with dlopen, binding every symbol at load and keeping them local, and
 * looks symbols up with dlsym; a null handle means nothing is loaded.
 */
#include <dlfcn.h>

#include "zelplat/dynlib.h"
#include "zelplat/windirs.h"

namespace zelplat {

bool DynamicLibrary::Load(const std::string &name, std::string *error) {
  // A library already held is closed first, so a failed Load leaves none loaded.
  Unload();
  handle_ = ::dlopen(NativePath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    if (error != nullptr) {
      const char *reason = ::dlerror();
      *error = reason != nullptr ? reason : "unknown reason";
    }
    return false;
  }
  return true;
}

void DynamicLibrary::Unload() {
  if (handle_ != nullptr) {
    (void)::dlclose(handle_);
    handle_ = nullptr;
  }
}

void *DynamicLibrary::Find(const char *name) const {
  return handle_ != nullptr && name != nullptr ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace zelplat
