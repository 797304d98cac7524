// Windows only: the process's loader lock, held by the calling thread while the object lives.
// No new thread runs before it is released (as while a library is being unloaded), and the
// holder must not wait for a thread to start or to end meanwhile.
#pragma once

#include <windows.h>

namespace zeltest {

class LoaderLockHeld {
 public:
  LoaderLockHeld() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    lock_ = reinterpret_cast<Lock>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "LdrLockLoaderLock")));
    unlock_ = reinterpret_cast<Unlock>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
    held_ = (lock_ != nullptr) && (unlock_ != nullptr) && (lock_(0, nullptr, &cookie_) == 0);
  }
  ~LoaderLockHeld() { Release(); }
  LoaderLockHeld(const LoaderLockHeld &) = delete;
  LoaderLockHeld &operator=(const LoaderLockHeld &) = delete;

  bool Held() const { return held_; }
  void Release() {
    if (held_) {
      (void)unlock_(0, cookie_);
      held_ = false;
    }
  }

 private:
  using Lock = LONG(WINAPI *)(ULONG, ULONG *, ULONG_PTR *);
  using Unlock = LONG(WINAPI *)(ULONG, ULONG_PTR);
  Lock lock_ = nullptr;
  Unlock unlock_ = nullptr;
  ULONG_PTR cookie_ = 0;
  bool held_ = false;
};

}  // namespace zeltest
