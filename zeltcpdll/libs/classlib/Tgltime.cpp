#include "Tgltime.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Tgltimeclocks.h"
#include "zelplat/msgbox.h"
#include "zelplat/sleep.h"

namespace ZELTGL {

C_TGLClocks::C_TGLClocks(const zelplat::CounterSource &counter) : mc_Counter(counter) {}

void C_TGLClocks::ReportNoCounter() {
  // sic: the text is kept as written; peers, protocol-file readers or tests compare it
  zelplat::ShowMessageBox("System does not support multimedia timer !", "Error", zelplat::kMbOk);
}

std::uint64_t C_TGLClocks::GetTickCountUS() {
  std::int64_t frequency = ms64_UsFrequency.load(std::memory_order_acquire);
  if (frequency <= 0) {
    if (!mc_Counter.Frequency(frequency) || frequency <= 0) {
      ReportNoCounter();
      return 0;
    }
    ms64_UsFrequency.store(frequency, std::memory_order_release);
  }
  std::int64_t count = 0;
  if (!mc_Counter.Counter(count) || count <= 0) {
    return 0;
  }
  // count / (frequency / 10^6), truncated, in exact integer arithmetic: a factor of
  // frequency x 1e-6 in floating point can lose the last microsecond.
  const std::uint64_t c = static_cast<std::uint64_t>(count);
  const std::uint64_t f = static_cast<std::uint64_t>(frequency);
  return (c / f) * 1000000u + (c % f) * 1000000u / f;
}

std::uint32_t C_TGLClocks::GetTickCount() {
  std::int64_t frequency = ms64_Frequency.load(std::memory_order_acquire);
  if (frequency <= 0) {
    if (!mc_Counter.Frequency(frequency) || frequency <= 0) {
      ReportNoCounter();
      return 0;
    }
    ms64_Frequency.store(frequency, std::memory_order_release);
  }
  std::int64_t count = 0;
  if (!mc_Counter.Counter(count)) {
    return 0;
  }
  const std::int64_t ticksPerMs = frequency / 1000;
  std::int64_t ms;
  if (ticksPerMs > 0) {
    ms = count / ticksPerMs;
  } else {
    // Below 1000 Hz there is no whole tick per millisecond: scale up instead of dividing by 0.
    ms = (count / frequency) * 1000 + (count % frequency) * 1000 / frequency;
  }
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void C_TGLClocks::DelayUs(unsigned long microseconds) {
  const std::int64_t n = static_cast<std::int64_t>(microseconds / 100);
  if (n == 0) {
    return;
  }
  std::call_once(mc_DelayOnce, [this] {
    std::int64_t frequency = 0;
    if (!mc_Counter.Frequency(frequency) || frequency <= 0) {
      ReportNoCounter();
      return;
    }
    ms64_TicksPer100Us = frequency / 10000;
  });
  const std::int64_t ticks = ms64_TicksPer100Us;
  if (ticks <= 0) {
    return;
  }
  std::int64_t count = 0;
  if (!mc_Counter.Counter(count)) {
    return;
  }
  // 64-bit grid arithmetic: no early return and no endless wait across a 32-bit wrap.
  const std::int64_t end = count / ticks + n;
  do {
    if (!mc_Counter.Counter(count)) {
      return;
    }
  } while (count / ticks < end);
}

C_TGLClocks &TGL_SystemClocks() {
  static C_TGLClocks clocks(zelplat::SystemCounter());
  return clocks;
}

std::uint64_t TGL_GetTickCountUS() { return TGL_SystemClocks().GetTickCountUS(); }
std::uint32_t TGL_GetTickCount() { return TGL_SystemClocks().GetTickCount(); }
void TGL_DelayUs(unsigned long microseconds) { TGL_SystemClocks().DelayUs(microseconds); }
// unsigned long is 32 bits under Windows; on Linux a longer wait is cut to the longest one.
void TGL_Sleep(unsigned long milliseconds) {
  zelplat::SleepMs(
      static_cast<std::uint32_t>(std::min<unsigned long>(milliseconds, std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace ZELTGL
