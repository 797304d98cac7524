/*
 * Prints the caption and text as one line on stderr instead of showing a window, and answers at
 * once.
 */
#include <cstdio>

#include "../msgbox_backend.h"
#include "zelplat/msgbox.h"

namespace zelplat::detail {

int ShowNativeMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  // Answers kIdYes when the low four bits of flags equal kMbYesNo, and kIdOk otherwise.
  return (flags & 0x0Fu) == kMbYesNo ? kIdYes : kIdOk;
}

void ShowNativeMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags) {
  (void)ShowNativeMessageBox(text, caption, flags);
}

}  // namespace zelplat::detail
