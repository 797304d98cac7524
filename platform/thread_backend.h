#pragma once
#include <chrono>
// The system side of zelplat::Thread, one back end per platform.

namespace zelplat::detail {

struct SystemThread;

// Starts entry(arg) on a new system thread; null when the system refuses, or when the thread
// could not be confirmed and was called off (it then never runs entry).
SystemThread *StartSystemThread(void (*entry)(void *), void *arg);

// Calls off a thread that has not begun entry: true when it never will (the handle is then
// gone with it); false when entry has begun or the back end cannot tell, and the caller waits.
bool CancelSystemThread(SystemThread *thread);

// Called once the body has returned: lets the system thread go and frees the handle, once the
// thread runs no code of this module any more (it may not have ended yet), waiting for that up to
// the deadline. False when the thread had not got that far by then: the handle stays, for a
// later call.
bool ReleaseSystemThread(SystemThread *thread, std::chrono::steady_clock::time_point deadline);

// Thread starts were closed or opened again (see zelplat::CloseThreadStarts): a start that
// waits for its thread gives up once they close.
void ThreadStartsChanged(bool closed);

}  // namespace zelplat::detail
