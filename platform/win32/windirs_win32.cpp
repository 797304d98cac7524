/*
 * Queries the Windows and current directories and searches for files with the ANSI API. When the
 * API reports that a buffer was too small, it grows the buffer to the reported size and asks
 * again. The results lose their trailing separators, and on failure they fall back to fixed paths.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "zelplat/windirs.h"

namespace zelplat {
namespace {

std::string StripTrailingSeparator(std::string dir) {
  // Keep "C:\" whole.
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) {
    dir.pop_back();
  }
  return dir;
}

}  // namespace

std::string GetWindowsDirectory() {
  std::vector<char> buf(MAX_PATH + 1);
  UINT n = GetWindowsDirectoryA(buf.data(), static_cast<UINT>(buf.size()));
  // A too-small buffer makes the call return the size needed including the terminator, so one
  // retry at that size follows.
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetWindowsDirectoryA(buf.data(), static_cast<UINT>(buf.size()));
  }
  if (n == 0 || n >= buf.size()) {
    return "C:\\Windows";
  }
  return StripTrailingSeparator(std::string(buf.data(), n));
}

std::string GetCurrentDir() {
  DWORD n = GetCurrentDirectoryA(0, nullptr);
  if (n == 0) {
    return ".";
  }
  std::vector<char> buf(n + 1);
  n = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  // A second result that does not fit means the directory changed between the two calls.
  if (n == 0 || n >= buf.size()) {
    return ".";
  }
  return StripTrailingSeparator(std::string(buf.data(), n));
}

bool SearchPath(const std::string &fileName, std::string &fullPath) {
  if (fileName.empty()) {
    return false;
  }
  std::vector<char> buf(MAX_PATH + 1);
  // Each pass that returns a larger size grows the buffer; a directory or a file that cannot be
  // queried counts as not found.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD n = SearchPathA(nullptr, fileName.c_str(), nullptr, static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) {
      return false;
    }
    if (n < buf.size()) {
      DWORD attrs = GetFileAttributesA(buf.data());
      if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
      }
      fullPath.assign(buf.data(), n);
      return true;
    }
    buf.resize(n + 1);
  }
  return false;
}

// Windows paths are used as they are given.
std::string NativePath(const std::string &path) { return path; }

}  // namespace zelplat
