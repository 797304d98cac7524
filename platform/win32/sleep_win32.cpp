#include <windows.h>

#include "zelplat/sleep.h"

namespace zelplat {

void SleepMs(unsigned long milliseconds) { Sleep(milliseconds); }

}  // namespace zelplat
