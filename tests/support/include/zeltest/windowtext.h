// A window's text read from outside (Windows only), bounded so that a hung window gives no text
// instead of hanging the test.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace zeltest {

// The window's text (WM_GETTEXT); nothing when it did not answer within timeout_ms.
std::optional<std::string> WindowText(HWND window, UINT timeout_ms = 5000);

}  // namespace zeltest
