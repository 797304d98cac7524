/*
 * Tests IniFile, an in-memory copy of a profile file. The constructor reads the file once, and all
 * reads and writes after that work on the copy. Only UpdateFile puts the copy on disk, and only
 * when a write came after the last update. The cases pin down parsing, with names compared without
 * case, values trimmed or unquoted, and the first of repeated sections and keys winning. They also
 * cover where new keys and sections go, the line-end form of written content, refused names and
 * values, and bare names, links, permissions and FIFOs. ParseIniInteger is tested on its own.
 */
#include "zelplat/inifile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <future>
#include <tuple>

#include "zeltest/tempdir.h"
#include "zeltest/windowsdirguard.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string &name) const { return folder_.File(name); }
  void Put(const std::string &name, const std::string &text) const { folder_.Write(name, text); }
  std::string Get(const std::string &name) const { return folder_.Read(name); }
  zeltest::TempDir folder_;
  // dir_ is initialised from folder_, so it must stay declared after it: members are initialised
  // in declaration order.
  const fs::path dir_ = folder_.Path();
};

// Hex numbers, written with $ or 0x, are read as 32 bits and wrap, so $FFFFFFFF is -1, and a minus
// sign applies to hex too, so -$10 is -16. Leading blanks are allowed. Decimal beyond int,
// trailing junk, inner blanks and a prefix with no digits all fail.
TEST(ParseIniInteger, Forms) {
  struct {
    const char *text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},
      {"125", true, 125},
      {"-7", true, -7},
      {"+3", true, 3},
      {"  42", true, 42},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"0XFF", true, 255},
      {"$FFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"0xG1", false, 0},
      {"1 2", false, 0},
      {"$100000000", false, 0},
      {"-", false, 0},
  };
  for (const auto &c : cases) {
    // v is checked only on success, so these cases promise nothing about v after a failure.
    int v = 99;
    EXPECT_EQ(zelplat::ParseIniInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(IniFileTest, ReadsWithProfileRules) {
  // The text mixes CR LF and LF ends, puts a key before any header, and repeats a key in another
  // case and a section in upper case, so each rule below has a line to act on.
  Put("a.ini",
      "; comment\r\n"
      "orphan=1\r\n"
      "[Main]\r\n"
      "  Name =  some value  \r\n"
      "Quoted=\"  spaced \"\r\n"
      "Single='x'\r\n"
      "Num=0x10\r\n"
      "Bad=12z\r\n"
      "Flag=2\r\n"
      "Off=0\r\n"
      "name=second\r\n"
      "[other]\n"
      "k=v\n"
      "[MAIN]\r\n"
      "Late=1\r\n");
  zelplat::IniFile ini(Path("a.ini"));
  // Section and key match without case. The blanks around the name and the value are trimmed, and
  // the later "name=second" loses to the first occurrence.
  EXPECT_EQ(ini.ReadString("main", "NAME", "d"), "some value");
  // Double or single quotes are stripped, and the blanks inside them are kept.
  EXPECT_EQ(ini.ReadString("Main", "Quoted", "d"), "  spaced ");
  EXPECT_EQ(ini.ReadString("Main", "Single", "d"), "x");
  // orphan comes before any header, so it belongs to no section.
  EXPECT_EQ(ini.ReadString("Main", "orphan", "d"), "d");
  EXPECT_EQ(ini.ReadString("Main", "Late", "d"), "d");  // the first of repeated sections counts
  EXPECT_EQ(ini.ReadString("OTHER", "K", "d"), "v");
  EXPECT_EQ(ini.ReadInteger("Main", "Num", 5), 16);
  // "12z" does not parse as a whole, so the default comes back and not 12.
  EXPECT_EQ(ini.ReadInteger("Main", "Bad", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Main", "Missing", -3), -3);
  // Any nonzero number reads as true, as 2 does here.
  EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Main", "Off", true));
  EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_FALSE(ini.SectionExists("none"));
}

TEST_F(IniFileTest, SectionKeysAreListedOnceInFileOrder) {
  Put("k.ini",
      "[Header only]\r\n"
      "; a comment\r\n"
      "no equals sign\r\n"
      "[S]\r\n"
      "Unknown=1\r\n"
      "b=2\r\n"
      "UNKNOWN=3\r\n"
      "=4\r\n"
      "[Empty value]\r\n"
      "k=\r\n");
  zelplat::IniFile ini(Path("k.ini"));
  // A key is listed once, in the spelling of its first line: "UNKNOWN=3" repeats "Unknown", and
  // "=4" has no name, so neither is listed again.
  struct {
    const char *section;
    std::vector<std::string> keys;
  } const cases[] = {
      {"s", {"Unknown", "b"}},
      {"Header only", {}},  // a header with comments and stray text holds no key
      {"Empty value", {"k"}},
      {"missing", {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ini.ReadSection(c.section), c.keys) << c.section;
    // SectionExists follows the keys: a header that holds no key counts as missing.
    EXPECT_EQ(ini.SectionExists(c.section), !c.keys.empty()) << c.section;
  }
}

// Names far into their line or longer than most are found, listed and replaced all the same.
TEST_F(IniFileTest, LongNamesAndFarNamesWork) {
  const std::string longName(300, 'n');
  // The second name starts 70000 blanks into its line, and the first is 300 characters long.
  const std::string farBlanks(70000, ' ');
  Put("l.ini", "[S]\n" + longName + "=1\n" + farBlanks + "far = 2\n");
  zelplat::IniFile ini(Path("l.ini"));
  EXPECT_EQ(ini.ReadString("s", longName, ""), "1");
  EXPECT_EQ(ini.ReadString("s", "FAR", ""), "2");
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{longName, "far"}));
  EXPECT_TRUE(ini.WriteString("S", "far", "3"));
  EXPECT_TRUE(ini.WriteString("S", longName, "4"));
  EXPECT_TRUE(ini.UpdateFile());
  // A replaced line is rewritten as name=value, so "far = 2" with its leading blanks becomes
  // "far=3".
  EXPECT_EQ(Get("l.ini"), "[S]\n" + longName + "=4\nfar=3\n");
}
TEST_F(IniFileTest, TheFileIsReadOnceAndWrittenOnlyByUpdateFile) {
  Put("once.ini", "[S]\nk=old\n");
  zelplat::IniFile ini(Path("once.ini"));
  // The disk changes after construction, and the reads still show the content read then.
  Put("once.ini", "[S]\nk=changed on disk\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old");
  EXPECT_TRUE(ini.WriteString("S", "n", "1"));
  EXPECT_EQ(ini.ReadString("s", "N", ""), "1");  // reads see the writes at once
  // WriteString touched only memory, and the disk still holds the outside change.
  EXPECT_EQ(Get("once.ini"), "[S]\nk=changed on disk\n");
  EXPECT_TRUE(ini.UpdateFile());
  // UpdateFile writes the whole copy, so the outside change is undone.
  EXPECT_EQ(Get("once.ini"), "[S]\nk=old\nn=1\n");
  Put("once.ini", "outside\n");
  EXPECT_TRUE(ini.UpdateFile());  // nothing changed since: the file is left alone
  EXPECT_EQ(Get("once.ini"), "outside\n");
}

// A new section goes at the end, after one blank line unless the file ends with one.
TEST_F(IniFileTest, ANewSectionFollowsTheFilesLastLine) {
  struct {
    const char *text;
    const char *written;
  } cases[] = {
      {"[S]\nk=1\n", "[S]\nk=1\n\n[N]\nx=1\n"},
      {"[S]\nk=1\n\n", "[S]\nk=1\n\n[N]\nx=1\n"},
      {"[S]\n", "[S]\n\n[N]\nx=1\n"},
      {"; note\r\n", "; note\r\n\r\n[N]\r\nx=1\r\n"},
      {"\n", "\n[N]\nx=1\n"},
      {"", "[N]\r\nx=1\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Put("new.ini", c.text);
    zelplat::IniFile ini(Path("new.ini"));
    EXPECT_TRUE(ini.WriteString("N", "x", "1"));
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get("new.ini"), c.written);
  }
}

// A write of the value a key holds already still writes the content back, in the form a
// write gives every line: the file's first line end, no byte order mark, a final line end.
TEST_F(IniFileTest, AWriteOfTheSameValueWritesTheContentInWrittenForm) {
  struct {
    const char *text;
    const char *written;
  } cases[] = {
      {"[S]\r\nk=1\r\n; note\r\n\r\n", "[S]\r\nk=1\r\n; note\r\n\r\n"},
      {"[S]\nk=1\n", "[S]\nk=1\n"},
      {"\xEF\xBB\xBF[S]\r\nk=1\r\n", "[S]\r\nk=1\r\n"},
      {"[S]\r\nk=1\n", "[S]\r\nk=1\r\n"},
      {"[S]\nk=1\r\n", "[S]\nk=1\n"},
      {"[S]\nk=1", "[S]\nk=1\n"},
      {"[S]\r\nk=1\r", "[S]\r\nk=1\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Put("same.ini", c.text);
    zelplat::IniFile ini(Path("same.ini"));
    // "s" finds [S] and k already holds 1, yet the outside change put on disk after the write is
    // overwritten, because a write came since the last update.
    EXPECT_TRUE(ini.WriteString("s", "k", "1"));
    Put("same.ini", "changed on disk\n");
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get("same.ini"), c.written);
  }
}
TEST_F(IniFileTest, MissingFileReadsEmpty) {
  // A missing file reads as empty content, and FileName gives back the path as it was passed.
  zelplat::IniFile ini(Path("nothere.ini"));
  EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
  EXPECT_FALSE(ini.SectionExists("S"));
  EXPECT_EQ(ini.FileName(), Path("nothere.ini"));
}

TEST_F(IniFileTest, WritesCreateReplaceAndKeepTheRest) {
  // w.ini does not exist yet, and the first UpdateFile creates it with CR LF, since there is no
  // line end to copy.
  zelplat::IniFile ini(Path("w.ini"));
  EXPECT_TRUE(ini.WriteInteger("ZEL", "A", 1));
  EXPECT_TRUE(ini.WriteString("ZEL", "B", "two"));
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Get("w.ini"), "[ZEL]\r\nA=1\r\nB=two\r\n");
  EXPECT_TRUE(ini.WriteBool("zel", "a", true));  // replaces A in place, names compare without case
  EXPECT_TRUE(ini.WriteString("Next", "K", "v"));
  EXPECT_TRUE(ini.UpdateFile());
  // The replaced line takes the name as written in the call, "a", and WriteBool stores true as 1.
  EXPECT_EQ(Get("w.ini"), "[ZEL]\r\na=1\r\nB=two\r\n\r\n[Next]\r\nK=v\r\n");

  // New keys go after the section's last line that is not blank; a repeated section takes
  // none of them.
  Put("u.ini", "; keep me\n[S]\nx=1\n; note\n\n\n[T]\ny=2\n[s]\nlate=1\n");
  // z and w go after "; note", the last line of [S] that is not blank, and before the two blank
  // lines. late=5 is new in the first [S] even though the later [s] holds late, because only the
  // first section counts.
  zelplat::IniFile unix(Path("u.ini"));
  EXPECT_TRUE(unix.WriteString("S", "z", "3"));
  EXPECT_TRUE(unix.WriteString("S", "w", "4"));
  EXPECT_TRUE(unix.WriteString("S", "late", "5"));
  EXPECT_TRUE(unix.UpdateFile());
  EXPECT_EQ(Get("u.ini"), "; keep me\n[S]\nx=1\n; note\nz=3\nw=4\nlate=5\n\n\n[T]\ny=2\n[s]\nlate=1\n");
  // No temporary file is left behind.
  EXPECT_EQ(zeltest::CountEntries(dir_), 2);
}

TEST_F(IniFileTest, RefusesWritesThatWouldBreakTheFile) {
  Put("r.ini", "[S]\nk=1\n");
  zelplat::IniFile ini(Path("r.ini"));
  // A line break in a value would start a new section, and names holding '=' or ']' or empty ones
  // are refused too. None of these writes changes the content, as ReadSection and the file after
  // the update show.
  EXPECT_FALSE(ini.WriteString("S", "k", "1\n[Evil]"));
  EXPECT_FALSE(ini.WriteString("S", "a=b", "1"));
  EXPECT_FALSE(ini.WriteString("S]", "k", "1"));
  EXPECT_FALSE(ini.WriteString("", "k", "1"));
  EXPECT_FALSE(ini.WriteString("S", "", "1"));
  EXPECT_EQ(ini.ReadSection("S"), std::vector<std::string>{"k"});
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Get("r.ini"), "[S]\nk=1\n");
}

TEST_F(IniFileTest, AnUnwritableFileFailsTheUpdate) {
  // The folder nodir does not exist, so the write succeeds in memory and only UpdateFile fails.
  zelplat::IniFile ini(Path("nodir/x.ini"));
  EXPECT_TRUE(ini.WriteString("S", "k", "1"));
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");  // the content keeps the write
}

TEST_F(IniFileTest, BareNameLivesInTheWindowsDirectory) {
#ifndef _WIN32
  // With the guard set to dir_, the bare name "bare.ini" ends up in dir_, as Get shows.
  const zeltest::WindowsDirGuard windows(dir_.string());
  zelplat::IniFile ini("bare.ini");
  EXPECT_TRUE(ini.WriteInteger("S", "k", 4));
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Get("bare.ini"), "[S]\r\nk=4\r\n");
  EXPECT_EQ(ini.ReadInteger("s", "K", 0), 4);
  // Windows form of a path.
  Put("win.ini", "[S]\r\nk=9\r\n");
  // The backslash form of a path also opens the file on POSIX.
  zelplat::IniFile win(dir_.string() + "\\win.ini");
  EXPECT_EQ(win.ReadInteger("S", "k", 0), 9);
#else
  GTEST_SKIP() << "the Windows directory is the system's own";
#endif
}

