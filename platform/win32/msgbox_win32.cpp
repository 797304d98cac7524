#include <windows.h>

#include "../msgbox_backend.h"

namespace zelplat::detail {

int ShowNativeMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  return MessageBoxA(GetFocus(), text.c_str(), caption.c_str(), flags);
}

}  // namespace zelplat::detail
