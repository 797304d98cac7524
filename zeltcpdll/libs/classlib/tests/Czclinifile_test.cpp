/*
 * Checks C_ZCLIniFile on real files in a temporary folder: typed reads and their defaults, lookup
 * that ignores case, the exact bytes written back by UpdateFile or the destructor, refusal of text
 * that would add lines, and failed write-backs that leave the target alone. WriteBytes and
 * ReadBytes work on raw bytes, so expectations include every CRLF.
 */
#include "Czclinifile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Zcltesthelpers.h"

using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;
using ZELCL::C_ZCLStringList;
using zcltest::ReadBytes;
using zcltest::TempDir;
using zcltest::ThrownText;
using zcltest::WriteBytes;

namespace {

// What UpdateFile throws when the write-back fails, and what a destructor with an unwritten change
// throws.
const char kUpdateFailed[] = "CDataFile::UpdateFile failed !";

// Built from data and Length, so the result has the stored length rather than stopping at a NUL.
std::string Str(const C_ZCLString &s) { return std::string(s.data(), s.Length()); }

std::vector<std::string> Lines(const C_ZCLStringList &list) {
  std::vector<std::string> result;
  for (std::int32_t i = 0; i < list.Strings.Length(); ++i) result.push_back(Str(list.Strings[i]));
  return result;
}

// Rewrites the text through one object and returns the file's new bytes.
std::string Rewrite(const TempDir &dir, const std::string &bytes) {
  const std::string file = dir.File("rw.ini");
  WriteBytes(file, bytes);
  {
    C_ZCLIniFile ini(file.c_str());
    ini.UpdateFile();
  }
  return ReadBytes(file);
}

}  // namespace

TEST(ZclIniFile, TypedReads) {
  TempDir dir;
  const std::string file = dir.File("r.ini");
  // As the expectations show, a header line loses the blanks around it and its brackets but keeps
  // inner blanks: '  [B]' gives B, '[abc' gives abc, '[Ports] x' gives 'Ports x' and '[ S ]' gives
  // ' S '.
  WriteBytes(file,
             "; header comment\r\n[A]\r\nx=1\r\nhex=0x10\r\nT=TRUE\r\nt2=true\r\nf=false\r\nbad=abc\r\nempty=\r\n"
             "big=300\r\nneg=-1\r\ntwo=2\r\nfl=2.5\r\nfbad=x\r\n a = b \r\nnoequals\r\n=skipped\r\n"
             "  ; indented=comment\r\n  [B]\r\n[abc\r\nk=v\r\n[Ports] x\r\np=1\r\n[ S ]\r\nq=2\r\n");
  C_ZCLIniFile ini(file.c_str());
  // Section 'a' finds [A] and key 'X' finds x, because case is ignored; TRUE and true read 1,
  // false reads 0, 0x10 reads 16, and bad, empty and missing values all give the default 42.
  const struct {
    const char *key;
    int expected;
  } ints[] = {{"x", 1},    {"X", 1},      {"hex", 16},     {"T", 1},     {"t2", 1},   {"f", 0},
              {"bad", 42}, {"empty", 42}, {"missing", 42}, {"big", 300}, {"neg", -1}, {"two", 2}};
  for (const auto &c : ints) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.ReadInteger("a", c.key, 42), c.expected);
  }
  EXPECT_EQ(ini.ReadInteger("missing", "x", 42), 42);
  // ReadUint8 gives the default 9 for 300 and for -1, since it cannot hold either; ReadUint16
  // gives the default only for -1.
  EXPECT_EQ(ini.ReadUint8("A", "big", 9), 9);
  EXPECT_EQ(ini.ReadUint8("A", "neg", 9), 9);
  EXPECT_EQ(ini.ReadUint8("A", "hex", 9), 16);
  EXPECT_EQ(ini.ReadUint16("A", "big", 9), 300);
  EXPECT_EQ(ini.ReadUint16("A", "neg", 9), 9);
  EXPECT_TRUE(ini.ReadBool("A", "two", false));
  EXPECT_FALSE(ini.ReadBool("A", "f", true));
  EXPECT_TRUE(ini.ReadBool("A", "missing", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "fl", 0.0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "empty", 1.5), 1.5);
  EXPECT_EQ(ThrownText([&] { (void)ini.ReadFloat("A", "fbad", 0.0); }),
            "C_ZCLString::ToDouble: string does not contain a double value !");
  // ' a = b ' stores key a with value b: blanks around both are trimmed.
  EXPECT_EQ(Str(ini.ReadString("A", "a", "def")), "b");
  EXPECT_EQ(Str(ini.ReadString("A", "empty", "def")), "def");
  // An empty value still makes the key exist, while a line without '=' and an indented comment
  // make no key.
  EXPECT_TRUE(ini.ValueExists("A", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("A", "noequals"));
  EXPECT_FALSE(ini.ValueExists("A", "indented"));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_TRUE(ini.SectionExists("abc"));
  EXPECT_TRUE(ini.SectionExists("Ports x"));
  EXPECT_TRUE(ini.SectionExists(" S "));
  EXPECT_EQ(Str(ini.ReadString("abc", "k", "")), "v");

  C_ZCLStringList list;
  // Sections come back in file order and with the spelling of their headers.
  ini.ReadSections(&list, false);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"A", "B", "abc", "Ports x", " S "}));
  list.Clear();
  // The five stale entries show that ReadSection with false clears the list before adding 'p'.
  for (int i = 0; i < 5; ++i) list.Add("old");
  ini.ReadSection("Ports x", &list, false);
  EXPECT_EQ(Lines(list), std::vector<std::string>{"p"});
  // With true the list keeps 'p' and 'k=v' is added; a missing section then leaves both entries,
  // although false was passed.
  ini.ReadSectionValues("abc", &list, true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"p", "k=v"}));
  ini.ReadSection("none", &list, false);
  EXPECT_EQ(list.GetCount(), 2u);
}

