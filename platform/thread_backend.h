#pragma once
// The system side of zelplat::Thread, one back end per platform.

namespace zelplat::detail {

struct SystemThread;

// Starts entry(arg) on a new system thread; null when the system refuses.
SystemThread *StartSystemThread(void (*entry)(void *), void *arg);

// Called once the body has returned: lets the system thread go (joins it where that cannot
// block for long, else detaches it) and frees the handle.
void ReleaseSystemThread(SystemThread *thread);

}  // namespace zelplat::detail
