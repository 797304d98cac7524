/*
 * Creates the shell's task-bar list object and forwards progress values to it for one window. Both
 * identifiers are parsed from text first, then CoCreateInstance is obtained from the binder and
 * called. The created pointer is kept through ComObject, so its reference is released when the
 * TaskBar goes away. If any step fails, the handle stays null, one message is shown, and
 * SetProgressValue does nothing.
 */
#include "TaskBar.h"

#include <cctype>

namespace quorvel {
namespace {
const char *const kClsidTaskbarList = "{56FDF344-FD6D-11d0-958A-006097C9A090}";
const char *const kIidTaskbarList3 = "{ea1afb91-9e28-4b86-90e9-9e9f8a5eefaf}";
constexpr std::uint32_t kClsctxServer = 0x15;

// value is usable only when the call returns true; it fails on a short text or any non-hex
// character.
bool HexValue(const std::string &text, std::size_t at, std::size_t digits, std::uint64_t &value) {
  if (at + digits > text.size()) {
    return false;
  }
  value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isxdigit(c)) {
      return false;
    }
    value = value * 16 + static_cast<std::uint64_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return true;
}
}  // namespace

bool GuidFromString(const std::string &text, Guid &guid) {
  // {8-4-4-4-12}
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
      text[24] != '-') {
    return false;
  }
  std::uint64_t v = 0;
  if (!HexValue(text, 1, 8, v)) {
    return false;
  }
  // g is filled locally, so guid stays unchanged when parsing fails halfway.
  Guid g{};
  g.data1 = static_cast<std::uint32_t>(v);
  if (!HexValue(text, 10, 4, v)) {
    return false;
  }
  g.data2 = static_cast<std::uint16_t>(v);
  if (!HexValue(text, 15, 4, v)) {
    return false;
  }
  g.data3 = static_cast<std::uint16_t>(v);
  const std::size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!HexValue(text, at[i], 2, v)) {
      return false;
    }
    g.data4[i] = static_cast<std::uint8_t>(v);
  }
  guid = g;
  return true;
}

TaskBar::TaskBar(void *window, const Binder &bind, const MessageFn &showMessage) : mAssociatedWindow(window) {
  Guid clsid{};
  Guid iid{};
  const bool ids = GuidFromString(kClsidTaskbarList, clsid) && GuidFromString(kIidTaskbarList3, iid);
  // The binder is called only when both identifiers parsed and a binder was given.
  CoCreateInstanceFn create = ids && bind ? bind() : nullptr;
  void *object = nullptr;
  // Without a function the result is nonzero, so it takes the same failure path as a failed
  // creation.
  const std::int32_t result = create != nullptr ? create(&clsid, nullptr, kClsctxServer, &iid, &object) : -1;
  if (result == 0 && object != nullptr) {
    // The reference returned by creation is adopted as is, with no extra AddRef.
    TakeOver(static_cast<TaskbarList3 *>(object));
  } else if (showMessage) {
    showMessage("Failed to create TaskBar object");
  }
}

void TaskBar::SetProgressValue(std::int64_t completed, std::int64_t total) {
  if (Handle() == nullptr) {
    return;
  }
  static_cast<TaskbarList3 *>(Handle())->SetProgressValue(mAssociatedWindow, static_cast<std::uint64_t>(completed),
                                                          static_cast<std::uint64_t>(total));
}

}  // namespace quorvel
