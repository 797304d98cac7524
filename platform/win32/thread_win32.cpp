#include <windows.h>

#include "../thread_backend.h"

namespace zelplat::detail {

namespace {
// How long a start waits for the new thread to run (see StartSystemThread).
constexpr DWORD kStartBoundMs = 5000;
}  // namespace

struct SystemThread {
  HANDLE handle;
  void (*entry)(void *);
  void *arg;
  HANDLE started;        // set by the thread once it runs; null when it could not be made
  volatile LONG owners;  // of `started`: the creator and the thread; the second one closes it
};

namespace {
void LetGoOfStarted(SystemThread *thread) {
  if (InterlockedIncrement(&thread->owners) == 2) {
    CloseHandle(thread->started);
  }
}

DWORD WINAPI Trampoline(LPVOID raw) {
  auto *thread = static_cast<SystemThread *>(raw);
  if (thread->started != nullptr) {
    SetEvent(thread->started);
    LetGoOfStarted(thread);
  }
  thread->entry(thread->arg);
  return 0;
}
}  // namespace

SystemThread *StartSystemThread(void (*entry)(void *), void *arg) {
  auto *thread = new SystemThread{nullptr, entry, arg, CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
  // The thread reads only its entry, its argument and the start event, never the handle.
  const HANDLE handle = CreateThread(nullptr, 0, &Trampoline, thread, 0, nullptr);
  if (handle == nullptr) {
    if (thread->started != nullptr) {
      CloseHandle(thread->started);
    }
    delete thread;
    return nullptr;
  }
  thread->handle = handle;
  // One thread starting at a time: under Wine in an emulated 32-bit process, a thread made
  // while the one before was still starting now and then never ran, or took the process down.
  // On Windows the wait lasts as long as a thread takes to start.
  if (thread->started != nullptr) {
    (void)WaitForSingleObject(thread->started, kStartBoundMs);
    LetGoOfStarted(thread);
  }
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
