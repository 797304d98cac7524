#include "UpdateOutput.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ParseByteCounts, Table) {
  struct Case {
    const char *chunk;
    bool found;
    std::int64_t done, total;
  } cases[] = {
      {"byte 1024 / 65536 ", true, 1024, 65536},
      {"Writing BYTE 1024 / 65536 done", true, 1024, 65536},
      {"bytes 512/ 1024 \r\n", true, 512, 1024},  // "s" is the skipped character
      {"Bytes:512/ 1024 ", true, 0, 1024},        // only "s" is skipped: ":512" is no count
      {"byte 1 / 2 byte 3 / 4 ", true, 1, 2},     // only the first "byte" counts
      {"byte 0 / 65536 ", true, 0, 65536},
      {"byte 12 / 0 ", true, 12, 0},
      {"byte x12 / 100 ", true, 0, 100},  // not numeric
      {"byte 12 / 100", true, 12, 0},     // no blank after the total
      {"byte 12 100 ", true, 0, 0},       // no slash
      {"byte", true, 0, 0},
      {"byte ", true, 0, 0},
      {"byte 1 2 / 3 ", true, 0, 3},                   // only the first blank goes: "12 " is no count
      {"byte 99999999999999999999 / 5 ", true, 0, 5},  // overflow is not a count
      {"no counts here", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case &c : cases) {
    const ByteCounts got = ParseByteCounts(c.chunk);
    EXPECT_EQ(got.found, c.found) << c.chunk;
    EXPECT_EQ(got.done, c.done) << c.chunk;
    EXPECT_EQ(got.total, c.total) << c.chunk;
  }
}

TEST(ResultWatcher, FindsKeywordsInAndAcrossChunksOncePerRun) {
  ResultWatcher w;
  w.StartRun();
  EXPECT_FALSE(w.Feed("Erasing sector 1\r\n").succeeded);
  // Cut in two by the pipe.
  EXPECT_FALSE(w.Feed("... System upd").succeeded);
  ResultWatcher::Found f = w.Feed("ate SUCCESSFUL\r\n");
  EXPECT_TRUE(f.succeeded);
  EXPECT_FALSE(f.failed);
  // Seen once per run, also when it comes again.
  EXPECT_FALSE(w.Feed("System update successful").succeeded);
  w.StartRun();
  EXPECT_TRUE(w.Feed("system update successful").succeeded);

  w.StartRun();
  EXPECT_FALSE(w.Feed("C").failed);
  EXPECT_FALSE(w.Feed("ould not ").failed);
  EXPECT_TRUE(w.Feed("update system").failed);

  // Both in one chunk: both reported.
  w.StartRun();
  f = w.Feed("Could not update system ... System update successful");
  EXPECT_TRUE(f.failed);
  EXPECT_TRUE(f.succeeded);

  // A new run does not see the tail of the old one.
  w.StartRun();
  w.Feed("System update succ");
  w.StartRun();
  EXPECT_FALSE(w.Feed("essful").succeeded);
}

}  // namespace
}  // namespace quorvel
