/*
 * Tests the dynamic array and the string list built on it. The array tests cover bounds checks,
 * growth, insertion and copying. The list tests cover line splitting on load, CRLF output on save,
 * and how missing files, folders, links, pipes and devices are handled. They also cover the
 * name=value lookups. File tests write their input bytes into a fresh temporary directory, run the
 * list against it and compare what it holds through the Lines helper.
 */
#include "Czclstringlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Czcldynamicarray.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif
#include "Zcltesthelpers.h"

using ZELCL::C_ZCLString;
using ZELCL::C_ZCLStringList;
using ZELCL::ZCLDynamicArray;

namespace {

using zcltest::ReadBytes;
using zcltest::TempDir;
using zcltest::ThrownText;
using zcltest::WriteBytes;

// The exact texts thrown for out-of-range positions, compared with what ThrownText reports.
const char kDelete[] = "ZCLDynamicArray::Delete at Invalid Position !";
const char kInsert[] = "ZCLDynamicArray::Insert at Invalid Position !";

// Each entry is copied through data() and Length(), so the comparison covers its stored length
// rather than stopping at a NUL; the index is cast because Strings takes a signed position.
std::vector<std::string> Lines(const C_ZCLStringList &list) {
  std::vector<std::string> result;
  for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
    result.emplace_back(list.Strings[static_cast<std::int32_t>(i)].data(),
                        list.Strings[static_cast<std::int32_t>(i)].Length());
  }
  return result;
}

}  // namespace

TEST(ZclDynamicArray, LengthsAndPositions) {
  ZCLDynamicArray<std::uint32_t> a;
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.HighIndex(), 0);
  // On an empty array Delete(0) already fails, while Insert accepts positions from 0 up to the
  // length, so 1 and -1 are out of range.
  EXPECT_EQ(ThrownText([&] { a.Delete(0); }), kDelete);
  EXPECT_EQ(ThrownText([&] { a.Insert(1, 5); }), kInsert);
  EXPECT_EQ(ThrownText([&] { a.Insert(-1, 5); }), kInsert);
  a.Insert(0, 7);
  // HighIndex is 0 both for the empty array and for one element, so it cannot tell them apart.
  EXPECT_EQ(a.HighIndex(), 0);
  a.Grow(2);  // new elements are 0
  ASSERT_EQ(a.Length(), 3);
  EXPECT_EQ(a[0], 7u);
  EXPECT_EQ(a[1], 0u);
  // The array is 7,0,0 before this step and 7,9,0,0 after it; Delete(0) then leaves 9,0,0.
  a.Insert(1, 9);  // in front of element 1
  EXPECT_EQ(a[1], 9u);
  EXPECT_EQ(ThrownText([&] { a.Delete(-1); }), kDelete);
  // With four elements the valid delete positions are 0 to 3, so 4 is rejected.
  EXPECT_EQ(ThrownText([&] { a.Delete(4); }), kDelete);
  a.Delete(0);
  EXPECT_EQ(a[0], 9u);
  ZCLDynamicArray<std::uint32_t> b;
  b.SetLength(10);
  // Assignment replaces all ten elements of b with the three of a.
  b = a;
  EXPECT_EQ(b.Length(), 3);
  // The copy is independent: shrinking c to one element leaves a at three.
  ZCLDynamicArray<std::uint32_t> c(a);
  c.SetLength(1);
  EXPECT_EQ(c.Length(), 1);
  EXPECT_EQ(a.Length(), 3);
}

// The table fixes how line ends become lines. CR LF is one break and a lone CR is one break. Two
// LF bytes in a row give no empty line. A break at the very end adds no line, and bytes after a
// NUL are dropped up to the next break.
TEST(ZclStringList, LoadSplitsLines) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\nb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n", {"a"}},
      {"a\r\nlast", {"a", "last"}},
      {"", {}},
      {"\r\n", {""}},
      {"\n\n\n", {"", ""}},
      {std::string("x\0y\nz", 5), {"x", "z"}},  // a NUL byte cuts its line
  };
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes(dir.File("in.txt"), c.bytes);
    C_ZCLStringList list;
    // Adding an entry first checks that loading replaces the old content instead of appending to
    // it.
    list.Add("old");
    list.LoadFromFile(dir.File("in.txt").c_str());
    EXPECT_EQ(Lines(list), c.lines);
  }
}

