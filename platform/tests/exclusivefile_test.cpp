#include "zelplat/exclusivefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zeltest/smalldisk.h"

namespace fs = std::filesystem;

namespace {

class ExclusiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zelplat_exclusive_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "log.txt").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // What another reader sees while the file is held: Linux has no share modes and reads what
  // was written so far (nothing is buffered in between); Windows lets nobody else open it.
  void ExpectWhileHeld(const std::string &contents) const {
#if defined(_WIN32)
    (void)contents;
    EXPECT_FALSE(std::ifstream(path_, std::ios::binary).is_open());
#else
    EXPECT_EQ(Read(path_), contents);
#endif
  }
  std::string Read(const std::string &path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(ExclusiveFileTest, CreatesAnewAndEveryWriteIsInTheFileAtOnce) {
  std::ofstream(path_, std::ios::binary) << "old contents";
  zelplat::ExclusiveFile file;
  EXPECT_FALSE(file.Write("x", 1));
  ASSERT_TRUE(file.Create(path_));
  EXPECT_TRUE(file.IsOpen());
  ExpectWhileHeld("");
  ASSERT_TRUE(file.Write("line 1\r\n", 8));
  ExpectWhileHeld("line 1\r\n");
  ASSERT_TRUE(file.Write("line 2\r\n", 8));
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Read(path_), "line 1\r\nline 2\r\n");
  ASSERT_TRUE(file.Create(path_));  // again: empty
  file.Close();
  EXPECT_EQ(Read(path_), "");
}

TEST_F(ExclusiveFileTest, AHeldFileIsNotTakenAndNamesThatCannotBeCreatedFail) {
  zelplat::ExclusiveFile first;
  ASSERT_TRUE(first.Create(path_));
  ASSERT_TRUE(first.Write("kept", 4));
  zelplat::ExclusiveFile second;
  EXPECT_FALSE(second.Create(path_));
  EXPECT_FALSE(second.IsOpen());
  ASSERT_TRUE(first.Write("!", 1));
  ExpectWhileHeld("kept!");
  first.Close();
  EXPECT_EQ(Read(path_), "kept!");
  EXPECT_TRUE(second.Create(path_));
  second.Close();

  fs::create_directories(dir_ / "folder.txt");
  EXPECT_FALSE(second.Create((dir_ / "folder.txt").string()));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.txt"));
  EXPECT_FALSE(second.Create((dir_ / "missing" / "log.txt").string()));
  EXPECT_FALSE(second.Create(""));
}

TEST_F(ExclusiveFileTest, TruncateCutsBackAndTheNextWriteGoesOnFromThere) {
  zelplat::ExclusiveFile file;
  EXPECT_EQ(file.Size(), 0U);
  EXPECT_FALSE(file.Truncate(0));  // nothing open
  ASSERT_TRUE(file.Create(path_));
  ASSERT_TRUE(file.Write("line 1\r\nline 2 cut", 18));
  EXPECT_EQ(file.Size(), 18U);
  EXPECT_FALSE(file.Truncate(19));  // beyond the end
  EXPECT_EQ(file.Size(), 18U);
  ASSERT_TRUE(file.Truncate(8));
  EXPECT_EQ(file.Size(), 8U);
  EXPECT_TRUE(file.Truncate(8));             // no change
  ASSERT_TRUE(file.Write("line 2\r\n", 8));  // no gap, nothing left of the cut part
  EXPECT_EQ(file.Size(), 16U);
  ExpectWhileHeld("line 1\r\nline 2\r\n");
  ASSERT_TRUE(file.Truncate(0));
  ASSERT_TRUE(file.Write("x", 1));
  file.Close();
  EXPECT_EQ(file.Size(), 0U);
  EXPECT_FALSE(file.Truncate(0));
  EXPECT_EQ(Read(path_), "x");
  ASSERT_TRUE(file.Create(path_));  // anew: empty
  EXPECT_EQ(file.Size(), 0U);
}

// A write that a full disk takes only in part: the part counts in the size and can be cut off
// again, and once there is room the next write follows the cut without a gap.
TEST_F(ExclusiveFileTest, AWriteThatAFullDiskTakesInPartIsCutBack) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  const std::string head(100, 'h');
  const std::string big(8192, 'b');
  std::string contents;
  std::string error;
  const bool made = zeltest::RunOnSmallDisk(
      disk.string(), 64,
      [&] {
        zelplat::ExclusiveFile file;
        ASSERT_TRUE(file.Create("log.txt"));
        ASSERT_TRUE(file.Write(head.data(), head.size()));
        ASSERT_TRUE(zeltest::FillDisk("filler"));
        EXPECT_FALSE(file.Write(big.data(), big.size()));
        EXPECT_GT(file.Size(), head.size());  // the rest of the file's last block was taken
        EXPECT_LT(file.Size(), head.size() + big.size());
        ASSERT_TRUE(file.Truncate(head.size()));
        EXPECT_EQ(fs::file_size("log.txt"), head.size());
        fs::remove("filler");
        ASSERT_TRUE(file.Write("end", 3));
        file.Close();
        contents = Read("log.txt");
      },
      error);
  if (!made) {
    GTEST_SKIP() << error;
  }
  EXPECT_EQ(contents, head + "end");
}

TEST_F(ExclusiveFileTest, WindowsFormNames) {
  zelplat::ExclusiveFile file;
  ASSERT_TRUE(file.Create(dir_.string() + "\\sub.txt"));
  file.Close();
  EXPECT_TRUE(fs::is_regular_file(dir_ / "sub.txt"));
}

#if !defined(_WIN32)
TEST_F(ExclusiveFileTest, ALinkInThePlaceIsReplacedNotFollowed) {
  const fs::path target = dir_ / "precious.txt";
  std::ofstream(target, std::ios::binary) << "keep me";
  fs::create_symlink(target, path_);
  zelplat::ExclusiveFile file;
  ASSERT_TRUE(file.Create(path_));
  ASSERT_TRUE(file.Write("new", 3));
  file.Close();
  EXPECT_EQ(Read(target.string()), "keep me");
  EXPECT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(Read(path_), "new");
}
#endif

}  // namespace
