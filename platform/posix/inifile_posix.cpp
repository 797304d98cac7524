/*
 * Replaces a file's contents by writing them to a temporary file beside it, syncing that file and
 * renaming it over the target, so the target holds either the old or the whole new content.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "../inifile_backend.h"

namespace zelplat::detail {

bool ReplaceFileContent(const std::string &path, const std::string &content) {
  std::string tmp;
  int fd = -1;
  // Each name carries the process id and an attempt number; only EEXIST moves on to the next of up
  // to 100 names, and any other error gives up.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = path + ".~" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
  }
  if (::close(fd) != 0) {
    ok = false;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
  }
  // On any failure the temporary file is removed and the target stays as it was.
  if (!ok) {
    ::unlink(tmp.c_str());
  }
  return ok;
}

}  // namespace zelplat::detail
