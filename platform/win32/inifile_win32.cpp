/*
 * Replaces a file's content through a temporary file beside it. The content is written in full,
 * flushed, and moved over the path; on any failure the temporary file is removed and false
 * returned.
 */
#include <windows.h>

#include <string>

#include "../inifile_backend.h"

namespace zelplat::detail {

bool ReplaceFileContent(const std::string &path, const std::string &content) {
  std::string tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  // Names run path.~<pid>_<n>, for example a.ini.~4242_0. CREATE_NEW refuses an existing name, so
  // up to 100 are tried, while any other error stops at once.
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = path + ".~" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(attempt);
    h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return false;
    }
  }
  if (h == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (done < content.size()) {
    DWORD chunk = static_cast<DWORD>(content.size() - done > 0x10000000u ? 0x10000000u : content.size() - done);
    DWORD written = 0;
    if (!WriteFile(h, content.data() + done, chunk, &written, nullptr) || written == 0) {
      ok = false;
      break;
    }
    done += written;
  }
  if (ok && !FlushFileBuffers(h)) {
    ok = false;
  }
  if (!CloseHandle(h)) {
    ok = false;
  }
  if (ok && !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
  }
  if (!ok) {
    DeleteFileA(tmp.c_str());
  }
  return ok;
}

}  // namespace zelplat::detail
