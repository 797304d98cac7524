/*
 * Routes message boxes either to a hook set for the process or to the native box. One mutex guards
 * the hook. Each call copies the hook out under that lock and calls it after the lock is released.
 */
#include <mutex>

#include "msgbox_backend.h"
#include "zelplat/msgbox.h"

namespace zelplat {
namespace {
std::mutex g_hook_lock;
MessageBoxHook g_hook;

// The hook set in this process, if any.
MessageBoxHook CurrentHook() {
  std::lock_guard<std::mutex> lock(g_hook_lock);
  return g_hook;
}
}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_lock);
  // The old hook is handed back so the caller can put it back later.
  MessageBoxHook previous = std::move(g_hook);
  g_hook = std::move(hook);
  return previous;
}

int ShowMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  // The copy taken under the lock is used, so a hook replaced meanwhile does not affect this call.
  if (MessageBoxHook hook = CurrentHook()) {
    return hook(text, caption, flags);
  }
  return detail::ShowNativeMessageBox(text, caption, flags);
}

void ShowMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags) {
  if (MessageBoxHook hook = CurrentHook()) {
    // With a hook set, the detached form calls the hook in the calling thread and drops its
    // result.
    hook(text, caption, flags);
    return;
  }
  detail::ShowNativeMessageBoxDetached(text, caption, flags);
}

}  // namespace zelplat
