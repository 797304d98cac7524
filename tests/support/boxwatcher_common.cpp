#include "zeltest/boxwatcher.h"
#include "zeltest/waituntil.h"

namespace zeltest {

bool BoxWatcher::Contains(const std::string &part) const {
  for (const std::string &box : Boxes()) {
    if (box.find(part) != std::string::npos) return true;
  }
  return false;
}

bool BoxWatcher::WaitFor(const std::string &part, long timeout_ms) const {
  return WaitUntil([&] { return Contains(part); }, timeout_ms, 10);
}

}  // namespace zeltest
