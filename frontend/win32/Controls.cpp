#include "Controls.h"

#include <commctrl.h>

#include <cmath>

#include "Utf.h"

namespace quorvel::win {

void Button::SetEnabled(bool enabled) {
  EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

bool Button::Enabled() const {
  return IsWindowEnabled(hwnd) != FALSE;
}

void Label::SetText(const std::string &text) {
  SetWindowTextW(hwnd, Widen(text).c_str());
}

std::string Label::Text() const {
  std::wstring w(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  w.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, w.data(), static_cast<int>(w.size()))));
  return Narrow(w);
}

void Label::SetVisible(bool visible) {
  ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool Label::Visible() const {
  return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void ProgressBar::SetValue(double value) {
  mValue = ClampProgress(value, Maximum());
  SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(std::trunc(mValue)), 0);
}

std::wstring TextArea::ToDisplay(const std::string &text) {
  std::string utf8 = std::move(mPendingUtf8);
  mPendingUtf8.clear();
  utf8 += text;
  // Hold back a sequence that is not complete yet.
  std::size_t cut = utf8.size();
  for (std::size_t back = 1; back <= 3 && back <= utf8.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(utf8[utf8.size() - back]);
    if ((c & 0xC0) == 0x80) {
      continue;  // continuation byte
    }
    if (c >= 0xC0) {
      const std::size_t need = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
      if (need > back) {
        cut = utf8.size() - back;
      }
    }
    break;
  }
  mPendingUtf8 = utf8.substr(cut);
  utf8.resize(cut);
  const std::wstring wide = Widen(utf8);
  std::wstring out;
  out.reserve(wide.size() + wide.size() / 16);
  for (wchar_t c : wide) {
    if (c == L'\n' && !mLastWasCr) {
      out += L'\r';
    }
    out += c;
    mLastWasCr = c == L'\r';
  }
  return out;
}

void TextArea::SetText(const std::string &text) {
  mPendingUtf8.clear();
  mLastWasCr = false;
  SetWindowTextW(hwnd, ToDisplay(text).c_str());
}

void TextArea::AppendText(const std::string &text) {
  const std::wstring add = ToDisplay(text);
  if (add.empty()) {
    return;
  }
  const LRESULT end = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(add.c_str()));
}

}  // namespace quorvel::win
