// The platform layer's own starts under the 32-bit Wine, each through its few bytes outside the
// module:
// - A thread start made while the loader lock is held: its thread cannot run before the lock is
//   released, so the start fails at its bound and the thread is called off. Once the lock is
//   released the thread runs the start stub's called-off path alone (nothing of ours) and ends
//   with its 0, and the process goes on: a later start runs its body.
// - A detached box: its thread shows the box, which is found, read and answered as a user would.
// Prints one line per failed check and a summary; exits 0 when every check passed.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "zelplat/msgbox.h"
#include "zelplat/thread.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/loaderlock.h"

namespace {

int g_checks = 0;
int g_failures = 0;

void Check(bool ok, const std::string &what) {
  ++g_checks;
  if (!ok) {
    ++g_failures;
    std::printf("FAIL: %s\n", what.c_str());
  }
}

std::vector<DWORD> ThreadsOfThisProcess() {
  std::vector<DWORD> ids;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more != FALSE; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::atomic<int> runs{0};
  const std::vector<DWORD> before = ThreadsOfThisProcess();
  HANDLE called_off = nullptr;  // the system thread of the start that failed
  {
    zeltest::LoaderLockHeld lock;
    Check(lock.Held(), "the loader lock could not be taken");
    if (lock.Held()) {
      zelplat::Thread late([&](zelplat::Thread &) { ++runs; });
      const DWORD begun = GetTickCount();
      Check(!late.Resume(), "a start under the loader lock succeeded");
      const DWORD waited = GetTickCount() - begun;
      Check(waited >= 4000, "the start gave up after " + std::to_string(waited) + " ms, before its bound");
      Check(late.Join(0), "the called-off thread is waited for");
      std::vector<DWORD> added;
      for (DWORD id : ThreadsOfThisProcess()) {
        if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
      }
      Check(added.size() == 1, "threads made by the start: " + std::to_string(added.size()));
      if (added.size() == 1) called_off = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, added[0]);
      lock.Release();
    }
  }
  // The called-off thread gets the loader lock now, runs the stub alone and ends with its 0.
  Check(called_off != nullptr, "the called-off thread could not be opened");
  if (called_off != nullptr) {
    Check(WaitForSingleObject(called_off, 20000) == WAIT_OBJECT_0,
          "the called-off thread did not end within 20 s of the lock's release");
    DWORD code = 1;
    Check(GetExitCodeThread(called_off, &code) != FALSE && code == 0,
          "the called-off thread ended with " + std::to_string(code));
    CloseHandle(called_off);
  }
  Check(runs.load() == 0, "the called-off thread ran its body");
  zelplat::Thread after([&](zelplat::Thread &) { ++runs; });
  Check(after.Resume(), "a start after the lock's release failed");
  Check(after.Join(5000), "the later thread's body did not return");
  Check(runs.load() == 1, "the later thread ran its body " + std::to_string(runs.load()) + " times");

  zeltest::BoxWatcher boxes;
  zelplat::ShowMessageBoxDetached("shown on a thread of its own", "thread32_check", zelplat::kMbOk);
  Check(boxes.WaitFor("thread32_check: shown on a thread of its own", 60000), "the detached box did not show");
  Check(boxes.WaitClosed(20000), "the detached box did not close when answered");
  std::printf("%d checks, %d failed\n", g_checks, g_failures);
  return g_failures == 0 ? 0 : 1;
}
