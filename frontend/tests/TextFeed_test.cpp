#include "TextFeed.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(TextFeed, LineEndsAndCutSequences) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> shown;
  } cases[] = {
      {{"a\nb\n"}, {"a\r\nb\r\n"}},
      {{"a\r\nb"}, {"a\r\nb"}},
      {{"a\r", "\nb"}, {"a\r", "\nb"}},  // CR LF cut in two: no extra CR
      {{"a\n", "\n"}, {"a\r\n", "\r\n"}},
      {{"\xC3", "\xA4x"}, {"", "\xC3\xA4x"}},        // two-byte sequence cut in two
      {{"\xE2\x82", "\xAC"}, {"", "\xE2\x82\xAC"}},  // three-byte sequence
      {{"\xF0\x9F\x98", "\x80!"}, {"", "\xF0\x9F\x98\x80!"}},
      {{"ok\xC3\xA4"}, {"ok\xC3\xA4"}},          // complete at the end: nothing held
      {{"bad\x80"}, {"bad\x80"}},                // stray continuation byte passes on
      {{std::string("a\0b\n", 4)}, {"ab\r\n"}},  // a zero byte would end the shown text there
      {{std::string("o\0k\0", 4)}, {"ok"}},      // UTF-16 text of ASCII stays readable
  };
  for (const Case &c : cases) {
    TextFeed feed;
    std::vector<std::string> shown;
    for (const std::string &chunk : c.chunks) shown.push_back(feed.Next(chunk));
    EXPECT_EQ(shown, c.shown) << c.chunks[0];
  }
  TextFeed feed;
  feed.Next("x\xC3");
  feed.Reset();
  EXPECT_EQ(feed.Next("y"), "y");
}

}  // namespace
}  // namespace quorvel
