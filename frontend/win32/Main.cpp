// Quorvel: the update front end.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "MainWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The task-bar object is created on this thread: COM is ready before the window opens.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  int result = 1;
  {
    quorvel::win::MainWindow window;
    if (window.Open(instance)) {
      result = window.Run();
    }
  }
  if (SUCCEEDED(com)) {
    CoUninitialize();
  }
  return result;
}
