// Modal message boxes, with an in-process hook for unit tests.
#pragma once

#include <functional>
#include <string>

namespace zelplat {

// Flags and results carry the Win32 values, so callers pass them through unchanged.
enum : unsigned {
  kMbOk = 0x00000000u,
  kMbOkCancel = 0x00000001u,
  kMbYesNo = 0x00000004u,
  kMbIconError = 0x00000010u,
  kMbIconQuestion = 0x00000020u,
  kMbIconWarning = 0x00000030u,
  kMbIconInformation = 0x00000040u,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Returns the button the user chose.
using MessageBoxHook = std::function<int(const std::string &text, const std::string &caption, unsigned flags)>;

// Shows a modal box owned by the window that has the keyboard focus in the calling thread
// (Linux: writes the line "caption: text" to stderr and answers OK/Yes).
// With a hook installed, the hook answers instead and nothing is shown. Nothing else changes
// this: tests of a library loaded by file name find its boxes from outside, as a user would.
int ShowMessageBox(const std::string &text, const std::string &caption, unsigned flags);

// Like ShowMessageBox, but the caller does not wait for the user, and the answer is not
// returned. Windows: the box runs on a thread of its own that runs only the system's box code,
// so that the library can be closed and unloaded while its box is up, and a thread of the
// library can show one while its unload runs (making the box waits for nothing the unload
// holds); when the thread cannot be made, no box is shown. Linux (boxes do not wait there) and
// a hook: in the calling thread.
void ShowMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags);

// Installs a hook (an empty function removes it); returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace zelplat
