/*
 * Maps Windows directory conventions onto POSIX paths. Backslashes become slashes, and the Windows
 * directory falls back to a fixed default unless the host places another. SearchPath looks for a
 * bare file name through a Windows-like list of folders. SetWindowsDirectory and
 * GetWindowsDirectory share one static string behind a mutex, so any thread may call them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zelplat/windirs.h"

namespace zelplat {
namespace {

std::string StripTrailingSlash(std::string dir) {
  // A lone '/' is kept, so the root does not become empty; 'a/b//' becomes 'a/b'.
  while (dir.size() > 1 && dir.back() == '/') {
    dir.pop_back();
  }
  return dir;
}

bool IsRegularFile(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  // /proc/self/exe links to the running program; readlink adds no terminator, so the length it
  // returns bounds the string.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) {
    return {};
  }
  std::string exe(buf.data(), static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  // The slash is kept before stripping, so a program in '/' gives '/' rather than an empty folder.
  return slash == std::string::npos ? std::string() : StripTrailingSlash(exe.substr(0, slash + 1));
}

std::string Join(const std::string &dir, const std::string &name) {
  if (dir.empty()) {
    return name;
  }
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

const char kDefaultWindowsDir[] = "/etc/zelwindows";

// The Windows directory placed by the host (empty: the default) and its lock.
std::mutex &WindowsDirLock() {
  static std::mutex lock;
  return lock;
}
// Function-local statics are built on first use, so they exist even when called during another
// static object's construction.
std::string &PlacedWindowsDir() {
  static std::string dir;
  return dir;
}

}  // namespace

void SetWindowsDirectory(const std::string &dir) {
  // Normalised outside the lock; an empty dir clears the placement and brings the default back.
  std::string placed = dir.empty() ? std::string() : StripTrailingSlash(NativePath(dir));
  const std::lock_guard<std::mutex> hold(WindowsDirLock());
  PlacedWindowsDir() = std::move(placed);
}

std::string GetWindowsDirectory() {
  const std::lock_guard<std::mutex> hold(WindowsDirLock());
  const std::string &dir = PlacedWindowsDir();
  return dir.empty() ? std::string(kDefaultWindowsDir) : dir;
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) {
    return ".";
  }
  return StripTrailingSlash(buf.data());
}

std::string NativePath(const std::string &path) {
  std::string out = path;
  for (char &c : out) {
    if (c == '\\') {
      c = '/';
    }
  }
  return out;
}

bool SearchPath(const std::string &fileName, std::string &fullPath) {
  if (fileName.empty()) {
    return false;
  }
  std::string name = NativePath(fileName);
  // Names that IsBareFileName rejects are taken as given, relative ones against the current
  // directory, and no folder list is searched.
  if (!IsBareFileName(fileName)) {
    std::string candidate = name.front() == '/' ? name : Join(GetCurrentDir(), name);
    if (IsRegularFile(candidate)) {
      fullPath = candidate;
      return true;
    }
    return false;
  }
  std::vector<std::string> dirs;
  // Search order: program folder, current directory, system32 and system under the Windows
  // directory, the Windows directory itself, then each PATH entry.
  dirs.push_back(ProgramFolder());
  dirs.push_back(GetCurrentDir());
  const std::string windows = GetWindowsDirectory();
  dirs.push_back(Join(windows, "system32"));
  dirs.push_back(Join(windows, "system"));
  dirs.push_back(windows);
  if (const char *path = std::getenv("PATH"); path != nullptr) {
    std::string p = path;
    size_t start = 0;
    // The <= also reads the text after the last ':'; empty entries, as in 'a::b', are skipped.
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) {
        end = p.size();
      }
      if (end > start) {
        dirs.push_back(p.substr(start, end - start));
      }
      start = end + 1;
    }
  }
  for (const std::string &dir : dirs) {
    // Relative or empty folders, such as the empty result of a failed ProgramFolder, are skipped.
    if (dir.empty() || dir.front() != '/') {
      continue;
    }
    std::string candidate = Join(dir, name);
    if (IsRegularFile(candidate)) {
      fullPath = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace zelplat
