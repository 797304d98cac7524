/*
 * Backs the platform's opaque lock storage with one critical section. The checks keep the storage
 * exactly that size and aligned enough; InitLock must come first and DestroyLock last.
 */
#include <windows.h>

#include "zelplat/lockstorage.h"

namespace zelplat {

static_assert(sizeof(CRITICAL_SECTION) == kLockStorageSize, "lock storage is one critical section");
static_assert(alignof(CRITICAL_SECTION) <= alignof(void *), "lock storage misaligned");

void InitLock(void *storage) { InitializeCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }
void DestroyLock(void *storage) { DeleteCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }
void EnterLock(void *storage) { EnterCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }
void LeaveLock(void *storage) { LeaveCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }

}  // namespace zelplat
