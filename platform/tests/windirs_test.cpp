#include "zelplat/windirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(WinDirs, CurrentDirIsAbsolute) {
  std::string cur = zelplat::GetCurrentDir();
  EXPECT_TRUE(fs::path(cur).is_absolute()) << cur;
  EXPECT_TRUE(fs::equivalent(fs::path(cur), fs::current_path()));
}

TEST(WinDirs, BareNames) {
  EXPECT_TRUE(zelplat::IsBareFileName("zelcpc2.ini"));
  EXPECT_FALSE(zelplat::IsBareFileName(".\\zelcpc2.ini"));
  EXPECT_FALSE(zelplat::IsBareFileName("a/b.ini"));
  EXPECT_FALSE(zelplat::IsBareFileName("C:x.ini"));
}

TEST(WinDirs, SearchPathOrder) {
  fs::path base = fs::temp_directory_path() / "zelplat_windirs_test";
  fs::remove_all(base);
  fs::create_directories(base / "win" / "system32");
  fs::create_directories(base / "cwd");
  fs::path oldCwd = fs::current_path();
#ifndef _WIN32
  setenv("ZEL_WINDOWS_DIR", (base / "win").string().c_str(), 1);
  EXPECT_EQ(zelplat::GetWindowsDirectory(), (base / "win").string());
#endif
  fs::current_path(base / "cwd");
  std::string found;
  EXPECT_FALSE(zelplat::SearchPath("zelplat_nothing_here.ini", found));
  EXPECT_FALSE(zelplat::SearchPath("", found));

  std::ofstream(base / "cwd" / "z.ini") << "[a]\n";
  ASSERT_TRUE(zelplat::SearchPath("z.ini", found));
  EXPECT_TRUE(fs::equivalent(found, base / "cwd" / "z.ini")) << found;
  // A folder is no match.
  fs::create_directories(base / "cwd" / "d.ini");
  EXPECT_FALSE(zelplat::SearchPath("d.ini", found));
  // A name with a folder part, in Windows form.
  fs::create_directories(base / "cwd" / "sub");
  std::ofstream(base / "cwd" / "sub" / "y.ini") << "[a]\n";
  ASSERT_TRUE(zelplat::SearchPath(".\\sub\\y.ini", found));
  EXPECT_TRUE(fs::equivalent(found, base / "cwd" / "sub" / "y.ini")) << found;
#ifndef _WIN32
  // The system folder comes before the Windows folder.
  std::ofstream(base / "win" / "w.ini") << "[a]\n";
  ASSERT_TRUE(zelplat::SearchPath("w.ini", found));
  EXPECT_EQ(found, (base / "win" / "w.ini").string());
  std::ofstream(base / "win" / "system32" / "w.ini") << "[a]\n";
  ASSERT_TRUE(zelplat::SearchPath("w.ini", found));
  EXPECT_EQ(found, (base / "win" / "system32" / "w.ini").string());
  unsetenv("ZEL_WINDOWS_DIR");
#endif
  fs::current_path(oldCwd);
  fs::remove_all(base);
}

}  // namespace
