#include "startgate_win32.h"

#include <cwchar>

namespace zelplat::detail {

namespace {
// The event goes with the module.
class StartsClosed {
 public:
  StartsClosed() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~StartsClosed() {
    if (event_ != nullptr) {
      CloseHandle(event_);
    }
  }
  StartsClosed(const StartsClosed &) = delete;
  StartsClosed &operator=(const StartsClosed &) = delete;
  HANDLE Event() const { return event_; }

 private:
  HANDLE event_;
};
}  // namespace

HANDLE StartsClosedEvent() {
  static const StartsClosed closed;
  return closed.Event();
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

void AwaitSystemStart(const std::function<bool()> &done) {
  constexpr DWORD kAskEveryMs = 2;
  const HANDLE closed = StartsClosedEvent();
  for (DWORD waited = 0; (waited < kSystemStartSettleMs) && !done(); waited += kAskEveryMs) {
    if (closed == nullptr) {
      Sleep(kAskEveryMs);
    } else if (WaitForSingleObject(closed, kAskEveryMs) == WAIT_OBJECT_0) {
      return;
    }
  }
}

}  // namespace zelplat::detail
