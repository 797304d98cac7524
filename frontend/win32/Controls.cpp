/*
 * Implements the control interfaces by forwarding each call to the Win32 child window in hwnd and
 * converting between UTF-8 and UTF-16 at that boundary. ProgressBar keeps the clamped double
 * itself and gives the control only its integer part. TextArea passes all text through its
 * TextFeed before the edit control sees it.
 */
#include "Controls.h"

#include <commctrl.h>

#include <cmath>

#include "Utf.h"

namespace quorvel::win {

void Button::SetEnabled(bool enabled) { EnableWindow(hwnd, enabled ? TRUE : FALSE); }

bool Button::Enabled() const { return IsWindowEnabled(hwnd) != FALSE; }

void Label::SetText(const std::string &text) { SetWindowTextW(hwnd, Widen(text).c_str()); }

std::string Label::Text() const {
  std::wstring w(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  w.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, w.data(), static_cast<int>(w.size()))));
  return Narrow(w);
}

void Label::SetVisible(bool visible) { ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE); }

// Reads the WS_VISIBLE style bit, so a label reports its own state even while its parent is
// hidden.
bool Label::Visible() const { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

void ProgressBar::SetValue(double value) {
  mValue = ClampProgress(value, Maximum());
  SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(std::trunc(mValue)), 0);
}

void TextArea::SetText(const std::string &text) {
  mFeed.Reset();
  SetWindowTextW(hwnd, Widen(mFeed.Next(text)).c_str());
}

void TextArea::AppendText(const std::string &text) {
  const std::wstring add = Widen(mFeed.Next(text));
  if (add.empty()) {
    return;
  }
  const LRESULT end = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  // Replacing the empty selection at the end inserts the text there without rewriting what is
  // already shown.
  SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(add.c_str()));
}

}  // namespace quorvel::win