#ifndef _WIN32
TEST_F(IniFileTest, WriteFollowsTheLinkAndKeepsThePermissions) {
  fs::create_directory(dir_ / "real");
  Put("real/zeltcp.ini", "[S]\r\nPASSWORD=old\r\n");
  ASSERT_EQ(::chmod(Path("real/zeltcp.ini").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "real" / "zeltcp.ini", dir_ / "zeltcp.ini");
  zelplat::IniFile ini(Path("zeltcp.ini"));
  EXPECT_TRUE(ini.WriteString("S", "PASSWORD", "new"));
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_TRUE(fs::is_symlink(dir_ / "zeltcp.ini"));
  EXPECT_EQ(Get("real/zeltcp.ini"), "[S]\r\nPASSWORD=new\r\n");
  // After the link is followed and the target replaced, the target keeps its 0600 mode: owner read
  // and write only.
  EXPECT_EQ(fs::status(dir_ / "real" / "zeltcp.ini").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, PipeInTheWindowsDirectoryReadsAsEmptyWithoutWaiting) {
  const zeltest::WindowsDirGuard windows(dir_.string());
  const std::string pipe = Path("zeltcp.ini");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The whole sequence runs on another thread, so the test can find out whether opening the FIFO
  // waits.
  auto use = std::async(std::launch::async, [] {
    zelplat::IniFile ini("zeltcp.ini");
    const int value = ini.ReadInteger("S", "k", 7);
    const bool exists = ini.SectionExists("S");
    const bool written = ini.WriteString("S", "k", "1") && ini.UpdateFile();
    return std::make_tuple(value, exists, written);
  });
  // Should it wait for a writer of the pipe, writers that come and go end each wait.
  if (use.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "waits for a writer of the pipe";
    // The task may open the FIFO more than once, for the read and again for the update, and each
    // open needs a writer of its own. That is why the writer comes back every 100 ms until the
    // task ends.
    while (use.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  // The FIFO reads as empty content, giving the default 7 and no section, the write-back fails,
  // and the FIFO stays a FIFO.
  EXPECT_EQ(use.get(), std::make_tuple(7, false, false));
  EXPECT_TRUE(fs::is_fifo(pipe));
}
#endif

}  // namespace
