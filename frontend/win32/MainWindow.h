// The update window: creates the controls, routes the window's messages to Window1 and owns
// the desktop objects it works with. Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <memory>

#include "Controls.h"
#include "Dialogs.h"
#include "Files.h"
#include "Shell.h"
#include "Window1.h"

namespace quorvel::win {

class MainWindow {
 public:
  explicit MainWindow(Shell::Starter start = &Shell::ShellStart);
  ~MainWindow();
  // Creates and shows the window, then runs its open handler. False when it cannot.
  bool Open(HINSTANCE instance);
  // The event loop; returns when the window is closed.
  int Run();

 private:
  class Timer : public ITimer {
   public:
    HWND hwnd = nullptr;
    void FireOnce() override;
  };

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();

  HWND mHwnd = nullptr;
  HFONT mFont = nullptr;
  HBRUSH mBlack = nullptr;
  Button mUpdate, mSelect;
  Label mProgressLbl, mSelectPathLbl;
  ProgressBar mProgress;
  TextArea mText;
  Timer mTimer;
  Dialogs mDialogs;
  Files mFiles;
  Shell::Starter mStart;
  std::unique_ptr<Shell> mShell;
  std::unique_ptr<Window1> mWindow;
};

// The program: COM and the common controls on this thread, the window and its event loop
// until the window is closed; the exit code.
int RunQuorvel(HINSTANCE instance, Shell::Starter start);

}  // namespace quorvel::win
