#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "../msgbox_backend.h"
#include "startgate_win32.h"

namespace zelplat::detail {
namespace {
// A detached box runs on a thread that runs the system's own box function (after a few bytes of
// its start, see BoxStart): no code of this module runs in it, and making it needs nothing that waits for the loader lock, so a library's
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

// The head of a box's block. The box's thread begins in a few bytes outside this module that
// mark it running and then jump to the box function with the parameters behind the mark, so
// that the start can wait until its thread runs (see startgate_win32.h).
struct BoxStart {
  LPTHREAD_START_ROUTINE show;
  volatile LONG running;
  MSGBOXPARAMSA params;
};
static_assert(offsetof(BoxStart, show) == 0, "the stub jumps through the first field");
static_assert(offsetof(BoxStart, running) == sizeof(void *), "the stub marks the second field");
static_assert(offsetof(BoxStart, params) == 2 * sizeof(void *), "the stub passes the third field");

#if defined(_M_X64) || defined(__x86_64__)
const unsigned char kBoxStubCode[] = {
    0xC7, 0x41, 0x08, 0x01, 0x00, 0x00, 0x00,  // mov dword ptr [rcx+8], 1  ; running
    0x48, 0x89, 0xC8,                          // mov rax, rcx
    0x48, 0x8D, 0x48, 0x10,                    // lea rcx, [rax+16]         ; the parameters
    0xFF, 0x20,                                // jmp qword ptr [rax]
};
#elif defined(_M_IX86) || defined(__i386__)
const unsigned char kBoxStubCode[] = {
    0x8B, 0x4C, 0x24, 0x04,                    // mov ecx, [esp+4]          ; the block (stdcall)
    0xC7, 0x41, 0x04, 0x01, 0x00, 0x00, 0x00,  // mov dword ptr [ecx+4], 1  ; running
    0x8D, 0x41, 0x08,                          // lea eax, [ecx+8]          ; the parameters
    0x89, 0x44, 0x24, 0x04,                    // mov [esp+4], eax
    0xFF, 0x21,                                // jmp dword ptr [ecx]
};
#else
#define ZELPLAT_NO_BOX_STUB
#endif

// Box threads made that were not seen running: while any exist, the stub's page stays when the
// module goes.
volatile LONG g_unseen_boxes = 0;

class BoxStub {
 public:
  BoxStub() {
#ifndef ZELPLAT_NO_BOX_STUB
    void *page = VirtualAlloc(nullptr, sizeof kBoxStubCode, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page == nullptr) {
      return;
    }
    std::memcpy(page, kBoxStubCode, sizeof kBoxStubCode);
    DWORD old_protect = 0;
    if (VirtualProtect(page, sizeof kBoxStubCode, PAGE_EXECUTE_READ, &old_protect) == FALSE) {
      (void)VirtualFree(page, 0, MEM_RELEASE);
      return;
    }
    (void)FlushInstructionCache(GetCurrentProcess(), page, sizeof kBoxStubCode);
    page_ = page;
#endif
  }
  ~BoxStub() {
    if ((page_ != nullptr) && (InterlockedCompareExchange(&g_unseen_boxes, 0, 0) == 0)) {
      (void)VirtualFree(page_, 0, MEM_RELEASE);
    }
  }
  BoxStub(const BoxStub &) = delete;
  BoxStub &operator=(const BoxStub &) = delete;

  LPTHREAD_START_ROUTINE Start() const { return reinterpret_cast<LPTHREAD_START_ROUTINE>(page_); }

 private:
  void *page_ = nullptr;
};

// Made at the load, with the box function: a box shown during the unload makes nothing.
const BoxStub g_box_stub;

// Waits until the box's thread runs, up to the start's bound or until this module's starts
// close (an unload: the thread may be waiting for the loader lock it holds).
bool AwaitRunning(const BoxStart &start) {
  const HANDLE closed = StartsClosedEvent();
  const DWORD begun = GetTickCount();
  while (InterlockedCompareExchange(const_cast<volatile LONG *>(&start.running), 0, 0) == 0) {
    if (GetTickCount() - begun >= kStartBoundMs) {
      return false;
    }
    if (closed == nullptr) {
      Sleep(1);
    } else if (WaitForSingleObject(closed, 1) == WAIT_OBJECT_0) {
      return false;
    }
  }
  return true;
}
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
  const std::size_t size = sizeof(BoxStart) + text.size() + 1 + caption.size() + 1;
  void *block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (block == nullptr) {
    return;
  }
  auto *box = static_cast<BoxStart *>(block);
  char *const text_copy = static_cast<char *>(block) + sizeof(BoxStart);
  char *const caption_copy = text_copy + text.size() + 1;
  std::memcpy(text_copy, text.c_str(), text.size() + 1);
  std::memcpy(caption_copy, caption.c_str(), caption.size() + 1);
  box->show = start;
  box->params.cbSize = sizeof(MSGBOXPARAMSA);
  box->params.lpszText = text_copy;
  box->params.lpszCaption = caption_copy;
  box->params.dwStyle = flags;
  // One start of the process at a time (see startgate_win32.h). Without the gate (starts
  // closed meanwhile, or its bound passed) the box is shown all the same.
  const StartGate gate;
  const LPTHREAD_START_ROUTINE stub = g_box_stub.Start();
  if (stub != nullptr) {
    InterlockedIncrement(&g_unseen_boxes);
  }
  const HANDLE thread = (stub != nullptr) ? CreateThread(nullptr, 0, stub, box, 0, nullptr)
                                          : CreateThread(nullptr, 0, start, &box->params, 0, nullptr);
  if (thread == nullptr) {
    if (stub != nullptr) {
      InterlockedDecrement(&g_unseen_boxes);
    }
    (void)HeapFree(GetProcessHeap(), 0, block);
    return;
  }
  (void)CloseHandle(thread);
  if ((stub != nullptr) && AwaitRunning(*box)) {
    InterlockedDecrement(&g_unseen_boxes);
  }
}

}  // namespace zelplat::detail
