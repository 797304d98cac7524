// Files on Windows: the ANSI file functions. A replacement is written to a temporary file of
// GetTempFileNameA in the target's folder and put in place with ReplaceFileA, which keeps the
// replaced file's security (MoveFileExA for a file that is new).
#include <windows.h>

#include <new>
#include <stdexcept>

#include "zelplat/file.h"

namespace zelplat {

namespace {

// Both DOS fields are the last write time in local time; when either conversion fails,
// dos_time_valid is false and date and time stay 0.
FoundEntry Describe(const WIN32_FIND_DATAA &data) {
  FoundEntry entry;
  entry.name = data.cFileName;
  entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  entry.dos_time_valid =
      FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) != 0 && FileTimeToDosDateTime(&local, &date, &time) != 0;
  entry.dos_date = date;
  entry.dos_time = time;
  return entry;
}

// A missing folder along the path reports ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND,
// so both count as missing.
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A plain file opened with the access, or INVALID_HANDLE_VALUE with the status: folders,
// pipes, consoles and other devices are refused.
HANDLE OpenPlainFile(const std::string &name, DWORD access, ReadStatus &status) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  // Attributes unreadable for any other reason (such as denied access) fall through, leaving
  // CreateFileA to decide the status.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (IsMissing(error)) {
      status = ReadStatus::kMissing;
      return INVALID_HANDLE_VALUE;
    }
  } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    status = ReadStatus::kRefused;
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    status = IsMissing(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
    return INVALID_HANDLE_VALUE;
  }
  // The attribute check cannot catch names such as pipes or consoles; GetFileType reports those as
  // not disk, so they are refused here.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    status = ReadStatus::kRefused;
    return INVALID_HANDLE_VALUE;
  }
  status = ReadStatus::kOk;
  return file;
}

// The path of the file a name finally leads to (through links), or the name itself.
std::string FinalPath(HANDLE file, const std::string &name) {
  char buffer[MAX_PATH + 16];
  const DWORD n = GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A result at or above the buffer size is the length the call needs, not a path written, so the
  // plain name is used instead.
  if (n == 0 || n >= sizeof buffer) {
    return name;
  }
  std::string path(buffer, n);
  // The long-path prefix is stripped: \\?\UNC\server\share\a.txt becomes \\server\share\a.txt (8
  // characters dropped), and \\?\C:\a.txt becomes C:\a.txt (4 dropped).
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
    return "\\\\" + path.substr(8);
  }
  if (path.rfind("\\\\?\\", 0) == 0) {
    return path.substr(4);
  }
  return path;
}

}  // namespace

// An empty name counts as missing; on any status but kOk the bytes are emptied and their memory
// released.
ReadStatus ReadWholeFile(const std::string &name, std::string &bytes) {
  bytes.clear();
  if (name.empty()) {
    return ReadStatus::kMissing;
  }
  ReadStatus status;
  const HANDLE file = OpenPlainFile(name, GENERIC_READ, status);
  if (file == INVALID_HANDLE_VALUE) {
    return status;
  }
  try {
    LARGE_INTEGER size;
    // The size only sizes the reservation; reading goes on until ReadFile returns no bytes, so a
    // file that changes size meanwhile is still read to its end.
    if (GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0) {
      bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char chunk[65536];
    for (;;) {
      DWORD got = 0;
      if (ReadFile(file, chunk, sizeof chunk, &got, nullptr) == 0) {
        status = ReadStatus::kFailed;
        break;
      }
      if (got == 0) break;
      bytes.append(chunk, got);
    }
  } catch (const std::bad_alloc &) {
    status = ReadStatus::kNoMemory;
  } catch (const std::length_error &) {
    status = ReadStatus::kNoMemory;
  }
  CloseHandle(file);
  if (status != ReadStatus::kOk) {
    std::string().swap(bytes);
  }
  return status;
}

// Returns -1 for an empty, missing, refused or unopenable name, or when the size query fails.
std::int64_t PlainFileSize(const std::string &name) {
  ReadStatus status;
  const HANDLE file = name.empty() ? INVALID_HANDLE_VALUE : OpenPlainFile(name, GENERIC_READ, status);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  LARGE_INTEGER size;
  const bool ok = GetFileSizeEx(file, &size) != 0;
  CloseHandle(file);
  return ok ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

bool EntryExists(const std::string &name) {
  // True for any kind of entry, folders and devices included.
  return !name.empty() && GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

ReplaceStatus ReplaceFileContents(const std::string &name, const std::string &bytes) {
  if (name.empty()) {
    return ReplaceStatus::kCreateFailed;
  }
  // What could not be opened for writing (a folder, a read-only file, a device) is not replaced.
  std::string target = name;
  bool exists = false;
  DWORD attributes = 0;
  ReadStatus status;
  // The probe opens for writing, so a read-only file, folder or device ends here with
  // kCreateFailed; only kMissing goes on to make a new file.
  const HANDLE probe = OpenPlainFile(name, GENERIC_WRITE, status);
  if (probe != INVALID_HANDLE_VALUE) {
    exists = true;
    // A name that leads through links is replaced at the file it finally reaches, so the link
    // itself stays.
    target = FinalPath(probe, name);
    CloseHandle(probe);
    attributes = GetFileAttributesA(target.c_str());
  } else if (status != ReadStatus::kMissing) {
    return ReplaceStatus::kCreateFailed;
  }
  const std::size_t delimiter = target.find_last_of("\\/:");
  const std::string folder = delimiter == std::string::npos ? std::string(".") : target.substr(0, delimiter + 1);
  char temp[MAX_PATH + 16];
  // With 0 as the unique number, GetTempFileNameA makes an empty file under the new name, which is
  // why later failures delete it.
  if (GetTempFileNameA(folder.c_str(), "zel", 0, temp) == 0) {
    return ReplaceStatus::kCreateFailed;
  }
  const HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp);
    return ReplaceStatus::kCreateFailed;
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // Each write is at most 0x10000000 bytes to fit a DWORD; 600 MiB goes out as 256, 256 and 88
    // MiB. A short write stops the loop.
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done > 0x10000000u ? 0x10000000u : bytes.size() - done);
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0 && written == chunk;
    done += written;
  }
  // The content is flushed to disk before it takes the target's name.
  ok = ok && FlushFileBuffers(file) != 0;
  // The handle is closed even after a failed write, since the close comes before ok in the
  // expression.
  ok = (CloseHandle(file) != 0) && ok;
  if (ok && exists) {
    ok = ReplaceFileA(target.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    // This error leaves the replaced file gone and the new one under its temporary name.
    if (!ok && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      ok = MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
  } else if (ok) {
    ok = MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) {
    // The temporary file is deleted on any failure.
    DeleteFileA(temp);
    return ReplaceStatus::kWriteFailed;
  }
  // The replaced file's attributes (hidden, system, archive), also where ReplaceFileA drops them.
  if (exists && attributes != INVALID_FILE_ATTRIBUTES) {
    (void)SetFileAttributesA(target.c_str(), attributes);
  }
  return ReplaceStatus::kOk;
}

// A max_count of 0 means no limit; the first match is always kept, and the search ends at the
// limit or when FindNextFileA reports no more entries or fails.
std::vector<FoundEntry> FindEntries(const std::string &pattern, std::size_t max_count) {
  std::vector<FoundEntry> result;
  WIN32_FIND_DATAA data;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    return result;
  }
  do {
    result.push_back(Describe(data));
  } while ((max_count == 0 || result.size() < max_count) && FindNextFileA(search, &data) != 0);
  FindClose(search);
  return result;
}

}  // namespace zelplat
