#include <windows.h>

#include <cstring>
#include <string>

#include "../msgbox_backend.h"

namespace zelplat::detail {
namespace {
// A detached box runs on a thread that begins in the system's own box function: no code of this
// module runs in it, and making it needs nothing that waits for the loader lock, so a library's
// thread may show one while the library's unload runs. The box may outlive this module, so the
// user interface library stays loaded for the process (pinned when this module was loaded).
// Bound when this module is loaded: pinning a library and finding a function by name wait for
// the loader lock, which an unload holds while one of our threads may want to show such a box.
const LPTHREAD_START_ROUTINE g_box_thread_start = [] {
  HMODULE user32 = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"user32.dll", &user32) == FALSE) {
    return static_cast<LPTHREAD_START_ROUTINE>(nullptr);
  }
  // MessageBoxIndirectA takes one pointer and returns an int, in the thread procedure's way.
  return reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "MessageBoxIndirectA")));
}();
}  // namespace

int ShowNativeMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  return MessageBoxA(GetFocus(), text.c_str(), caption.c_str(), flags);
}

void ShowNativeMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags) {
  // Without a thread of its own the box is not shown: shown here it would keep the caller
  // waiting, which is what the caller asked not to be.
  const LPTHREAD_START_ROUTINE start = g_box_thread_start;
  if (start == nullptr) {
    return;
  }
  // The box's record and its texts, in one block that is the box's for good: nobody of ours is
  // left to free it when the box closes (a few bytes a box; such boxes wait for the user).
  const std::size_t size = sizeof(MSGBOXPARAMSA) + text.size() + 1 + caption.size() + 1;
  void *block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (block == nullptr) {
    return;
  }
  auto *params = static_cast<MSGBOXPARAMSA *>(block);
  char *const text_copy = static_cast<char *>(block) + sizeof(MSGBOXPARAMSA);
  char *const caption_copy = text_copy + text.size() + 1;
  std::memcpy(text_copy, text.c_str(), text.size() + 1);
  std::memcpy(caption_copy, caption.c_str(), caption.size() + 1);
  params->cbSize = sizeof(MSGBOXPARAMSA);
  params->lpszText = text_copy;
  params->lpszCaption = caption_copy;
  params->dwStyle = flags;
  const HANDLE thread = CreateThread(nullptr, 0, start, params, 0, nullptr);
  if (thread == nullptr) {
    (void)HeapFree(GetProcessHeap(), 0, block);
    return;
  }
  (void)CloseHandle(thread);
}

}  // namespace zelplat::detail
