// Clocks of the glue layer, read from the high-resolution performance counter.
#pragma once

#include <cstdint>

#include "Zclexport.h"

namespace ZELTGL {

// Microseconds counted by the performance counter; 0 when the system has none.
ZCL_EXPORT std::uint64_t TGL_GetTickCountUS();
// Milliseconds counted by the performance counter, cut to 32 bits; 0 when the system has none.
ZCL_EXPORT std::uint32_t TGL_GetTickCount();
// Busy-waits until the n-th boundary of the 100-microsecond grid after the call
// (n = microseconds / 100); below 100 microseconds it returns at once.
ZCL_EXPORT void TGL_DelayUs(unsigned long microseconds);
// Suspends the calling thread.
ZCL_EXPORT void TGL_Sleep(unsigned long milliseconds);

}  // namespace ZELTGL
