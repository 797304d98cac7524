/*
 * Only one DynamicLibrary owns a handle at a time: a move takes it and nulls the source, so just
 * the last owner unloads the library.
 */
#include <utility>

#include "zelplat/dynlib.h"

namespace zelplat {

DynamicLibrary::~DynamicLibrary() { Unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary &DynamicLibrary::operator=(DynamicLibrary &&other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

}  // namespace zelplat
