/*
 * Tests the directory helpers: the current folder, which names count as bare, how SearchPath looks
 * a name up, and, off Windows, the Windows folder that the host places. WindowsDirGuard sets that
 * folder for one scope and puts the earlier value back when it goes, so tests that place it leave
 * the default behind.
 */
#include "zelplat/windirs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zeltest/tempdir.h"
#include "zeltest/windowsdirguard.h"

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
  // A drive prefix with no separator still makes a name not bare.
  EXPECT_FALSE(zelplat::IsBareFileName("C:x.ini"));
}

TEST(WinDirs, SearchPathOrder) {
  zeltest::TempDir cwd;
  zeltest::TempDir win;
  fs::create_directories(win.Path() / "system32");
#ifndef _WIN32
  // Off Windows, the lookup's Windows folder is this temporary folder until the guard goes, so its
  // system32 subfolder is searched too.
  const zeltest::WindowsDirGuard windows(win.Path().string());
  EXPECT_EQ(zelplat::GetWindowsDirectory(), win.Path().string());
#endif
  cwd.MakeCurrent();
  std::string found;
  EXPECT_FALSE(zelplat::SearchPath("zelplat_nothing_here.ini", found));
  // An empty name finds nothing, even though the current folder exists.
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
  // Once system32 also holds w.ini, that copy wins over the one in the Windows folder itself.
  win.Write("system32/w.ini", "[a]\n");
  ASSERT_TRUE(zelplat::SearchPath("w.ini", found));
  EXPECT_EQ(found, (win.Path() / "system32" / "w.ini").string());
#endif
}

#ifndef _WIN32
TEST(WinDirs, TheHostPlacesTheWindowsDirectory) {
  ASSERT_EQ(zelplat::GetWindowsDirectory(), "/etc/zelwindows");
  const struct {
    const char *placed;
    const char *taken;
  } cases[] = {
      {"/srv/win/", "/srv/win"},
      {"/srv\\win\\", "/srv/win"},
      {"/", "/"},
      {"", "/etc/zelwindows"},
  };
  // Trailing separators are dropped and backslashes become slashes, but a lone root stays; an
  // empty value brings back the default.
  for (const auto &c : cases) {
    zelplat::SetWindowsDirectory(c.placed);
    EXPECT_EQ(zelplat::GetWindowsDirectory(), c.taken) << c.placed;
  }
  {
    const zeltest::WindowsDirGuard outer("/srv/a");
    {
      // Guards nest: each one restores the value that was placed when it was made.
      const zeltest::WindowsDirGuard inner("/srv/b");
      EXPECT_EQ(zelplat::GetWindowsDirectory(), "/srv/b");
    }
    EXPECT_EQ(zelplat::GetWindowsDirectory(), "/srv/a");
  }
  EXPECT_EQ(zelplat::GetWindowsDirectory(), "/etc/zelwindows");
}

TEST(WinDirs, PlacingTheWindowsDirectoryWhileOthersReadIt) {
  const std::string placed(200, 'w');  // longer than a short string, so a torn read shows
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const std::string dir = zelplat::GetWindowsDirectory();
        // Any value other than the two ever placed counts as a torn read.
        if (dir != "/etc/zelwindows" && dir != "/" + placed) ++odd;
      }
    });
  }
  // Even passes place the long folder and odd ones place "", which restores the default; the last
  // pass, 1999, is odd, so the default is what remains.
  for (int i = 0; i < 2000; ++i) zelplat::SetWindowsDirectory(i % 2 == 0 ? "/" + placed : "");
  stop = true;
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(odd, 0);
  EXPECT_EQ(zelplat::GetWindowsDirectory(), "/etc/zelwindows");
}
#endif

}  // namespace
