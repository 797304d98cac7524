// Quorvel whose desktop layer cannot start programs the way the shell does, as when the user
// refuses the elevation prompt: for the tests of what the window says then.
#include <windows.h>

#include "MainWindow.h"

namespace {
bool Refused(HWND, const std::wstring &) {
  SetLastError(ERROR_CANCELLED);
  return false;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return quorvel::win::RunQuorvel(instance, &Refused); }
