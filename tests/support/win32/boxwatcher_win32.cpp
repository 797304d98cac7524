// Windows: a thread finds the message boxes of the watched processes, reads them and presses
// OK, as a user would.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "zeltest/boxwatcher.h"

namespace zeltest {

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box

std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) == 0) {
    return std::string();
  }
  std::string text(length + 1, '\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 2000,
                      &got);
  text.resize(got);
  return text;
}

struct Candidates {
  const std::vector<DWORD> *processes;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM context) {
  Candidates &candidates = *reinterpret_cast<Candidates *>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[16] = {};
  if (std::find(candidates.processes->begin(), candidates.processes->end(), process) !=
          candidates.processes->end() &&
      IsWindowVisible(window) && GetClassNameA(window, cls, sizeof cls) > 0 && std::string(cls) == "#32770" &&
      GetDlgItem(window, kMessageTextId) != nullptr && GetDlgItem(window, IDOK) != nullptr) {
    candidates.found.push_back(window);
  }
  return TRUE;
}

}  // namespace

struct BoxWatcher::State {
  std::atomic<bool> stop{false};
  mutable std::mutex lock;
  std::vector<DWORD> processes;     // guarded by lock
  std::vector<std::string> boxes;   // guarded by lock
  std::vector<HWND> answered;       // the watcher thread's own
  std::thread thread;

  void Sweep() {
    Candidates candidates;
    std::vector<DWORD> watched;
    {
      std::lock_guard<std::mutex> guard(lock);
      watched = processes;
    }
    candidates.processes = &watched;
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&candidates));
    answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND w) { return IsWindow(w) == FALSE; }),
                   answered.end());
    for (HWND box : candidates.found) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      const std::string seen = TextOf(box) + ": " + TextOf(GetDlgItem(box, kMessageTextId));
      {
        std::lock_guard<std::mutex> guard(lock);
        boxes.push_back(seen);
      }
      answered.push_back(box);
      PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
  }
};

BoxWatcher::BoxWatcher() : state_(std::make_unique<State>()) {
  state_->processes.push_back(GetCurrentProcessId());
  State *state = state_.get();
  state_->thread = std::thread([state] {
    while (!state->stop.load()) {
      state->Sweep();
      Sleep(10);
    }
  });
}

BoxWatcher::~BoxWatcher() {
  state_->stop.store(true);
  state_->thread.join();
}

void BoxWatcher::WatchProcess(unsigned long process_id) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->processes.push_back(static_cast<DWORD>(process_id));
}

void BoxWatcher::WatchStderrFile(const std::string &) {}

std::vector<std::string> BoxWatcher::Boxes() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->boxes;
}

}  // namespace zeltest
