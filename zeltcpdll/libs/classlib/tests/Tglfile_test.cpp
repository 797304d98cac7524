/*
 * Tests file-name helpers and file queries that take Windows-style backslash names. The helpers
 * cover extension and path extraction, extension change and the trailing delimiter. The queries
 * cover existence, size, wildcard search and a formatted last-write time. Paths made in a
 * temporary directory go through Win before use, so the same name handling runs on every platform.
 */
#include "Tglfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "Zcltesthelpers.h"

using ZELCL::C_ZCLString;
using ZELCL::ZCLDynamicArray;
using namespace ZELTGL;
using zcltest::TempDir;
using zcltest::ThrownText;
using zcltest::WriteBytes;

namespace {

// Built from data() and Length() so the compare covers the stored length.
std::string Str(const C_ZCLString &s) { return std::string(s.data(), s.Length()); }

// The name in the Windows form, as callers pass it.
std::string Win(const std::string &path) {
  std::string result = path;
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

// The names are sorted so the compare does not depend on the search order.
std::vector<std::string> Names(const ZCLDynamicArray<TGL_FileSearchRecord> &files) {
  std::vector<std::string> result;
  for (std::int32_t i = 0; i < files.Length(); ++i) result.push_back(Str(files[i].c_FileName));
  std::sort(result.begin(), result.end());
  return result;
}

// Sets the file's last-write time to a local date and time.
void SetLocalWriteTime(const std::string &path, int year, int month, int day, int hour, int minute, int second) {
  std::tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A value of -1 lets mktime decide whether daylight saving applies on that date.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  const auto sys = std::chrono::system_clock::from_time_t(t);
  // The local time goes through the system clock to the file clock, as last_write_time expects.
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(sys));
}

}  // namespace

TEST(TglFileNames, Table) {
  const struct {
    const char *name;
    const char *extension;
    const char *path;
    const char *changed;  // extension changed to .ini
  } cases[] = {
      {"C:\\dir\\file.tar.gz", ".gz", "C:\\dir\\", "C:\\dir\\file.tar.ini"},
      {"C:\\dir.old\\file", ".old\\file", "C:\\dir.old\\", "C:\\dir.ini"},
      {"file", "", "", "file"},
      {"a.txt", ".txt", "", "a.ini"},
      {"C:file", "", "C:", "C:file"},
      {"", "", "", ""},
      {"dir\\", "", "dir\\", "dir\\"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Str(TGL_ExtractFileExtension(c.name)), c.extension);
    EXPECT_EQ(Str(TGL_ExtractFilePath(c.name)), c.path);
    EXPECT_EQ(Str(TGL_ChangeFileExtension(c.name, ".ini")), c.changed);
  }
  EXPECT_EQ(Str(TGL_FileIncludeTrailingDelimiter("C:\\dir")), "C:\\dir\\");
  EXPECT_EQ(Str(TGL_FileIncludeTrailingDelimiter("C:\\dir\\")), "C:\\dir\\");
  // An empty name throws the string's index error.
  EXPECT_EQ(ThrownText([] { (void)TGL_FileIncludeTrailingDelimiter(""); }), "C_ZCLString: index out of range");
}

