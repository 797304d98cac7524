#include "TextFeed.h"

namespace quorvel {

void TextFeed::Reset() {
  mPending.clear();
  mLastWasCr = false;
}

std::string TextFeed::Next(const std::string &chunk) {
  std::string in = std::move(mPending);
  mPending.clear();
  in += chunk;
  // Hold back a trailing sequence that is not complete yet.
  std::size_t cut = in.size();
  for (std::size_t back = 1; back <= 3 && back <= in.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(in[in.size() - back]);
    if ((c & 0xC0) == 0x80) {
      continue;
    }
    if (c >= 0xC0) {
      const std::size_t need = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
      if (need > back) {
        cut = in.size() - back;
      }
    }
    break;
  }
  mPending.assign(in, cut, std::string::npos);
  std::string out;
  out.reserve(cut + cut / 16);
  for (std::size_t i = 0; i < cut; ++i) {
    const char c = in[i];
    if (c == '\0') {
      continue;  // the text area's text ends at a zero: drop it, show the rest
    }
    if (c == '\n' && !mLastWasCr) {
      out += '\r';
    }
    out += c;
    mLastWasCr = c == '\r';
  }
  return out;
}

}  // namespace quorvel
