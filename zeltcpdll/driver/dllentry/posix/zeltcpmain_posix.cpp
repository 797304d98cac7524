// Linux library entry: the attach and detach steps run when the library is loaded and unloaded.
#include "driver/dllentry/Zeltcpentry.h"
#include "zelplat/msgpump.h"

namespace {
__attribute__((constructor)) void ZeltcpLoad() { (void)ZeltcpAttach(nullptr); }
__attribute__((destructor)) void ZeltcpUnload() { ZeltcpDetach(false); }
}  // namespace

// The host's message dispatch, which Linux has not: the timers of the calling thread that are
// due fire, the channel timer among them.
extern "C" __attribute__((visibility("default"))) void ZEL_HandleThreadMessages(void) {
  try {
    zelplat::HandleThreadMessages();
  } catch (...) {
  }
}
