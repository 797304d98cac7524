// Windows thread timers: SetTimer without a window for SetThreadTimer, a message-only window of
// the owner thread for each ThreadTimer; both fire in the owner's message dispatch.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "zelplat/msgpump.h"
#include "zelplat/win32dialog.h"

namespace zelplat {

namespace {

// A timer of SetThreadTimer: the system's identifiers repeat between threads (Wine hands every
// thread the same ones), so an entry is found by thread and identifier.
struct Entry {
  DWORD thread;
  std::uint32_t id;
  ThreadTimerProc proc;
  void *context;
};

struct Registry {
  std::mutex lock;
  std::vector<Entry> entries;  // guarded by lock
  // Held while a ThreadTimer's callback runs and while one is changed or destroyed.
  std::recursive_mutex timer_lock;
};

// Made on first use (a library's entry may start a timer before the statics of this file are
// made) and never destroyed (timers may still be stopped while the statics go); it holds no
// memory while it has no timers.
Registry &TheRegistry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry *const registry = new (storage) Registry;
  return *registry;
}

std::atomic<bool> g_refuse{false};

std::vector<Entry>::iterator Find(DWORD thread, std::uint32_t id) {
  std::vector<Entry> &entries = TheRegistry().entries;
  return std::find_if(entries.begin(), entries.end(),
                      [thread, id](const Entry &e) { return e.thread == thread && e.id == id; });
}

VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR identifier, DWORD) {
  ThreadTimerProc proc = nullptr;
  void *context = nullptr;
  {
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto it = Find(GetCurrentThreadId(), static_cast<std::uint32_t>(identifier));
    if (it == registry.entries.end()) return;
    proc = it->proc;
    context = it->context;
  }
  // Outside the lock: the procedure may start and stop timers.
  proc(context, static_cast<std::uint32_t>(identifier));
}

}  // namespace

std::uint32_t SetThreadTimer(std::uint32_t interval_ms, ThreadTimerProc proc, void *context) {
  if (g_refuse.load() || proc == nullptr) return 0;
  const std::uint32_t id = static_cast<std::uint32_t>(SetTimer(nullptr, 0, interval_ms, &TimerProc));
  if (id == 0) return 0;
  Registry &registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const auto it = Find(GetCurrentThreadId(), id);
  if (it != registry.entries.end()) registry.entries.erase(it);
  registry.entries.push_back(Entry{GetCurrentThreadId(), id, proc, context});
  return id;
}

bool KillThreadTimer(std::uint32_t timer_id) {
  {
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto it = Find(GetCurrentThreadId(), timer_id);
    if (it != registry.entries.end()) registry.entries.erase(it);
    if (registry.entries.empty()) std::vector<Entry>().swap(registry.entries);
  }
  return KillTimer(nullptr, timer_id) != 0;
}

void HandleOneThreadMessage() {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) == 0) return;
  if (message.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(message.wParam));
    return;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void HandleThreadMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void RefuseThreadTimersForTesting(bool refuse) { g_refuse.store(refuse); }

// ---- ThreadTimer: the timer runs with SetTimer on a message-only window of the owner thread;
// requests from other threads are posted to that window.

struct ThreadTimer::Impl {
  Callback callback = nullptr;
  void *argument = nullptr;
  DWORD owner_thread = 0;
  HWND window = nullptr;
  bool enabled = false;  // guarded by the timer lock
};

namespace {

constexpr UINT_PTR kTimerId = 1u;
constexpr UINT kSetMessage = WM_APP + 17u;  // wParam: enabled, lParam: interval ms
const char *const kWindowClass = "ZelThreadTimerWindow";

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kTimerId) {
    try {
      const std::lock_guard<std::recursive_mutex> guard(TheRegistry().timer_lock);
      ThreadTimer::Impl *const impl = reinterpret_cast<ThreadTimer::Impl *>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (impl != nullptr && impl->enabled) {
        impl->callback(impl->argument);
      }
    } catch (...) {
    }
    return 0;
  }
  if (message == kSetMessage) {
    if (wparam != 0u) {
      (void)SetTimer(window, kTimerId, static_cast<UINT>(lparam), nullptr);
    } else {
      (void)KillTimer(window, kTimerId);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND CreateTimerWindow(ThreadTimer::Impl *impl) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = &TimerWindowProc;
  window_class.hInstance = OwnModule();
  window_class.lpszClassName = kWindowClass;
  (void)RegisterClassA(&window_class);  // fails harmlessly when already registered
  HWND const window =
      CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
  if (window != nullptr) {
    (void)SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
  }
  return window;
}

}  // namespace

ThreadTimer::ThreadTimer(Callback callback, void *argument) : impl_(new Impl) {
  impl_->callback = callback;
  impl_->argument = argument;
  impl_->owner_thread = GetCurrentThreadId();
  impl_->window = CreateTimerWindow(impl_);
}

ThreadTimer::~ThreadTimer() {
  HWND const window = impl_->window;
  {
    const std::lock_guard<std::recursive_mutex> guard(TheRegistry().timer_lock);
    impl_->enabled = false;
    if (window != nullptr) {
      (void)SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    }
  }
  if (window != nullptr) {
    if (GetCurrentThreadId() == impl_->owner_thread) {
      (void)KillTimer(window, kTimerId);
      (void)DestroyWindow(window);
      (void)UnregisterClassA(kWindowClass, OwnModule());
    } else {
      // Not our thread: hand the window over to the system's procedure, which lets the owner
      // close it; no tick can reach our code any more.
      (void)SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
      (void)PostMessageA(window, WM_CLOSE, 0, 0);
    }
  }
  delete impl_;
}

void ThreadTimer::SetEnabled(bool enabled, std::uint32_t interval_ms) {
  const bool run = enabled && interval_ms != 0u;
  {
    const std::lock_guard<std::recursive_mutex> guard(TheRegistry().timer_lock);
    impl_->enabled = run;
  }
  if (impl_->window == nullptr) {
    return;
  }
  if (GetCurrentThreadId() == impl_->owner_thread) {
    if (run) {
      (void)SetTimer(impl_->window, kTimerId, interval_ms, nullptr);
    } else {
      (void)KillTimer(impl_->window, kTimerId);
    }
  } else {
    (void)PostMessageA(impl_->window, kSetMessage, run ? 1u : 0u, static_cast<LPARAM>(interval_ms));
  }
}

bool ThreadTimer::GetEnabled() const {
  const std::lock_guard<std::recursive_mutex> guard(TheRegistry().timer_lock);
  return impl_->enabled;
}

}  // namespace zelplat
