// Quorvel: the update front end.
#include <windows.h>

#include "MainWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return quorvel::win::RunQuorvel(instance, &quorvel::win::Shell::ShellStart);
}
