/*
 * Table tests of the path and text helpers Window1 uses: case-blind search, checking a remembered
 * folder before it becomes the dialog's start, splitting and joining Windows paths, and quoting
 * the package for the tool's command line.
 */
#include "PathText.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(PathText, FindNoCase) {
  EXPECT_EQ(FindNoCase("xx OPEN HEX", "open Hex"), 3u);
  EXPECT_EQ(FindNoCase("erasing SECTOR", "Erasing sector"), 0u);
  EXPECT_EQ(FindNoCase("abc", "abcd"), std::string::npos);
  // The partial match at position 0 must not hide the real one starting at 1.
  EXPECT_EQ(FindNoCase("aab", "ab"), 1u);
  EXPECT_TRUE(ContainsNoCase("x86", "X86"));
  EXPECT_FALSE(ContainsNoCase("C:\\Program Files", "x86"));
}

// Only absolute paths count, a drive with a backslash or a UNC share; drive-relative forms,
// reserved characters, a second colon and control characters are refused.
TEST(PathText, ValidNativePath) {
  struct {
    const char *path;
    bool valid;
  } cases[] = {
      {"C:\\Users\\tech\\Packages", true},
      {"d:\\", true},
      {"C:\\dir with blank\\x", true},
      {"\\\\server\\share\\dir", true},
      {"", false},
      {"relative\\dir", false},
      {"C:", false},
      {"C:relative", false},
      {"C:\\a|b", false},
      {"C:\\a?b", false},
      {"C:\\a\\b:c", false},
      {"C:\\a\r\n", false},
      {"not a path at all", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsValidNativePath(c.path), c.valid) << c.path;
  }
}

TEST(PathText, ParentNameJoin) {
  EXPECT_EQ(ParentFolder("C:\\Tools\\Quorvel"), "C:\\Tools");
  // A trailing separator is dropped before the parent is taken.
  EXPECT_EQ(ParentFolder("C:\\Tools\\Quorvel\\"), "C:\\Tools");
  EXPECT_EQ(ParentFolder("C:\\Tools"), "C:\\");
  EXPECT_EQ(ParentFolder("C:\\"), "C:\\");  // a drive root has no parent: the root itself
  EXPECT_EQ(ParentFolder("\\\\srv\\share\\Quorvel"), "\\\\srv\\share");
  EXPECT_EQ(ParentFolder("\\\\srv\\share"), "\\\\srv\\share");  // so is a share root
  EXPECT_EQ(ParentFolder("\\\\srv\\share\\"), "\\\\srv\\share");
  EXPECT_EQ(ParentFolder("C:\\pkgs\\a b.zafe_sup"), "C:\\pkgs");
  EXPECT_EQ(FileNameOf("C:\\pkgs\\a b.zafe_sup"), "a b.zafe_sup");
  EXPECT_EQ(JoinPath("C:\\", "PCAN"), "C:\\PCAN");
  EXPECT_EQ(JoinPath("C:\\Program Files", "PCAN"), "C:\\Program Files\\PCAN");
}

// Quoting follows the usual Windows command-line rule: backslashes right before a quote, or before
// the closing quote, are doubled, so the argument ends where intended, and a blank or option-like
// text stays inside one argument.
TEST(PathText, QuoteArgument) {
  struct {
    const char *in, *out;
  } cases[] = {
      {"C:\\pkgs\\a.zafe_sup", "\"C:\\pkgs\\a.zafe_sup\""},
      {"C:\\my pkgs\\a -i evil.dll.zafe_sup", "\"C:\\my pkgs\\a -i evil.dll.zafe_sup\""},
      {"", "\"\""},
      {"C:\\dir\\", "\"C:\\dir\\\\\""},  // trailing backslash doubled before the quote
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\b", "\"a\\\\b\""},  // backslashes not before a quote stay
  };
  for (const auto &c : cases) {
    EXPECT_EQ(QuoteArgument(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace quorvel
