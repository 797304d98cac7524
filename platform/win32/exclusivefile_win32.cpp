#include <windows.h>

#include "zelplat/exclusivefile.h"

namespace zelplat {

bool ExclusiveFile::Create(const std::string &path) {
  Close();
  if (path.empty()) {
    return false;
  }
  (void)DeleteFileA(path.c_str());
  // Share mode 0: nobody else opens the file while it is held. The handle is not inherited.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::size_t ExclusiveFile::WriteSome(const char *data, std::size_t size) {
  const DWORD chunk = size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
  // The offset is given with the write (the handle is not overlapped: the call completes).
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(size_);
  at.OffsetHigh = static_cast<DWORD>(size_ >> 32);
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &written, &at)) {
    return 0;
  }
  return written;
}

bool ExclusiveFile::SetLength(std::uint64_t size) {
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(size);
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  return SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

void ExclusiveFile::Close() {
  if (handle_ != kNone) {
    (void)CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
  }
  size_ = 0;
}

}  // namespace zelplat
