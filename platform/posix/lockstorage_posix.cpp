/*
 * Keeps a recursive pthread mutex in storage supplied by the caller; InitLock comes before the
 * other calls and DestroyLock after them.
 */
#include <pthread.h>

#include "zelplat/lockstorage.h"

namespace zelplat {

// These compile-time checks make sure the opaque storage can hold the mutex and is aligned for it.
static_assert(sizeof(pthread_mutex_t) <= kLockStorageSize, "lock storage too small");
static_assert(alignof(pthread_mutex_t) <= alignof(void *), "lock storage misaligned");

void InitLock(void *storage) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // The same thread may enter again and must leave once for each enter.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(static_cast<pthread_mutex_t *>(storage), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void DestroyLock(void *storage) { pthread_mutex_destroy(static_cast<pthread_mutex_t *>(storage)); }
void EnterLock(void *storage) { pthread_mutex_lock(static_cast<pthread_mutex_t *>(storage)); }
void LeaveLock(void *storage) { pthread_mutex_unlock(static_cast<pthread_mutex_t *>(storage)); }

}  // namespace zelplat
