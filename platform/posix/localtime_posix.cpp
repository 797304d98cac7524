#include <cstring>

#include "zelplat/localtime.h"

namespace zelplat {

bool LocalTime(std::time_t t, std::tm &out) {
  if (localtime_r(&t, &out) == nullptr) {
    std::memset(&out, 0, sizeof(out));
    return false;
  }
  return true;
}

}  // namespace zelplat
