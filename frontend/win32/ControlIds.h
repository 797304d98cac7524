// Identifiers of the update window's controls and of the dialogs' items; also used by the
// tests that drive the program from outside.
#pragma once

namespace quorvel::win {

constexpr wchar_t kWindowClass[] = L"QuorvelWindow1";
constexpr wchar_t kWindowTitle[] = L"Quorvel";

enum ControlId : int {
  kIdUpdateBtn = 101,
  kIdProgressBar = 102,
  kIdProgressLbl = 103,
  kIdSelectPathLbl = 104,
  kIdSelectBtn = 105,
  kIdTextArea = 106,
};

// The message text of a message box and of the caution dialog (as in the system's boxes).
constexpr int kIdMessageText = 0xFFFF;
constexpr int kIdMessageIcon = 0x0014;
constexpr int kIdOkButton = 1;  // IDOK

}  // namespace quorvel::win
