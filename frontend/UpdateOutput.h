// How the update tool's output is read: the byte counts of a progress line and the
// result keywords, also when the pipe cut one of them in two.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// Counts of the first "byte" in the chunk (letter case ignored): the text after "byte" and one
// more character up to the next "/" is the done count, the text after "/" and one more
// character up to the next blank the total; each with its first blank removed. A count that
// is missing or not a plain decimal number is 0. found is false when there is no "byte".
struct ByteCounts {
  bool found = false;
  std::int64_t done = 0;
  std::int64_t total = 0;
};
ByteCounts ParseByteCounts(const std::string &chunk);

// Finds the two result keywords in the output of one run, chunk by chunk. A keyword counts
// when it lies in the chunk or straddles the boundary with the output before it; each result
// is reported at most once per run.
class ResultWatcher {
 public:
  struct Found {
    bool failed = false;
    bool succeeded = false;
  };
  void StartRun();
  Found Feed(const std::string &chunk);

 private:
  std::string mTail;  // last bytes of the output so far, one shorter than the longest keyword
  bool mFailedSeen = false;
  bool mSucceededSeen = false;
};

}  // namespace quorvel
