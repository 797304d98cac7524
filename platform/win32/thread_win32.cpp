#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "../thread_backend.h"
#include "startgate_win32.h"

// Design Notes
// - A thread begins in a start stub: a few bytes of code in a page of its own, outside this
//   module. The stub claims the thread's record (pending -> running) and only then jumps into the
//   module's trampoline; a thread whose record was called off first (pending -> cancelled) runs
//   the stub alone and ends. Windows runs a new thread only once it has the loader lock, so a
//   thread made while an unload holds it may get to run after this module is gone: called off,
//   it runs no code of ours. The record and the page stay for it (a few bytes, only then).
// - The creator waits, with a bound, until its thread runs, and one start of the process runs at
//   a time (see startgate_win32.h); the wait ends at once when thread starts close, and a thread
//   that did not run within it is called off and the start fails.
// - Without the stub (its page could not be made executable) a thread begins in the trampoline
//   itself, which makes the same claim; calling off then works alike while the module stays.

namespace zelplat::detail {

namespace {
enum : LONG { kPending = 0, kRunning = 1, kCancelled = 2 };
}  // namespace

struct SystemThread {
  // Read by the start stub: these two first, in this order.
  LPTHREAD_START_ROUTINE trampoline;
  volatile LONG claim;
  HANDLE handle;
  void (*entry)(void *);
  void *arg;
  HANDLE started;        // set by the thread once it runs; null when it could not be made
  volatile LONG owners;  // of `started`: the creator and the thread; the second one closes it
};
static_assert(offsetof(SystemThread, trampoline) == 0, "the stub jumps through the first field");
static_assert(offsetof(SystemThread, claim) == sizeof(void *), "the stub claims the second field");

namespace {
// The stub: claim the record, then jump to its trampoline with the same stack and argument;
// else return 0. One argument, the record: in ecx/rcx after loading it.
#if defined(_M_X64) || defined(__x86_64__)
const unsigned char kStubCode[] = {
    0x31, 0xC0,                    // xor eax, eax              ; expected: pending
    0xBA, 0x01, 0x00, 0x00, 0x00,  // mov edx, 1                ; running
    0xF0, 0x0F, 0xB1, 0x51, 0x08,  // lock cmpxchg [rcx+8], edx
    0x75, 0x02,                    // jne called_off
    0xFF, 0x21,                    // jmp qword ptr [rcx]
    0x31, 0xC0,                    // called_off: xor eax, eax
    0xC3,                          // ret
};
#elif defined(_M_IX86) || defined(__i386__)
const unsigned char kStubCode[] = {
    0x8B, 0x4C, 0x24, 0x04,        // mov ecx, [esp+4]          ; the record (stdcall)
    0x31, 0xC0,                    // xor eax, eax              ; expected: pending
    0xBA, 0x01, 0x00, 0x00, 0x00,  // mov edx, 1                ; running
    0xF0, 0x0F, 0xB1, 0x51, 0x04,  // lock cmpxchg [ecx+4], edx
    0x75, 0x02,                    // jne called_off
    0xFF, 0x21,                    // jmp dword ptr [ecx]
    0x31, 0xC0,                    // called_off: xor eax, eax
    0xC2, 0x04, 0x00,              // ret 4
};
#else
#define ZELPLAT_NO_START_STUB
#endif

// The runtime binds some of the system functions of its timed waits by name at their first
// use in this module, which waits for the loader lock: the first timed wait of one of our
// threads during an unload would wait for the unloading thread. Bound here, at the load.
const bool g_timed_waits_bound = [] {
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock<std::mutex> guard(lock);
  (void)never.wait_for(guard, std::chrono::milliseconds(0));
  return true;
}();

// Threads made whose claim nobody has made yet, or that were called off: while any exist, the
// stub's page stays when the module goes.
volatile LONG g_unclaimed = 0;

DWORD WINAPI Trampoline(LPVOID raw);

// The claim that the stub makes, for a thread made without it.
DWORD WINAPI ClaimingTrampoline(LPVOID raw) {
  auto *thread = static_cast<SystemThread *>(raw);
  if (InterlockedCompareExchange(&thread->claim, kRunning, kPending) != kPending) {
    return 0;
  }
  return Trampoline(raw);
}

class StartStub {
 public:
  StartStub() {
#ifndef ZELPLAT_NO_START_STUB
    void *page = VirtualAlloc(nullptr, sizeof kStubCode, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page == nullptr) {
      return;
    }
    std::memcpy(page, kStubCode, sizeof kStubCode);
    DWORD old_protect = 0;
    if (VirtualProtect(page, sizeof kStubCode, PAGE_EXECUTE_READ, &old_protect) == FALSE) {
      (void)VirtualFree(page, 0, MEM_RELEASE);
      return;
    }
    (void)FlushInstructionCache(GetCurrentProcess(), page, sizeof kStubCode);
    page_ = page;
#endif
  }
  ~StartStub() {
    // The module goes: the page goes with it unless a thread may still run it.
    if ((page_ != nullptr) && (InterlockedCompareExchange(&g_unclaimed, 0, 0) == 0)) {
      (void)VirtualFree(page_, 0, MEM_RELEASE);
    }
  }
  StartStub(const StartStub &) = delete;
  StartStub &operator=(const StartStub &) = delete;

