// File access on Linux: backslashes of Windows names become slashes; the search matches
// Windows wildcards itself and sorts its result by name, as NTFS delivers it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Zclfileio.h"

namespace ZELCL {
namespace zclfile {

namespace {

std::string Native(const std::string &name) {
  std::string result = name;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool WriteAll(int fd, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

T_FoundEntry Describe(const std::string &name, const struct stat &st) {
  T_FoundEntry entry;
  entry.c_Name = name;
  entry.q_Directory = S_ISDIR(st.st_mode);
  struct tm local = {};
  const time_t t = st.st_mtime;
  if (localtime_r(&t, &local) != nullptr) {
    entry.q_DosTimeValid = ToDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec, entry.u16_DosDate, entry.u16_DosTime);
  }
  return entry;
}

}  // namespace

std::FILE *Open(const std::string &name, const char *mode) {
  struct stat st;
  // Opening a pipe would wait for a writer without end.
  if (::stat(Native(name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    errno = ENXIO;
    return nullptr;
  }
  std::FILE *file = std::fopen(Native(name).c_str(), mode);
  // A folder opens for reading here, but not on Windows.
  if (file != nullptr && ::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

bool EntryExists(const std::string &name) {
  struct stat st;
  return ::lstat(Native(name).c_str(), &st) == 0;
}

E_WriteResult ReplaceFileContents(const std::string &name, const std::string &bytes) {
  std::string target = Native(name);
  if (target.empty()) {
    return E_WriteResult::eCREATE_FAILED;
  }
  // Through a symbolic link the file it points to is replaced, not the link.
  if (char *resolved = ::realpath(target.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  // What could not be opened for writing (a folder, a read-only file) is not replaced either,
  // nor is anything but a plain file (a device or a pipe must not become one).
  const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe >= 0) {
    struct stat probed;
    const bool plain = ::fstat(probe, &probed) == 0 && S_ISREG(probed.st_mode);
    ::close(probe);
    if (!plain) {
      return E_WriteResult::eCREATE_FAILED;
    }
  } else if (errno != ENOENT) {
    return E_WriteResult::eCREATE_FAILED;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    return E_WriteResult::eCREATE_FAILED;
  }
  // Keep the permissions of the file replaced; a new file gets those of fopen ("w").
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return E_WriteResult::eWRITE_FAILED;
  }
  return E_WriteResult::eOK;
}

std::vector<T_FoundEntry> FindEntries(const std::string &pattern, std::size_t maxCount) {
  std::vector<T_FoundEntry> result;
  const std::string path = Native(pattern);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
  if (mask.empty()) {
    return result;
  }
  struct stat st;
  if (mask.find_first_of("*?") == std::string::npos) {
    if (::stat(path.c_str(), &st) == 0) {
      result.push_back(Describe(mask, st));
    }
    return result;
  }
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    return result;
  }
  std::vector<std::string> names;
  while (const struct dirent *e = ::readdir(dir)) {
    if (WildcardMatch(mask, e->d_name)) {
      names.emplace_back(e->d_name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(),
            [](const std::string &a, const std::string &b) {
              // NTFS orders by the upper-case form ("AB" before "A_").
              return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
              });
            });
  for (const std::string &n : names) {
    if (maxCount != 0 && result.size() >= maxCount) break;
    if (::stat((folder + n).c_str(), &st) == 0) {
      result.push_back(Describe(n, st));
    }
  }
  return result;
}

}  // namespace zclfile
}  // namespace ZELCL
