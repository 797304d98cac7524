// Records the message boxes this process's code shows, instead of showing them.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zelplat/msgbox.h"

namespace zeltest {

// While it lives, the platform's box hook records every box (from any thread) and answers it;
// the destructor puts back the hook that was there before, so recorders nest. The hook reaches
// only this process's copy of the platform layer: a library loaded by file name has its own,
// and its boxes are found from outside (BoxWatcher).
class BoxRecorder {
 public:
  struct Box {
    std::string caption;
    std::string text;
    unsigned flags;
  };
  // Called for each box after it is recorded, on the thread that shows it; gives the answer.
  using Answer = std::function<int(const Box &box)>;

  explicit BoxRecorder(Answer answer = nullptr) : answer_(std::move(answer)) {
    previous_ = zelplat::SetMessageBoxHook([this](const std::string &text, const std::string &caption, unsigned flags) {
      const Box box{caption, text, flags};
      {
        std::lock_guard<std::mutex> guard(lock_);
        boxes_.push_back(box);
      }
      return answer_ ? answer_(box) : zelplat::kIdOk;
    });
  }
  ~BoxRecorder() { zelplat::SetMessageBoxHook(std::move(previous_)); }
  BoxRecorder(const BoxRecorder &) = delete;
  BoxRecorder &operator=(const BoxRecorder &) = delete;

  // "caption|text" of each box so far, in the order they came.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> lines;
    for (const Box &box : Records()) {
      lines.push_back(box.caption + "|" + box.text);
    }
    return lines;
  }
  std::vector<Box> Records() const {
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    boxes_.clear();
  }

 private:
  Answer answer_;
  zelplat::MessageBoxHook previous_;
  mutable std::mutex lock_;
  std::vector<Box> boxes_;
};

}  // namespace zeltest
