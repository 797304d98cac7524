// Windows has no mount namespaces: a test cannot have a small file system of its own.
#include "zeltest/smalldisk.h"

namespace zeltest {

bool RunOnSmallDisk(const std::string &, unsigned, const std::function<void()> &, std::string &error) {
  error = "Windows has no mount namespaces: no small file system of the test's own";
  return false;
}

bool FillDisk(const std::string &) { return false; }

bool RefuseFileTruncation(std::string &error) {
  error = "not under Windows";
  return false;
}

}  // namespace zeltest
