// Places the Linux stand-in of the Windows directory for the life of the object.
#pragma once

#ifndef _WIN32
#include <string>

#include "zelplat/windirs.h"

namespace zeltest {

// The platform layer of this process takes the folder as its Windows directory; the destructor
// puts back the one before. Code in a library loaded by file name keeps its own.
class WindowsDirGuard {
 public:
  explicit WindowsDirGuard(const std::string &dir) : previous_(zelplat::GetWindowsDirectory()) {
    zelplat::SetWindowsDirectory(dir);
  }
  ~WindowsDirGuard() { zelplat::SetWindowsDirectory(previous_); }
  WindowsDirGuard(const WindowsDirGuard &) = delete;
  WindowsDirGuard &operator=(const WindowsDirGuard &) = delete;

 private:
  std::string previous_;
};

}  // namespace zeltest
#endif
