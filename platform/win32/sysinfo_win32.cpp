/*
 * Answers Windows queries about the running process: its id, the name of the user it runs as, and
 * string resources of the host program's executable.
 */
#include <windows.h>

#include "zelplat/sysinfo.h"

namespace zelplat {

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool QueryUserName(std::string &name) {
  char buffer[257];
  DWORD size = sizeof(buffer);
  // On failure, name is left unchanged.
  if (GetUserNameA(buffer, &size) == 0) return false;
  // The last byte is forced to a terminator, so the copy below stops inside the buffer.
  buffer[sizeof(buffer) - 1] = '\0';
  name = buffer;
  return true;
}

int LoadProcessString(std::uint16_t identifier, char *buffer, int size) {
  // The host program's module, not this library's.
  return LoadStringA(GetModuleHandleA(nullptr), identifier, buffer, size);
}

}  // namespace zelplat
