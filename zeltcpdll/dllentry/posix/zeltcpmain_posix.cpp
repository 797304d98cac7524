// Linux library entry: the attach and detach steps run when the library is loaded and unloaded.
#include "dllentry/Zeltcpentry.h"

namespace {
__attribute__((constructor)) void ZeltcpLoad() { (void)ZeltcpAttach(nullptr); }
__attribute__((destructor)) void ZeltcpUnload() { ZeltcpDetach(false); }
}  // namespace
