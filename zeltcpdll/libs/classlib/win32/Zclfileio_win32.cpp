// File access on Windows: the ANSI file functions, and a temporary file of GetTempFileNameA
// in the target's folder replaced with MoveFileExA.
#include <windows.h>

#include <cstdio>

#include "Zclfileio.h"

namespace ZELCL {
namespace zclfile {

namespace {

// Turns a find record into an entry; the DOS date and time come from the last-write time converted
// to local time, and q_DosTimeValid is false when either conversion fails.
T_FoundEntry Describe(const WIN32_FIND_DATAA &data) {
  T_FoundEntry entry;
  entry.c_Name = data.cFileName;
  entry.q_Directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  entry.q_DosTimeValid = FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) != 0 &&
                         FileTimeToDosDateTime(&local, &date, &time) != 0;
  entry.u16_DosDate = date;
  entry.u16_DosTime = time;
  return entry;
}

}  // namespace

std::FILE *Open(const std::string &name, const char *mode) { return std::fopen(name.c_str(), mode); }

bool EntryExists(const std::string &name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Writes the bytes to a new temporary file in the target's folder, then moves it over the target;
// failures before the temporary is open give eCREATE_FAILED, later ones give eWRITE_FAILED and
// delete the temporary.
E_WriteResult ReplaceFileContents(const std::string &name, const std::string &bytes) {
  if (name.empty()) {
    return E_WriteResult::eCREATE_FAILED;
  }
  // What could not be opened for writing (a folder, a read-only file) is not replaced either.
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return E_WriteResult::eCREATE_FAILED;
  }
  // Example: "C:\data\a.ini" gives the folder "C:\data\", "C:a.ini" gives "C:", and a bare "a.ini"
  // gives ".", the current folder.
  const std::size_t delimiter = name.find_last_of("\\/:");
  std::string folder = delimiter == std::string::npos ? std::string(".") : name.substr(0, delimiter + 1);
  char temp[MAX_PATH + 16];
  if (GetTempFileNameA(folder.c_str(), "zcl", 0, temp) == 0) {
    return E_WriteResult::eCREATE_FAILED;
  }
  const HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp);
    return E_WriteResult::eCREATE_FAILED;
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // Chunks of at most 0x10000000 bytes keep every count within the DWORD that WriteFile takes; a
    // short write ends the loop as a failure.
    DWORD chunk = static_cast<DWORD>(bytes.size() - done > 0x10000000u ? 0x10000000u : bytes.size() - done);
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0 && written == chunk;
    done += written;
  }
  ok = ok && FlushFileBuffers(file) != 0;
  // The close comes first in the expression, so the handle is closed even after a failed write or
  // flush.
  ok = (CloseHandle(file) != 0) && ok;
  ok = ok && MoveFileExA(temp, name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    DeleteFileA(temp);
    return E_WriteResult::eWRITE_FAILED;
  }
  return E_WriteResult::eOK;
}

std::vector<T_FoundEntry> FindEntries(const std::string &pattern, std::size_t maxCount) {
  std::vector<T_FoundEntry> result;
  WIN32_FIND_DATAA data;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    return result;
  }
  do {
    // The first match is always taken; with maxCount 0 the search runs to the last match,
    // otherwise it stops once maxCount entries are held.
    result.push_back(Describe(data));
  } while ((maxCount == 0 || result.size() < maxCount) && FindNextFileA(search, &data) != 0);
  FindClose(search);
  return result;
}

}  // namespace zclfile
}  // namespace ZELCL