TEST(ZclIniFile, MissingFileAndFirstOfDuplicates) {
  TempDir dir;
  const std::string file = dir.File("d.ini");
  {
    C_ZCLIniFile ini(dir.File("missing.ini").c_str());
    EXPECT_FALSE(ini.SectionExists("A"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.ini")));  // nothing written, nothing made
  // [a] repeats [A] in another case, and x repeats within [A]: reads take the first match, so y
  // under [a] is not found through 'A'.
  WriteBytes(file, "[A]\r\nx=1\r\nx=2\r\n[a]\r\nx=3\r\ny=4\r\n");
  C_ZCLIniFile ini(file.c_str());
  EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
  EXPECT_EQ(ini.ReadInteger("A", "y", 0), 0);
  // UpdateFile keeps both duplicates and both sections, adding only the empty line before the
  // second header.
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\nx=2\r\n\r\n[a]\r\nx=3\r\ny=4\r\n");
}

TEST(ZclIniFile, ByteExactRewrites) {
  TempDir dir;
  // Write-back rules the pairs fix: every line ends in CRLF, blanks around key, '=', value and
  // comment go, lines without a key vanish, each header after a key or another section gets an
  // empty line before it, so do comments above a key inside a section, and comments after the last
  // key are dropped.
  const struct {
    const char *name;
    std::string in;
    std::string out;
  } cases[] = {
      {"comments", ";c\r\n[A]\r\nx=1\r\n\r\n[B]\r\n;d\r\ny=2\r\n", ";c\r\n[A]\r\nx=1\r\n\r\n[B]\r\n\r\n;d\r\ny=2\r\n"},
      {"comment lines join", "  ;c1 \r\n;c2\r\n[A]\r\n;k1\n;k2\nk = v \r\n; dropped at the end\r\n",
       ";c1\r\n;c2\r\n[A]\r\n\r\n;k1\r\n;k2\r\nk=v\r\n"},
      {"ignored lines", "[A]\r\nnoequals\r\n=x\r\n\r\n   \r\nk=v", "[A]\r\nk=v\r\n"},
      {"empty file", "", ""},
      {"keys before the first header", "a=1\r\n[S]\r\nb=2\r\n", "a=1\r\n\r\n[S]\r\nb=2\r\n"},
      {"unnamed section later", "[S]\r\nb=2\r\n[]\r\nc=3\r\n", "[S]\r\nb=2\r\n\r\n[]\r\nc=3\r\n"},
      {"unnamed first with comment", ";c\r\n[]\r\nc=3\r\n", ";c\r\n[]\r\nc=3\r\n"},
      {"empty sections", "[A]\r\n[]\r\n[B]\r\n", "[A]\r\n\r\n[]\r\n\r\n[B]\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = Rewrite(dir, c.in);
    EXPECT_EQ(once, c.out);
    EXPECT_EQ(Rewrite(dir, once), once);  // stable
  }
  // The unnamed section keeps its own keys when read back.
  WriteBytes(dir.File("u.ini"), "[S]\r\nb=2\r\n[]\r\nc=3\r\n");
  C_ZCLIniFile ini(dir.File("u.ini").c_str());
  EXPECT_EQ(ini.ReadInteger("", "c", 0), 3);
  EXPECT_EQ(ini.ReadInteger("S", "c", 0), 0);
  // Keys in front of the first header form the section without a name.
  WriteBytes(dir.File("p.ini"), "a=1\r\n[S]\r\nb=2\r\n");
  C_ZCLIniFile pre(dir.File("p.ini").c_str());
  EXPECT_EQ(pre.ReadInteger("", "a", 0), 1);
  EXPECT_EQ(pre.ReadInteger("S", "a", 0), 0);
}

TEST(ZclIniFile, WritesAndWriteBack) {
  TempDir dir;
  const std::string file = dir.File("w.ini");
  WriteBytes(file, "[A]\r\n;about x\r\nx=1\r\n");
  {
    // Writes change only memory; the destructor at the end of this block writes the file, as the
    // bytes read after it show.
    C_ZCLIniFile ini(file.c_str());
    ini.WriteInteger("b", "y", 5);               // new section at the end
    ini.WriteString("a", "X", "  two words  ");  // keeps stored name, drops comment
    ini.WriteBool("b", "flag", true);
    // Floats are written with six decimals and booleans as 1.
    ini.WriteFloat("b", "f", 1.5);
    ini.WriteInteger("b", "neg", -7);
    EXPECT_EQ(ini.ReadInteger("B", "Y", 0), 5);
  }
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=two words\r\n\r\n[b]\r\ny=5\r\nflag=1\r\nf=1.500000\r\nneg=-7\r\n");

  // Erase and delete alone do not rewrite the file.
  const std::string before = ReadBytes(file);
  {
    C_ZCLIniFile ini(file.c_str());
    // Deleting a missing key, or a key of a missing section, passes quietly; erasing a missing
    // section throws, as shown below.
    ini.DeleteKey("b", "y");
    ini.DeleteKey("none", "y");
    ini.DeleteKey("b", "none");
    ini.EraseSection("A");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ThrownText([&] { ini.EraseSection("A"); }), "CDataFile::EraseSection failed !");
  }
  EXPECT_EQ(ReadBytes(file), before);
  // ... but reach it with a later write.
  {
    C_ZCLIniFile ini(file.c_str());
    ini.EraseSection("A");
    ini.WriteInteger("b", "neg", 1);
  }
  // y=5 is still there because the deletion made by the previous object was never written; the
  // erase of A is written along with neg=1.
  EXPECT_EQ(ReadBytes(file), "[b]\r\ny=5\r\nflag=1\r\nf=1.500000\r\nneg=1\r\n");
}

TEST(ZclIniFile, RefusesTextThatAddsLines) {
  TempDir dir;
  const std::string file = dir.File("inj.ini");
  WriteBytes(file, "[A]\r\nx=1\r\n");
  const char kRefused[] = "CDataFile::SetValue failed: line break or \"=\" in key, or line break in section or value !";
  {
    C_ZCLIniFile ini(file.c_str());
    // Each of these would add or change lines when read back: a line break in section, key or
    // value, '=' in a key, or a key that would read as a comment (';k') or as a header (' [k');
    // all get the same text.
    const struct {
      const char *section;
      const char *key;
      const char *value;
    } bad[] = {
        {"A", "k", "v\r\n[Evil]\r\nz=1"},
        {"A", "k", "a\nb"},
        {"A", "k", "a\rb"},
        {"A", "k\n[Evil]", "v"},
        {"A", "k=v", "w"},
        {"A", ";k", "v"},
        {"A", " [k", "v"},
        {"A\n[B", "k", "v"},
    };
    for (const auto &c : bad) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(ThrownText([&] { ini.WriteString(c.section, c.key, c.value); }), kRefused);
    }
    // The refused writes left nothing behind: neither key k nor the section with the line break
    // exists.
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_FALSE(ini.SectionExists("A\n[B"));
    ini.WriteString("A", "k", "v\r\n");  // trailing line end is trimmed away: fine
  }
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\nk=v\r\n");
}

TEST(ZclIniFile, FailedWriteBackKeepsTheFile) {
  TempDir dir;
  // No file name.
  {
    // An empty name makes UpdateFile fail even though nothing was changed.
    C_ZCLIniFile ini("");
    EXPECT_EQ(ThrownText([&] { ini.UpdateFile(); }), kUpdateFailed);
  }
  // Folder missing: UpdateFile throws, changed stays set, so the destructor throws the same.
  C_ZCLIniFile *ini = new C_ZCLIniFile(dir.File("missing_dir/x.ini").c_str());
  // The object is on the heap so that delete can run inside ThrownText and the throw from the
  // destructor can be caught.
  ini->WriteInteger("A", "x", 1);
  EXPECT_EQ(ThrownText([&] { ini->UpdateFile(); }), kUpdateFailed);
  EXPECT_EQ(ThrownText([&] { delete ini; }), kUpdateFailed);

  // Target turned into a folder: the write-back fails and leaves it alone.
  const std::string file = dir.File("keep.ini");
  WriteBytes(file, "[A]\r\nx=1\r\n");
  C_ZCLIniFile *raw = new C_ZCLIniFile(file.c_str());
  // The file is replaced by a folder after loading; the write-back cannot open a folder for
  // writing, so it creates and renames nothing.
  raw->WriteInteger("A", "x", 2);
  std::filesystem::remove(file);
  std::filesystem::create_directories(dir.Path() / "keep.ini" / "inner");
  EXPECT_EQ(ThrownText([&] { delete raw; }), kUpdateFailed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "keep.ini" / "inner"));
  EXPECT_EQ(zcltest::CountEntries(dir.Path()), 1);  // no temporary file left behind

  // Destroyed while another exception unwinds: no second throw, the first one arrives.
  EXPECT_EQ(ThrownText([&] {
              C_ZCLIniFile inner(dir.File("missing_dir/y.ini").c_str());
              inner.WriteInteger("A", "x", 1);
              throw "first";
            }),
            "first");
}

TEST(ZclIniFile, UnreadableFileIsAReadError) {
  TempDir dir;
  // A folder under the file's name makes the constructor throw the loader's read error, whereas a
  // missing file reads as empty.
  std::filesystem::create_directories(dir.Path() / "folder.ini");
  EXPECT_EQ(ThrownText([&] { C_ZCLIniFile ini(dir.File("folder.ini").c_str()); }),
            "C_ZCLStringList::LoadFromFile: could not read file");
}

TEST(ZclIniFile, ManyKeysAndSectionsBeyondSixteenBits) {
  TempDir dir;
  const std::string file = dir.File("big.ini");
  // 70000 keys in one section and 70000 sections both exceed 65535, the largest 16-bit count; the
  // last of each must still be found.
  std::string text = "[S]\r\n";
  for (int i = 0; i < 70000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 70000; ++i) text += "[T" + std::to_string(i) + "]\r\n";
  text += "last=1\r\n";
  WriteBytes(file, text);
  C_ZCLIniFile ini(file.c_str());
  EXPECT_EQ(ini.ReadInteger("S", "k69999", 0), 69999);
  EXPECT_EQ(ini.ReadInteger("T69999", "last", 0), 1);
}

TEST(ZclIniFile, WindowsPathForm) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  // The name uses backslash separators; on Linux the file layer turns them into slashes before
  // opening.
  const std::string windowsName = dir.Path().string() + "\\sub\\w.ini";
  {
    C_ZCLIniFile ini(windowsName.c_str());
    ini.WriteInteger("A", "x", 3);
  }
  C_ZCLIniFile ini(windowsName.c_str());
  EXPECT_EQ(ini.ReadInteger("A", "x", 0), 3);
}
