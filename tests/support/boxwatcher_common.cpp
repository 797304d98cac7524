/*
 * Searches the strings that Boxes() reports for a substring, either once (Contains) or by polling
 * through WaitUntil until enough boxes match.
 */
#include "zeltest/boxwatcher.h"
#include "zeltest/waituntil.h"

namespace zeltest {

bool BoxWatcher::Contains(const std::string &part) const {
  for (const std::string &box : Boxes()) {
    if (box.find(part) != std::string::npos) return true;
  }
  return false;
}

bool BoxWatcher::WaitFor(const std::string &part, long timeout_ms, std::size_t count) const {
  return WaitUntil(
      [&] {
        std::size_t found = 0;
        for (const std::string &box : Boxes()) {
          // Each box counts at most once, however often part occurs in it.
          if (box.find(part) != std::string::npos) ++found;
        }
        return found >= count;
      },
      timeout_ms, 10);
}

}  // namespace zeltest
