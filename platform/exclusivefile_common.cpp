// What both back ends of ExclusiveFile share.
#include "zelplat/exclusivefile.h"

namespace zelplat {

ExclusiveFile::~ExclusiveFile() { Close(); }

bool ExclusiveFile::Write(const void *data, std::size_t size) {
  if (handle_ == kNone) {
    return false;
  }
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    // WriteSome is called until every byte is taken. size_ grows by each part, so after a failure
    // it still matches what reached the file.
    const std::size_t n = WriteSome(p, size);
    if (n == 0) {
      return false;
    }
    p += n;
    size -= n;
    size_ += n;
  }
  return true;
}

bool ExclusiveFile::Truncate(std::uint64_t size) {
  // Truncate can only shrink the file, and size_ changes only once SetLength has succeeded.
  if (handle_ == kNone || size > size_ || !SetLength(size)) {
    return false;
  }
  size_ = size;
  return true;
}

}  // namespace zelplat
