// The message boxes that the code under test shows, found, read and answered from outside, as
// a user would.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zeltest {

// Design notes
// - Windows: a thread of the watcher looks every few milliseconds for visible message boxes
//   (dialog class "#32770" with a message text) of this process and of the processes added with
//   WatchProcess, reads their caption and text (WM_GETTEXT) and presses OK (BM_CLICK). The boxes
//   seen are kept under one lock; the destructor stops and joins the thread.
// - Linux: a box is the line "caption: text" that the platform writes to the standard error
//   output of the process showing it. The watcher captures this process's standard error while
//   it lives (and passes what it captured on to the real one when it goes); the boxes of a child
//   come from the file that the child's standard error went to (WatchStderrFile).
// - Each box is reported as "caption: text".
class BoxWatcher {
 public:
  BoxWatcher();
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher &) = delete;
  BoxWatcher &operator=(const BoxWatcher &) = delete;

  // Windows: also answers the boxes of that process. Linux: nothing.
  void WatchProcess(unsigned long process_id);
  // Linux: also reports the lines of that file. Windows: nothing.
  void WatchStderrFile(const std::string &path);

  // The boxes seen so far, in the order they came.
  std::vector<std::string> Boxes() const;
  // True when a box seen so far contains the text.
  bool Contains(const std::string &part) const;
  // Waits until count boxes seen contain the text.
  bool WaitFor(const std::string &part, long timeout_ms, std::size_t count = 1) const;
  // Waits until every box answered so far has closed (Linux: at once).
  bool WaitClosed(long timeout_ms) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace zeltest
