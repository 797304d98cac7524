// Progress of the window's task-bar button through the shell's ITaskbarList3.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ComObject.h"

namespace quorvel {

// Layout of ITaskbarList3 up to the one method Quorvel calls.
struct TaskbarList3 : ComUnknown {
  virtual std::int32_t QV_COMCALL HrInit() = 0;
  virtual std::int32_t QV_COMCALL AddTab(void *window) = 0;
  virtual std::int32_t QV_COMCALL DeleteTab(void *window) = 0;
  virtual std::int32_t QV_COMCALL ActivateTab(void *window) = 0;
  virtual std::int32_t QV_COMCALL SetActiveAlt(void *window) = 0;
  virtual std::int32_t QV_COMCALL MarkFullscreenWindow(void *window, std::int32_t fullscreen) = 0;
  virtual std::int32_t QV_COMCALL SetProgressValue(void *window, std::uint64_t completed, std::uint64_t total) = 0;

 protected:
  ~TaskbarList3() = default;
};

// The shape of CoCreateInstance.
using CoCreateInstanceFn = std::int32_t(QV_COMCALL *)(const Guid *clsid, void *outer, std::uint32_t context,
                                                      const Guid *iid, void **object);

class TaskBar : public ComObject {
 public:
  // Binds CoCreateInstance of "ole32" by name; nullptr when it cannot.
  using Binder = std::function<CoCreateInstanceFn()>;
  using MessageFn = std::function<void(const std::string &)>;

  // window: the native handle of the window whose button shows the progress.
  TaskBar(void *window, const Binder &bind, const MessageFn &showMessage);

  void SetProgressValue(std::int64_t completed, std::int64_t total);

  void *mAssociatedWindow;
};

}  // namespace quorvel
