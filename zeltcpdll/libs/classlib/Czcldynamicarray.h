// ZCLDynamicArray: a resizable array of values, numbered from 0, with position checks on
// Delete and Insert that throw a pointer to a constant message text.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ZELCL {

template <typename T>
class ZCLDynamicArray {
 public:
  ZCLDynamicArray() = default;
  ZCLDynamicArray(const ZCLDynamicArray &other) = default;
  ZCLDynamicArray(ZCLDynamicArray &&other) noexcept = default;
  ZCLDynamicArray &operator=(const ZCLDynamicArray &other) = default;
  ZCLDynamicArray &operator=(ZCLDynamicArray &&other) noexcept = default;
  virtual ~ZCLDynamicArray() = default;

  std::int32_t Length() const { return static_cast<std::int32_t>(mc_Items.size()); }

  // New elements are value-initialised (0 for numbers and pointers).
  void SetLength(std::int32_t length) {
    const std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0u;
    if (wanted != mc_Items.size()) {
      mc_Items.resize(wanted);
    }
  }

  void Grow(std::int32_t count) { SetLength(Length() + count); }

  // Length - 1, but 0 for an empty array.
  std::int32_t HighIndex() const { return mc_Items.empty() ? 0 : Length() - 1; }

  // No range test: the index must lie in 0 to Length - 1.
  T &operator[](std::int32_t index) { return mc_Items[static_cast<std::size_t>(index)]; }
  const T &operator[](std::int32_t index) const { return mc_Items[static_cast<std::size_t>(index)]; }

  void Delete(std::int32_t index) {
    if (index < 0 || index >= Length()) {
      throw "ZCLDynamicArray::Delete at Invalid Position !";
    }
    mc_Items.erase(mc_Items.begin() + index);
  }

  // Inserts in front of element index; index Length appends.
  void Insert(std::int32_t index, const T &value) {
    if (index < 0 || index > Length()) {
      throw "ZCLDynamicArray::Insert at Invalid Position !";
    }
    mc_Items.insert(mc_Items.begin() + index, value);
  }

 private:
  std::vector<T> mc_Items;
};

}  // namespace ZELCL
