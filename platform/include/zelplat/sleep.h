// Suspends the calling thread.
#pragma once

namespace zelplat {

// Sleeps for the milliseconds; 0 gives up the rest of the time slice.
void SleepMs(unsigned long milliseconds);

}  // namespace zelplat
