// Libraries loaded by name at run time, and their entry points found by name.
#pragma once

#include <string>

namespace zelplat {

// One loaded library, unloaded when the object goes.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary &&other) noexcept;
  DynamicLibrary &operator=(DynamicLibrary &&other) noexcept;
  DynamicLibrary(const DynamicLibrary &) = delete;
  DynamicLibrary &operator=(const DynamicLibrary &) = delete;

  // Loads the library as LoadLibraryA does: a name with a folder part from there (a name in
  // Windows form works on Linux too), a bare name from the system's places for libraries (Linux:
  // those of dlopen). A library loaded before is unloaded first. False, with the system's reason
  // in error when one is given, when it cannot be loaded.
  bool Load(const std::string &name, std::string *error = nullptr);
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }

  // The entry point of that name, or null.
  void *Find(const char *name) const;
  template <typename F>
  F Find(const char *name) const {
    return reinterpret_cast<F>(Find(name));
  }

 private:
  void *handle_ = nullptr;
};

}  // namespace zelplat
