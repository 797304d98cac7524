/*
 * Backs the glue layer's lock with a recursive pthread mutex built in storage the caller provides;
 * Init comes first and Destroy last.
 */
#include <pthread.h>

#include "Tgllock.h"
#include "Tgltasks.h"

namespace ZELTGL {
namespace tgllock {

static_assert(sizeof(pthread_mutex_t) <= TGL_CRITICAL_SECTION_SIZE, "lock storage too small");
static_assert(alignof(pthread_mutex_t) <= alignof(void *), "lock storage misaligned");

void Init(void *storage) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Recursive, so a thread holding the lock can Enter again, needing one Leave per Enter.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(static_cast<pthread_mutex_t *>(storage), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void Destroy(void *storage) { pthread_mutex_destroy(static_cast<pthread_mutex_t *>(storage)); }
void Enter(void *storage) { pthread_mutex_lock(static_cast<pthread_mutex_t *>(storage)); }
void Leave(void *storage) { pthread_mutex_unlock(static_cast<pthread_mutex_t *>(storage)); }

}  // namespace tgllock
}  // namespace ZELTGL
