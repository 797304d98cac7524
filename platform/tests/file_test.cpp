/*
 * Tests the platform file helpers. ReadWholeFile and PlainFileSize accept only regular files and
 * tell missing entries from refused ones. ReplaceFileContents swaps in new contents while keeping
 * links, permissions and attributes, leaves entries it must not replace as they were, and leaves
 * no temporary file behind. WildcardMatch follows Windows pattern rules. On POSIX, each call that
 * could block opening a FIFO goes through BoundedOnPipe, so a wait shows up as a failure and not
 * as a hang. The cases sit in tables walked with SCOPED_TRACE, so a failing row names its input.
 */
#include "zelplat/file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "zeltest/tempdir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using zelplat::ReadStatus;
using zelplat::ReplaceStatus;
using zeltest::TempDir;

namespace {

#if !defined(_WIN32)
// The call on another thread: should it wait on the pipe, a writer that opens and closes the
// pipe ends the wait, so that the test fails instead of hanging.
template <typename F>
auto BoundedOnPipe(const std::string &pipe, F call) {
  // The launch::async policy is needed so the call runs on its own thread and the test thread can
  // time it; a deferred launch would only run it inside get(), here.
  auto result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "waits on the pipe " << pipe;
    // With O_NONBLOCK, opening the write end fails at once when no reader is there, so this open
    // never blocks itself; when the call is waiting in open, the open gives it a writer, and the
    // close right after lets it see end of file.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  // get() waits for the call to end once it is unblocked, and it rethrows anything the call threw.
  return result.get();
}

// Keeps the permission bits plus setuid, setgid and sticky, and drops the file type: 0100600 &
// 07777 gives 0600. A failed stat gives 0, which no test expects, so a missing file fails the
// comparison.
mode_t ModeOf(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
#endif

TEST(File, ReadsPlainFilesOnly) {
  TempDir dir;
  // A NUL and a CR LF in the bytes check that the read takes the content as is, with no text-mode
  // translation and no stop at the NUL.
  dir.Write("plain", std::string("a\0b\r\n", 5));
  dir.Write("empty", "");
  fs::create_directory(dir.Path() / "folder");
  const struct {
    std::string name;
    ReadStatus status;
    std::string bytes;
    // -1 is the size for every entry that is not a readable plain file, whether it is missing or
    // refused.
    std::int64_t size;
  } cases[] = {
    {dir.File("plain"), ReadStatus::kOk, std::string("a\0b\r\n", 5), 5},
    {dir.File("empty"), ReadStatus::kOk, "", 0},
    {dir.File("missing"), ReadStatus::kMissing, "", -1},
    {dir.File("nodir/missing"), ReadStatus::kMissing, "", -1},
    {"", ReadStatus::kMissing, "", -1},
    {dir.File("folder"), ReadStatus::kRefused, "", -1},
#if defined(_WIN32)
    {"NUL", ReadStatus::kRefused, "", -1},
#else
    {"/dev/null", ReadStatus::kRefused, "", -1},
    {"/dev/zero", ReadStatus::kRefused, "", -1},
    // The Windows form of the name.
    {dir.Path().string() + "\\plain", ReadStatus::kOk, std::string("a\0b\r\n", 5), 5},
#endif
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Seeding with "stale" makes each failing row also prove that the read empties the output and
    // does not leave it untouched.
    std::string bytes = "stale";
    EXPECT_EQ(zelplat::ReadWholeFile(c.name, bytes), c.status);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(zelplat::PlainFileSize(c.name), c.size);
  }
}

#if !defined(_WIN32)
TEST(File, PipeIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string bytes;
  EXPECT_EQ(BoundedOnPipe(pipe, [&] { return zelplat::ReadWholeFile(pipe, bytes); }), ReadStatus::kRefused);
  EXPECT_EQ(BoundedOnPipe(pipe, [&] { return zelplat::PlainFileSize(pipe); }), -1);
  // A replace that would write into the FIFO counts as a failed create, and the FIFO itself stays,
  // as the next line checks.
  EXPECT_EQ(BoundedOnPipe(pipe, [&] { return zelplat::ReplaceFileContents(pipe, "x"); }), ReplaceStatus::kCreateFailed);
  EXPECT_TRUE(fs::is_fifo(pipe));
  // EntryExists reports any kind of entry, including a FIFO that the reads refuse.
  EXPECT_TRUE(zelplat::EntryExists(pipe));
}

TEST(File, ReplaceFollowsTheLinkAndKeepsThePermissions) {
  TempDir dir;
  fs::create_directory(dir.Path() / "real");
  const std::string target = dir.File("real/secret.ini");
  dir.Write("real/secret.ini", "old");
  // The target and the plain file get different modes, 0600 and 0640, so the checks show whether a
  // replacement keeps the old mode or takes a fresh default.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink(target, dir.Path() / "link.ini");
  dir.Write("shared.ini", "old");
  ASSERT_EQ(::chmod(dir.File("shared.ini").c_str(), 0640), 0);

  // The name given is the link. The new bytes land in the target inside real/, and the link stays
  // a link.
  EXPECT_EQ(zelplat::ReplaceFileContents(dir.File("link.ini"), "new"), ReplaceStatus::kOk);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.ini"));
  EXPECT_EQ(zeltest::ReadBytes(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(zelplat::ReplaceFileContents(dir.File("shared.ini"), "new"), ReplaceStatus::kOk);
  EXPECT_EQ(ModeOf(dir.File("shared.ini")), 0640u);

  // A new file gets the mode of any new file.
  const mode_t mask = ::umask(022);
  // umask is process-wide and set to 022 around this call, so the new file is created with 0644;
  // the mask is restored before anything else runs.
  EXPECT_EQ(zelplat::ReplaceFileContents(dir.File("new.ini"), "x"), ReplaceStatus::kOk);
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir.File("new.ini")), 0644u);
  // No temporary file stays behind, in either folder.
  EXPECT_EQ(zeltest::CountEntries(dir.Path()), 4);
  // real/ holds only secret.ini. The top folder holds real, link.ini, shared.ini and new.ini,
  // which makes the 4 above.
  EXPECT_EQ(zeltest::CountEntries(dir.Path() / "real"), 1);
}
#endif

TEST(File, ReplaceLeavesWhatItMustNotReplaceAsItWas) {
  TempDir dir;
  fs::create_directories(dir.Path() / "folder" / "inner");
  dir.Write("readonly", "keep");
  // The owner-read and group-read bits make the file read-only, so writing into it fails unless
  // the process can override permissions.
  fs::permissions(dir.Path() / "readonly", fs::perms::owner_read | fs::perms::group_read);
#if !defined(_WIN32)
  const std::string device = dir.File("null");
  // Making a character device usually needs privileges; when mknod fails, have_device turns off
  // this row and the device checks after the loop.
  const bool have_device = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // needs privileges
#endif
  // Root may write to a read-only file anyway, and so may the replacement.
  const bool readonly_holds = !std::ofstream(dir.File("readonly"), std::ios::app);
  // A row applies only when the environment could set up its case.
  struct {
    std::string name;
    bool applies;
  } cases[] = {
    {"", true},
    {dir.File("nodir/x"), true},
    {dir.File("folder"), true},
    {dir.File("readonly"), readonly_holds},
#if !defined(_WIN32)
    {device, have_device},
#endif
  };
  for (const auto &c : cases) {
    if (!c.applies) continue;
    SCOPED_TRACE(c.name);
    // Every such entry gives kCreateFailed, the empty name and the missing folder included.
    EXPECT_EQ(zelplat::ReplaceFileContents(c.name, "new"), ReplaceStatus::kCreateFailed);
  }
  // The folder and its inner entry are still there, so a replace never removes a directory to put
  // a file in its place.
  EXPECT_TRUE(fs::is_directory(dir.Path() / "folder" / "inner"));
  // Owner rights come back before the read, so the helper can open the file and the temporary
  // folder can be removed.
  fs::permissions(dir.Path() / "readonly", fs::perms::owner_all);
  EXPECT_EQ(dir.Read("readonly"), "keep");
#if !defined(_WIN32)
  if (have_device) {
    EXPECT_TRUE(fs::is_character_file(device));
  }
#endif
  int entries = 2;  // the folder and the read-only file, no temporary file
#if !defined(_WIN32)
  if (have_device) ++entries;
#endif
  EXPECT_EQ(zeltest::CountEntries(dir.Path()), entries);
}

#if defined(_WIN32)
TEST(File, ReplaceKeepsTheAttributes) {
  TempDir dir;
  dir.Write("hidden.ini", "old");
  ASSERT_NE(SetFileAttributesA(dir.File("hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  // Some file systems do not keep the hidden attribute, and then the check would prove nothing.
  if ((GetFileAttributesA(dir.File("hidden.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
    GTEST_SKIP() << "this file system keeps no hidden attribute (Wine on a Linux file system)";
  }
  EXPECT_EQ(zelplat::ReplaceFileContents(dir.File("hidden.ini"), "new"), ReplaceStatus::kOk);
  EXPECT_EQ(dir.Read("hidden.ini"), "new");
  // The hidden attribute survives the replace, and the count of 1 shows that no temporary file is
  // left.
  EXPECT_NE(GetFileAttributesA(dir.File("hidden.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(zeltest::CountEntries(dir.Path()), 1);
}
#endif

// Names compare without case. '?' takes exactly one character and '*' takes any run. "*.*" and
// "x.*" also match names with no dot, as on Windows.
TEST(File, WildcardsMatchAsOnWindows) {
  const struct {
    const char *pattern;
    const char *name;
    bool match;
  } cases[] = {
      {"*", "abc", true},
      {"*.*", "abc", true},
      {"*.*", "a.b", true},
      {"*.ini", "X.INI", true},
      {"*.ini", "x.ini.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*c", "abbbc", true},
      {"a*c", "abcd", false},
      {"*b*", "abc", true},
      {"abc", "ABC", true},
      {"x.*", "x", true},
      {"x.*", "xy", false},
      {"?", "", false},
      {"*a*a", "aXaYa", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(zelplat::WildcardMatch(c.pattern, c.name), c.match);
  }
}

}  // namespace
