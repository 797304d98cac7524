#include <cstring>
#include <time.h>

#include "zelplat/localtime.h"

namespace zelplat {

bool LocalTime(std::time_t t, std::tm &out) {
  if (localtime_s(&out, &t) != 0) {
    std::memset(&out, 0, sizeof(out));
    return false;
  }
  return true;
}

}  // namespace zelplat
