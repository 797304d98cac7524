#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "../thread_backend.h"
#include "startgate_win32.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this module

// Design Notes
// - A thread begins in a start stub: a few bytes of code in a page of its own, outside this
//   module. The stub claims the thread's record (pending -> running) and only then jumps into the
//   module's start; a thread whose record was called off first (pending -> cancelled) runs the
//   stub alone and ends. Windows runs a new thread only once it has the loader lock, so a thread
//   made while an unload holds it may get to run after this module is gone: called off, it runs
//   no code of ours. The record and the page stay for it (a few bytes, only then).
// - A thread leaves this module by a jump into the system's SetEvent, on its own event: once
//   that event is set, the thread runs no code of ours any more, though it may not end before
//   the loader lock is released (an unload holds it). So letting a thread go waits for that
//   event or the thread's end, whichever comes first, never for an end that cannot come.
// - The creator waits, with a bound, until its thread runs, and one start of the process runs at
//   a time (see startgate_win32.h); the wait ends at once when thread starts close, and a thread
//   that did not run within it is called off and the start fails.
// - Without the stub (its page could not be made executable) a thread begins in this module,
//   which makes the same claim; calling off then works alike while the module stays.

namespace zelplat::detail {

namespace {
enum : LONG { kPending = 0, kRunning = 1, kCancelled = 2 };
}  // namespace

struct SystemThread {
  // Read by the start stub and the start: these first, in this order.
  void (*start)();                            // where the stub jumps to: ThreadStart
  volatile LONG claim;                        // kPending, kRunning, kCancelled
  HANDLE(WINAPI *run)(SystemThread *thread);  // the body's run; returns `left`
  decltype(&SetEvent) set_event;              // the way out of this module
  HANDLE handle;
  void (*entry)(void *);
  void *arg;
  HANDLE started;        // set by the thread once it runs; null when it could not be made
  volatile LONG owners;  // of `started`: the creator and the thread; the second one closes it
  HANDLE left;           // set by the system once the thread has left this module; may be null
};
static_assert(offsetof(SystemThread, start) == 0, "the stub jumps through the first field");
static_assert(offsetof(SystemThread, claim) == sizeof(void *), "the stub claims the second field");
static_assert(offsetof(SystemThread, run) == 2 * sizeof(void *), "the start calls the third field");
static_assert(offsetof(SystemThread, set_event) == 3 * sizeof(void *), "the start leaves through the fourth field");

namespace {
// The stub: claim the record, then jump to its start with the same stack and argument; else
// return 0. One argument, the record: in ecx/rcx after loading it.
#if defined(__x86_64__)
const unsigned char kStubCode[] = {
    0x31, 0xC0,                    // xor eax, eax              ; expected: pending
    0xBA, 0x01, 0x00, 0x00, 0x00,  // mov edx, 1                ; running
    0xF0, 0x0F, 0xB1, 0x51, 0x08,  // lock cmpxchg [rcx+8], edx
    0x75, 0x02,                    // jne called_off
    0xFF, 0x21,                    // jmp qword ptr [rcx]
    0x31, 0xC0,                    // called_off: xor eax, eax
    0xC3,                          // ret
};
#elif defined(__i386__)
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
#error "the start stub and the start exist for x86 and x64"
#endif
}  // namespace
}  // namespace zelplat::detail

// The start, entered with the stack and the argument of a thread's start routine: calls the
// record's run, then jumps into the system's SetEvent on the event that run returned, so that
// SetEvent returns where this start would have (into the system's thread start, which ends the
// thread). ClaimingStart is the start of a thread made without the stub: the stub's claim first.
extern "C" void ZelplatThreadStart();
extern "C" void ZelplatClaimingThreadStart();
#if defined(__x86_64__)
asm(R"(
    .text
    .p2align 4
    .globl ZelplatThreadStart
    .def ZelplatThreadStart; .scl 2; .type 32; .endef
    .seh_proc ZelplatThreadStart
ZelplatThreadStart:
    push %rbx
    .seh_pushreg %rbx
    sub $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    mov %rcx, %rbx
    call *16(%rbx)
    mov %rax, %rcx
    mov 24(%rbx), %rax
    add $32, %rsp
    pop %rbx
    jmp *%rax
    .seh_endproc

    .p2align 4
    .globl ZelplatClaimingThreadStart
    .def ZelplatClaimingThreadStart; .scl 2; .type 32; .endef
ZelplatClaimingThreadStart:
    xor %eax, %eax
    mov $1, %edx
    lock cmpxchg %edx, 8(%rcx)
    jne 1f
    jmp ZelplatThreadStart
1:  xor %eax, %eax
    ret
)");
#elif defined(__i386__)
asm(R"(
    .text
    .p2align 4
    .globl _ZelplatThreadStart
    .def _ZelplatThreadStart; .scl 2; .type 32; .endef
_ZelplatThreadStart:
    push %ebx
    mov 8(%esp), %ebx
    push %ebx
    call *8(%ebx)
    mov 12(%ebx), %ecx
    pop %ebx
    mov %eax, 4(%esp)
    jmp *%ecx

    .p2align 4
    .globl _ZelplatClaimingThreadStart
    .def _ZelplatClaimingThreadStart; .scl 2; .type 32; .endef
_ZelplatClaimingThreadStart:
    mov 4(%esp), %ecx
    xor %eax, %eax
    mov $1, %edx
    lock cmpxchg %edx, 4(%ecx)
    jne 1f
    jmp _ZelplatThreadStart
1:  xor %eax, %eax
    ret $4
)");
#endif

