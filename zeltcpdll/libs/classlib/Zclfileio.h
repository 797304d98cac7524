// File access of the class library, apart from the platform: names come in the Windows
// form (backslash as folder delimiter) and are translated where the platform needs it.
// Internal to the library: nothing here is exported.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ZELCL {
namespace zclfile {

// fopen with a name in the Windows form.
std::FILE *Open(const std::string &name, const char *mode);

// True when an entry of that name exists (file, folder or anything else).
bool EntryExists(const std::string &name);

enum class E_WriteResult { eOK, eCREATE_FAILED, eWRITE_FAILED };

// Writes the bytes to a new file in the folder of name, checks every write, flushes and
// closes it, then puts it in the place of name (replacing it in one step). On failure the
// temporary file is removed and the file of that name is left as it was.
E_WriteResult ReplaceFileContents(const std::string &name, const std::string &bytes);

// One entry found by a file search.
struct T_FoundEntry {
  std::string c_Name;  // name alone, without folder
  bool q_Directory = false;
  bool q_DosTimeValid = false;  // last-write time in local time as MS-DOS date and time
  std::uint16_t u16_DosDate = 0;
  std::uint16_t u16_DosTime = 0;
};

// The entries that match a pattern with Windows wildcards (* and ?, ignoring case), in the
// order the platform delivers them; at most maxCount (0 = all). Empty when nothing matched.
std::vector<T_FoundEntry> FindEntries(const std::string &pattern, std::size_t maxCount);

// Windows wildcard match of a name (ignoring case); "*.*" also matches names without a dot.
bool WildcardMatch(const std::string &pattern, const std::string &name);

// Packs a local date and time into the MS-DOS form; false outside the years 1980 to 2107.
bool ToDosDateTime(int year, int month, int day, int hour, int minute, int second, std::uint16_t &date,
                   std::uint16_t &time);

}  // namespace zclfile
}  // namespace ZELCL
