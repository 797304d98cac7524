// Suspends the calling thread.
#pragma once

#include <cstdint>

namespace zelplat {

// Sleeps for the milliseconds; 0 gives up the rest of the time slice.
void SleepMs(std::uint32_t milliseconds);

// A pause shorter than a millisecond: sleeps at least the microseconds, plus what the system
// adds to round its timer (Linux: its timer slack, about 50 us). Where no timer that fine can
// be had (an old Windows), it only gives up the rest of the time slice.
void SleepUs(std::uint32_t microseconds);

}  // namespace zelplat
