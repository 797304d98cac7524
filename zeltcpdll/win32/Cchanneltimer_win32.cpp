// Windows back end of the channel timer: a message-only window of the owner thread. The timer
// runs with SetTimer on that window; requests from other threads are posted to it.
#include <windows.h>

#include <mutex>

#include "Cchanneltimer.h"

struct C_ChannelTimer::T_Impl {
  C_ChannelTimer::PR_Callback pr_Callback = nullptr;
  void *pv_Argument = nullptr;
  DWORD u32_OwnerThread = 0;
  HWND pc_Window = nullptr;
  bool q_Enabled = false;  // guarded by the registry lock
};

namespace {
using T_Impl = C_ChannelTimer::T_Impl;

constexpr UINT_PTR hu32_TIMER_ID = 1U;
constexpr UINT hu32_MSG_SET = WM_APP + 17U;  // wParam: enabled, lParam: interval ms
const char *const hpcn_CLASS = "ZelTcpChannelTimerWindow";

// Held while a callback runs and while a timer is created, changed or destroyed.
std::recursive_mutex &RegistryLock() {
  static std::recursive_mutex hc_Lock;
  return hc_Lock;
}

HINSTANCE OwnModule() {
  HMODULE pc_Module = nullptr;
  (void)GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&RegistryLock), &pc_Module);
  return pc_Module;
}

LRESULT CALLBACK TimerWindowProc(HWND opc_Window, UINT ou32_Message, WPARAM ou32_WParam, LPARAM os32_LParam) {
  if (ou32_Message == WM_TIMER && ou32_WParam == hu32_TIMER_ID) {
    try {
      const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
      T_Impl *const pt_Timer = reinterpret_cast<T_Impl *>(GetWindowLongPtrA(opc_Window, GWLP_USERDATA));
      if ((pt_Timer != nullptr) && pt_Timer->q_Enabled) {
        pt_Timer->pr_Callback(pt_Timer->pv_Argument);
      }
    } catch (...) {
    }
    return 0;
  }
  if (ou32_Message == hu32_MSG_SET) {
    if (ou32_WParam != 0U) {
      (void)SetTimer(opc_Window, hu32_TIMER_ID, static_cast<UINT>(os32_LParam), nullptr);
    } else {
      (void)KillTimer(opc_Window, hu32_TIMER_ID);
    }
    return 0;
  }
  return DefWindowProcA(opc_Window, ou32_Message, ou32_WParam, os32_LParam);
}

HWND CreateTimerWindow(T_Impl *const opt_Timer) {
  WNDCLASSA t_Class{};
  t_Class.lpfnWndProc = &TimerWindowProc;
  t_Class.hInstance = OwnModule();
  t_Class.lpszClassName = hpcn_CLASS;
  (void)RegisterClassA(&t_Class);  // fails harmlessly when already registered
  HWND const pc_Window =
      CreateWindowExA(0, hpcn_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, t_Class.hInstance, nullptr);
  if (pc_Window != nullptr) {
    (void)SetWindowLongPtrA(pc_Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(opt_Timer));
  }
  return pc_Window;
}
}  // namespace

C_ChannelTimer::C_ChannelTimer(const PR_Callback opr_Callback, void *const opv_Argument) : mpt_Impl(new T_Impl) {
  mpt_Impl->pr_Callback = opr_Callback;
  mpt_Impl->pv_Argument = opv_Argument;
  mpt_Impl->u32_OwnerThread = GetCurrentThreadId();
  mpt_Impl->pc_Window = CreateTimerWindow(mpt_Impl);
}

C_ChannelTimer::~C_ChannelTimer() {
  HWND const pc_Window = mpt_Impl->pc_Window;
  {
    const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
    mpt_Impl->q_Enabled = false;
    if (pc_Window != nullptr) {
      (void)SetWindowLongPtrA(pc_Window, GWLP_USERDATA, 0);
    }
  }
  if (pc_Window != nullptr) {
    if (GetCurrentThreadId() == mpt_Impl->u32_OwnerThread) {
      (void)KillTimer(pc_Window, hu32_TIMER_ID);
      (void)DestroyWindow(pc_Window);
      (void)UnregisterClassA(hpcn_CLASS, OwnModule());
    } else {
      // Not our thread: hand the window over to the system's procedure, which lets the owner
      // close it; no tick can reach our code any more.
      (void)SetWindowLongPtrA(pc_Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
      (void)PostMessageA(pc_Window, WM_CLOSE, 0, 0);
    }
  }
  delete mpt_Impl;
}

void C_ChannelTimer::SetEnabled(const bool oq_Enabled, const uint32_t ou32_IntervalMs) {
  const bool q_Run = oq_Enabled && (ou32_IntervalMs != 0U);
  {
    const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
    mpt_Impl->q_Enabled = q_Run;
  }
  if (mpt_Impl->pc_Window == nullptr) {
    return;
  }
  if (GetCurrentThreadId() == mpt_Impl->u32_OwnerThread) {
    if (q_Run) {
      (void)SetTimer(mpt_Impl->pc_Window, hu32_TIMER_ID, ou32_IntervalMs, nullptr);
    } else {
      (void)KillTimer(mpt_Impl->pc_Window, hu32_TIMER_ID);
    }
  } else {
    (void)PostMessageA(mpt_Impl->pc_Window, hu32_MSG_SET, q_Run ? 1U : 0U, static_cast<LPARAM>(ou32_IntervalMs));
  }
}

bool C_ChannelTimer::GetEnabled() const {
  const std::lock_guard<std::recursive_mutex> c_Guard(RegistryLock());
  return mpt_Impl->q_Enabled;
}
