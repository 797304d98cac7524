// A COM interface pointer held by an object, and the few COM shapes Quorvel uses.
#pragma once

#include <cstdint>
#include <string>

#if defined(__i386__)
#define QV_COMCALL __attribute__((stdcall))
#else
#define QV_COMCALL
#endif

namespace quorvel {

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (hex digits of either case) to a GUID.
bool GuidFromString(const std::string &text, Guid &guid);

// Layout of IUnknown.
struct ComUnknown {
  virtual std::int32_t QV_COMCALL QueryInterface(const Guid &iid, void **object) = 0;
  virtual std::uint32_t QV_COMCALL AddRef() = 0;
  virtual std::uint32_t QV_COMCALL Release() = 0;

 protected:
  ~ComUnknown() = default;
};

// Owns one reference of an interface pointer and releases it when it goes away.
class ComObject {
 public:
  ComObject() = default;
  explicit ComObject(ComUnknown *takeOver) : mHandle(takeOver) {}
  ComObject(const ComObject &other) : mHandle(other.mHandle) {
    if (mHandle != nullptr) {
      mHandle->AddRef();
    }
  }
  ComObject &operator=(const ComObject &) = delete;
  virtual ~ComObject() { Release(); }

  ComUnknown *Handle() const { return mHandle; }
  void AddRef() {
    if (mHandle != nullptr) {
      mHandle->AddRef();
    }
  }
  // Gives up the held reference.
  void Release() {
    if (mHandle != nullptr) {
      ComUnknown *h = mHandle;
      mHandle = nullptr;
      h->Release();
    }
  }

 protected:
  void TakeOver(ComUnknown *handle) {
    Release();
    mHandle = handle;
  }

 private:
  ComUnknown *mHandle = nullptr;
};

}  // namespace quorvel
