// The clock arithmetic behind the TGL_ clock functions, on an injectable counter.
//
// Threads: TGL_GetTickCountUS is called from the host's threads and the driver's own threads.
// The factors are set up on first successful use and kept; they are atomics, each computed
// completely before it is stored, so a racing thread either repeats the same set-up or reads
// the finished factor. The one-time set-up of DelayUs runs under std::call_once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "zelplat/clock.h"

namespace ZELTGL {

class C_TGLClocks {
 public:
  explicit C_TGLClocks(const zelplat::CounterSource &counter);

  std::uint64_t GetTickCountUS();
  std::uint32_t GetTickCount();
  void DelayUs(unsigned long microseconds);

 private:
  static void ReportNoCounter();

  const zelplat::CounterSource &mc_Counter;
  std::atomic<std::int64_t> ms64_UsFrequency{0};  // for the microsecond clock; 0: not set up
  std::atomic<std::int64_t> ms64_Frequency{0};    // for the millisecond clock; 0: not set up
  std::once_flag mc_DelayOnce;
  std::int64_t ms64_TicksPer100Us = 0;  // written once under mc_DelayOnce
};

// The process-wide clocks on the system counter.
C_TGLClocks &TGL_SystemClocks();

}  // namespace ZELTGL
