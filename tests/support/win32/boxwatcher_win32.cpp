// Windows: a thread finds the message boxes of the watched processes, reads them and presses
// OK, as a user would.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <memory>
#include <utility>

#include "zelplat/thread.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/waituntil.h"
#include "zeltest/windowtext.h"

namespace zeltest {

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box

// The window's text; false when the window did not answer.
bool TextOf(HWND window, std::string &text) {
  std::optional<std::string> got = WindowText(window, 2000);
  if (!got) {
    return false;
  }
  text = std::move(*got);
  return true;
}

std::string ClassOf(HWND window) {
  char name[32] = {};
  return GetClassNameA(window, name, sizeof name) > 0 ? std::string(name) : std::string();
}

struct Look {
  bool text = false;
  bool other = false;
};

BOOL CALLBACK LookAtChild(HWND child, LPARAM context) {
  Look &look = *reinterpret_cast<Look *>(context);
  const std::string cls = ClassOf(child);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if (_stricmp(cls.c_str(), "Static") == 0) {
    if (GetDlgCtrlID(child) == kMessageTextId) look.text = true;
  } else if (_stricmp(cls.c_str(), "Button") != 0 ||
             ((style & BS_TYPEMASK) != BS_PUSHBUTTON && (style & BS_TYPEMASK) != BS_DEFPUSHBUTTON)) {
    look.other = true;
  }
  return TRUE;
}

// A message box holds static texts and push buttons only, the message text among them: a
// dialog with group boxes, edits or lists is no message box, whatever its controls' numbers.
bool IsMessageBox(HWND window) {
  if (ClassOf(window) != "#32770" || GetDlgItem(window, IDOK) == nullptr) return false;
  Look look;
  EnumChildWindows(window, &LookAtChild, reinterpret_cast<LPARAM>(&look));
  return look.text && !look.other;
}

struct Candidates {
  const std::vector<DWORD> *processes;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM context) {
  Candidates &candidates = *reinterpret_cast<Candidates *>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::find(candidates.processes->begin(), candidates.processes->end(), process) != candidates.processes->end() &&
      IsWindowVisible(window) && IsMessageBox(window)) {
    candidates.found.push_back(window);
  }
  return TRUE;
}

}  // namespace

struct BoxWatcher::State {
  mutable std::mutex lock;
  std::vector<DWORD> processes;                    // guarded by lock
  std::vector<std::string> boxes;                  // guarded by lock
  std::vector<HWND> answered;                      // guarded by lock
  std::vector<std::pair<HWND, DWORD>> first_seen;  // the watcher thread's own
  std::unique_ptr<zelplat::Thread> thread;

  // The box as "caption: text" once it is filled in; a box that stays empty is taken as it is
  // after a while.
  bool Read(HWND box, std::string &seen) {
    std::string caption;
    std::string text;
    const bool read = TextOf(box, caption) && TextOf(GetDlgItem(box, kMessageTextId), text);
    auto it = std::find_if(first_seen.begin(), first_seen.end(), [box](const auto &f) { return f.first == box; });
    if (it == first_seen.end()) it = first_seen.insert(first_seen.end(), {box, GetTickCount()});
    if ((!read || text.empty()) && GetTickCount() - it->second < 2000) return false;
    first_seen.erase(it);
    seen = caption + ": " + text;
    return true;
  }

  void Sweep() {
    Candidates candidates;
    std::vector<DWORD> watched;
    {
      std::lock_guard<std::mutex> guard(lock);
      watched = processes;
    }
    candidates.processes = &watched;
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&candidates));
    {
      std::lock_guard<std::mutex> guard(lock);
      answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND w) { return IsWindow(w) == FALSE; }),
                     answered.end());
    }
    first_seen.erase(std::remove_if(first_seen.begin(), first_seen.end(),
                                    [](const auto &f) { return IsWindow(f.first) == FALSE; }),
                     first_seen.end());
    for (HWND box : candidates.found) {
      {
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      }
      std::string seen;
      if (!Read(box, seen)) continue;
      {
        std::lock_guard<std::mutex> guard(lock);
        boxes.push_back(seen);
        answered.push_back(box);
      }
      PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
  }
};

BoxWatcher::BoxWatcher() : state_(std::make_unique<State>()) {
  state_->processes.push_back(GetCurrentProcessId());
  // The first look loads Wine's display driver. Here, before the watcher returns: on its own
  // thread it could meet a library that makes a window while it loads on another thread, each
  // then waiting for what the other holds (the loader's lock, the driver's).
  state_->Sweep();
  State *state = state_.get();
  // A thread of the platform layer: its start keeps the process's one start at a time and
  // returns once the thread runs (under the 32-bit Wine in qemu, a thread still starting while
  // the next one starts may run on that one's thread block).
  state_->thread = std::make_unique<zelplat::Thread>([state](zelplat::Thread &self) {
    while (!self.StopRequested()) {
      state->Sweep();
      (void)self.SleepUnlessStopped(10);
    }
  });
  (void)state_->thread->Resume();
}

BoxWatcher::~BoxWatcher() { state_->thread->Stop(); }

void BoxWatcher::WatchProcess(unsigned long process_id) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->processes.push_back(static_cast<DWORD>(process_id));
}

void BoxWatcher::WatchStderrFile(const std::string &) {}

bool BoxWatcher::WaitClosed(long timeout_ms) const {
  return WaitUntil(
      [&] {
        std::lock_guard<std::mutex> guard(state_->lock);
        return std::none_of(state_->answered.begin(), state_->answered.end(),
                            [](HWND w) { return IsWindow(w) != FALSE; });
      },
      timeout_ms, 10);
}

std::vector<std::string> BoxWatcher::Boxes() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->boxes;
}

}  // namespace zeltest
