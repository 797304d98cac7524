// A re-entrant lock kept in storage that the caller provides, for classes whose layout holds
// the system's lock itself.
#pragma once

#include <cstddef>

namespace zelplat {

// Bytes of the storage, aligned as a pointer: a Windows critical section (24 bytes in 32-bit
// builds, 40 in 64-bit ones), a POSIX recursive mutex (at most 40).
#if defined(_WIN32) && !defined(_WIN64)
constexpr std::size_t kLockStorageSize = 24;
#else
constexpr std::size_t kLockStorageSize = 40;
#endif

void InitLock(void *storage);
void DestroyLock(void *storage);
// Waits until no other thread holds the lock; the holder may enter again.
void EnterLock(void *storage);
// Once for each EnterLock.
void LeaveLock(void *storage);

}  // namespace zelplat
