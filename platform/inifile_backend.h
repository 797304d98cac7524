#pragma once
#include <string>

namespace zelplat::detail {
// Writes content to a new file beside path, then puts it in place of path in one step.
bool ReplaceFileContent(const std::string &path, const std::string &content);
}
