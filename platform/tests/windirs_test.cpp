#include "zelplat/windirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zeltest/envguard.h"
#include "zeltest/tempdir.h"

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
  zeltest::TempDir cwd;
  zeltest::TempDir win;
  fs::create_directories(win.Path() / "system32");
#ifndef _WIN32
  const zeltest::EnvGuard windows("ZEL_WINDOWS_DIR", win.Path().string());
  EXPECT_EQ(zelplat::GetWindowsDirectory(), win.Path().string());
#endif
  cwd.MakeCurrent();
  std::string found;
  EXPECT_FALSE(zelplat::SearchPath("zelplat_nothing_here.ini", found));
  EXPECT_FALSE(zelplat::SearchPath("", found));

  cwd.Write("z.ini", "[a]\n");
  ASSERT_TRUE(zelplat::SearchPath("z.ini", found));
  EXPECT_TRUE(fs::equivalent(found, cwd.Path() / "z.ini")) << found;
  // A folder is no match.
  fs::create_directories(cwd.Path() / "d.ini");
  EXPECT_FALSE(zelplat::SearchPath("d.ini", found));
  // A name with a folder part, in Windows form.
  fs::create_directories(cwd.Path() / "sub");
  cwd.Write("sub/y.ini", "[a]\n");
  ASSERT_TRUE(zelplat::SearchPath(".\\sub\\y.ini", found));
  EXPECT_TRUE(fs::equivalent(found, cwd.Path() / "sub" / "y.ini")) << found;
#ifndef _WIN32
  // The system folder comes before the Windows folder.
  win.Write("w.ini", "[a]\n");
  ASSERT_TRUE(zelplat::SearchPath("w.ini", found));
  EXPECT_EQ(found, (win.Path() / "w.ini").string());
  win.Write("system32/w.ini", "[a]\n");
  ASSERT_TRUE(zelplat::SearchPath("w.ini", found));
  EXPECT_EQ(found, (win.Path() / "system32" / "w.ini").string());
#endif
}

}  // namespace