TEST(ZclStringList, LoadMissingAndUnreadable) {
  TempDir dir;
  C_ZCLStringList list;
  list.Add("old");
  // A missing file empties the list without throwing.
  list.LoadFromFile(dir.File("missing.txt").c_str());
  EXPECT_EQ(list.GetCount(), 0u);
  // A folder exists but holds no text: a read error, not an empty file.
  list.Add("old");
  // A folder path throws the read error, and the list is still left empty afterwards.
  EXPECT_EQ(ThrownText([&] { list.LoadFromFile(dir.Path().string().c_str()); }),
            "C_ZCLStringList::LoadFromFile: could not read file");
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST(ZclStringList, SaveWritesCrLfAndReplaces) {
  TempDir dir;
  C_ZCLStringList list;
  list.Add("a");
  list.Add("b");
  // Every line ends in CRLF, the last one included.
  EXPECT_EQ(std::string(list.GetText().c_str()), "a\r\nb\r\n");
  const std::string file = dir.File("out.txt");
  // The old content is longer than the new, so the compare shows the file is cut to the new
  // length.
  WriteBytes(file, "a much longer old content\r\n\r\n\r\n");
  list.SaveToFile(file.c_str());
  EXPECT_EQ(ReadBytes(file), "a\r\nb\r\n");
  C_ZCLStringList empty;
  EXPECT_EQ(std::string(empty.GetText().c_str()), "");
  // An empty list writes a file of zero bytes rather than leaving the old one.
  empty.SaveToFile(file.c_str());
  EXPECT_EQ(ReadBytes(file), "");
  // No temporary file stays behind.
  EXPECT_EQ(zcltest::CountEntries(dir.Path()), 1);
}

TEST(ZclStringList, SaveFailures) {
  TempDir dir;
  C_ZCLStringList list;
  list.Add("a");
  EXPECT_EQ(ThrownText([&] { list.SaveToFile(dir.File("no_such_dir/out.txt").c_str()); }),
            "C_ZCLStringList::SaveToFile: could not create file");
  // An empty name fails with the same create message as a missing folder.
  EXPECT_EQ(ThrownText([&] { list.SaveToFile(""); }), "C_ZCLStringList::SaveToFile: could not create file");
  // Replacing a folder fails: the folder stays as it was.
  std::filesystem::create_directories(dir.Path() / "sub" / "inner");
  EXPECT_EQ(ThrownText([&] { list.SaveToFile(dir.File("sub").c_str()); }),
            "C_ZCLStringList::SaveToFile: could not create file");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "sub" / "inner"));
  // A read-only file is not replaced (unless the user may write to it anyway, as root may).
  const std::string readOnly = dir.File("ro.txt");
  WriteBytes(readOnly, "keep\r\n");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
  // Opening for append probes whether this process can still write the file; the failure is
  // checked only when it cannot.
  if (!std::ofstream(readOnly, std::ios::app)) {
    EXPECT_EQ(ThrownText([&] { list.SaveToFile(readOnly.c_str()); }),
              "C_ZCLStringList::SaveToFile: could not create file");
    EXPECT_EQ(ReadBytes(readOnly), "keep\r\n");
  }
  // Write permission is given back so the temporary directory can be removed afterwards.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

#ifndef _WIN32
// Saving through a symbolic link writes the target and leaves the link in place as a link.
TEST(ZclStringList, SaveThroughSymbolicLink) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "real");
  const std::string target = dir.File("real/f.txt");
  WriteBytes(target, "old\r\n");
  std::filesystem::create_symlink(target, dir.Path() / "link.txt");
  C_ZCLStringList list;
  list.Add("new");
  list.SaveToFile(dir.File("link.txt").c_str());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "link.txt"));
  EXPECT_EQ(ReadBytes(target), "new\r\n");
}

