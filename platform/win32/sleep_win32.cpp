#include <windows.h>

#include "../sleep_backend.h"
#include "zelplat/sleep.h"

namespace zelplat {
namespace {
// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 on); older systems refuse the flag.
constexpr DWORD kHighResolutionTimer = 0x00000002;
}  // namespace

void SleepMs(std::uint32_t milliseconds) { Sleep(milliseconds); }

void detail::SystemSleepUs(std::uint32_t microseconds) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timer == nullptr) {
    Sleep(0);
    return;
  }
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(microseconds) * 10;  // relative, in 100 ns
  if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    // Bounded in case the timer never fires: its own time plus the coarse tick.
    (void)WaitForSingleObject(timer, static_cast<DWORD>(microseconds / 1000 + 20));
  } else {
    Sleep(0);
  }
  CloseHandle(timer);
}

}  // namespace zelplat
