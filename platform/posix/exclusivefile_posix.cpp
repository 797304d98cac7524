/*
 * Creates a file that this process holds under an exclusive flock. It refuses when another open
 * file already holds a lock on the existing one. Writes use pwrite at offset size_, and Close
 * releases the lock and resets that offset.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zelplat/exclusivefile.h"
#include "zelplat/windirs.h"

namespace zelplat {

namespace {
// True when a regular file of that name is locked by another open file.
bool HeldElsewhere(const std::string &path) {
  // O_NONBLOCK keeps a pipe of that name from stalling the open; a symbolic link fails the open
  // because of O_NOFOLLOW and counts as not held.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  const bool held =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}
}  // namespace

bool ExclusiveFile::Create(const std::string &path) {
  Close();
  const std::string native = NativePath(path);
  if (native.empty() || HeldElsewhere(native)) {
    return false;
  }
  // The old file is removed rather than reused, so O_EXCL below makes a fresh one; a name that did
  // not exist is accepted.
  if (::unlink(native.c_str()) != 0 && errno != ENOENT) {
    return false;
  }
  const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  // Nonblocking, so a lock already taken fails at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);  // another one took the new file first
    return false;
  }
  handle_ = fd;
  return true;
}

std::size_t ExclusiveFile::WriteSome(const char *data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::pwrite(static_cast<int>(handle_), data, size, static_cast<off_t>(size_));
    // A short count is returned as it is; EINTR is retried, and any other failure or a zero write
    // gives 0.
    if (n > 0) {
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    return 0;
  }
}

bool ExclusiveFile::SetLength(std::uint64_t size) {
  for (;;) {
    // Retried only while a signal interrupts it.
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

void ExclusiveFile::Close() {
  if (handle_ != kNone) {
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
  }
  // The offset resets even when no file was open.
  size_ = 0;
}

}  // namespace zelplat