namespace zelplat::detail {
namespace {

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

class StartStub {
 public:
  StartStub() {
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
    return reinterpret_cast<LPTHREAD_START_ROUTINE>(
        (page_ != nullptr) ? page_ : reinterpret_cast<void *>(&ZelplatClaimingThreadStart));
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

// An unload of this module has begun (thread starts were closed): a thread of ours that ends
// from now on may end after the module has gone. Never cleared: the module goes.
std::atomic<bool> g_unload_begun{false};

// The calling thread's state of this module's runtime (its thread-local objects, the threads
// runtime's record of it with its handles) goes, as the module's thread callbacks let it go when
// a thread ends. A thread that ends after the module has gone is not told to the module: so
// during an unload our threads let go of it before they leave, and the unloading thread when
// the module goes. Letting go twice is harmless: the system calls the callbacks again when a
// thread ends. Not otherwise: outside an unload the system does it, under its loader lock, and a
// thread that the end of the process stops must not be stopped inside the runtime's locks.
// (The image's headers are read past the first one, which is all that the linker's name covers.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
const IMAGE_NT_HEADERS &ThisImage() {
  return *reinterpret_cast<const IMAGE_NT_HEADERS *>(reinterpret_cast<const unsigned char *>(&__ImageBase) +
                                                     __ImageBase.e_lfanew);
}

void DetachCallingThread() {
  auto *const base = reinterpret_cast<unsigned char *>(&__ImageBase);
  const IMAGE_DATA_DIRECTORY &tls = ThisImage().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  if (tls.VirtualAddress == 0) {
    return;
  }
  const auto *const directory = reinterpret_cast<const IMAGE_TLS_DIRECTORY *>(base + tls.VirtualAddress);
  for (auto *callback = reinterpret_cast<PIMAGE_TLS_CALLBACK *>(directory->AddressOfCallBacks);
       (callback != nullptr) && (*callback != nullptr); ++callback) {
    (*callback)(base, DLL_THREAD_DETACH, nullptr);
  }
}
#pragma GCC diagnostic pop

// Made before every other object of this module, so that it goes after them all: the unloading
// thread of a library that is unloaded (not at the end of the process, and not in a program).
struct UnloadingThreadDetached {
  UnloadingThreadDetached() = default;
  UnloadingThreadDetached(const UnloadingThreadDetached &) = delete;
  UnloadingThreadDetached &operator=(const UnloadingThreadDetached &) = delete;
  ~UnloadingThreadDetached() {
    if (g_unload_begun.load() && ((ThisImage().FileHeader.Characteristics & IMAGE_FILE_DLL) != 0)) {
      DetachCallingThread();
    }
  }
};
__attribute__((init_priority(101))) const UnloadingThreadDetached g_unloading_thread_detached;

// The thread's run, once claimed: the body, then the event that the start sets on its way out.
HANDLE WINAPI Run(SystemThread *thread) {
  InterlockedDecrement(&g_unclaimed);
  if (thread->started != nullptr) {
    SetEvent(thread->started);
    LetGoOfStarted(thread);
  }
  thread->entry(thread->arg);
  if (g_unload_begun.load()) {
    DetachCallingThread();
  }
  return thread->left;
}

// Calls off a thread whose claim nobody has made yet. The thread may still run the stub (or the
// claiming start) later: its record stays for it.
bool CallOff(SystemThread *thread) {
  return InterlockedCompareExchange(&thread->claim, kCancelled, kPending) == kPending;
}

void CloseIfMade(HANDLE handle) {
  if (handle != nullptr) {
    CloseHandle(handle);
  }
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
  auto *thread = new SystemThread{&ZelplatThreadStart,
                                  kPending,
                                  &Run,
                                  &SetEvent,
                                  nullptr,
                                  entry,
                                  arg,
                                  CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                  0,
                                  CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // The thread reads only the first fields, its entry, its argument and its events.
  InterlockedIncrement(&g_unclaimed);
  const HANDLE handle = CreateThread(nullptr, 0, start, thread, 0, nullptr);
  if (handle == nullptr) {
    InterlockedDecrement(&g_unclaimed);
    CloseIfMade(thread->started);
    CloseIfMade(thread->left);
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
      CloseIfMade(thread->left);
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
  CloseIfMade(thread->left);
  CloseHandle(thread->handle);
  return true;
}

bool ReleaseSystemThread(SystemThread *thread, std::chrono::steady_clock::time_point deadline) {
  // The body has returned: the thread has left this module once it has set `left` on its way out,
  // or once it has ended (outside the loader lock it ends at once; inside it, during an unload,
  // not before the lock is released, and `left` tells).
  const HANDLE waits[2] = {thread->handle, thread->left};
  const DWORD count = (thread->left != nullptr) ? 2 : 1;
  const auto left_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const DWORD timeout = static_cast<DWORD>(std::clamp<long long>(left_ms.count(), 0, 0x7FFFFFFF));
  const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, timeout);
  if ((woke != WAIT_OBJECT_0) && (woke != WAIT_OBJECT_0 + 1)) {
    return false;  // still in this module: the record and its events stay for it
  }
  CloseHandle(thread->handle);
  CloseIfMade(thread->left);
  delete thread;
  return true;
}

void ThreadStartsChanged(bool closed) {
  if (closed) {
    g_unload_begun.store(true);
  }
  const HANDLE event = StartsClosedEvent();
  if (event != nullptr) {
    (void)(closed ? SetEvent(event) : ResetEvent(event));
  }
}

}  // namespace zelplat::detail
