// The calling process, its user and its program's string table.
#pragma once

#include <cstdint>
#include <string>

namespace zelplat {

// The identifier of the calling process (GetCurrentProcessId).
std::uint32_t CurrentProcessId();

// The user name of the calling thread (GetUserNameA, at most 256 characters; Linux: the
// effective user's name); false when the system gave none.
bool QueryUserName(std::string &name);

// The string resource of the process's executable (not of a library) into buffer, size
// characters with the terminating NUL; the number of characters copied, 0 when there is none
// (Linux programs have no string table: always 0).
int LoadProcessString(std::uint16_t identifier, char *buffer, int size);

}  // namespace zelplat
