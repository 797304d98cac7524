#pragma once
#include <string>

namespace zelplat::detail {
int ShowNativeMessageBox(const std::string &text, const std::string &caption, unsigned flags);
// The box without waiting for it (see ShowMessageBoxDetached).
void ShowNativeMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags);
}
