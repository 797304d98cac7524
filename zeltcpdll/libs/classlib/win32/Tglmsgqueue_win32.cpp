/*
 * Starts and stops window-less thread timers and pumps at most one queued message per call. Every
 * timer goes through one fixed callback that forwards to the most recently registered procedure,
 * and a test switch makes every timer start fail with 0.
 */
#include <windows.h>

#include <atomic>

#include "Tglmsgqueue.h"

namespace ZELTGL {
namespace tglmsg {

namespace {

std::atomic<bool> gq_Refuse{false};
std::atomic<PR_TimerProc> gpr_Proc{nullptr};  // one user: the timer class

VOID CALLBACK TimerProc(HWND window, UINT message, UINT_PTR identifier, DWORD time) {
  const PR_TimerProc proc = gpr_Proc.load();
  if (proc != nullptr) proc(window, message, identifier, time);
}

}  // namespace

std::uint32_t StartThreadTimer(std::uint32_t intervalMs, PR_TimerProc proc) {
  if (gq_Refuse.load()) return 0;
  if (proc == nullptr) return 0;
  // The procedure is stored before SetTimer, so the callback never finds it null for this timer; a
  // later start replaces it for every running timer.
  gpr_Proc.store(proc);
  return static_cast<std::uint32_t>(SetTimer(nullptr, 0, intervalMs, &TimerProc));
}

bool StopThreadTimer(std::uint32_t identifier) { return KillTimer(nullptr, identifier) != 0; }

void HandleOneMessage() {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) == 0) return;
  if (message.message == WM_QUIT) {
    // A quit request taken off the queue is posted again, so an outer message loop still sees it.
    PostQuitMessage(static_cast<int>(message.wParam));
    return;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void RefuseTimersForTesting(bool refuse) { gq_Refuse.store(refuse); }

}  // namespace tglmsg
}  // namespace ZELTGL
