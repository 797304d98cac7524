/*
 * Makes a uniquely named folder under the system's temporary folder for each TempDir, and reads
 * and writes whole files as raw bytes. The name joins the process id, a process-wide counter and
 * the low digits of the steady clock, and a new name is tried until create_directory makes a new
 * folder. The destructor first returns to the folder that was current before MakeCurrent, then
 * removes the tree, ignoring errors.
 */
#include "zeltest/tempdir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define ZELTEST_PID _getpid()
#else
#include <unistd.h>
#define ZELTEST_PID ::getpid()
#endif

namespace zeltest {

TempDir::TempDir() {
  // Atomic, so two TempDirs made at once on different threads still take different numbers.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = base / ("zeltest_" + std::to_string(ZELTEST_PID) + "_" + std::to_string(counter++) + "_" +
                    std::to_string(stamp % 1000000));
    // Fresh: a folder that is already there belongs to someone else.
    if (std::filesystem::create_directory(path_)) {
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!previous_.empty()) {
    // Leaves the folder before removing it, so the process is not left in a removed tree.
    std::filesystem::current_path(previous_, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string &name) const { return (path_ / name).string(); }

void TempDir::Write(const std::string &name, const std::string &bytes) const { WriteBytes(path_ / name, bytes); }

std::string TempDir::Read(const std::string &name) const { return ReadBytes(path_ / name); }

void TempDir::MakeCurrent() {
  // Only the first call records the old folder, so after several calls the destructor still
  // returns to the one from before the first.
  if (previous_.empty()) {
    previous_ = std::filesystem::current_path();
  }
  std::filesystem::current_path(path_);
}

void WriteBytes(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CountEntries(const std::filesystem::path &folder) {
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace zeltest
