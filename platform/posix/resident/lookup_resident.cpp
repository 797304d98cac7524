#include "lookup_resident.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>

// Design Notes
// - One detached thread per look-up runs getaddrinfo and then hands its answer over under the
//   look-up's lock: to the caller, who takes it in WaitLookup and frees the look-up, or, when the
//   caller has given the look-up up, to nobody: the thread frees the answer and the look-up.
// - Whoever comes second (the thread ending, or the caller giving up) frees the look-up; the
//   lock guards `done` and `abandoned`, which decide that.
// - Nothing here calls back into the code that started the look-up.

namespace zelplat::resident {

struct Lookup {
  explicit Lookup(const char *text) : name(text) {}
  std::string name;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;         // guarded by lock
  bool abandoned = false;    // guarded by lock
  int status = EAI_FAIL;     // guarded by lock
  addrinfo *list = nullptr;  // guarded by lock
};

namespace {
void *Run(void *raw) {
  auto *lookup = static_cast<Lookup *>(raw);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *list = nullptr;
  const int status = getaddrinfo(lookup->name.c_str(), nullptr, &hints, &list);
  bool abandoned = false;
  {
    std::lock_guard<std::mutex> guard(lookup->lock);
    abandoned = lookup->abandoned;
    lookup->done = true;
    lookup->status = status;
    lookup->list = list;
    lookup->ended.notify_all();
  }
  if (abandoned) {
    if (status == 0) {
      freeaddrinfo(list);
    }
    delete lookup;
  }
  return nullptr;
}
}  // namespace

Lookup *StartLookup(const char *name) {
  Lookup *lookup = new (std::nothrow) Lookup(name);
  if (lookup == nullptr) {
    return nullptr;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete lookup;
    return nullptr;
  }
  (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  const int created = pthread_create(&id, &attributes, &Run, lookup);
  (void)pthread_attr_destroy(&attributes);
  if (created != 0) {
    delete lookup;
    return nullptr;
  }
  return lookup;
}

bool WaitLookup(Lookup *lookup, std::uint32_t timeout_ms, int &status, addrinfo *&list) {
  {
    std::unique_lock<std::mutex> guard(lookup->lock);
    if (!lookup->ended.wait_for(guard, std::chrono::milliseconds(timeout_ms), [lookup] { return lookup->done; })) {
      return false;
    }
    status = lookup->status;
    list = lookup->list;
  }
  delete lookup;  // the thread has let go of it: it looks at nothing after `done`
  return true;
}

void AbandonLookup(Lookup *lookup) {
  {
    std::lock_guard<std::mutex> guard(lookup->lock);
    if (!lookup->done) {
      lookup->abandoned = true;
      return;
    }
  }
  if (lookup->status == 0) {
    freeaddrinfo(lookup->list);
  }
  delete lookup;
}

}  // namespace zelplat::resident
