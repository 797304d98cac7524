#include "zelplat/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "msgbox_backend.h"

namespace zelplat {
namespace {
std::mutex g_hook_lock;
MessageBoxHook g_hook;

std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

int AnswerFor(unsigned flags) {
  return (flags & 0x0Fu) == kMbYesNo ? kIdYes : kIdOk;
}
}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_lock);
  MessageBoxHook previous = std::move(g_hook);
  g_hook = std::move(hook);
  return previous;
}

namespace {
// A hook or the log file answers instead of a real box: true with the answer.
bool Intercepted(const std::string &text, const std::string &caption, unsigned flags, int &answer) {
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hook_lock);
    hook = g_hook;
  }
  if (hook) {
    answer = hook(text, caption, flags);
    return true;
  }
  if (const char *log = std::getenv("ZEL_MESSAGEBOX_LOG"); log != nullptr && *log != '\0') {
    std::lock_guard<std::mutex> lock(g_hook_lock);
    if (std::FILE *f = std::fopen(log, "ab")) {
      std::string line = Escape(caption) + "|" + Escape(text) + "|" + std::to_string(flags) + "\n";
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
    answer = AnswerFor(flags);
    return true;
  }
  return false;
}
}  // namespace

int ShowMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  int answer = 0;
  if (Intercepted(text, caption, flags, answer)) {
    return answer;
  }
  return detail::ShowNativeMessageBox(text, caption, flags);
}

void ShowMessageBoxDetached(const std::string &text, const std::string &caption, unsigned flags) {
  int answer = 0;
  if (!Intercepted(text, caption, flags, answer)) {
    detail::ShowNativeMessageBoxDetached(text, caption, flags);
  }
}

}  // namespace zelplat
