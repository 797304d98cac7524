// Files: whole-file reads, the careful replacement of a file's contents and the file search.
// Names may come in the Windows form (backslash as folder delimiter); Linux translates them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelplat {

enum class ReadStatus {
  kOk,
  kMissing,   // nothing of that name
  kRefused,   // not a plain file: a folder, a pipe, a device
  kNoMemory,  // too large to hold
  kFailed,    // there, but it could not be opened or read
};

// Reads the whole of a plain file into bytes. Anything else is refused at once: a pipe is never
// waited on, a device never read from.
ReadStatus ReadWholeFile(const std::string &name, std::string &bytes);

// The size of a plain file that can be opened for reading; -1 for anything else.
std::int64_t PlainFileSize(const std::string &name);

// True when an entry of that name exists (file, folder, link or anything else).
bool EntryExists(const std::string &name);

enum class ReplaceStatus {
  kOk,
  kCreateFailed,  // the name is empty, not a plain file, not writable, or no file could be made
  kWriteFailed,   // writing, flushing, closing or the final rename failed
};

// Puts bytes in the place of the file's contents in one step: the bytes go to a new file in the
// same folder (every write, the flush and the close checked), which then replaces the file. A
// symbolic link is followed (the file it points to is replaced, the link stays), the replaced
// file's permissions are kept, and anything but a plain file (a folder, a pipe, a device) or a
// file that could not be opened for writing is left alone. On failure the new file is removed
// and the old one is as it was.
ReplaceStatus ReplaceFileContents(const std::string &name, const std::string &bytes);

// One entry found by a file search.
struct FoundEntry {
  std::string name;  // the name alone, without folder
  bool directory = false;
  bool dos_time_valid = false;  // last-write time in local time, as MS-DOS date and time
  std::uint16_t dos_date = 0;
  std::uint16_t dos_time = 0;
};

// The entries that match a pattern with Windows wildcards (* and ?, ignoring case), in the order
// the platform delivers them (Linux: ordered by their upper-case form, as NTFS does); at most
// max_count of them (0: all). Empty when nothing matched.
std::vector<FoundEntry> FindEntries(const std::string &pattern, std::size_t max_count);

// Windows wildcard match of a name, ignoring case; "x.*" also matches "x".
bool WildcardMatch(const std::string &pattern, const std::string &name);

// Packs a local date and time into the MS-DOS form; false outside the years 1980 to 2107.
bool ToDosDateTime(int year, int month, int day, int hour, int minute, int second, std::uint16_t &date,
                   std::uint16_t &time);

}  // namespace zelplat
