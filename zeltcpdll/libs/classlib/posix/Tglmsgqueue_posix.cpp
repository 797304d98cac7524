// Emulated thread timers: every thread keeps its own list; a pump step fires the timer that
// has been due longest and sets its next tick one interval later (a late timer fires once,
// as WM_TIMER does not pile up). Identifiers are unique in the process.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "Tglmsgqueue.h"

namespace ZELTGL {
namespace tglmsg {

namespace {

using Clock = std::chrono::steady_clock;

struct T_Timer {
  std::uint32_t u32_Id;
  Clock::duration c_Interval;
  Clock::time_point c_Due;
  PR_TimerProc pr_Proc;
};

constexpr std::uint32_t kWmTimer = 0x0113u;
constexpr std::uint32_t kMinimumMs = 10u;  // as the Windows timer

std::atomic<std::uint32_t> gu32_NextId{1};
std::atomic<bool> gq_Refuse{false};
thread_local std::vector<T_Timer> gc_Timers;

}  // namespace

std::uint32_t StartThreadTimer(std::uint32_t intervalMs, PR_TimerProc proc) {
  if (gq_Refuse.load() || proc == nullptr) return 0;
  std::uint32_t id = gu32_NextId.fetch_add(1);
  if (id == 0) id = gu32_NextId.fetch_add(1);
  const auto interval = std::chrono::milliseconds(std::max(intervalMs, kMinimumMs));
  gc_Timers.push_back(T_Timer{id, interval, Clock::now() + interval, proc});
  return id;
}

bool StopThreadTimer(std::uint32_t identifier) {
  const auto it = std::find_if(gc_Timers.begin(), gc_Timers.end(),
                               [identifier](const T_Timer &t) { return t.u32_Id == identifier; });
  if (it == gc_Timers.end()) return false;
  gc_Timers.erase(it);
  return true;
}

void HandleOneMessage() {
  const Clock::time_point now = Clock::now();
  T_Timer *due = nullptr;
  for (T_Timer &t : gc_Timers) {
    if (t.c_Due <= now && (due == nullptr || t.c_Due < due->c_Due)) due = &t;
  }
  if (due == nullptr) return;
  due->c_Due = now + due->c_Interval;
  // The procedure may start and stop timers: take what it needs before the call.
  const PR_TimerProc proc = due->pr_Proc;
  const std::uint32_t id = due->u32_Id;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  proc(nullptr, kWmTimer, id, static_cast<std::uint32_t>(ms));
}

void RefuseTimersForTesting(bool refuse) { gq_Refuse.store(refuse); }

}  // namespace tglmsg
}  // namespace ZELTGL
