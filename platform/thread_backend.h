#pragma once
// The system side of zelplat::Thread, one back end per platform.

namespace zelplat::detail {

struct SystemThread;

// Starts entry(arg) on a new system thread; null when the system refuses, or when the thread
// could not be confirmed and was called off (it then never runs entry).
SystemThread *StartSystemThread(void (*entry)(void *), void *arg);

// Calls off a thread that has not begun entry: true when it never will (the handle is then
// gone with it); false when entry has begun or the back end cannot tell, and the caller waits.
bool CancelSystemThread(SystemThread *thread);

// Called once the body has returned: lets the system thread go (joins it where that cannot
// block for long, else detaches it) and frees the handle.
void ReleaseSystemThread(SystemThread *thread);

// Thread starts were closed or opened again (see zelplat::CloseThreadStarts): a start that
// waits for its thread gives up once they close.
void ThreadStartsChanged(bool closed);

}  // namespace zelplat::detail
