// Files on Linux: backslashes of Windows names become slashes; the search matches Windows
// wildcards itself and sorts its result by name, as NTFS delivers it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "zelplat/file.h"
#include "zelplat/windirs.h"

namespace zelplat {

namespace {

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

FoundEntry Describe(const std::string &name, const struct stat &st) {
  FoundEntry entry;
  entry.name = name;
  entry.directory = S_ISDIR(st.st_mode);
  struct tm local = {};
  const time_t t = st.st_mtime;
  if (localtime_r(&t, &local) != nullptr) {
    entry.dos_time_valid = ToDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec, entry.dos_date, entry.dos_time);
  }
  return entry;
}

// A plain file opened for reading, or -1 with the status. The type is looked at before the
// open (a device is never opened) and again on the open file (the name may have changed).
int OpenPlainFile(const std::string &path, ReadStatus &status, struct stat &st) {
  if (::stat(path.c_str(), &st) != 0) {
    struct stat link;
    status = ((errno == ENOENT || errno == ENOTDIR) && ::lstat(path.c_str(), &link) != 0) ? ReadStatus::kMissing
                                                                                          : ReadStatus::kFailed;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    status = ReadStatus::kRefused;
    return -1;
  }
  // Non-blocking: should a pipe have taken the name meanwhile, the open does not wait for it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    status = errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    status = ReadStatus::kRefused;
    return -1;
  }
  status = ReadStatus::kOk;
  return fd;
}

}  // namespace

ReadStatus ReadWholeFile(const std::string &name, std::string &bytes) {
  bytes.clear();
  if (name.empty()) {
    return ReadStatus::kMissing;
  }
  ReadStatus status;
  struct stat st;
  const int fd = OpenPlainFile(NativePath(name), status, st);
  if (fd < 0) {
    return status;
  }
  try {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        status = ReadStatus::kFailed;
        break;
      }
      if (n == 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc &) {
    status = ReadStatus::kNoMemory;
  } catch (const std::length_error &) {
    status = ReadStatus::kNoMemory;
  }
  ::close(fd);
  if (status != ReadStatus::kOk) {
    std::string().swap(bytes);
  }
  return status;
}

std::int64_t PlainFileSize(const std::string &name) {
  ReadStatus status;
  struct stat st;
  const int fd = name.empty() ? -1 : OpenPlainFile(NativePath(name), status, st);
  if (fd < 0) {
    return -1;
  }
  ::close(fd);
  return static_cast<std::int64_t>(st.st_size);
}

bool EntryExists(const std::string &name) {
  struct stat st;
  return !name.empty() && ::lstat(NativePath(name).c_str(), &st) == 0;
}

ReplaceStatus ReplaceFileContents(const std::string &name, const std::string &bytes) {
  std::string target = NativePath(name);
  if (target.empty()) {
    return ReplaceStatus::kCreateFailed;
  }
  // Through a symbolic link the file it points to is replaced, not the link.
  if (char *resolved = ::realpath(target.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  // What could not be opened for writing (a folder, a read-only file) is not replaced either,
  // nor is anything but a plain file (a device or a pipe must not become one).
  const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe >= 0) {
    struct stat probed;
    const bool plain = ::fstat(probe, &probed) == 0 && S_ISREG(probed.st_mode);
    ::close(probe);
    if (!plain) {
      return ReplaceStatus::kCreateFailed;
    }
  } else if (errno != ENOENT) {
    return ReplaceStatus::kCreateFailed;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    return ReplaceStatus::kCreateFailed;
  }
  // The permissions of the file replaced; a new file gets those of fopen ("w").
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
    return ReplaceStatus::kWriteFailed;
  }
  return ReplaceStatus::kOk;
}

std::vector<FoundEntry> FindEntries(const std::string &pattern, std::size_t max_count) {
  std::vector<FoundEntry> result;
  const std::string path = NativePath(pattern);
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
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    // NTFS orders by the upper-case form ("AB" before "A_").
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
  });
  for (const std::string &n : names) {
    if (max_count != 0 && result.size() >= max_count) break;
    if (::stat((folder + n).c_str(), &st) == 0) {
      result.push_back(Describe(n, st));
    }
  }
  return result;
}

}  // namespace zelplat
