/*
 * Runs a Windows critical section in storage the caller provides, whose size and alignment the two
 * static checks pin down; Init must come before Enter and Leave, and Destroy only after the last
 * Leave.
 */
#include <windows.h>

#include "Tgllock.h"
#include "Tgltasks.h"

namespace ZELTGL {
namespace tgllock {

static_assert(sizeof(CRITICAL_SECTION) == TGL_CRITICAL_SECTION_SIZE, "lock storage is one critical section");
static_assert(alignof(CRITICAL_SECTION) <= alignof(void *), "lock storage misaligned");

void Init(void *storage) { InitializeCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }
void Destroy(void *storage) { DeleteCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }
void Enter(void *storage) { EnterCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }
void Leave(void *storage) { LeaveCriticalSection(static_cast<CRITICAL_SECTION *>(storage)); }

}  // namespace tgllock
}  // namespace ZELTGL
