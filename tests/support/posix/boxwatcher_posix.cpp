// Linux: the boxes are the lines on standard error; this process's is captured into a
// temporary file while the watcher lives.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "zeltest/boxwatcher.h"
#include "zeltest/tempdir.h"

namespace zeltest {

struct BoxWatcher::State {
  int saved_stderr = -1;
  std::string capture;  // the file that takes this process's standard error
  mutable std::mutex lock;
  std::vector<std::string> files;  // guarded by lock
};

namespace {

void AppendLines(const std::string &text, std::vector<std::string> &lines) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
}

}  // namespace

BoxWatcher::BoxWatcher() : state_(std::make_unique<State>()) {
  char name[] = "/tmp/zeltest_stderr_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) {
    return;
  }
  state_->capture = name;
  std::fflush(stderr);
  state_->saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

BoxWatcher::~BoxWatcher() {
  if (state_->saved_stderr >= 0) {
    std::fflush(stderr);
    ::dup2(state_->saved_stderr, STDERR_FILENO);
    ::close(state_->saved_stderr);
    // Nothing is lost: what was captured goes on to the real standard error.
    const std::string captured = ReadBytes(state_->capture);
    if (!captured.empty()) {
      (void)!::write(STDERR_FILENO, captured.data(), captured.size());
    }
    ::unlink(state_->capture.c_str());
  }
}

void BoxWatcher::WatchProcess(unsigned long) {}

bool BoxWatcher::WaitClosed(long) const { return true; }

void BoxWatcher::WatchStderrFile(const std::string &path) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->files.push_back(path);
}

std::vector<std::string> BoxWatcher::Boxes() const {
  std::vector<std::string> lines;
  if (!state_->capture.empty()) {
    std::fflush(stderr);
    AppendLines(ReadBytes(state_->capture), lines);
  }
  std::lock_guard<std::mutex> guard(state_->lock);
  for (const std::string &file : state_->files) {
    AppendLines(ReadBytes(file), lines);
  }
  return lines;
}

}  // namespace zeltest
