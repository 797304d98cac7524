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
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &written, nullptr)) {
    return 0;
  }
  return written;
}

void ExclusiveFile::Close() {
  if (handle_ != kNone) {
    (void)CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
  }
}

}  // namespace zelplat
