#include "startgate_win32.h"

#include <cwchar>

namespace zelplat::detail {

HANDLE StartsClosedEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

StartGate::StartGate() {
  // One name per process; the mutex lives while a start holds or waits for it.
  wchar_t name[64];
  (void)std::swprintf(name, sizeof name / sizeof name[0], L"zelplat-thread-start-%lu",
                      static_cast<unsigned long>(GetCurrentProcessId()));
  mutex_ = CreateMutexW(nullptr, FALSE, name);
  if (mutex_ == nullptr) {
    return;
  }
  const HANDLE closed = StartsClosedEvent();
  const HANDLE waits[2] = {mutex_, closed};
  const DWORD count = (closed != nullptr) ? 2 : 1;
  const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, kStartBoundMs);
  // Abandoned: its holder ended while it held it; the gate is ours now all the same.
  held_ = (woke == WAIT_OBJECT_0) || (woke == WAIT_ABANDONED_0);
}

StartGate::~StartGate() {
  if (held_) {
    (void)ReleaseMutex(mutex_);
  }
  if (mutex_ != nullptr) {
    (void)CloseHandle(mutex_);
  }
}

void AwaitSystemStart(HANDLE done) {
  const HANDLE closed = StartsClosedEvent();
  const HANDLE waits[2] = {done, closed};
  const DWORD count = (closed != nullptr) ? 2 : 1;
  (void)WaitForMultipleObjects(count, waits, FALSE, kSystemStartSettleMs);
}

}  // namespace zelplat::detail
