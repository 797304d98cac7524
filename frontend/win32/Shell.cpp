/*
 * Runs child programs with stdout and stderr joined on one anonymous pipe. A detached reader
 * thread per child moves what arrives into the shared State and posts the window's message. Launch
 * starts a program through the Starter instead, with no output captured.
 */
#include "Shell.h"

#include <shellapi.h>

#include <thread>
#include <utility>

#include "PathText.h"
#include "Utf.h"

namespace quorvel::win {
namespace {

// Ends when ReadFile fails or reads zero bytes, as it does once every write end is closed. The
// message is posted outside the lock, and the shared_ptr keeps State alive after the Shell is
// gone.
void ReadPipe(std::shared_ptr<Shell::State> state, HANDLE pipe) {
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) || got == 0) {
      break;
    }
    bool post = false;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      state->buffer.append(chunk, got);
      if (!state->notified) {
        state->notified = true;
        post = true;
      }
    }
    if (post) {
      PostMessageW(state->window, state->message, 0, 0);
    }
  }
  CloseHandle(pipe);
}

}  // namespace

Shell::Shell(HWND window, UINT message, Starter start) : mState(std::make_shared<State>()), mStart(start) {
  mState->window = window;
  mState->message = message;
}

Shell::~Shell() = default;

void Shell::Execute(const std::string &program, const std::string &arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    return;
  }
  // Only the write end is inherited; a child holding the read end would keep the pipe open.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // The child's standard input is NUL, so any read of it sees end of file at once.
  HANDLE input =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = input;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  // Only the program is quoted; arguments are appended exactly as given.
  std::wstring commandLine = Widen(QuoteArgument(program) + (arguments.empty() ? "" : " " + arguments));
  const std::wstring application = Widen(program);
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  // The parent's copy of the write end must close, or ReadFile never sees the end of the pipe.
  CloseHandle(writeEnd);
  if (input != INVALID_HANDLE_VALUE) {
    CloseHandle(input);
  }
  if (!started) {
    CloseHandle(readEnd);
    return;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The detached thread now owns readEnd and closes it.
  std::thread(ReadPipe, mState, readEnd).detach();
}

bool Shell::ShellStart(HWND owner, const std::wstring &program) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No shell error box: the window says itself what could not be started.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.hwnd = owner;
  info.lpVerb = nullptr;  // the default verb, "open" for a program
  info.lpFile = program.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

bool Shell::Launch(const std::string &program) { return mStart(mState->window, Widen(program)); }

// Clearing notified under the lock makes the next append post a fresh message.
std::string Shell::ReadAll() {
  std::lock_guard<std::mutex> guard(mState->lock);
  mState->notified = false;
  return std::exchange(mState->buffer, std::string());
}

}  // namespace quorvel::win
