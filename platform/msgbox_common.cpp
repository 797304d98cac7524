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

int ShowMessageBox(const std::string &text, const std::string &caption, unsigned flags) {
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hook_lock);
    hook = g_hook;
  }
  if (hook) {
    return hook(text, caption, flags);
  }
  if (const char *log = std::getenv("ZEL_MESSAGEBOX_LOG"); log != nullptr && *log != '\0') {
    std::lock_guard<std::mutex> lock(g_hook_lock);
    if (std::FILE *f = std::fopen(log, "ab")) {
      std::string line = Escape(caption) + "|" + Escape(text) + "|" + std::to_string(flags) + "\n";
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
    return AnswerFor(flags);
  }
  return detail::ShowNativeMessageBox(text, caption, flags);
}

}  // namespace zelplat
