#include <windows.h>

#include <memory>
#include <string>

#include "../msgbox_backend.h"

namespace zelplat::detail {
namespace {
struct T_DetachedBox {
  std::string text;
  std::string caption;
  unsigned flags = 0;
  HMODULE module = nullptr;  // the reference this thread holds
};

DWORD WINAPI DetachedBoxThread(LPVOID raw) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<T_DetachedBox> box(static_cast<T_DetachedBox *>(raw));
    module = box->module;
    (void)MessageBoxA(nullptr, box->text.c_str(), box->caption.c_str(), box->flags);
  }
  // Drops our reference and ends the thread without returning into code that may be gone.
  FreeLibraryAndExitThread(module, 0);
}
}  // namespace

int ShowNativeMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  return MessageBoxA(GetFocus(), text.c_str(), caption.c_str(), flags);
}

void ShowNativeMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags) {
  // Without the module held or a thread of its own the box is not shown: shown here it would
  // keep the caller waiting, which is what the caller asked not to be.
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&DetachedBoxThread),
                         &module) == FALSE) {
    return;
  }
  auto *box = new T_DetachedBox{text, caption, flags, module};
  HANDLE thread = CreateThread(nullptr, 0, &DetachedBoxThread, box, 0, nullptr);
  if (thread == nullptr) {
    delete box;
    (void)FreeLibrary(module);
    return;
  }
  (void)CloseHandle(thread);
}

}  // namespace zelplat::detail
