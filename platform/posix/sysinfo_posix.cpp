// User name from the password database; Linux programs have no string table.
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "zelplat/sysinfo.h"

namespace zelplat {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool QueryUserName(std::string &name) {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
  struct passwd entry;
  struct passwd *found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr || found->pw_name[0] == '\0') {
    return false;
  }
  name = found->pw_name;
  if (name.size() > 256) name.resize(256);  // the Windows buffer holds 256 characters
  return true;
}

int LoadProcessString(std::uint16_t, char *buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}

}  // namespace zelplat
