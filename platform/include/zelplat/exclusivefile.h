// A file created anew and held open for reading and writing without sharing, written with
// one unbuffered system call per Write: what was written is in the file even when the
// process ends abruptly.
//
// "Without sharing": on Windows the share mode is 0, so no other handle to the file can be
// opened while it is held. Linux has no share modes; an exclusive advisory lock (flock)
// stands in: a second ExclusiveFile on the same name (in this or another process) fails
// while the first is held, and programs that take no lock are not kept out.
//
// One thread at a time uses an object; its owner serialises the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelplat {

class ExclusiveFile {
 public:
  ExclusiveFile() = default;
  ~ExclusiveFile();
  ExclusiveFile(const ExclusiveFile &) = delete;
  ExclusiveFile &operator=(const ExclusiveFile &) = delete;

  // Deletes a file of that name (a link is removed, not followed) and creates it empty. False,
  // with nothing open, when the file cannot be deleted or created, or is held by another
  // ExclusiveFile. A name in Windows form (backslashes) works on Linux too. Closes a file
  // held before.
  bool Create(const std::string &path);
  bool IsOpen() const { return handle_ != kNone; }
  // Appends the bytes: one system call (more only when the system takes fewer bytes).
  // False when nothing is open or the write fails.
  bool Write(const void *data, std::size_t size);
  void Close();

 private:
  // One write of the back end: the bytes taken (at least 1), or 0 on failure.
  std::size_t WriteSome(const char *data, std::size_t size);

  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // file descriptor or HANDLE
};

}  // namespace zelplat
