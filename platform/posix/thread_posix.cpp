#include <pthread.h>

#include "../thread_backend.h"

namespace zelplat::detail {

struct SystemThread {
  pthread_t id;
  void (*entry)(void *);
  void *arg;
};

namespace {
void *Trampoline(void *raw) {
  auto *thread = static_cast<SystemThread *>(raw);
  thread->entry(thread->arg);
  return nullptr;
}
}  // namespace

SystemThread *StartSystemThread(void (*entry)(void *), void *arg) {
  auto *thread = new SystemThread{pthread_t{}, entry, arg};
  if (pthread_create(&thread->id, nullptr, &Trampoline, thread) != 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

// A thread made here always gets to run, soon: nothing to call off.
bool CancelSystemThread(SystemThread *) { return false; }

bool ReleaseSystemThread(SystemThread *thread, std::chrono::steady_clock::time_point) {
  // The body has returned: the thread is only leaving, so the join is short.
  pthread_join(thread->id, nullptr);
  delete thread;
  return true;
}

// No start waits for its thread here.
void ThreadStartsChanged(bool) {}

}  // namespace zelplat::detail
