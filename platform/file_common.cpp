#include <cctype>

#include "zelplat/file.h"

namespace zelplat {

namespace {

// A '*' records its place. On a mismatch the match goes back to just after it and lets the star
// take one more name character. For "a*c" against "abc", the star first takes nothing, then 'b',
// and then 'c' matches.
bool MatchFrom(const char *p, const char *n) {
  // Iterative match with backtracking to the last '*'.
  const char *star = nullptr;
  const char *star_name = nullptr;
  while (*n != '\0') {
    if (*p == '*') {
      star = p++;
      star_name = n;
    } else if (*p == '?' || (*p != '\0' && std::toupper(static_cast<unsigned char>(*p)) ==
                                               std::toupper(static_cast<unsigned char>(*n)))) {
      ++p;
      ++n;
    } else if (star != nullptr) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // Stars left at the end of the pattern match the empty rest.
  return *p == '\0';
}

}  // namespace

bool WildcardMatch(const std::string &pattern, const std::string &name) {
  if (MatchFrom(pattern.c_str(), name.c_str())) {
    return true;
  }
  // "x.*" also matches "x" (the empty extension).
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos) {
    return MatchFrom(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  }
  return false;
}

bool ToDosDateTime(int year, int month, int day, int hour, int minute, int second, std::uint16_t &date,
                   std::uint16_t &time) {
  if (year < 1980 || year > 2107) {
    return false;
  }
  // For 2000-03-15: (20<<9)|(3<<5)|15 = 10351. In the time word the seconds are halved, so odd
  // seconds are lost.
  date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return true;
}

}  // namespace zelplat
