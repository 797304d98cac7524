#include <windows.h>

#include "../thread_backend.h"

namespace zelplat::detail {

struct SystemThread {
  HANDLE handle;
  void (*entry)(void *);
  void *arg;
};

namespace {
DWORD WINAPI Trampoline(LPVOID raw) {
  auto *thread = static_cast<SystemThread *>(raw);
  thread->entry(thread->arg);
  return 0;
}
}  // namespace

SystemThread *StartSystemThread(void (*entry)(void *), void *arg) {
  auto *thread = new SystemThread{nullptr, entry, arg};
  // Created suspended so that the handle is stored before the thread can read the record.
  thread->handle = CreateThread(nullptr, 0, &Trampoline, thread, CREATE_SUSPENDED, nullptr);
  if (thread->handle == nullptr) {
    delete thread;
    return nullptr;
  }
  ResumeThread(thread->handle);
  return thread;
}

void ReleaseSystemThread(SystemThread *thread) {
  // The body has returned. Outside the loader lock the system thread ends at once; inside it
  // (a library unload) it cannot end before the lock is released, so the wait is short.
  WaitForSingleObject(thread->handle, 50);
  CloseHandle(thread->handle);
  delete thread;
}

}  // namespace zelplat::detail
