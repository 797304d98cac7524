// Stands in for the application associated with the instruction documents: shows one window
// titled with the document's path without activating it, as an application that Windows
// keeps from taking the foreground would. The window stays where showing puts it: Wine
// raises no window that SetForegroundWindow activates, and undoes a window's own move to the
// bottom when it first handles its messages, mostly. Ends when the window is closed, or
// after two minutes.
#include <windows.h>

#include <string>

namespace {
LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY || (msg == WM_TIMER && wp == 1)) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR document, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"QuorvelTestViewer";
  RegisterClassW(&wc);
  // The command line is the quoted document path.
  std::wstring title = document;
  if (title.size() >= 2 && title.front() == L'"' && title.back() == L'"') title = title.substr(1, title.size() - 2);
  HWND w = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 60, 60, 500, 300, nullptr, nullptr,
                           instance, nullptr);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  SetTimer(w, 1, 120000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
