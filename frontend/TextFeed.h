// Turns chunks of tool output into text the multi-line text area shows: line feeds become
// CR LF (a CR LF cut between two chunks stays one line end) and a UTF-8 sequence cut
// between two chunks is held back until it is complete. Zero bytes are dropped.
#pragma once

#include <string>

namespace quorvel {

class TextFeed {
 public:
  void Reset();
  std::string Next(const std::string &chunk);

 private:
  std::string mPending;
  bool mLastWasCr = false;
};

}  // namespace quorvel