TEST(TglFile, ExistsSizeAndSearch) {
  TempDir dir;
  const std::string root = Win(dir.Path().string());
  std::filesystem::create_directories(dir.Path() / "sub1");
  std::filesystem::create_directories(dir.Path() / "sub2");
  std::filesystem::create_directories(dir.Path() / "only" / "inner");
  WriteBytes(dir.File("empty.txt"), "");
  WriteBytes(dir.File("Data.INI"), "12345");
  WriteBytes(dir.File("noext"), "x");

  EXPECT_TRUE(TGL_FileExists((root + "\\Data.INI").c_str()));
  // A folder does not count as an existing file.
  EXPECT_FALSE(TGL_FileExists((root + "\\sub1").c_str()));
  EXPECT_FALSE(TGL_FileExists((root + "\\missing.txt").c_str()));
  // A wildcard name counts as existing when its first match is a file.
  EXPECT_TRUE(TGL_FileExists((root + "\\e*.txt").c_str()));  // first match is a file
  EXPECT_EQ(TGL_FileSize((root + "\\Data.INI").c_str()), 5);
  EXPECT_EQ(TGL_FileSize((root + "\\empty.txt").c_str()), 0);
  EXPECT_EQ(TGL_FileSize((root + "\\missing.txt").c_str()), -1);
  // Both a missing entry and a folder give -1.
  EXPECT_EQ(TGL_FileSize((root + "\\sub1").c_str()), -1);

  ZCLDynamicArray<TGL_FileSearchRecord> files;
  // "*.*" also matches "noext", and the folders are left out of the result.
  EXPECT_EQ(TGL_FileFind((root + "\\*.*").c_str(), files), 0);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"Data.INI", "empty.txt", "noext"}));
#ifndef _WIN32
  // The Linux search delivers names in the order of NTFS: by their upper-case form.
  WriteBytes(dir.File("A_"), "");
  WriteBytes(dir.File("ab"), "");
  // "ab" comes first because 'B' sorts before '_' in upper-case form.
  EXPECT_EQ(TGL_FileFind((root + "\\a*").c_str(), files), 0);
  ASSERT_EQ(files.Length(), 2);
  EXPECT_EQ(Str(files[0].c_FileName), "ab");
  EXPECT_EQ(Str(files[1].c_FileName), "A_");
  std::filesystem::remove(dir.File("A_"));
  std::filesystem::remove(dir.File("ab"));
#endif
  EXPECT_EQ(TGL_FileFind((root + "\\*.ini").c_str(), files), 0);  // ignoring case
  EXPECT_EQ(Names(files), std::vector<std::string>{"Data.INI"});
  EXPECT_EQ(TGL_FileFind((root + "\\?mpty.tx?").c_str(), files), 0);
  EXPECT_EQ(Names(files), std::vector<std::string>{"empty.txt"});
  // -8 comes back when the pattern matches only folders; -10 when nothing matches or the folder
  // does not exist. In both cases the array is emptied.
  EXPECT_EQ(TGL_FileFind((root + "\\sub*").c_str(), files), -8);
  EXPECT_EQ(files.Length(), 0);
  EXPECT_EQ(TGL_FileFind((root + "\\only\\*").c_str(), files), -8);
  EXPECT_EQ(TGL_FileFind((root + "\\*.none").c_str(), files), -10);
  EXPECT_EQ(TGL_FileFind((root + "\\nodir\\*").c_str(), files), -10);
  EXPECT_EQ(files.Length(), 0);
}

TEST(TglFile, AgeString) {
  TempDir dir;
  const std::string file = dir.File("t.txt");
  WriteBytes(file, "x");
  SetLocalWriteTime(file, 2024, 6, 15, 14, 3, 27);
  C_ZCLString text;
  EXPECT_TRUE(TGL_FileAgeString(Win(file).c_str(), text));
  // 27 seconds become 26: odd seconds round down.
  EXPECT_EQ(Str(text), "15.06.2024 14:03:26");  // seconds are kept in steps of two
  SetLocalWriteTime(file, 2001, 12, 31, 23, 59, 58);
  EXPECT_TRUE(TGL_FileAgeString(Win(file).c_str(), text));
  EXPECT_EQ(Str(text), "31.12.2001 23:59:58");

  // On failure false is returned and the text is set to the zero date. A folder fails the same way
  // as a missing file.
  EXPECT_FALSE(TGL_FileAgeString(Win(dir.File("missing")).c_str(), text));
  EXPECT_EQ(Str(text), "01.01.1970 00:00:00");
  EXPECT_FALSE(TGL_FileAgeString(Win(dir.Path().string()).c_str(), text));
  EXPECT_EQ(Str(text), "01.01.1970 00:00:00");
}
