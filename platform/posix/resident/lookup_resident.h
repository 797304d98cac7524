// Name look-ups that the caller may give up (POSIX). Each one runs on a thread of its own in a
// small library of the platform layer that stays loaded for the rest of the process (linked with
// -z nodelete): a look-up given up while a library unloads ends later in that library's code,
// never in the code of the library that was unloaded.
#pragma once

#include <netdb.h>

#include <cstdint>

namespace zelplat::resident {

struct Lookup;

// Starts the system's look-up of the IPv4 addresses of name; null when no thread could be made.
Lookup *StartLookup(const char *name);

// Waits up to timeout_ms for the look-up to end. True once it has: status and list are
// getaddrinfo's, the list (when status is 0) the caller's to free with freeaddrinfo, and the
// look-up itself is freed. False: still running, nothing changed.
bool WaitLookup(Lookup *lookup, std::uint32_t timeout_ms, int &status, addrinfo *&list);

// Gives the look-up up: it ends on its own thread and frees itself and its answer.
void AbandonLookup(Lookup *lookup);

}  // namespace zelplat::resident
