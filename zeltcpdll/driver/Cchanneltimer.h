// The driver's channel timer: a periodic callback that belongs to the thread that created it
// (the thread that loaded the library) and fires only while that thread dispatches its
// messages; it is started and stopped from the host's thread (zelplat/msgpump.h).
#pragma once

#include "zelplat/msgpump.h"

using C_ChannelTimer = zelplat::ThreadTimer;
