/*
 * Implements the file helpers over the platform layer. FindEntries answers existence, age and
 * pattern search, and PlainFileSize gives the size. The name helpers cut a C_ZCLString at its last
 * ".", backslash or colon, using the string's 1-based positions. Std passes names to the platform
 * with their explicit length.
 */
#include "Tglfile.h"

#include <climits>
#include <string>
#include <vector>

#include "Czcldatetime.h"
#include "zelplat/file.h"

using ZELCL::C_ZCLDateTime;
using ZELCL::C_ZCLString;

namespace ZELTGL {

namespace {

std::string Std(const C_ZCLString &text) { return std::string(text.data(), text.Length()); }

}  // namespace

bool TGL_FileExists(const C_ZCLString &name) {
  const std::vector<zelplat::FoundEntry> found = zelplat::FindEntries(Std(name), 1);
  return !found.empty() && !found[0].directory;
}

std::int32_t TGL_FileSize(const C_ZCLString &name) {
  const std::int64_t size = zelplat::PlainFileSize(Std(name));
  // Negative results and sizes above INT32_MAX both become -1, so a 3 GB file reads as -1 rather
  // than a wrapped value.
  return (size < 0 || size > INT32_MAX) ? -1 : static_cast<std::int32_t>(size);
}

bool TGL_FileAgeString(const C_ZCLString &name, C_ZCLString &dateTime) {
  const std::vector<zelplat::FoundEntry> found = zelplat::FindEntries(Std(name), 1);
  const bool ok = !found.empty() && !found[0].directory && found[0].dos_time_valid;
  C_ZCLDateTime stamp;
  if (ok) {
    // MS-DOS packing: the date holds day in bits 0-4, month in 5-8 and years since 1980 in 9-15.
    // The time holds hour in 11-15, minute in 5-10 and seconds/2 in 0-4. For example, time 0x6C2F
    // gives 13:33:30.
    const std::uint16_t date = found[0].dos_date;
    const std::uint16_t time = found[0].dos_time;
    stamp.mu16_Day = date & 0x1Fu;
    stamp.mu16_Month = (date >> 5) & 0x0Fu;
    stamp.mu16_Year = static_cast<std::uint16_t>(1980u + (date >> 9));
    stamp.mu16_Hour = time >> 11;
    stamp.mu16_Minute = (time >> 5) & 0x3Fu;
    stamp.mu16_Second = static_cast<std::uint16_t>(2u * (time & 0x1Fu));
  } else {
    stamp.mu16_Day = 1;
    stamp.mu16_Month = 1;
    stamp.mu16_Year = 1970;
    stamp.mu16_Hour = 0;
    stamp.mu16_Minute = 0;
    stamp.mu16_Second = 0;
  }
  dateTime = stamp.DateTimeToString();
  return ok;
}

std::int32_t TGL_FileFind(const C_ZCLString &pattern, ZELCL::ZCLDynamicArray<TGL_FileSearchRecord> &files) {
  // Cleared first, so both error codes return an empty array.
  files.SetLength(0);
  const std::vector<zelplat::FoundEntry> found = zelplat::FindEntries(Std(pattern), 0);
  if (found.empty()) return -10;
  for (const zelplat::FoundEntry &entry : found) {
    if (entry.directory) continue;
    files.Grow(1);
    // The name is copied through the const char * constructor.
    files[files.HighIndex()].c_FileName = entry.name.c_str();
  }
  return files.Length() == 0 ? -8 : 0;
}

C_ZCLString TGL_FileIncludeTrailingDelimiter(const C_ZCLString &path) {
  const C_ZCLString &text = path;
  // The 1-based index Length() is the last character. Only a backslash counts, so "dir/" still
  // gets "\" appended.
  if (text[static_cast<int>(text.Length())] == '\\') return path;
  return path + "\\";
}

C_ZCLString TGL_ExtractFileExtension(const C_ZCLString &name) {
  const unsigned long dot = name.LastPos(".");
  // The result keeps the dot: in "a.b.txt" the last dot is at 4, and SubString(4, 4) gives ".txt".
  // A name without a dot gives the empty string.
  return dot == 0 ? C_ZCLString() : name.SubString(dot, name.Length() - dot + 1);
}

C_ZCLString TGL_ChangeFileExtension(const C_ZCLString &name, const C_ZCLString &extension) {
  const unsigned long dot = name.LastPos(".");
  // Keeps the text before the last dot and appends extension as given, so any dot must come from
  // extension. "a.txt" with ".bak" gives "a.bak", and a name without a dot is returned unchanged.
  return dot == 0 ? name : name.SubString(1, dot - 1) + extension;
}

C_ZCLString TGL_ExtractFilePath(const C_ZCLString &name) {
  // The result keeps its trailing delimiter: "C:\dir\f.txt" gives "C:\dir\". "C:f.txt" falls back
  // to the drive colon and gives "C:".
  unsigned long at = name.LastPos("\\");
  if (at == 0) at = name.LastPos(":");
  return at == 0 ? C_ZCLString() : name.SubString(1, at);
}

}  // namespace ZELTGL
