// The calling thread's window-message timers and one step of its message pump, apart from
// the platform. Windows: thread timers of SetTimer without a window, fired by dispatching
// WM_TIMER. Linux: emulated per thread; a timer that is due fires when its thread pumps.
// Internal to the library: nothing here is exported.
#pragma once

#include <cstdint>


namespace ZELTGL {
namespace tglmsg {

// The timer procedure: window (none), message (WM_TIMER), identifier, tick count. The
// Windows back end calls it from a timer procedure of the platform's calling convention.
using PR_TimerProc = std::uint32_t (*)(void *, std::uint32_t, std::uintptr_t, std::uint32_t);

// Starts a thread timer of the calling thread; its identifier, 0 when refused.
std::uint32_t StartThreadTimer(std::uint32_t intervalMs, PR_TimerProc proc);
// Stops a timer of the calling thread; false when there is none with that identifier.
bool StopThreadTimer(std::uint32_t identifier);
// Handles at most one pending message of the calling thread, without waiting; a quit
// message is posted again so that the thread's own loop still sees it.
void HandleOneMessage();
// Makes StartThreadTimer refuse every timer while set (tests of the failure path).
void RefuseTimersForTesting(bool refuse);

}  // namespace tglmsg
}  // namespace ZELTGL
