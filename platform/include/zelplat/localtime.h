// Thread-safe break-down of calendar time into local time.
#pragma once

#include <ctime>

namespace zelplat {

// False when the time cannot be represented; out is then zeroed.
bool LocalTime(std::time_t t, std::tm &out);

}  // namespace zelplat
