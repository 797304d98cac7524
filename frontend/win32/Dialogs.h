// The simple message box, the caution dialog with its one "OK" button and the open-file
// dialog, owned by the update window.
#pragma once

#include <windows.h>

#include <functional>

#include "Desktop.h"

namespace quorvel::win {

// A test hook answers the boxes instead of showing them: kind is "box" or "ok"; the result
// is the button id (IDOK for the OK button, anything else for closing).
using DialogHook = std::function<int(const std::string &kind, const std::string &text)>;
DialogHook SetDialogHook(DialogHook hook);

class Dialogs : public IDialogs {
 public:
  HWND owner = nullptr;
  void ShowMessage(const std::string &text) override;
  bool ShowCautionOk(const std::string &text) override;
  std::optional<std::string> ChooseFile(const OpenFileSettings &settings) override;
};

}  // namespace quorvel::win
