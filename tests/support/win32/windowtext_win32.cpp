/*
 * Reads a window's text with two timed messages, length first and then text, giving nullopt when
 * either one fails, times out or finds the window hung.
 */
#include "zeltest/windowtext.h"

namespace zeltest {

std::optional<std::string> WindowText(HWND window, UINT timeout_ms) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeout_ms, &length) == 0) {
    return std::nullopt;
  }
  // One extra char for the terminator WM_GETTEXT writes; afterwards it is cut to the count
  // actually copied.
  std::string text(length + 1U, '\0');
  DWORD_PTR got = 0;
  if (SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                          timeout_ms, &got) == 0) {
    return std::nullopt;
  }
  text.resize(got);
  return text;
}

}  // namespace zeltest
