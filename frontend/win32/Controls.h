// The window's controls as Win32 child windows.
#pragma once

#include <windows.h>

#include <string>

#include "Desktop.h"
#include "TextFeed.h"

namespace quorvel::win {

class Button : public IButton {
 public:
  HWND hwnd = nullptr;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override;
};

class Label : public ILabel {
 public:
  HWND hwnd = nullptr;
  void SetText(const std::string &text) override;
  std::string Text() const override;
  void SetVisible(bool visible) override;
  bool Visible() const override;
};

// Keeps the double; the control shows it truncated on a 0..200 scale.
class ProgressBar : public IProgressBar {
 public:
  HWND hwnd = nullptr;
  void SetValue(double value) override;
  double Value() const override { return mValue; }
  int Maximum() const override { return 200; }

 private:
  double mValue = 0;
};

// Multi-line edit control without a practical text limit. Appends go to the end without
// copying the text already there. Line feeds show as line breaks; a UTF-8 sequence cut
// between two appends is joined before it is shown.
class TextArea : public ITextArea {
 public:
  HWND hwnd = nullptr;
  void SetText(const std::string &text) override;
  void AppendText(const std::string &text) override;

 private:
  TextFeed mFeed;
};

}  // namespace quorvel::win
