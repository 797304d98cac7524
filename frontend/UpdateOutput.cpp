/*
 * Reads the update tool's output. ParseByteCounts takes the done and total counts from a progress
 * chunk, and ResultWatcher finds the failure and success phrases even across chunk boundaries.
 * StartRun clears the carried tail and seen flags and is needed before each run's first Feed.
 */
#include "UpdateOutput.h"

#include <limits>

#include "PathText.h"

namespace quorvel {
namespace {
const std::string kFailed = "Could not update system";
const std::string kSucceeded = "System update successful";

// The count text between from and to (to may be npos: no end found, count 0).
std::int64_t CountOf(const std::string &chunk, std::size_t from, std::size_t to) {
  if (to == std::string::npos || from > to || from > chunk.size()) {
    return 0;
  }
  std::string text = chunk.substr(from, to - from);
  // Only the first blank goes, so " 12" gives 12 while "1 2 3" gives 0.
  if (const std::size_t blank = text.find(' '); blank != std::string::npos) {
    text.erase(blank, 1);
  }
  if (text.empty()) {
    return 0;
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return 0;
    }
    const int digit = c - '0';
    // A count that would overflow int64 gives 0 instead of wrapping.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      return 0;
    }
    value = value * 10 + digit;
  }
  return value;
}
}  // namespace

ByteCounts ParseByteCounts(const std::string &chunk) {
  ByteCounts counts;
  const std::size_t p = FindNoCase(chunk, "byte");
  if (p == std::string::npos) {
    return counts;
  }
  counts.found = true;
  // For "bytes 12/ 34 x": s is the blank after "bytes", q the '/', t the "3", r the next blank,
  // giving done 12 and total 34.
  const std::size_t s = p + 5;
  const std::size_t q = s <= chunk.size() ? chunk.find('/', s) : std::string::npos;
  counts.done = CountOf(chunk, s, q);
  if (q == std::string::npos) {
    return counts;
  }
  const std::size_t t = q + 2;
  const std::size_t r = t <= chunk.size() ? chunk.find(' ', t) : std::string::npos;
  counts.total = CountOf(chunk, t, r);
  return counts;
}

void ResultWatcher::StartRun() {
  mTail.clear();
  mFailedSeen = false;
  mSucceededSeen = false;
}

ResultWatcher::Found ResultWatcher::Feed(const std::string &chunk) {
  std::string window = mTail;
  window += chunk;
  Found found;
  if (!mFailedSeen && ContainsNoCase(window, kFailed)) {
    mFailedSeen = true;
    found.failed = true;
  }
  if (!mSucceededSeen && ContainsNoCase(window, kSucceeded)) {
    mSucceededSeen = true;
    found.succeeded = true;
  }
  // The tail is one shorter than the longer phrase, so a phrase cut across two chunks is whole in
  // tail plus next chunk.
  const std::size_t keep = kSucceeded.size() - 1;
  mTail = window.size() > keep ? window.substr(window.size() - keep) : window;
  return found;
}

}  // namespace quorvel
