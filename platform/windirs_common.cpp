#include "zelplat/windirs.h"

namespace zelplat {

// True when the path has no directory separator and no drive colon.
bool IsBareFileName(const std::string &path) { return path.find_first_of("\\/:") == std::string::npos; }

}  // namespace zelplat