TEST(ZclStringList, SaveLeavesDevicesAndPipesAlone) {
  TempDir dir;
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string device = dir.File("null");
  const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // needs privileges
  C_ZCLStringList list;
  list.Add("x");
  EXPECT_EQ(ThrownText([&] { list.SaveToFile(pipe.c_str()); }), "C_ZCLStringList::SaveToFile: could not create file");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  // Reading one does not wait for a writer: it is an entry that cannot be read.
  EXPECT_EQ(ThrownText([&] { list.LoadFromFile(pipe.c_str()); }), "C_ZCLStringList::LoadFromFile: could not read file");
  // Without the rights to create the device node these checks are skipped.
  if (haveDevice) {
    EXPECT_EQ(ThrownText([&] { list.SaveToFile(device.c_str()); }),
              "C_ZCLStringList::SaveToFile: could not create file");
    EXPECT_TRUE(std::filesystem::is_character_file(device));
  }
}
#endif

// A name with backslashes is accepted by both save and load on any platform, and the round trip
// reads back what was written.
TEST(ZclStringList, WindowsPathForm) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  const std::string windowsName = dir.Path().string() + "\\sub\\f.txt";
  C_ZCLStringList list;
  list.Add("x");
  list.SaveToFile(windowsName.c_str());
  list.Clear();
  list.LoadFromFile(windowsName.c_str());
  EXPECT_EQ(Lines(list), std::vector<std::string>{"x"});
}

TEST(ZclStringList, EditingAndLookups) {
  C_ZCLStringList list;
  // Lookups on an empty list return -1.
  EXPECT_EQ(list.IndexOf("abc"), -1);
  EXPECT_EQ(ThrownText([&] { list.Delete(0); }), kDelete);
  EXPECT_EQ(list.Add("Port=5"), 0u);
  list.Append("PORTNR=7");
  list.Add("a=b=c");
  EXPECT_EQ(list.Add("ABC"), 3u);
  list.Add("noequals");
  // Names match case-insensitively and as a whole, so "port" finds "Port=5" and not "PORTNR=7".
  EXPECT_EQ(std::string(list.Values("port").c_str()), "5");
  // The value starts after the first '=', so "a=b=c" gives "b=c".
  EXPECT_EQ(std::string(list.Values("a").c_str()), "b=c");
  EXPECT_EQ(std::string(list.Values("absent").c_str()), "");
  EXPECT_EQ(list.IndexOfName("portnr"), 1);
  EXPECT_EQ(list.IndexOfName("absent"), -1);
  // IndexOf also ignores case: "abc" finds "ABC" at 3.
  EXPECT_EQ(list.IndexOf("abc"), 3);
  EXPECT_EQ(std::string(list.ValueFromIndex(2).c_str()), "b=c");
  // An entry without '=' has an empty value.
  EXPECT_EQ(std::string(list.ValueFromIndex(4).c_str()), "");

  list.Insert(5, "end");  // at the count: appends
  EXPECT_EQ(std::string(list.Strings[5].c_str()), "end");
  EXPECT_EQ(ThrownText([&] { list.Insert(7, "x"); }), kInsert);
  // The largest unsigned position is rejected as well.
  EXPECT_EQ(ThrownText([&] { list.Insert(0xFFFFFFFFu, "x"); }), kInsert);
  EXPECT_EQ(ThrownText([&] { list.Delete(6); }), kDelete);
  list.Insert(0, "first");
  // With seven entries, 0 and 6 are the first and last positions.
  list.Exchange(0, 6);
  EXPECT_EQ(std::string(list.Strings[0].c_str()), "end");
  EXPECT_EQ(std::string(list.Strings[6].c_str()), "first");
  list.Delete(0);
  EXPECT_EQ(list.GetCount(), 6u);

  // The count goes from 6 to 12 and entry 6 starts the copy, so only the six entries present at
  // the call are appended.
  list.AddStrings(&list);  // its own lines twice
  ASSERT_EQ(list.GetCount(), 12u);
  EXPECT_EQ(std::string(list.Strings[6].c_str()), "Port=5");
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
}
