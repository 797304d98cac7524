// A file created anew and held open for reading and writing without sharing, written with
// one unbuffered system call per Write: what was written is in the file even when the
// process ends abruptly. The object keeps the file's length itself: every Write goes to that
// offset, so that a Truncate after a short write (a full disk) leaves no gap behind.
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
  // False when nothing is open or the write fails; what the system took before stays.
  bool Write(const void *data, std::size_t size);
  // The file's length: what the Writes since Create put into it, a failed one's part too,
  // less what Truncate cut off. 0 while nothing is open.
  std::uint64_t Size() const { return size_; }
  // Cuts the file back to its first size bytes; the next Write goes on from there. False when
  // nothing is open, size is beyond the end or the system refuses; the file is then as it was.
  bool Truncate(std::uint64_t size);
  void Close();

 private:
  // One write of the back end at offset size_: the bytes taken (at least 1), or 0 on failure.
  std::size_t WriteSome(const char *data, std::size_t size);
  // Sets the length of the file of the back end; false when the system refuses.
  bool SetLength(std::uint64_t size);

  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // file descriptor or HANDLE
  std::uint64_t size_ = 0;
};

}  // namespace zelplat
