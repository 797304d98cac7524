// The logged-on user and the host program's string table, apart from the platform.
// Internal to the library: nothing here is exported.
#pragma once

#include <cstdint>
#include <string>

namespace ZELTGL {
namespace tglsys {

// The user name of the calling thread; false when the platform gave none.
bool QueryUserName(std::string &name);

// The string resource of the process's executable into buffer (size characters with the
// terminating NUL); the number of characters copied, 0 when there is none (Linux: never).
int LoadProcessString(std::uint16_t identifier, char *buffer, int size);

}  // namespace tglsys
}  // namespace ZELTGL
