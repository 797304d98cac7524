// Child-process shell: starts programs with their standard output and error on a pipe.
//
// Threads: Execute and ReadAll run on the window's thread. Each started process has one
// reader thread that appends what the pipe delivers to the shared buffer and posts one
// notification message to the window while no notification is pending; the window's
// handler then calls ReadAll, which takes everything received so far and clears the
// pending flag. State::lock guards buffer and notified. A reader thread ends at the end of
// its pipe (the process and every process that inherited the pipe ended) and owns its
// handles; the state lives as long as the last of the shell and the reader threads.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "Desktop.h"

namespace quorvel::win {

class Shell : public IShell {
 public:
  // How Launch starts a program: true when it started. Tests of the window put one in
  // place that fails.
  using Starter = bool (*)(HWND owner, const std::wstring &program);
  // Starts the program as the Windows shell does (ShellExecuteExW, default verb), so that
  // Windows asks for elevation when the program needs it.
  static bool ShellStart(HWND owner, const std::wstring &program);

  // window receives `message` when output is available and owns the elevation prompt.
  Shell(HWND window, UINT message, Starter start = &ShellStart);
  ~Shell() override;

  void Execute(const std::string &program, const std::string &arguments) override;
  std::string ReadAll() override;
  bool Launch(const std::string &program) override;

  struct State {
    std::mutex lock;
    std::string buffer;
    bool notified = false;
    HWND window;
    UINT message;
  };

 private:
  std::shared_ptr<State> mState;
  Starter mStart;
};

}  // namespace quorvel::win