  // Where a new thread begins.
  LPTHREAD_START_ROUTINE Start() const {
    return (page_ != nullptr) ? reinterpret_cast<LPTHREAD_START_ROUTINE>(page_) : &ClaimingTrampoline;
  }

 private:
  void *page_ = nullptr;
};

const StartStub &TheStub() {
  static const StartStub stub;
  return stub;
}

void LetGoOfStarted(SystemThread *thread) {
  if (InterlockedIncrement(&thread->owners) == 2) {
    CloseHandle(thread->started);
  }
}

DWORD WINAPI Trampoline(LPVOID raw) {
  auto *thread = static_cast<SystemThread *>(raw);
  InterlockedDecrement(&g_unclaimed);
  if (thread->started != nullptr) {
    SetEvent(thread->started);
    LetGoOfStarted(thread);
  }
  thread->entry(thread->arg);
  return 0;
}

// Calls off a thread whose claim nobody has made yet. The thread may still run the stub (or the
// claiming trampoline) later: its record stays for it.
bool CallOff(SystemThread *thread) {
  return InterlockedCompareExchange(&thread->claim, kCancelled, kPending) == kPending;
}
}  // namespace

SystemThread *StartSystemThread(void (*entry)(void *), void *arg) {
  (void)g_timed_waits_bound;
  // One thread of the process starting at a time, and each start returns once its thread runs.
  const StartGate gate;
  if (!gate.Held()) {
    return nullptr;
  }
  const LPTHREAD_START_ROUTINE start = TheStub().Start();
  const HANDLE closed = StartsClosedEvent();
  auto *thread =
      new SystemThread{&Trampoline, kPending, nullptr, entry, arg, CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
  // The thread reads only the first fields, its entry, its argument and the start event.
  InterlockedIncrement(&g_unclaimed);
  const HANDLE handle = CreateThread(nullptr, 0, start, thread, 0, nullptr);
  if (handle == nullptr) {
    InterlockedDecrement(&g_unclaimed);
    if (thread->started != nullptr) {
      CloseHandle(thread->started);
    }
    delete thread;
    return nullptr;
  }
  thread->handle = handle;
  if (thread->started != nullptr) {
    const HANDLE waits[2] = {thread->started, closed};
    const DWORD count = (closed != nullptr) ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, kStartBoundMs);
    if ((woke != WAIT_OBJECT_0) && CallOff(thread)) {
      // Not running within the bound, or starts closed meanwhile: it never will run ours.
      CloseHandle(thread->started);
      CloseHandle(handle);
      return nullptr;
    }
    LetGoOfStarted(thread);
  }
  return thread;
}

bool CancelSystemThread(SystemThread *thread) {
  if (!CallOff(thread)) {
    return false;
  }
  CloseHandle(thread->handle);
  return true;
}

void ReleaseSystemThread(SystemThread *thread) {
  // The body has returned. Outside the loader lock the system thread ends at once; inside it
  // (a library unload) it cannot end before the lock is released, so the wait is short.
  WaitForSingleObject(thread->handle, 50);
  CloseHandle(thread->handle);
  delete thread;
}

void ThreadStartsChanged(bool closed) {
  const HANDLE event = StartsClosedEvent();
  if (event != nullptr) {
    (void)(closed ? SetEvent(event) : ResetEvent(event));
  }
}

}  // namespace zelplat::detail
